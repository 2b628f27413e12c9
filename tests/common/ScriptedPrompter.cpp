/*
 * Records every prompt in messages, in call order. Questions and choosers are answered from queues
 * filled beforehand, first in first out. Progress calls are logged to progressLog and keep a
 * running count of open windows. They can also raise the cancel flag after a set number of
 * updates.
 */
#include "common/ScriptedPrompter.h"

#include <gtest/gtest.h>

void ScriptedPrompter::information(const QString &text) { messages.push_back({Kind::Information, text}); }
void ScriptedPrompter::warning(const QString &text) { messages.push_back({Kind::Warning, text}); }

bool ScriptedPrompter::question(const QString &text)
{
    messages.push_back({Kind::Question, text});
    // A question with no scripted answer is a non-fatal test failure and is answered no.
    if (m_questionAnswers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool yes = m_questionAnswers.front();
    m_questionAnswers.pop_front();
    return yes;
}

QString ScriptedPrompter::nextChooserAnswer(const QString &title)
{
    chooserTitles << title;
    // A chooser with no scripted answer fails the test the same way and returns an empty path.
    if (m_chooserAnswers.empty()) {
        ADD_FAILURE() << "unexpected chooser: " << title.toStdString();
        return QString();
    }
    QString answer = m_chooserAnswers.front();
    m_chooserAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::chooseFolder(const QString &title, const QString &)
{
    messages.push_back({Kind::Folder, title});
    return nextChooserAnswer(title);
}

QString ScriptedPrompter::chooseOpenFile(const QString &title, const QString &, const QString &)
{
    messages.push_back({Kind::OpenFile, title});
    return nextChooserAnswer(title);
}

QString ScriptedPrompter::chooseSaveFile(const QString &title, const QString &, const QString &)
{
    messages.push_back({Kind::SaveFile, title});
    return nextChooserAnswer(title);
}

void ScriptedPrompter::setClipboardText(const QString &text)
{
    messages.push_back({Kind::Clipboard, text});
    clipboard = text;
}

void ScriptedPrompter::progressOpen(const QString &heading, const QString &detail)
{
    ++openProgressWindows;
    progressLog << QStringLiteral("open|%1|%2").arg(heading, detail);
    countProgressUpdate();
}

void ScriptedPrompter::progressShow(const QString &heading, const QString &detail)
{
    progressLog << QStringLiteral("show|%1|%2").arg(heading, detail);
    countProgressUpdate();
}

void ScriptedPrompter::countProgressUpdate()
{
    // A value of -1 means never. Otherwise the counter drops by one per update, and cancel is set
    // on the update that finds it at 0. With 2, the third update cancels, and the counter then
    // stays at -1.
    if (cancelAfterUpdates >= 0 && cancelAfterUpdates-- == 0)
        cancelRequested = true;
}

void ScriptedPrompter::progressClose()
{
    // This is not checked against the opens, so a count below zero shows more closes than opens.
    --openProgressWindows;
    progressLog << QStringLiteral("close");
}

// Returns the texts of one kind, in the order they were shown.
QStringList ScriptedPrompter::texts(Kind kind) const
{
    QStringList out;
    for (const auto &m : messages)
        if (m.kind == kind)
            out << m.text;
    return out;
}
