/*
 * Tests the Scoring Options dialog over an ignore list loaded from a TLignore.ini file in a
 * temporary folder, and the Ignore List entry dialog. The fixture writes the file's bytes and
 * loads them. Each dialog is then built on that list and a scripted prompter, and the tests click
 * its buttons or call its row commands. OK writes the table and the size rule back to the file and
 * the list, while Cancel leaves both untouched. The entry editor is swapped for a scripted
 * function, and runScoringOptions is driven by a ModalScript that acts on the dialog once it
 * opens.
 */
#include "audit/IgnoreList.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "ui/CDatabaseEntryDlg.h"
#include "ui/CScoringSetupDlg.h"
#include "ui/IgnoreCommands.h"
#include "ui/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

using uitest::ensureApplication;
using uitest::ModalScript;

// Returns nullptr when the dialog has no button box or the box lacks that button.
QPushButton *dialogButton(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

class ScoringOptions : public ::testing::Test
{
protected:
    // One application object serves the whole suite.
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("TLignore.ini"));
        // The list gets its path before any load, and OK saves to the same path.
        m_list.setPath(m_path);
    }
    void load(const QByteArray &bytes)
    {
        testutil::writeFile(m_path, bytes);
        // A load that fails stops the test here.
        ASSERT_TRUE(m_list.loadIgnoreList(m_prompter));
    }
    static QStringList rowTexts(const QTableWidget *table, int row)
    {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
        return cells;
    }
    static void setCell(QTableWidget *table, int row, int column, const QString &text)
    {
        // The table takes ownership of the new item and drops any item already in that cell.
        table->setItem(row, column, new QTableWidgetItem(text));
    }

    QTemporaryDir m_dir;
    QString m_path;
    IgnoreList m_list;
    ScriptedPrompter m_prompter;
};

TEST_F(ScoringOptions, ShowsTheRowsAndTheSizeRule)
{
    load("min_filesize = 100\r\nfile_id,*,*\r\n*,nfo,1a2b3c4d\r\n");
    CScoringSetupDlg dialog(m_list, m_prompter);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Scoring Options"));
    QTableWidget *table = dialog.list();
    ASSERT_EQ(table->rowCount(), 2);
    // The first column shows "0x000000" for each row and is hidden, as the check below confirms.
    EXPECT_EQ(rowTexts(table, 0), (QStringList{QStringLiteral("0x000000"), QStringLiteral("file_id"),
                                               QStringLiteral("*"), QStringLiteral("*")}));
    EXPECT_EQ(rowTexts(table, 1), (QStringList{QStringLiteral("0x000000"), QStringLiteral("*"), QStringLiteral("nfo"),
                                               QStringLiteral("1a2b3c4d")}));
    EXPECT_TRUE(table->isColumnHidden(CScoringSetupDlg::ColourColumn));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("name"));

    // A positive minimum ticks the size box and enables its field; unticking the box disables the
    // field.
    EXPECT_TRUE(dialog.sizeBox()->isChecked());
    EXPECT_EQ(dialog.sizeField()->text(), QStringLiteral("100"));
    EXPECT_TRUE(dialog.sizeField()->isEnabled());
    dialog.sizeBox()->setChecked(false);
    EXPECT_FALSE(dialog.sizeField()->isEnabled());

    // -1 loads as the rule switched off: box unticked and field disabled.
    load("min_filesize = -1\r\n");
    CScoringSetupDlg off(m_list, m_prompter);
    EXPECT_FALSE(off.sizeBox()->isChecked());
    EXPECT_FALSE(off.sizeField()->isEnabled());
}

TEST_F(ScoringOptions, OkStoresTheListUpToTheFirstEmptyFilename)
{
    // Per the expected output, only the leading comment survives a save; the comment between rows
    // is dropped.
    load("; header kept\r\nmin_filesize = -1\r\n; comment dropped\r\nfile_id,*,*\r\n*,nfo,1a2b3c4d\r\nsetup,exe,*\r\n"
         "loader,com,*\r\n");
    CScoringSetupDlg dialog(m_list, m_prompter);
    QTableWidget *table = dialog.list();
    // An empty CRC is written back as "*".
    setCell(table, 1, CScoringSetupDlg::CrcColumn, QString());  // empty CRC means any
    // The empty name at row 2 ends the saved list, so neither setup nor loader below it is kept.
    setCell(table, 2, CScoringSetupDlg::NameColumn, QString()); // ends the list: loader is dropped
    dialog.sizeBox()->setChecked(true);
    dialog.sizeField()->setText(QStringLiteral("250"));

    dialogButton(dialog, QDialogButtonBox::Ok)->click();

    EXPECT_TRUE(dialog.listChanged());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(m_prompter.messages.empty());
    EXPECT_EQ(m_list.minFileSize, 250);
    // The saved file holds the header comment, the new size rule and the two rows above the empty
    // name.
    EXPECT_TRUE(testutil::sameBytes("; header kept\r\nmin_filesize = 250\r\nfile_id,*,*\r\n*,nfo,*\r\n",
                                    testutil::readFile(m_path)));
}

