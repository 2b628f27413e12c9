#pragma once

#include "core/DialogHost.h"

class CurationSession;
class Prompter;
class QWidget;

// The desktop's windows for the commands: each opens modally over parent.
// Settings and Tools runs its commands through this host; the main window's
// host (WindowDialogs) adds Settings and Tools itself.
class CommandDialogs : public DialogHost
{
public:
    CommandDialogs(CurationSession &session, Prompter &prompter, QWidget *parent);

    // Settings and Tools is open already wherever this host serves alone.
    bool openSettingsAndTools() override { return false; }
    bool askMakeDatChoices(MakeDatChoices &choices) override;
    void showDatInfo(const Catalogue &catalogue) override;
    bool editIgnoreList(IgnoreList &ignoreList) override;
    bool showFileContent(const QString &path, const QString &title) override;
    void openAdvertDetector() override;
    bool askNewFilename(QString &name) override;
    bool askTimestamp(quint32 &dosDateTime, const QString &caption) override;
    PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &matches) override;
    bool editDatabaseEntry(CollectionDb &db) override;
    void showText(const QString &text, const QString &title) override;

protected:
    CurationSession &m_session;
    Prompter &m_prompter;
    QWidget *m_parent;
};
