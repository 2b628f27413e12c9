#include "ui/CProgressDlg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(QWidget *parent)
    : QDialog(parent), m_heading(new QLabel(this)), m_detail(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Progress..."));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    m_detail->setWordWrap(true);
    m_detail->setMinimumHeight(m_detail->fontMetrics().lineSpacing() * 3);
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_detail);
    m_bar->setVisible(false);
    layout->addWidget(m_bar);
    setMinimumWidth(420);
}

void CProgressDlg::setTexts(const QString &heading, const QString &detail)
{
    m_heading->setText(heading);
    m_detail->setText(detail);
    // One thread does the work: let the window paint between items.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CProgressDlg::setCount(qint64 done, qint64 total)
{
    m_bar->setVisible(total > 0);
    m_bar->setRange(0, 1000);
    m_bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
}

QString CProgressDlg::heading() const { return m_heading->text(); }
QString CProgressDlg::detail() const { return m_detail->text(); }
