#pragma once

#include "base/Prompter.h"
#include "ui/CProgressDlg.h"

#include <QPointer>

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
    // The open progress window, or null.
    CProgressDlg *progressWindow() const { return m_progress; }

private:
    QPointer<QWidget> m_parent;
    // Guarded: the window's parent may delete it before this prompter goes.
    QPointer<CProgressDlg> m_progress;
};
