#pragma once

#include "base/Prompter.h"

#include <QElapsedTimer>

#include <chrono>
#include <optional>

// One progress window for the life of one operation. In quiet mode nothing is
// created and no text is set; the window closes when the operation's scope ends,
// on error paths too.
//
// Work that reports every item would redraw the window thousands of times a
// second; the prompter says how often it takes new texts, and updates between
// are merged (the latest wins). A new phase (the first texts after opening, a
// new heading) shows at once, since the work may go quiet under it. What was
// held back is shown before the window closes, so its last state is always
// the work's last report.
class Progress
{
public:
    Progress(Prompter &prompter, bool quiet, const QString &heading, const QString &detail = QString())
        : m_prompter(prompter), m_quiet(quiet), m_interval(prompter.progressInterval())
    {
        if (m_quiet)
            return;
        m_prompter.progressOpen(heading, detail);
        m_heading = heading;
        m_sent.start();
    }
    ~Progress() { close(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void show(const QString &heading, const QString &detail)
    {
        if (m_quiet || m_closed)
            return;
        const bool newPhase = !m_shownOnce || heading != m_heading;
        m_shownOnce = true;
        m_heading = heading;
        m_texts = Texts{heading, detail};
        if (newPhase)
            sendNow();
        else
            sendWhenDue();
    }
    void count(qint64 done, qint64 total)
    {
        if (m_quiet || m_closed)
            return;
        m_count = Count{done, total};
        sendWhenDue();
    }
    void close()
    {
        if (!m_quiet && !m_closed) {
            send();
            m_prompter.progressClose();
        }
        m_closed = true;
    }

private:
    struct Texts
    {
        QString heading;
        QString detail;
    };
    struct Count
    {
        qint64 done;
        qint64 total;
    };

    void sendWhenDue()
    {
        if (m_interval.count() <= 0 || m_sent.hasExpired(m_interval.count()))
            sendNow();
    }
    void sendNow()
    {
        send();
        m_sent.restart();
    }
    // Texts before the count, as the work reported them.
    void send()
    {
        if (m_texts)
            m_prompter.progressShow(m_texts->heading, m_texts->detail);
        if (m_count)
            m_prompter.progressCount(m_count->done, m_count->total);
        m_texts.reset();
        m_count.reset();
    }

    Prompter &m_prompter;
    bool m_quiet;
    bool m_closed = false;
    const std::chrono::milliseconds m_interval;
    QString m_heading; // the latest heading reported
    bool m_shownOnce = false;
    QElapsedTimer m_sent;
    std::optional<Texts> m_texts;
    std::optional<Count> m_count;
};
