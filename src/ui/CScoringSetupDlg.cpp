/*
 * Shows the ignore list's rows in a table, together with the minimum file size rule, and lets the
 * user add, change and delete rows through a context menu. The constructor copies the list's rows
 * into the table, and the table is the only copy edited until OK. accept then clears the list's
 * rows, adds each table row again, rebuilds the file text and writes it. Every row edit goes
 * through the replaceable m_entryEditor, which fills three strings in place and reports whether
 * they were accepted.
 */
#include "ui/CScoringSetupDlg.h"

#include "base/ScanfNumber.h"
#include "base/SilentPrompter.h"

#include "audit/IgnoreList.h"
#include "base/Prompter.h"
#include "ui/CDatabaseEntryDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {
// Every row, whether loaded or new, gets this text in the hidden colour column.
const QString kBlack = QStringLiteral("0x000000");
// New rows start with this in all three fields, and an emptied CRC is stored as this.
const QString kAny = QStringLiteral("*");

// The list's widths are given in dialog units, a quarter of the average character.
int dialogUnits(const QWidget *widget, int units) { return widget->fontMetrics().averageCharWidth() * units / 4; }
} // namespace

CScoringSetupDlg::CScoringSetupDlg(IgnoreList &ignoreList, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_ignoreList(ignoreList), m_prompter(prompter), m_list(new QTableWidget(0, 4, this)),
      m_sizeBox(new QCheckBox(QStringLiteral("Ignore files below"), this)), m_sizeField(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Scoring Options"));

    auto *intro = new QLabel(
        QStringLiteral("Add entries in the list to ignore/skip when scanning zips against the .DAT file."), this);
    auto *hint = new QLabel(QStringLiteral("Right click on the list below to add/modify/delete.  Settings are saved "
                                           "in TLignore.ini in your Tarvolend folder."),
                            this);
    intro->setWordWrap(true);
    hint->setWordWrap(true);

    m_list->setHorizontalHeaderLabels({QStringLiteral("Color"), QStringLiteral("name"), QStringLiteral("type"),
                                       QStringLiteral("crc")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->setVisible(false);
    // The colour column keeps its cell text, but the user never sees it.
    m_list->setColumnHidden(ColourColumn, true);
    m_list->setColumnWidth(NameColumn, dialogUnits(this, 80));
    m_list->setColumnWidth(TypeColumn, dialogUnits(this, 40));
    m_list->setColumnWidth(CrcColumn, dialogUnits(this, 90));
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        std::unique_ptr<QMenu> menu(createContextMenu());
        menu->exec(m_list->viewport()->mapToGlobal(pos));
    });
    // The table starts as a copy of the list's rows; edits stay in the table until accept copies
    // them back.
    for (const IgnoreList::Row &row : m_ignoreList.ignoreRows())
        appendRow(row.fileName, row.extension, row.crcText);

    // -1 means the size rule is off; the field then shows "-1" but stays greyed until the box is
    // ticked.
    const bool sizeRuleOn = m_ignoreList.minFileSize != -1;
    m_sizeBox->setChecked(sizeRuleOn);
    m_sizeField->setText(QString::number(m_ignoreList.minFileSize));
    m_sizeField->setEnabled(sizeRuleOn);
    // The field is usable only while the box is ticked, and accept reads it only in that case.
    connect(m_sizeBox, &QCheckBox::toggled, m_sizeField, &QWidget::setEnabled);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_sizeBox);
    sizeRow->addWidget(m_sizeField);
    sizeRow->addWidget(new QLabel(QStringLiteral("bytes"), this));
    sizeRow->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CScoringSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CScoringSetupDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    layout->addLayout(sizeRow);
    layout->addWidget(buttons);
    // Width in dialog units: with an average character of 8 pixels, 260 units is 8 * 260 / 4 = 520
    // pixels.
    resize(dialogUnits(this, 260), 420);

    // The default editor copies the entry dialog's three fields back only when that dialog is
    // accepted, so a cancelled edit leaves the caller's strings untouched.
    m_entryEditor = [this](QString &fileName, QString &extension, QString &crc) {
        CDatabaseEntryDlg dialog(fileName, extension, crc, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        fileName = dialog.fileName();
        extension = dialog.extension();
        crc = dialog.crc();
        return true;
    };
}

QString CScoringSetupDlg::cellText(int row, int column) const
{
    const QTableWidgetItem *item = m_list->item(row, column);
    // A cell without an item reads as an empty string.
    return item ? item->text() : QString();
}

void CScoringSetupDlg::appendRow(const QString &fileName, const QString &extension, const QString &crc)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, ColourColumn, new QTableWidgetItem(kBlack));
    m_list->setItem(row, NameColumn, new QTableWidgetItem(fileName));
    m_list->setItem(row, TypeColumn, new QTableWidgetItem(extension));
    m_list->setItem(row, CrcColumn, new QTableWidgetItem(crc));
}

