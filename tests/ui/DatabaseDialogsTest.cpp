/*
 * Exercises two database dialogs. CPickListDlg offers "Add as new" above a list of match slots and
 * answers a file name. CDBEntryDlg edits CollectionDb::currentEntry and writes the edits back only
 * on OK. QueuedPicks stands behind the entry editor's lookup buttons, answering from a queue and
 * recording the titles it was asked with, so the lookups run without a window.
 */
#include "UiTestSupport.h"
#include "database/CollectionDb.h"
#include "ui/CDBEntryDlg.h"
#include "ui/CPickListDlg.h"
#include "ui/CSortListCtrl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <deque>

namespace {

class PickListDialogTest : public ::testing::Test
{
protected:
    // Unlike the other window fixtures, this one ensures the application before every test.
    void SetUp() override { uitest::ensureApplication(); }
};

TEST_F(PickListDialogTest, ShowsAddAsNewAboveEverySlotAndAnswersTheSelectedRow)
{
    // Forty default slots plus the "Add as new" row give 41 rows. Only the first slot has a name,
    // and each default slot shows score 0.
    std::vector<MatchSlot> matches(40);
    matches[0] = {QStringLiteral("Doom (1993).zip"), 157};
    CPickListDlg dialog(QStringLiteral("Doom II (1994).zip"), matches);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Doom II (1994).zip"));
    ASSERT_EQ(dialog.table().rowCount(), 41);
    EXPECT_EQ(dialog.table().cell(0, 1), QStringLiteral("Add as new"));
    EXPECT_EQ(dialog.table().cell(0, 2), QStringLiteral("0"));
    EXPECT_EQ(dialog.table().cell(1, 2), QStringLiteral("157"));
    EXPECT_EQ(dialog.table().cell(40, 2), QStringLiteral("0"));

    dialog.accept(); // nothing selected: stays open
    // Until a row is accepted, result() is the title the dialog was given.
    EXPECT_EQ(dialog.result(), QStringLiteral("Doom II (1994).zip"));
    EXPECT_NE(dialog.QDialog::result(), QDialog::Accepted);
    dialog.table().select(1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QStringLiteral("Doom (1993).zip"));
    EXPECT_EQ(dialog.QDialog::result(), QDialog::Accepted);

    CPickListDlg cancelled(QStringLiteral("given"), matches);
    cancelled.table().select(1);
    // Cancel answers the given name even though a row is selected.
    cancelled.reject();
    EXPECT_EQ(cancelled.result(), QStringLiteral("given"));
}

// Pick lists answered from a queue, no window.
class QueuedPicks : public DatabaseDialogs
{
public:
    PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &) override
    {
        titles << title;
        // An empty queue answers as a declined pick that carries the title. Otherwise the front
        // answer is taken and removed.
        if (answers.empty())
            return {false, title};
        const QString text = answers.front();
        answers.pop_front();
        return {true, text};
    }
    // Always declines, since these tests build the editor themselves.
    bool editDatabaseEntry(CollectionDb &) override { return false; }
    std::deque<QString> answers;
    QStringList titles;
};

class EntryEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ensureApplication();
        EntryRecord doom;
        doom.fileName = QStringLiteral("Doom (1993)(id) [Action].zip");
        doom.titleBox = QStringLiteral("Doom");
        doom.majorID = 40;
        doom.minorID = 2;
        doom.inQZR = true;
        doom.mobyURL = QStringLiteral("moby/doom");
        // The registered Doom entry, numbered 40 and 2, is what the lookups find. currentEntry is
        // then filled separately as the record under edit.
        db.RegisterEntry(doom);
        EntryRecord &e = db.currentEntry;
        e.fileName = QStringLiteral("Doom (1994)(id) [Action].zip");
        e.publisher = QStringLiteral("id");
        e.year = QStringLiteral("1994");
        e.titleBox = QStringLiteral("Doom");
        e.version = QStringLiteral("1.9");
        e.notes = QStringLiteral("carried");
        e.majorID = 77;
        e.minorID = 0;
        e.dfMajorID = 5;
        e.media720k = true;
    }
    CollectionDb db;
    QueuedPicks picks;
};

