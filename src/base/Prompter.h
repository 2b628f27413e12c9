#pragma once

#include <QString>

#include <chrono>

// Every conversation with the user goes through this interface: the desktop
// front end shows dialogs, the batch modes write to the console, tests answer
// from a script. Core code never talks to a widget directly.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // Message box with the information icon.
    virtual void information(const QString &text) = 0;
    // Message box with the exclamation (warning) icon.
    virtual void warning(const QString &text) = 0;
    // Yes/No question with the exclamation icon; true means Yes.
    virtual bool question(const QString &text) = 0;

    // Choosers answer an empty string when the user cancels.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    virtual QString chooseOpenFile(const QString &title, const QString &startPath, const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &title, const QString &startPath, const QString &filter) = 0;

    virtual void setClipboardText(const QString &text) = 0;
    // The clipboard's text; empty when it holds none (or there is no clipboard).
    virtual QString clipboardText() { return {}; }

    // The modeless "Progress..." window: a heading line and a detail line.
    virtual void progressOpen(const QString &heading, const QString &detail) = 0;
    virtual void progressShow(const QString &heading, const QString &detail) = 0;
    // Optional bar for work whose size is known; done <= total.
    virtual void progressCount(qint64 done, qint64 total)
    {
        (void)done;
        (void)total;
    }
    virtual void progressClose() = 0;
    // How often the progress window takes new texts: reports closer together
    // are merged (see Progress). Zero: every report, as it comes.
    virtual std::chrono::milliseconds progressInterval() const { return std::chrono::milliseconds(0); }
    // Whether the user asked the work under way to stop (the progress
    // window's Cancel). Long work checks it between items.
    virtual bool progressCancelled() { return false; }
};
