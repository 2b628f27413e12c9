#pragma once

#include "base/ListTable.h"
#include "database/DatabaseDialogs.h"

#include <QDialog>

#include <vector>

class CSortListCtrl;
class QLabel;

// "pick one!": the closest database entries to a name, below an "Add as
// new" row, each with its score and its similarity in percent. OK takes the
// first selected row's name (with no row selected the window says so and
// stays open); Cancel leaves the result as the given name.
class CPickListDlg : public QDialog
{
    Q_OBJECT
public:
    CPickListDlg(const QString &title, const std::vector<MatchSlot> &matches, QWidget *parent = nullptr);
    // The list view goes first: it unsubscribes from the table it shows.
    ~CPickListDlg() override;

    const QString &result() const { return m_result; }
    CSortListCtrl *list() const { return m_list; }
    ListTable &table() { return m_table; }
    // The line under the list: hidden until OK is pressed with no row selected.
    QLabel *message() const { return m_message; }

    // A score (0 to 200) as the Similarity column shows it: "79%".
    static QString similarityPercent(int score);
    static QString noSelectionMessage();

    void accept() override;

private:
    ListTable m_table;
    CSortListCtrl *m_list;
    QString m_result;
    QLabel *m_message;
};
