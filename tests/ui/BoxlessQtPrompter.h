#pragma once

#include "ui/QtPrompter.h"

#include <gtest/gtest.h>

// The real progress window, with message boxes turned into failures: one
// unexpected box would otherwise wait for a click that never comes.
class BoxlessQtPrompter : public QtPrompter
{
public:
    void information(const QString &text) override { unexpected(text); }
    void warning(const QString &text) override { unexpected(text); }
    bool question(const QString &text) override
    {
        unexpected(text);
        return false;
    }

private:
    static void unexpected(const QString &text) { ADD_FAILURE() << "unexpected message: " << text.toStdString(); }
};
