#pragma once

#include "base/Prompter.h"

// One progress window for the life of one operation. In quiet mode nothing is
// created and no text is set; the window closes when the operation's scope ends,
// on error paths too.
class Progress
{
public:
    Progress(Prompter &prompter, bool quiet, const QString &heading, const QString &detail = QString())
        : m_prompter(prompter), m_quiet(quiet)
    {
        if (!m_quiet)
            m_prompter.progressOpen(heading, detail);
    }
    ~Progress() { close(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void show(const QString &heading, const QString &detail)
    {
        if (!m_quiet && !m_closed)
            m_prompter.progressShow(heading, detail);
    }
    void count(qint64 done, qint64 total)
    {
        if (!m_quiet && !m_closed)
            m_prompter.progressCount(done, total);
    }
    void close()
    {
        if (!m_quiet && !m_closed)
            m_prompter.progressClose();
        m_closed = true;
    }

private:
    Prompter &m_prompter;
    bool m_quiet;
    bool m_closed = false;
};
