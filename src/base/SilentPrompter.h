#pragma once

#include "base/Prompter.h"

// Shows nothing and answers No: for work whose messages nobody should see
// (fuzzing, benchmarks, refilling a list that is about to be reloaded).
class SilentPrompter : public Prompter
{
public:
    void information(const QString &) override {}
    void warning(const QString &) override {}
    bool question(const QString &) override { return false; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void setClipboardText(const QString &) override {}
    void progressOpen(const QString &, const QString &) override {}
    void progressShow(const QString &, const QString &) override {}
    void progressClose() override {}
};