TEST_F(ScoringOptions, UntickedSizeBoxSwitchesTheRuleOff)
{
    load("min_filesize = 100\r\n");
    CScoringSetupDlg dialog(m_list, m_prompter);
    dialog.sizeBox()->setChecked(false);
    dialogButton(dialog, QDialogButtonBox::Ok)->click();
    // An unticked box stores -1, whatever number the field held.
    EXPECT_EQ(m_list.minFileSize, -1);
    EXPECT_TRUE(testutil::sameBytes("min_filesize = -1\r\n", testutil::readFile(m_path)));
}

TEST_F(ScoringOptions, CancelChangesNothing)
{
    // LF line ends are used here; Cancel leaves the file exactly as it was.
    load("min_filesize = 100\nfile_id,*,*\n");
    CScoringSetupDlg dialog(m_list, m_prompter);
    dialog.list()->removeRow(0);
    dialog.sizeBox()->setChecked(false);
    dialogButton(dialog, QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.listChanged());
    EXPECT_EQ(m_list.minFileSize, 100);
    EXPECT_EQ(m_list.ignoreRows().size(), 1u);
    EXPECT_EQ(testutil::readFile(m_path), QByteArray("min_filesize = 100\nfile_id,*,*\n"));
}

TEST_F(ScoringOptions, ListThatWasNeverLoadedIsNotSaved)
{
    // The row is added straight to the list without loadIgnoreList ever being called.
    m_list.addIgnoreRow(QStringLiteral("file_id"), QStringLiteral("*"), QStringLiteral("*"), m_prompter);
    CScoringSetupDlg dialog(m_list, m_prompter);
    dialog.list()->removeRow(0);
    dialogButton(dialog, QDialogButtonBox::Ok)->click();

    EXPECT_FALSE(dialog.listChanged());
    EXPECT_FALSE(dialog.isVisible());
    // OK then warns with kFailedToOpen, closes the dialog and writes no file.
    EXPECT_EQ(m_prompter.texts(ScriptedPrompter::Kind::Warning), QStringList{IgnoreList::kFailedToOpen});
    EXPECT_FALSE(QFile::exists(m_path));
    // Rows and lookup maps still agree.
    EXPECT_EQ(m_list.ignoreRows().size(), 1u);
    // The row still matches even though the name and extension are given in uppercase here.
    EXPECT_TRUE(m_list.isIgnored(QStringLiteral("FILE_ID"), QStringLiteral("DIZ"), 1, 500));
}

TEST_F(ScoringOptions, MenuGreysRowCommandsWithoutASelection)
{
    load("min_filesize = -1\r\nfile_id,*,*\r\n");
    CScoringSetupDlg dialog(m_list, m_prompter);
    auto enabled = [&dialog] {
        // The menu is created anew on each call and owned by the caller, so each call sees the
        // current selection.
        std::unique_ptr<QMenu> menu(dialog.createContextMenu());
        QStringList states;
        for (QAction *action : menu->actions())
            states << action->text() + (action->isEnabled() ? QStringLiteral("+") : QStringLiteral("-"));
        return states;
    };
    // The row commands, Delete and Modify, are greyed until a row is selected; New always stays
    // on.
    EXPECT_EQ(enabled(), (QStringList{QStringLiteral("Delete-"), QStringLiteral("Modify-"), QStringLiteral("New+")}));
    dialog.list()->selectRow(0);
    EXPECT_EQ(enabled(), (QStringList{QStringLiteral("Delete+"), QStringLiteral("Modify+"), QStringLiteral("New+")}));
}

