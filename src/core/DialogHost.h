#pragma once

#include "database/DatabaseDialogs.h"

#include <QString>

class Catalogue;
class IgnoreList;
struct MakeDatChoices;

// The windows a command opens that are more than a message box or a chooser
// (those go through the Prompter). The desktop front end shows them; batch
// modes and tests use HeadlessDialogs or a scripted stand-in.
class DialogHost : public DatabaseDialogs
{
public:
    // "Settings and Tools", modal. Returns the "Auto-add unknown files to
    // database" box as OK left it (Cancel: false).
    virtual bool openSettingsAndTools() = 0;
    // The DAT information dialog in make mode; false on Cancel.
    virtual bool askMakeDatChoices(MakeDatChoices &choices) = 0;
    // The DAT information dialog showing the loaded header.
    virtual void showDatInfo(const Catalogue &catalogue) = 0;
    // "Ignore files configuration"; true when it rewrote (and reloaded) the list.
    virtual bool editIgnoreList(IgnoreList &ignoreList) = 0;
    // Shows a file in the text or hex viewer; false when it cannot be read.
    virtual bool showFileContent(const QString &path, const QString &title) = 0;
    // "Ad Quellion": the advert detector's training and review window.
    virtual void openAdvertDetector() = 0;
    // "New Filename", prefilled with name; on OK name holds the entry. false on Cancel.
    virtual bool askNewFilename(QString &name) = 0;
    // The timestamp window under caption, showing dosDateTime; on OK it holds
    // the entry (DOS date << 16 | time). false on Cancel.
    virtual bool askTimestamp(quint32 &dosDateTime, const QString &caption) = 0;

    // The collection database's windows. Without a window to show them in,
    // the pick list and the editor are cancelled and the text is not shown.
    PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &) override { return {false, title}; }
    bool editDatabaseEntry(CollectionDb &) override { return false; }
    // A report in the text viewer under title.
    virtual void showText(const QString &text, const QString &title)
    {
        (void)text;
        (void)title;
    }
};

// Nobody to show a window to: every dialog is cancelled.
class HeadlessDialogs : public DialogHost
{
public:
    bool openSettingsAndTools() override { return false; }
    bool askMakeDatChoices(MakeDatChoices &) override { return false; }
    void showDatInfo(const Catalogue &) override {}
    bool editIgnoreList(IgnoreList &) override { return false; }
    bool showFileContent(const QString &, const QString &) override { return false; }
    void openAdvertDetector() override {}
    bool askNewFilename(QString &) override { return false; }
    bool askTimestamp(quint32 &, const QString &) override { return false; }
};
