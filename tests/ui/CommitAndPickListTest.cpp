/*
 * Covers the question asked before committing selected ZIPs that the scan judged not perfect, and
 * the pick list window that shows match candidates with their similarity. The CommitQuestion
 * fixture writes the session's ZIP rows directly and selects them. That lets
 * imperfectCommitQuestion and the CommitSelected command be checked without running a scan.
 */
#include "UiTestSupport.h"
#include "audit/ZipRows.h"
#include "core/CommandFixture.h"
#include "core/DatabaseCommands.h"
#include "core/DialogHost.h"
#include "ui/CPickListDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class CommitQuestion : public CommandFixture<HeadlessDialogs>
{
protected:
    // A listed ZIP with what its scan said (Listed: never scanned).
    void listed(const QString &name, ZipRow::State state, RowMatch match, bool selected = true)
    {
        ZipRows &rows = session.scan().zipRows();
        const int row = rows.append(name);
        // The row is copied out, changed and stored back. A Listed row is given no verdict, so its
        // match argument is ignored.
        ZipRow record = *rows.at(row);
        record.state = state;
        if (state != ZipRow::State::Listed) {
            record.verdict = RowVerdict{};
            record.verdict->match = match;
        }
        rows.store(row, record);
        if (selected)
            session.zipList().select(row);
    }
};

// Each selected ZIP the scan found wanting is named with what is wrong; a
// perfect one, one never scanned and one not selected are not.
TEST_F(CommitQuestion, NamesEachSelectedZipTheScanFoundNotPerfect)
{
    listed(u"Perfect (1990)(M).zip"_s, ZipRow::State::Judged, RowMatch::Perfect);
    listed(u"Short (1991)(M).zip"_s, ZipRow::State::Judged, RowMatch::MissingFiles);
    listed(u"Unscanned (1992)(M).zip"_s, ZipRow::State::Listed, RowMatch::NoGoodMatch);
    listed(u"Broken (1993)(M).zip"_s, ZipRow::State::Unreadable, RowMatch::NoGoodMatch);
    listed(u"Other (1994)(M).zip"_s, ZipRow::State::Judged, RowMatch::ExtraFiles, false);
    listed(u"Misnamed.zip"_s, ZipRow::State::Judged, RowMatch::Rename);
    // ZIPs appear in list order. Unreadable reads as bad zip file whatever its match, and Rename
    // reads as misnamed. The perfect, unscanned and unselected rows are left out.
    const QString question = u"The scan found these ZIPs not perfect:\r\n"
                             "Short (1991)(M).zip (missing files)\r\n"
                             "Broken (1993)(M).zip (bad zip file)\r\n"
                             "Misnamed.zip (misnamed)\r\n"
                             "Commit them to the collection anyway?"_s;
    EXPECT_EQ(imperfectCommitQuestion(session.scan().zipRows()), question);

    // No: nothing is committed, nothing else is asked, every row stays.
    session.flags().commitMode = true;
    prompter.answerQuestion(false);
    // run() still returns true after the No. dbLoaded staying false is how the test sees that
    // nothing was committed.
    ASSERT_TRUE(run(CommandId::CommitSelected));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, question);
    EXPECT_EQ(session.zipList().rowCount(), 6);
    EXPECT_FALSE(session.database().dbLoaded);
}

TEST_F(CommitQuestion, NothingToAskWhenEverySelectedZipIsPerfectOrUnscanned)
{
    listed(u"Perfect (1990)(M).zip"_s, ZipRow::State::Judged, RowMatch::Perfect);
    listed(u"Unscanned (1992)(M).zip"_s, ZipRow::State::Listed, RowMatch::NoGoodMatch);
    listed(u"Short (1991)(M).zip"_s, ZipRow::State::Judged, RowMatch::MissingFiles, false);
    // An empty string means no question is asked. Short is imperfect but not selected.
    EXPECT_TRUE(imperfectCommitQuestion(session.scan().zipRows()).isEmpty());
}

class PickListWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { uitest::ensureApplication(); }
};

TEST_F(PickListWindow, ShowsEachCandidateWithItsSimilarityAndSaysWhenOkHasNothingToTake)
{
    const std::vector<MatchSlot> matches{{u"Doom (1993).zip"_s, 200}, {u"Dom (1994).zip"_s, 157}};
    CPickListDlg dialog(u"Doom (1994).zip"_s, matches);
    dialog.show();
    ListTable &table = dialog.table();
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(0, 3), QString()); // "Add as new" has no similarity
    // 200 reads 100% and 157 reads 79%, that is 157/200 = 78.5% rounded up, while column 2 holds
    // the raw score.
    EXPECT_EQ(table.cell(1, 3), u"100%"_s);
    EXPECT_EQ(table.cell(2, 2), u"157"_s);
    EXPECT_EQ(table.cell(2, 3), u"79%"_s);
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();

    EXPECT_FALSE(dialog.message()->isVisible());
    // OK with no row selected keeps the dialog open and shows the hint instead of accepting.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.message()->isVisible());
    EXPECT_EQ(dialog.message()->text(), u"Select an entry, or \"Add as new\", then press OK."_s);

    table.select(2);
    dialog.accept();
    // result() here is the dialog's own string answer, so the QDialog code has to be asked for by
    // its full name.
    EXPECT_EQ(dialog.result(), u"Dom (1994).zip"_s);
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);
}

} // namespace
