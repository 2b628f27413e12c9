#pragma once

#include "base/Prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

// A prompter that answers from a script and records everything it was shown.
// Unexpected questions and choosers fail the running test.
class ScriptedPrompter : public Prompter
{
public:
    enum class Kind { Information, Warning, Question, Folder, OpenFile, SaveFile, Clipboard };
    struct Message
    {
        Kind kind;
        QString text;
    };

    // Queue answers: questions take bools, choosers take paths.
    void answerQuestion(bool yes) { m_questionAnswers.push_back(yes); }
    void answerChooser(const QString &path) { m_chooserAnswers.push_back(path); }

    void information(const QString &text) override;
    void warning(const QString &text) override;
    bool question(const QString &text) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    QString chooseOpenFile(const QString &title, const QString &startPath, const QString &filter) override;
    QString chooseSaveFile(const QString &title, const QString &startPath, const QString &filter) override;
    void setClipboardText(const QString &text) override;
    QString clipboardText() override { return clipboard; }
    void progressOpen(const QString &heading, const QString &detail) override;
    void progressShow(const QString &heading, const QString &detail) override;
    void progressClose() override;
    bool progressCancelled() override { return cancelRequested; }

    std::vector<Message> messages; // boxes, questions, choosers and clipboard in order
    QStringList progressLog;       // "open|heading|detail", "show|...", "close"
    QStringList chooserTitles;
    QString clipboard;
    int openProgressWindows = 0;
    // Cancel: set at once, or after this many progress updates (open or show).
    bool cancelRequested = false;
    int cancelAfterUpdates = -1;

    QStringList texts(Kind kind) const;

private:
    std::deque<bool> m_questionAnswers;
    std::deque<QString> m_chooserAnswers;
    QString nextChooserAnswer(const QString &title);
    void countProgressUpdate();
};
