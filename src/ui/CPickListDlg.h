#pragma once

#include "base/ListTable.h"
#include "database/DatabaseDialogs.h"

#include <QDialog>

#include <vector>

class CSortListCtrl;

// "pick one!": the closest database entries to a name, below an "Add as
// new" row. OK takes the first selected row's name (nothing happens with no
// row selected); Cancel leaves the result as the given name.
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

    void accept() override;

private:
    ListTable m_table;
    CSortListCtrl *m_list;
    QString m_result;
};
