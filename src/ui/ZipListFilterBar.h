#pragma once

#include "audit/VerdictClasses.h"
#include "base/ListTable.h"

#include <QWidget>

class CurationSession;
class QComboBox;
class QLabel;
class QLineEdit;

// The bar over the ZIP list: a name filter, a choice of the classes shown,
// and a line counting the rows of each class. The filter narrows the ZIP
// list's table itself, so every command, Select All included, acts only on
// the rows it leaves; the counts follow a scan as it goes.
class ZipListFilterBar : public QWidget
{
    Q_OBJECT
public:
    // The session must outlive the bar.
    explicit ZipListFilterBar(CurationSession &session, QWidget *parent = nullptr);
    ~ZipListFilterBar() override;

    QLineEdit *nameBox() const { return m_name; }
    QComboBox *shownBox() const { return m_shown; }
    QLabel *countsLabel() const { return m_counts; }

    ZipRowFilter filter() const;

signals:
    // The user narrowed or widened the list.
    void filterChanged();

private:
    void applyFilter();
    void recount();

    CurationSession &m_session;
    QLineEdit *m_name;
    QComboBox *m_shown;
    QLabel *m_counts;
    ListTable::Subscription m_subscription;
};
