/*
 * Shows text read-only in a fixed-pitch edit that does not wrap, and searches forward from the
 * last hit. F3 repeats the search. While the window is shown, it filters every event in the
 * application to track whether F3 is down, and a self-restarting single-shot timer polls that
 * flag, searching once per pause while the key is held. Hiding the window stops the timer and
 * removes the filter, and losing activation clears the flag.
 */
#include "ui/CPopupViewerTxtDlg.h"

#include "reports/FileDump.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

CPopupViewerTxtDlg::CPopupViewerTxtDlg(const QString &text, const QString &title, QWidget *parent)
    : QDialog(parent), m_edit(new QPlainTextEdit(this)), m_searchField(new QLineEdit(this)),
      m_searchButton(new QPushButton(QStringLiteral("Search"), this)),
      m_closeButton(new QPushButton(QStringLiteral("Close"), this))
{
    // An empty title falls back to a fixed caption.
    setWindowTitle(title.isEmpty() ? QStringLiteral("File view") : title);
    setSizeGripEnabled(true);

    // DOS text and its ASCII art line up only in a fixed-pitch font.
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setPlainText(text);
    // Searches run over the edit's own text, so every offset found is a valid position in its
    // document.
    m_documentText = m_edit->toPlainText();

    m_searchField->setToolTip(QStringLiteral("Text to find, whatever its letter case"));
    m_searchButton->setToolTip(QStringLiteral("Find the next place the text occurs (F3; held, it keeps finding)"));
    m_closeButton->setToolTip(QStringLiteral("Close the viewer"));
    // Return in the search field searches; Escape still closes.
    m_searchButton->setDefault(true);
    m_closeButton->setAutoDefault(false);
    // Wrapped in a lambda because the click does not need search()'s result.
    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    // Close accepts rather than rejects.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(m_searchField, 1);
    row->addWidget(m_searchButton);
    row->addStretch();
    row->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(row);
    resize(720, 520);

    // The timer never repeats on its own. Each timeout restarts it, with the pause after a search
    // and the shorter poll interval otherwise, until hideEvent() stops it.
    m_f3Timer.setSingleShot(true);
    connect(&m_f3Timer, &QTimer::timeout, this, [this] { m_f3Timer.start(pollF3() ? kF3PauseMs : kF3PollMs); });
}

// Returns the copy taken at construction, not the edit's current contents.
QString CPopupViewerTxtDlg::text() const { return m_documentText; }
QString CPopupViewerTxtDlg::selectedText() const { return m_edit->textCursor().selectedText(); }
qsizetype CPopupViewerTxtDlg::selectionStart() const { return m_edit->textCursor().selectionStart(); }

bool CPopupViewerTxtDlg::search()
{
    const QString needle = m_searchField->text();
    // An empty needle changes nothing, not even where the next search starts.
    if (needle.isEmpty())
        return false;
    // Starts one character after the previous hit's start. A search after no hit, or after a miss,
    // starts at 0.
    const qsizetype from = m_lastMatch < 0 ? 0 : m_lastMatch + 1;
    const qsizetype found = FileDump::findNext(m_documentText, needle, from);
    // A miss starts the next search from the top again.
    m_lastMatch = found;
    if (found < 0)
        return false;
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(int(found));
    // The anchor stays at the hit's start, so the needle's length is selected.
    cursor.setPosition(int(found + needle.size()), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    m_edit->setFocus();
    return true;
}

// The result picks the timer's next interval: the pause after a search, the poll interval
// otherwise.
bool CPopupViewerTxtDlg::pollF3()
{
    if (!m_f3Down)
        return false;
    search();
    return true;
}

bool CPopupViewerTxtDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The key state is followed for every widget of this window, whichever has the focus.
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Returning true consumes F3 for every widget of this window, so the focused widget never
        // sees it. Other keys, and F3 in other windows, pass on.
        if (key->key() == Qt::Key_F3 && widget && widget->window() == this) {
            // Only the first real press searches at once. The timer then waits kF3PauseMs before
            // searching again.
            if (type == QEvent::KeyPress && !key->isAutoRepeat() && !m_f3Down) {
                // A tap shorter than the polling interval would otherwise go unseen: the
                // press searches at once, and polling repeats it while the key is held.
                m_f3Down = true;
                search();
                m_f3Timer.start(kF3PauseMs);
            } else if (type == QEvent::KeyPress) {
                m_f3Down = true;
            } else if (!key->isAutoRepeat()) {
                m_f3Down = false;
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPopupViewerTxtDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag keeps a second show from installing the filter again.
    if (!m_watchingKeys) {
        qApp->installEventFilter(this);
        m_watchingKeys = true;
    }
    // Polling starts each time the window is shown.
    m_f3Timer.start(kF3PollMs);
}

void CPopupViewerTxtDlg::hideEvent(QHideEvent *event)
{
    // Stopped before the flag is cleared, so no poll runs while the window is hidden.
    m_f3Timer.stop();
    if (m_watchingKeys) {
        qApp->removeEventFilter(this);
        m_watchingKeys = false;
    }
    // The release may never arrive once the filter is gone, so the flag is cleared here.
    m_f3Down = false;
    QDialog::hideEvent(event);
}

void CPopupViewerTxtDlg::changeEvent(QEvent *event)
{
    // A release that happens in another window never reaches us.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_f3Down = false;
    QDialog::changeEvent(event);
}
