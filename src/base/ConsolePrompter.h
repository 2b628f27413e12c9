#pragma once

#include "base/Prompter.h"

#include <cstdio>

// The batch modes' prompter: every message box becomes its exact text on
// standard error, questions answer No (nobody is there to say Yes), choosers
// are cancelled. Progress is one line overwritten in place, and only on a
// terminal.
class ConsolePrompter : public Prompter
{
public:
    explicit ConsolePrompter(std::FILE *err = stderr);

    void information(const QString &text) override;
    void warning(const QString &text) override;
    bool question(const QString &text) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    QString chooseOpenFile(const QString &title, const QString &startPath, const QString &filter) override;
    QString chooseSaveFile(const QString &title, const QString &startPath, const QString &filter) override;
    void setClipboardText(const QString &text) override;
    void progressOpen(const QString &heading, const QString &detail) override;
    void progressShow(const QString &heading, const QString &detail) override;
    void progressClose() override;
    // A terminal's progress line is rewritten at the window's pace, not per item.
    std::chrono::milliseconds progressInterval() const override
    {
        return m_terminal ? std::chrono::milliseconds(66) : std::chrono::milliseconds(0);
    }

private:
    void message(const QString &text);
    void clearProgressLine();

    std::FILE *m_err;
    bool m_terminal;
    bool m_progressShown = false;
};
