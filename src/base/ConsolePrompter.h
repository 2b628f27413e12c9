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

private:
    void message(const QString &text);
    void clearProgressLine();

    std::FILE *m_err;
    bool m_terminal;
    bool m_progressShown = false;
};
