#pragma once

#include <QDialog>

#include <functional>

class IgnoreList;
class Prompter;
class QCheckBox;
class QLineEdit;
class QMenu;
class QTableWidget;

// "Scoring Options": edits the ignore rows and the minimum file size, and on
// OK rewrites TLignore.ini. The caller reloads the list when listChanged().
class CScoringSetupDlg : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColourColumn, NameColumn, TypeColumn, CrcColumn };

    // Edits one row's three texts in place; false when cancelled.
    using EntryEditor = std::function<bool(QString &fileName, QString &extension, QString &crc)>;

    CScoringSetupDlg(IgnoreList &ignoreList, Prompter &prompter, QWidget *parent = nullptr);

    bool listChanged() const { return m_listChanged; }

    // The "Ignore List entry" dialog by default; tests put a script here.
    void setEntryEditor(EntryEditor editor) { m_entryEditor = std::move(editor); }

    // The list's menu: "Delete", "Modify", "New"; the first two greyed
    // without a selected row. The caller owns the menu.
    QMenu *createContextMenu();
    void deleteRow();
    void modifyRow();
    void newRow();

    QTableWidget *list() const { return m_list; }
    QCheckBox *sizeBox() const { return m_sizeBox; }
    QLineEdit *sizeField() const { return m_sizeField; }

    // Stores the size rule and the rows, rebuilds and writes the file; the
    // window closes whatever the outcome.
    void accept() override;

private:
    int firstSelectedRow() const;
    void appendRow(const QString &fileName, const QString &extension, const QString &crc);
    QString cellText(int row, int column) const;

    IgnoreList &m_ignoreList;
    Prompter &m_prompter;
    QTableWidget *m_list;
    QCheckBox *m_sizeBox;
    QLineEdit *m_sizeField;
    EntryEditor m_entryEditor;
    bool m_listChanged = false;
};
