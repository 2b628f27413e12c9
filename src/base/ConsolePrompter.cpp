/*
 * Implements Prompter for batch runs on a FILE stream. Each message is written as UTF-8 with a
 * newline, after erasing any progress line so the two never share a line. Progress is drawn only
 * when the stream is a terminal, as one line rewritten in place; m_progressShown records whether
 * there is a line to erase.
 */
#include "base/ConsolePrompter.h"

#include <unistd.h>

// The terminal check is made once, here.
ConsolePrompter::ConsolePrompter(std::FILE *err) : m_err(err), m_terminal(isatty(fileno(err)) != 0) {}

void ConsolePrompter::message(const QString &text)
{
    clearProgressLine();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fputc('\n', m_err);
    std::fflush(m_err);
}

void ConsolePrompter::information(const QString &text) { message(text); }
void ConsolePrompter::warning(const QString &text) { message(text); }

bool ConsolePrompter::question(const QString &text)
{
    message(text);
    // The text is printed, and the answer is always No.
    return false;
}

// Choosers return an empty path, and clipboard text is dropped.
QString ConsolePrompter::chooseFolder(const QString &, const QString &) { return QString(); }
QString ConsolePrompter::chooseOpenFile(const QString &, const QString &, const QString &) { return QString(); }
QString ConsolePrompter::chooseSaveFile(const QString &, const QString &, const QString &) { return QString(); }
void ConsolePrompter::setClipboardText(const QString &) {}

void ConsolePrompter::progressOpen(const QString &heading, const QString &detail) { progressShow(heading, detail); }

void ConsolePrompter::progressShow(const QString &heading, const QString &detail)
{
    if (!m_terminal)
        return;
    QString line = heading;
    if (!detail.isEmpty())
        line += u' ' + detail;
    // Line breaks become spaces so the progress line stays one line.
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    // For example, a 100-character line is cut to 75 characters plus "...", 78 in all.
    if (line.size() > 78)
        line = line.left(75) + QStringLiteral("...");
    const QByteArray bytes = line.toUtf8();
    // The carriage return goes back to column 0 and ESC[K erases the old text.
    std::fprintf(m_err, "\r\033[K%s", bytes.constData());
    std::fflush(m_err);
    m_progressShown = true;
}

void ConsolePrompter::progressClose() { clearProgressLine(); }

void ConsolePrompter::clearProgressLine()
{
    // When nothing is shown, nothing is written, so output that is not a terminal never gets
    // escape codes.
    if (m_progressShown) {
        std::fputs("\r\033[K", m_err);
        std::fflush(m_err);
        m_progressShown = false;
    }
}
