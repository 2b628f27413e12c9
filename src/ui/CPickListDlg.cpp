#include "ui/CPickListDlg.h"

#include "base/ColourCell.h"
#include "ui/CSortListCtrl.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CPickListDlg::CPickListDlg(const QString &title, const std::vector<MatchSlot> &matches, QWidget *parent)
    : QDialog(parent), m_table(QStringLiteral("Color,0; Closest DB Match,550; Score,40")),
      m_list(new CSortListCtrl(m_table, this)), m_result(title)
{
    setWindowTitle(title);
    const QString plain = CellColours::plain.toString();
    m_table.appendRow({plain, QStringLiteral("Add as new"), QStringLiteral("0")});
    for (const MatchSlot &slot : matches)
        m_table.appendRow({plain, slot.name, QString::number(slot.score)});
    m_list->setToolTip(QStringLiteral("The database entries whose names come closest: pick the one this ZIP "
                                      "replaces, or \"Add as new\""));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPickListDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPickListDlg::reject);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CPickListDlg::accept);
    // The layout keeps the list's margins to the edges as the window is resized.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("pick one!"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(680, 520);
}

void CPickListDlg::accept()
{
    const int row = m_table.firstSelectedRow();
    if (row < 0)
        return;
    m_result = m_table.cell(row, 1);
    QDialog::accept();
}

CPickListDlg::~CPickListDlg() { delete m_list; }
