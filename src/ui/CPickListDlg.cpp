/*
 * Shows a ListTable of candidate names through a CSortListCtrl that reads from that table. Row 0
 * is "Add as new", and each match follows in the order given. accept(), reached from OK or a
 * double-click, reads the first selected row back from the table. m_result starts as the title, so
 * Cancel returns the given name.
 */
#include "ui/CPickListDlg.h"

#include "base/ColourCell.h"
#include "ui/CSortListCtrl.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPickListDlg::CPickListDlg(const QString &title, const std::vector<MatchSlot> &matches, QWidget *parent)
    : QDialog(parent), m_table(QStringLiteral("Color,0; Closest DB Match,550; Score,40; Similarity,70")),
      m_list(new CSortListCtrl(m_table, this)), m_result(title), m_message(new QLabel(this))
{
    setWindowTitle(title);
    const QString plain = CellColours::plain.toString();
    // Row 0 has score 0 and no similarity. Picking it makes the result the literal text "Add as
    // new".
    m_table.appendRow({plain, QStringLiteral("Add as new"), QStringLiteral("0"), QString()});
    for (const MatchSlot &slot : matches)
        m_table.appendRow({plain, slot.name, QString::number(slot.score),
                           slot.name.isEmpty() ? QString() : similarityPercent(slot.score)});
    m_list->setToolTip(QStringLiteral("The database entries whose names come closest: pick the one this ZIP "
                                      "replaces, or \"Add as new\". Similarity: how much of the two names "
                                      "they have in common, both ways"));
    // Said in the window, not in a box over it: the list stays in reach.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("pickMessage"));
    m_message->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setToolTip(QStringLiteral("Replace the selected entry with this ZIP, or add it as new"));
    buttons->button(QDialogButtonBox::Cancel)->setToolTip(QStringLiteral("Commit nothing"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPickListDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPickListDlg::reject);
    // A double-click goes through accept() too, so it takes the selection the click has just made.
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CPickListDlg::accept);
    // The layout keeps the list's margins to the edges as the window is resized.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("pick one!"), this));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    resize(680, 520);
}

void CPickListDlg::accept()
{
    const int row = m_table.firstSelectedRow();
    // With nothing selected, the window shows the message line and stays open, and m_result is
    // left unchanged.
    if (row < 0) {
        m_message->setText(noSelectionMessage());
        m_message->show();
        return;
    }
    // Column 1 holds the name.
    m_result = m_table.cell(row, 1);
    QDialog::accept();
}

// Members are destroyed before the QDialog base destructor deletes child widgets. Without this
// delete, the view would outlive m_table.
CPickListDlg::~CPickListDlg() { delete m_list; }

// Halved and rounded: a score of 157 gives 78.5, which rounds to "79%", and 200 gives "100%".
QString CPickListDlg::similarityPercent(int score)
{
    // A score runs to 200 (two names alike both ways).
    return QString::number(qRound(score / 2.0)) + u'%';
}

QString CPickListDlg::noSelectionMessage()
{
    return QStringLiteral("Select an entry, or \"Add as new\", then press OK.");
}
