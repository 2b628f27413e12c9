/*
 * A bar above the ZIP list with a name box and a kind choice; together they build a ZipRowFilter
 * installed on the session's ZIP list table. A label below shows per-kind counts over every row,
 * whether shown or not. Changing either control applies the filter again and emits filterChanged.
 * The table subscription recounts when rows or cells change, at most at the progress window's pace
 * while changes are held. The destructor removes the filter, so the list shows every row once the
 * bar is gone.
 */
#include "ui/ZipListFilterBar.h"

#include "audit/ZipRows.h"
#include "core/CurationSession.h"
#include "ui/QtPrompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ShownChoice
{
    const char *caption;
    ShownClasses shown;
};

// In the order the choice lists them.
constexpr ShownChoice kChoices[] = {
    {"All", ShownClasses::All},
    {"Problems only", ShownClasses::Problems},
    {"Perfect", ShownClasses::Perfect},
    {"Misnamed", ShownClasses::Misnamed},
    {"Incomplete", ShownClasses::Incomplete},
    {"Extra files", ShownClasses::Extra},
    {"Unknown", ShownClasses::Unknown},
    {"Bad", ShownClasses::Bad},
};

} // namespace

ZipListFilterBar::ZipListFilterBar(CurationSession &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_name(new QLineEdit(this)), m_shown(new QComboBox(this)),
      m_counts(new QLabel(this)), m_subscription(session.zipList(), [this](int changes) {
          // Other kinds of table change leave the counts alone.
          if (changes & (ListTable::Rows | ListTable::Cells))
              recount();
      })
{
    m_name->setObjectName(QStringLiteral("zipFilterName"));
    m_name->setPlaceholderText(QStringLiteral("Filter by name"));
    m_name->setClearButtonEnabled(true);
    // The line edit's clear button is a child QToolButton, found by search so it can get its own
    // tooltip.
    for (QToolButton *clear : m_name->findChildren<QToolButton *>())
        clear->setToolTip(QStringLiteral("Clear the name filter"));
    m_name->setToolTip(QStringLiteral("Show only the ZIPs whose name holds this text (letter case aside)"));
    m_shown->setObjectName(QStringLiteral("zipFilterShown"));
    for (const ShownChoice &choice : kChoices)
        m_shown->addItem(QString::fromLatin1(choice.caption), int(choice.shown));
    m_shown->setToolTip(QStringLiteral("Show only the ZIPs of one kind; ZIPs not scanned yet always show"));
    m_counts->setObjectName(QStringLiteral("zipCounts"));
    m_counts->setTextFormat(Qt::PlainText);
    m_counts->setToolTip(QStringLiteral("How many ZIPs of the list fall in each kind, shown or not"));

    auto *choices = new QHBoxLayout;
    choices->setContentsMargins(0, 0, 0, 0);
    choices->addWidget(m_name, 1);
    auto *showLabel = new QLabel(QStringLiteral("Show:"), this);
    showLabel->setBuddy(m_shown);
    choices->addWidget(showLabel);
    choices->addWidget(m_shown);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(choices);
    layout->addWidget(m_counts);

    connect(m_name, &QLineEdit::textChanged, this, &ZipListFilterBar::applyFilter);
    connect(m_shown, &QComboBox::currentIndexChanged, this, &ZipListFilterBar::applyFilter);
    // A scan's counts change with every row: they take the progress window's pace.
    m_subscription.tellWhileHeld(QtPrompter::kProgressInterval);
    // Counted once here so the label is filled before the first change arrives.
    recount();
}

ZipListFilterBar::~ZipListFilterBar() { m_session.zipList().setRowFilter({}); }

ZipRowFilter ZipListFilterBar::filter() const
{
    return ZipRowFilter{m_name->text(), ShownClasses(m_shown->currentData().toInt())};
}

void ZipListFilterBar::applyFilter()
{
    const ZipRowFilter filter = this->filter();
    // No predicate is installed when everything shows, so the table does not call one for each
    // row.
    if (filter.showsAll()) {
        m_session.zipList().setRowFilter({});
    } else {
        // The predicate holds a reference to the session's row records and reads the current
        // verdicts on every call. It copies the filter, so text typed later takes effect only
        // through the next applyFilter.
        const ZipRows &rows = m_session.scan().zipRows();
        // A row without a record yet (being added) shows until it is judged again.
        m_session.zipList().setRowFilter([&rows, filter](int row) {
            const ZipRow *record = rows.at(row);
            return !record || filter.shows(*record);
        });
    }
    emit filterChanged();
}

// The counts cover all rows, whatever the filter hides.
void ZipListFilterBar::recount() { m_counts->setText(VerdictCounts::of(m_session.scan().zipRows()).text()); }