TEST_F(ScoringOptions, MenuCommandsEditTheList)
{
    load("min_filesize = -1\r\nfile_id,*,*\r\n*,nfo,*\r\n");
    CScoringSetupDlg dialog(m_list, m_prompter);
    QTableWidget *table = dialog.list();
    // The entry dialog, scripted: each call records what it was given and answers.
    std::deque<std::function<bool(QString &, QString &, QString &)>> answers;
    QStringList given;
    dialog.setEntryEditor([&](QString &name, QString &ext, QString &crc) {
        // Records the texts the editor was handed before the answer changes them.
        given << name + u',' + ext + u',' + crc;
        auto answer = answers.front();
        answers.pop_front();
        return answer(name, ext, crc);
    });

    answers.push_back([](QString &name, QString &ext, QString &crc) {
        name = QStringLiteral("loader");
        ext = QStringLiteral("com");
        crc = QString();
        return true;
    });
    table->selectRow(1);
    // Modify hands the editor the selected row's texts and writes the answers back into that row;
    // the empty CRC is shown as "*".
    dialog.modifyRow();
    EXPECT_EQ(rowTexts(table, 1), (QStringList{QStringLiteral("0x000000"), QStringLiteral("loader"),
                                               QStringLiteral("com"), QStringLiteral("*")}));

    answers.push_back([](QString &, QString &, QString &) { return false; });
    // An answer of false leaves the row as it was.
    dialog.modifyRow(); // cancelled: unchanged
    EXPECT_EQ(rowTexts(table, 1)[1], QStringLiteral("loader"));

    answers.push_back([](QString &name, QString &ext, QString &) {
        name = QStringLiteral("setup");
        ext = QStringLiteral("exe");
        return true;
    });
    dialog.newRow();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(rowTexts(table, 2), (QStringList{QStringLiteral("0x000000"), QStringLiteral("setup"),
                                               QStringLiteral("exe"), QStringLiteral("*")}));
    // New hands the editor "*,*,*" and appends the result as a new last row.
    EXPECT_EQ(given, (QStringList{QStringLiteral("*,nfo,*"), QStringLiteral("loader,com,*"), QStringLiteral("*,*,*")}));

    table->clearSelection();
    table->selectRow(2);
    // Row 2 is selected first, then row 0 is added to the selection.
    table->selectionModel()->select(table->model()->index(0, 1),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Row 0, the first selected in table order, is the one removed, though row 2 was picked first.
    dialog.deleteRow(); // the first selected row
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(rowTexts(table, 0)[1], QStringLiteral("loader"));
    EXPECT_EQ(rowTexts(table, 1)[1], QStringLiteral("setup"));
}

TEST_F(ScoringOptions, SavedChangesAreReloadedSoTheLookupFollows)
{
    load("min_filesize = -1\r\nfile_id,*,*\r\n");
    ModalScript script;
    // The script acts on the next CScoringSetupDlg shown modally: it deletes the only row and
    // presses OK.
    script.then<CScoringSetupDlg>([](CScoringSetupDlg *d) {
        d->list()->removeRow(0);
        dialogButton(*d, QDialogButtonBox::Ok)->click();
    });
    // True once the change is saved; the list is then reloaded, so file_id is no longer ignored.
    EXPECT_TRUE(runScoringOptions(m_list, m_prompter));
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(m_list.isIgnored(QStringLiteral("FILE_ID"), QStringLiteral("DIZ"), 1, 500));

    // A rejected dialog makes runScoringOptions return false.
    script.then<CScoringSetupDlg>([](CScoringSetupDlg *d) { d->reject(); });
    EXPECT_FALSE(runScoringOptions(m_list, m_prompter));
}

// ---- Ignore List entry ----------------------------------------------------------

class IgnoreListEntry : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureApplication(); }
};

TEST_F(IgnoreListEntry, OkCopiesTheTextsBackAndCancelKeepsTheGivenOnes)
{
    CDatabaseEntryDlg dialog(QStringLiteral("file_id"), QStringLiteral("*"), QStringLiteral("*"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ignore List entry"));
    EXPECT_EQ(dialog.fileNameEdit()->text(), QStringLiteral("file_id"));
    dialog.fileNameEdit()->setText(QStringLiteral("advert"));
    dialog.extensionEdit()->setText(QStringLiteral("nfo"));
    dialog.crcEdit()->setText(QStringLiteral("1a2b3c4d"));

    CDatabaseEntryDlg cancelled(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    cancelled.fileNameEdit()->setText(QStringLiteral("typed"));
    // Cancel keeps the texts the dialog was built with, not the ones typed into it.
    dialogButton(cancelled, QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.fileName(), QStringLiteral("a"));

    // OK copies each edit's text into the matching getter.
    dialogButton(dialog, QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.fileName(), QStringLiteral("advert"));
    EXPECT_EQ(dialog.extension(), QStringLiteral("nfo"));
    EXPECT_EQ(dialog.crc(), QStringLiteral("1a2b3c4d"));
}

} // namespace
