/*
 * Builds the progress window and lets the running work update it between items. setTexts replaces
 * both text lines, setCount shows or hides the count and the bar together and scales progress onto
 * a fixed range, and the Cancel lambda sets the flag that cancelled() reports while the work goes
 * on.
 */
#include "ui/CProgressDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(QWidget *parent)
    : QDialog(parent), m_heading(new QLabel(this)), m_detail(new QLabel(this)), m_count(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Progress..."));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    m_detail->setWordWrap(true);
    // Reserving three lines keeps the window from changing height as details of one to three lines
    // come and go.
    m_detail->setMinimumHeight(m_detail->fontMetrics().lineSpacing() * 3);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_detail);
    m_count->setVisible(false);
    layout->addWidget(m_count);
    m_bar->setVisible(false);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The click is only noted: the work stops at its next item.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_cancel->setText(QStringLiteral("Stopping..."));
    });
    setMinimumWidth(420);
}

void CProgressDlg::setTexts(const QString &heading, const QString &detail)
{
    m_heading->setText(heading);
    m_detail->setText(detail);
}

void CProgressDlg::setCount(qint64 done, qint64 total)
{
    // A total of zero or less hides both the count and the bar, and countText() then returns an
    // empty string.
    m_bar->setVisible(total > 0);
    m_count->setVisible(total > 0);
    m_bar->setRange(0, 1000);
    // Progress is kept in thousandths so the bar's int range fits any total: 1234 of 5000 gives
    // 1234 * 1000 / 5000 = 246.
    m_bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
    if (total > 0) {
        // A fixed US English locale gives the comma grouping of "1,234 of 5,000" whatever the
        // system locale is.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        m_count->setText(english.toString(done) + QStringLiteral(" of ") + english.toString(total));
    }
}

QString CProgressDlg::heading() const { return m_heading->text(); }
QString CProgressDlg::detail() const { return m_detail->text(); }
QString CProgressDlg::countText() const { return m_count->isVisible() ? m_count->text() : QString(); }