int CScoringSetupDlg::firstSelectedRow() const
{
    // selectedRows() gives the rows in no guaranteed order, so the smallest index is searched for;
    // -1 means nothing is selected.
    int first = -1;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

QMenu *CScoringSetupDlg::createContextMenu()
{
    auto *menu = new QMenu(this);
    const bool hasRow = firstSelectedRow() >= 0;
    // Delete and Modify act only on the topmost selected row, even when several rows are selected.
    menu->addAction(QStringLiteral("Delete"), this, &CScoringSetupDlg::deleteRow)->setEnabled(hasRow);
    menu->addAction(QStringLiteral("Modify"), this, &CScoringSetupDlg::modifyRow)->setEnabled(hasRow);
    menu->addAction(QStringLiteral("New"), this, &CScoringSetupDlg::newRow);
    return menu;
}

void CScoringSetupDlg::deleteRow()
{
    // Only the topmost selected row is removed; the other selected rows stay.
    const int row = firstSelectedRow();
    if (row >= 0)
        m_list->removeRow(row);
}

void CScoringSetupDlg::modifyRow()
{
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    QString fileName = cellText(row, NameColumn);
    QString extension = cellText(row, TypeColumn);
    QString crc = cellText(row, CrcColumn);
    if (!m_entryEditor(fileName, extension, crc))
        return;
    m_list->setItem(row, NameColumn, new QTableWidgetItem(fileName));
    m_list->setItem(row, TypeColumn, new QTableWidgetItem(extension));
    // An emptied CRC is written as "*", so the row always has a CRC value.
    m_list->setItem(row, CrcColumn, new QTableWidgetItem(crc.isEmpty() ? kAny : crc));
}

void CScoringSetupDlg::newRow()
{
    // A new row offers "*" in every field; the row is added only if the editor accepts it.
    QString fileName = kAny, extension = kAny, crc = kAny;
    if (m_entryEditor(fileName, extension, crc))
        appendRow(fileName, extension, crc);
}

void CScoringSetupDlg::accept()
{
    // Without the min_filesize line the file cannot be rewritten. Checked
    // before anything changes, so the rows in memory keep matching the lookup
    // maps (only a reload rebuilds those).
    if (!m_ignoreList.ignoreFileText.contains(QStringLiteral("min_filesize = "))) {
        m_prompter.warning(IgnoreList::kFailedToOpen);
        QDialog::accept();
        return;
    }

    // Unticking the box turns the rule off with -1, whatever the field holds.
    if (!m_sizeBox->isChecked())
        m_ignoreList.minFileSize = -1;
    else {
        // No number: the value stays.
        quint32 size = 0;
        if (ScanfNumber::parseDecimal(m_sizeField->text(), size))
            m_ignoreList.minFileSize = qint32(size);
    }

    // Refilling the table from the list is not adding: the warning for a "*,*"
    // row comes when the rewritten file is loaded again.
    SilentPrompter silent;
    m_ignoreList.clearRows();
    // Rows are stored in table order, and the first row with an empty name ends the copy, so no
    // row after it is stored.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QString fileName = cellText(row, NameColumn);
        if (fileName.isEmpty())
            break;
        const QString crc = cellText(row, CrcColumn);
        m_ignoreList.addIgnoreRow(fileName, cellText(row, TypeColumn), crc.isEmpty() ? kAny : crc, silent);
    }

    // The file text is rebuilt from the new rows and size before writing; writing first would save
    // the old text.
    m_ignoreList.rebuildIgnoreText();
    // Even when writing fails the caller reloads, so memory follows the file again.
    m_ignoreList.writeIgnoreFile(m_prompter);
    // Only this path sets listChanged(); the early return above leaves it false.
    m_listChanged = true;
    QDialog::accept();
}
