/*
 * Implements Prompter with Qt message boxes, file dialogs and the clipboard, all parented on
 * m_parent. It owns one progress window, made by the first progressOpen, reused by later ones, and
 * deleted by progressClose or the destructor. progressShow, progressCount and progressCancelled do
 * nothing until progressOpen has made the window. Every progress call that needs painting goes
 * through letEventsRun, which processes pending events at most once per interval, so work
 * reporting after each item spends little time painting.
 */
#include "ui/QtPrompter.h"

#include "ui/CProgressDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>

QtPrompter::QtPrompter(QWidget *parent) : m_parent(parent) {}
QtPrompter::~QtPrompter() { delete m_progress; }

void QtPrompter::information(const QString &text)
{
    QMessageBox::information(m_parent, QStringLiteral("Tarvolend"), text);
}

void QtPrompter::warning(const QString &text) { QMessageBox::warning(m_parent, QStringLiteral("Tarvolend"), text); }

bool QtPrompter::question(const QString &text)
{
    // Yes returns true; No or closing the box returns false.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvolend"), text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    return box.exec() == QMessageBox::Yes;
}

QString QtPrompter::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, startFolder);
}

QString QtPrompter::chooseOpenFile(const QString &title, const QString &startPath, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, title, startPath, filter);
}

QString QtPrompter::chooseSaveFile(const QString &title, const QString &startPath, const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, title, startPath, filter);
}

void QtPrompter::setClipboardText(const QString &text) { QApplication::clipboard()->setText(text); }

QString QtPrompter::clipboardText() { return QApplication::clipboard()->text(); }

void QtPrompter::progressOpen(const QString &heading, const QString &detail)
{
    if (!m_progress)
        m_progress = new CProgressDlg(m_parent);
    // The count is reset to 0 of 0, so a reused window does not show the last run's count.
    m_progress->setCount(0, 0);
    m_progress->show();
    m_progress->raise();
    m_progress->activateWindow();
    m_progress->setTexts(heading, detail);
    // The window shows before the work starts, however recently another closed.
    m_eventsRan.invalidate();
    letEventsRun(QEventLoop::ExcludeUserInputEvents);
}

void QtPrompter::progressShow(const QString &heading, const QString &detail)
{
    if (!m_progress)
        return;
    m_progress->setTexts(heading, detail);
    // One thread does the work: the window paints between items.
    letEventsRun(QEventLoop::ExcludeUserInputEvents);
}

void QtPrompter::progressCount(qint64 done, qint64 total)
{
    if (m_progress)
        m_progress->setCount(done, total);
}

bool QtPrompter::progressCancelled()
{
    if (!m_progress)
        return false;
    // The window is modal while it shows, so only its Cancel takes a click
    // here; the rows scored so far paint meanwhile.
    letEventsRun(m_progress->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return m_progress->cancelled();
}

void QtPrompter::letEventsRun(QEventLoop::ProcessEventsFlags flags)
{
    // A call is skipped only when the interval is positive, events ran before and the interval has
    // not passed. At 66 ms, a call 40 ms after the last pass does nothing and one 70 ms after
    // runs; with 0 every call runs.
    if (m_interval.count() > 0 && m_eventsRan.isValid() && !m_eventsRan.hasExpired(m_interval.count()))
        return;
    QApplication::processEvents(flags);
    // The timer restarts after processing, so the interval counts from the end of the last pass.
    m_eventsRan.start();
}

void QtPrompter::progressClose()
{
    // Leaves the pointer null, so the next progressOpen makes a fresh window.
    delete m_progress;
    m_progress = nullptr;
}
