/*
 * Drives three small dialogs (the new-filename prompt, the timestamp input and the .DAT info
 * window) inside the offscreen application that the fixture creates once per suite. Dialogs run
 * with exec() or showInfo() are answered by a ModalScript, which polls for the active modal widget
 * and passes it to the next queued step. The script must therefore exist before the call that
 * opens the window, and that call returns once the step clicks a button or presses a key.
 * Timestamp dialogs are instead shown without a modal loop and their buttons clicked directly,
 * after which result() and dosDateTime() are checked.
 */
#include "base/DosTime.h"
#include "catalogue/Catalogue.h"
#include "common/TestUtil.h"
#include "ui/CDATFileInfoDlg.h"
#include "ui/CNewFilenameDlg.h"
#include "ui/CTimestampInput.h"
#include "ui/UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using uitest::ensureApplication;
using uitest::ModalScript;

// Every dialog needs a QApplication before it is constructed, so the suite creates the shared one
// before its first test.
class SmallDialogs : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }
};

// ---- New Filename ---------------------------------------------------------------

TEST_F(SmallDialogs, NewFilenameOkReturnsTheEnteredName)
{
    CNewFilenameDlg dialog(QStringLiteral("Old Name (1994)(Maker).zip"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Filename"));
    EXPECT_EQ(dialog.edit()->text(), QStringLiteral("Old Name (1994)(Maker).zip"));
    // The script's timer only fires inside the event loop that exec() runs, so the step below is
    // what ends that call.
    ModalScript script;
    script.then<CNewFilenameDlg>([](CNewFilenameDlg *d) {
        d->edit()->setText(QStringLiteral("New Name (1994)(Maker).zip"));
        // Return in the edit is expected to accept the dialog, which makes exec() give 1 and keeps
        // the typed text.
        QTest::keyClick(d->edit(), Qt::Key_Return); // OK is the default button
    });
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.text(), QStringLiteral("New Name (1994)(Maker).zip"));
}

TEST_F(SmallDialogs, NewFilenameEscapeKeepsTheProposedName)
{
    CNewFilenameDlg dialog(QStringLiteral("Old.zip"));
    ModalScript script;
    script.then<CNewFilenameDlg>([](CNewFilenameDlg *d) {
        d->edit()->setText(QStringLiteral("Typed.zip"));
        // Escape rejects the dialog, so exec() gives 0 and text() falls back to the name the
        // dialog was opened with rather than the typed one.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(dialog.text(), QStringLiteral("Old.zip"));
}

// ---- Touchit --------------------------------------------------------------------

class Touchit : public SmallDialogs
{
protected:
    // Packs a calendar time into the DOS date-time word. The result is unwrapped with value(), so
    // callers pass only dates the DOS format can hold.
    static quint32 dos(int y, int mo, int d, int h, int mi, int s)
    {
        return packDosDateTime({y, mo, d, h, mi, s}).value();
    }
    // Finds a push button by its exact caption among all the dialog's children. When none matches,
    // the test is marked failed and nullptr comes back.
    static QPushButton *button(QDialog &dialog, const char *text)
    {
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == QLatin1String(text))
                return b;
        ADD_FAILURE() << "no button " << text;
        return nullptr;
    }
    // values must hold at least FieldCount entries, given in Field order (year, month, day, hour,
    // minute, second, as the first Touchit test reads them back).
    static void setFields(CTimestampInput &dialog, const QStringList &values)
    {
        for (int i = 0; i < CTimestampInput::FieldCount; ++i)
            dialog.field(CTimestampInput::Field(i))->setText(values[i]);
    }

    // The seconds are even: 59 is stored as 58, so an odd value would not survive a round trip
    // unchanged.
    const quint32 m_shown = dos(1994, 2, 28, 23, 59, 58);
};

TEST_F(Touchit, ShowsTheTimeWithLeadingZerosAndOkWithoutChangesKeepsIt)
{
    // For 1994-02-08 03:04:06, every field but the year is padded to two digits ("02", "08", "03",
    // ...).
    CTimestampInput dialog(dos(1994, 2, 8, 3, 4, 6), QStringLiteral("Set date of GAME.EXE"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set date of GAME.EXE"));
    QStringList shown;
    for (int i = 0; i < CTimestampInput::FieldCount; ++i)
        shown << dialog.field(CTimestampInput::Field(i))->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1994"), QStringLiteral("02"), QStringLiteral("08"),
                                  QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("06")}));

    // OK on untouched fields must give back exactly the packed value the dialog was opened with.
    CTimestampInput unchanged(m_shown, QStringLiteral("Touchit"));
    unchanged.show();
    button(unchanged, "OK")->click();
    EXPECT_EQ(unchanged.result(), 1);
    EXPECT_EQ(unchanged.dosDateTime(), m_shown);
}

TEST_F(Touchit, OkPacksTheFieldsWithSecondsRoundedDown)
{
    CTimestampInput dialog(m_shown, QStringLiteral("Touchit"));
    dialog.show();
    // An unpadded month "2" and a day " 3" with a leading space must both parse as numbers.
    setFields(dialog, {QStringLiteral("2001"), QStringLiteral("2"), QStringLiteral(" 3"), QStringLiteral("04"),
                       QStringLiteral("05"), QStringLiteral("59")});
    button(dialog, "OK")->click();
    EXPECT_EQ(dialog.result(), 1);
    // Accepting with valid fields also closes the dialog.
    EXPECT_FALSE(dialog.isVisible());
    // 59 seconds is stored as 58, the two-second step below it.
    EXPECT_EQ(dialog.dosDateTime(), dos(2001, 2, 3, 4, 5, 58));
}

TEST_F(Touchit, CancelKeepsTheTimestamp)
{
    CTimestampInput dialog(m_shown, QStringLiteral("Touchit"));
    dialog.show();
    setFields(dialog, {QStringLiteral("2001"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                       QStringLiteral("0"), QStringLiteral("0")});
    // Cancel discards the edited fields and keeps the original packed value.
    button(dialog, "Cancel")->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.dosDateTime(), m_shown);
}

// Each case is a value the DOS date word cannot hold. OK must raise one message box with
// kInvalidDate, and the dialog must stay open with result 0 and the original timestamp. The year
// bounds 1980 and 2107 are the ends of the DOS date range.
TEST_F(Touchit, DatesThatCannotBeStoredAreRefusedAndTheWindowStaysOpen)
{
    struct Case
    {
        const char *name;
        QStringList fields;
    };
    // Builds the six field strings in Field order for one case.
    auto f = [](const char *y, const char *mo, const char *d, const char *h, const char *mi, const char *s) {
        QStringList l;
        for (const char *v : {y, mo, d, h, mi, s})
            l << QLatin1String(v);
        return l;
    };
    const std::vector<Case> cases{
        {"month 13", f("1994", "13", "1", "0", "0", "0")},
        {"day 32", f("1994", "1", "32", "0", "0", "0")},
        {"February 29 of a common year", f("1994", "2", "29", "0", "0", "0")},
        {"before 1980", f("1979", "12", "31", "23", "59", "58")},
        {"after 2107", f("2108", "1", "1", "0", "0", "0")},
        {"hour 24", f("1994", "1", "1", "24", "0", "0")},
        {"not a number", f("1994", "x", "1", "0", "0", "0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CTimestampInput dialog(m_shown, QStringLiteral("Touchit"));
        dialog.show();
        setFields(dialog, c.fields);
        QString message;
        ModalScript script;
        // The step records the box's text and accepts it, so control returns from the dialog's
        // validation to click().
        script.then<QMessageBox>([&message](QMessageBox *box) {
            message = box->text();
            box->accept();
        });
        button(dialog, "OK")->click();
        // finished() shows the message box opened, and was answered, before click() returned.
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(message, CTimestampInput::kInvalidDate);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(dialog.dosDateTime(), m_shown);
    }
}

// ---- .DAT info ------------------------------------------------------------------

TEST_F(SmallDialogs, DatInfoShowsTheLoadedHeaderReadOnly)
{
    Catalogue catalogue;
    // The header fields are filled in the order the step below reads them back: title,
    // description, version, date, author, website and comments.
    catalogue.header = {QStringLiteral("DOS Collection"), QStringLiteral("All of it"),
                        QStringLiteral("2024-07"),        QStringLiteral("Monday, July 1, 2024@10:00"),
                        QStringLiteral("Curator"),        QStringLiteral("http://example.org"),
                        QStringLiteral("No comment")};
    catalogue.datLoaded = true;
    catalogue.gameCount = 12;
    catalogue.fileCount = 345;

    // Set inside the step, so the final check proves the dialog opened and was inspected at all.
    bool checked = false;
    ModalScript script;
    script.then<CDATFileInfoDlg>([&](CDATFileInfoDlg *d) {
        checked = true;
        EXPECT_EQ(d->mode(), CDATFileInfoDlg::Mode::Info);
        EXPECT_EQ(d->titleEdit()->text(), QStringLiteral("DOS Collection"));
        EXPECT_EQ(d->descriptionEdit()->text(), QStringLiteral("All of it"));
        EXPECT_EQ(d->versionEdit()->text(), QStringLiteral("2024-07"));
        EXPECT_EQ(d->dateEdit()->text(), QStringLiteral("Monday, July 1, 2024@10:00"));
        EXPECT_EQ(d->authorEdit()->text(), QStringLiteral("Curator"));
        EXPECT_EQ(d->websiteEdit()->text(), QStringLiteral("http://example.org"));
        EXPECT_EQ(d->commentsEdit()->toPlainText(), QStringLiteral("No comment"));
        EXPECT_TRUE(d->titleEdit()->isReadOnly());
        EXPECT_TRUE(d->commentsEdit()->isReadOnly());
        // In Info mode Cancel and the recursive box are hidden, leaving OK as the only way out.
        EXPECT_FALSE(d->cancelButton()->isVisible());
        EXPECT_FALSE(d->recursiveBox()->isVisible());
        // The summary counts come from gameCount (12) and fileCount (345).
        EXPECT_EQ(d->summaryText(), QStringLiteral(".DAT contains 12 zip files with 345 files"));
        d->okButton()->click();
    });
    // showInfo blocks until the step clicks OK.
    CDATFileInfoDlg::showInfo(catalogue);
    EXPECT_TRUE(checked);
}

TEST_F(SmallDialogs, DatInfoWithoutLoadedDatHasNoSummary)
{
    // datLoaded stays false here, so the count of 3 must not produce a summary.
    Catalogue catalogue;
    catalogue.gameCount = 3; // games added by a scan, no DAT
    // Starts non-empty so that an empty result proves the step overwrote it.
    QString summary = QStringLiteral("unset");
    ModalScript script;
    script.then<CDATFileInfoDlg>([&](CDATFileInfoDlg *d) {
        summary = d->summaryText();
        d->okButton()->click();
    });
    CDATFileInfoDlg::showInfo(catalogue);
    EXPECT_EQ(summary, QString());
}

} // namespace
