#pragma once

#include <QDialog>

class CollectionDb;
class DatabaseDialogs;
class QCheckBox;
class QLabel;
class QLineEdit;

// The entry editor: completes db.currentEntry before it is committed. What
// the file name fixes (publisher, genre, year, languages) is shown only; OK
// writes every edit back, Cancel writes nothing. The two lookups take a
// title number from an existing entry through the pick list.
class CDBEntryDlg : public QDialog
{
    Q_OBJECT
public:
    CDBEntryDlg(CollectionDb &db, DatabaseDialogs &pickLists, QWidget *parent = nullptr);

    // The edits and boxes by their field name ("version", "media360k",
    // "majorID", "derivedSearch", ...), for the tests.
    QLineEdit *edit(const QString &field) const;
    QCheckBox *box(const QString &field) const;

    void titleLookup();
    void derivedFromLookup();
    void accept() override;

private:
    QLineEdit *addEdit(const QString &field, const QString &text);

    CollectionDb &m_db;
    DatabaseDialogs &m_pickLists;
};
