#include "ui/CPopupViewerDlg.h"

#include "reports/FileDump.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

CPopupViewerDlg::CPopupViewerDlg(const QString &dumpText, const QString &title, QWidget *parent)
    : QDialog(parent), m_header(new QLabel(FileDump::hexHeader(), this)), m_edit(new QPlainTextEdit(this)),
      m_strings(new QPushButton(QStringLiteral("Strings"), this))
{
    setWindowTitle(title);
    setSizeGripEnabled(true);

    // Header and dump share one fixed-pitch font so the columns line up.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_header->setFont(fixed);
    m_header->setTextInteractionFlags(Qt::NoTextInteraction);
    // The edit's frame and margin push its text right; match them in the header.
    m_header->setContentsMargins(m_edit->frameWidth() + int(m_edit->document()->documentMargin()), 0, 0, 0);

    m_edit->setFont(fixed);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setPlainText(dumpText);
    m_edit->installEventFilter(this);

    m_strings->setToolTip(QStringLiteral("List the runs of five or more printable characters in the file instead"));
    m_strings->setAutoDefault(false);
    connect(m_strings, &QPushButton::clicked, this, &CPopupViewerDlg::onStrings);

    // Layouts keep the edit's distances to the window's edges when resized.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_strings);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_header);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttons);

    const QFontMetrics metrics(fixed);
    resize(metrics.horizontalAdvance(QString(80, u'0')) + 60, metrics.lineSpacing() * 30 + 80);
}

QString CPopupViewerDlg::text() const { return m_edit->toPlainText(); }
QString CPopupViewerDlg::headerText() const { return m_header->text(); }

bool CPopupViewerDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Focus arriving from elsewhere would otherwise select the whole dump.
    if (watched == m_edit && event->type() == QEvent::FocusIn) {
        QTextCursor cursor = m_edit->textCursor();
        cursor.clearSelection();
        m_edit->setTextCursor(cursor);
        m_edit->ensureCursorVisible();
    }
    return QDialog::eventFilter(watched, event);
}

void CPopupViewerDlg::onStrings()
{
    m_stringsRequested = true;
    accept();
}