TEST_F(EntryEditorTest, ShowsTheEntryAndOkWritesTheEditsBack)
{
    CDBEntryDlg dialog(db, picks);
    EXPECT_EQ(dialog.windowTitle(), db.currentEntry.fileName);
    EXPECT_EQ(dialog.edit(QStringLiteral("version"))->text(), QStringLiteral("1.9"));
    EXPECT_EQ(dialog.edit(QStringLiteral("notes"))->text(), QStringLiteral("carried"));
    EXPECT_EQ(dialog.edit(QStringLiteral("majorID"))->text(), QStringLiteral("77"));
    EXPECT_TRUE(dialog.box(QStringLiteral("media720k"))->isChecked());

    dialog.edit(QStringLiteral("version"))->setText(QStringLiteral("  2.0 "));
    dialog.edit(QStringLiteral("play"))->setText(QStringLiteral(" DOOM.EXE "));
    dialog.edit(QStringLiteral("notes"))->setText(QStringLiteral("typed"));
    dialog.edit(QStringLiteral("majorID"))->setText(QStringLiteral("12a"));
    dialog.edit(QStringLiteral("minorID"))->clear();
    dialog.edit(QStringLiteral("dfMajorID"))->setText(QStringLiteral("x9"));
    dialog.box(QStringLiteral("cdAudio"))->setChecked(true);
    dialog.box(QStringLiteral("demo"))->setChecked(true);
    // OK copies every edit into db.currentEntry, each field by its own rule.
    dialog.accept();

    const EntryRecord &e = db.currentEntry;
    EXPECT_EQ(e.version, QStringLiteral("2.0"));     // trimmed
    EXPECT_EQ(e.play, QStringLiteral(" DOOM.EXE ")); // as typed
    EXPECT_EQ(e.notes, QStringLiteral("typed"));
    EXPECT_EQ(e.majorID, 12);  // the number the text starts with
    EXPECT_EQ(e.minorID, 0);   // an empty edit keeps the value
    EXPECT_EQ(e.dfMajorID, 5); // no number: kept
    EXPECT_TRUE(e.cdAudio);
    EXPECT_TRUE(e.demo);
    EXPECT_TRUE(e.media720k);
}

TEST_F(EntryEditorTest, CancelAfterATitleLookupKeepsTheEntryButCountsTheVariant)
{
    picks.answers.push_back(QStringLiteral("Doom (1993)(id) [Action].zip"));
    {
        CDBEntryDlg dialog(db, picks);
        // The lookup asks with the title box text, and the queued answer picks the registered
        // Doom.
        dialog.findChild<QPushButton *>(QStringLiteral("titleLookup"))->click();
        EXPECT_EQ(dialog.edit(QStringLiteral("majorID"))->text(), QStringLiteral("40"));
        // The minor number is one past the registered entry's 2, and mobyURL is copied from it.
        EXPECT_EQ(dialog.edit(QStringLiteral("minorID"))->text(), QStringLiteral("3"));
        EXPECT_EQ(dialog.edit(QStringLiteral("mobyURL"))->text(), QStringLiteral("moby/doom"));
        dialog.reject();
    }
    EXPECT_EQ(picks.titles, QStringList{QStringLiteral("Doom")});
    EXPECT_EQ(db.currentEntry.majorID, 77);
    EXPECT_EQ(db.currentEntry.notes, QStringLiteral("carried"));
    // Cancel leaves currentEntry as it was, but the database's majorIndex already holds 3 for
    // major 40 from the lookup.
    EXPECT_EQ(db.majorIndex.at(40), 3);
}

TEST_F(EntryEditorTest, DerivedFromLookupNeedsSearchTextAndFillsTheDerivedNumbers)
{
    CDBEntryDlg dialog(db, picks);
    auto *lookup = dialog.findChild<QPushButton *>(QStringLiteral("derivedLookup"));
    lookup->click();
    // With the search field empty, the lookup shows no pick list at all.
    EXPECT_TRUE(picks.titles.isEmpty());
    dialog.edit(QStringLiteral("derivedSearch"))->setText(QStringLiteral("doom"));
    picks.answers.push_back(QStringLiteral("Doom (1993)(id) [Action].zip"));
    lookup->click();
    EXPECT_EQ(picks.titles, QStringList{QStringLiteral("doom")});
    EXPECT_EQ(dialog.edit(QStringLiteral("dfMajorID"))->text(), QStringLiteral("40"));
    // The derived numbers are the found entry's own 40 and 2, without the step past them that the
    // title lookup makes.
    EXPECT_EQ(dialog.edit(QStringLiteral("dfMinorID"))->text(), QStringLiteral("2"));
    dialog.accept();
    EXPECT_EQ(db.currentEntry.dfMajorID, 40);
    EXPECT_EQ(db.currentEntry.dfMinorID, 2);
}

} // namespace
