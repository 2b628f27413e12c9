#pragma once

#include "base/Prompter.h"
#include "ui/CProgressDlg.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <chrono>

class QWidget;

// The desktop prompter: message boxes, choosers, the clipboard and the
// modeless "Progress..." window.
class QtPrompter : public Prompter
{
public:
    explicit QtPrompter(QWidget *parent = nullptr);
    ~QtPrompter() override;
    void setParent(QWidget *parent) { m_parent = parent; }

    void information(const QString &text) override;
    void warning(const QString &text) override;
    bool question(const QString &text) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    QString chooseOpenFile(const QString &title, const QString &startPath, const QString &filter) override;
    QString chooseSaveFile(const QString &title, const QString &startPath, const QString &filter) override;
    void setClipboardText(const QString &text) override;
    QString clipboardText() override;
    void progressOpen(const QString &heading, const QString &detail) override;
    void progressShow(const QString &heading, const QString &detail) override;
    void progressCount(qint64 done, qint64 total) override;
    void progressClose() override;
    bool progressCancelled() override;
    std::chrono::milliseconds progressInterval() const override { return m_interval; }
    // Zero lets every report through and the windows paint after each.
    void setProgressInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    // The open progress window, or null.
    CProgressDlg *progressWindow() const { return m_progress; }

    // A little over what the eye takes in: about 15 updates a second.
    static constexpr std::chrono::milliseconds kProgressInterval{66};

private:
    // Lets the windows paint (and take input, as flags allow) at most once per interval.
    void letEventsRun(QEventLoop::ProcessEventsFlags flags);

    QPointer<QWidget> m_parent;
    std::chrono::milliseconds m_interval = kProgressInterval;
    QElapsedTimer m_eventsRan; // invalid: never
    // Guarded: the window's parent may delete it before this prompter goes.
    QPointer<CProgressDlg> m_progress;
};
