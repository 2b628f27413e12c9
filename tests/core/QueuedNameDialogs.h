#pragma once

#include "core/DialogHost.h"

#include <QString>
#include <QStringList>

#include <deque>

// Answers "New Filename" from a queue and keeps what it was offered; an empty queue cancels.
class QueuedNameDialogs : public HeadlessDialogs
{
public:
    bool askNewFilename(QString &name) override
    {
        offered << name;
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    }

    std::deque<QString> names;
    QStringList offered;
};
