/*
 * Implements the DialogHost calls with modal Qt dialogs parented on m_parent. Each ask or edit
 * method runs its dialog with exec. It writes the results back into the caller's references only
 * when the dialog is accepted, and returns false on cancel so the caller keeps its values. The
 * advert detector and the database-entry dialog receive the session's settings, paths, prompter or
 * this host, so they can act further on their own.
 */
#include "ui/CommandDialogs.h"

#include "catalogue/DatWriter.h"
#include "core/CurationSession.h"
#include "core/RowRescan.h"
#include "ui/CDATFileInfoDlg.h"
#include "ui/CDBEntryDlg.h"
#include "ui/CNewFilenameDlg.h"
#include "ui/CPickListDlg.h"
#include "ui/CPopupViewerTxtDlg.h"
#include "ui/CTimestampInput.h"
#include "ui/FileViewers.h"
#include "ui/IgnoreCommands.h"
#include "ui/adQuellionDlg.h"

CommandDialogs::CommandDialogs(CurationSession &session, Prompter &prompter, QWidget *parent)
    : m_session(session), m_prompter(prompter), m_parent(parent)
{
}

bool CommandDialogs::askMakeDatChoices(MakeDatChoices &choices)
{
    CDATFileInfoDlg dialog(CDATFileInfoDlg::Mode::Make, m_parent);
    dialog.setHeader(choices.header);
    // On cancel, choices is left exactly as passed in, header included.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choices.header = dialog.header();
    choices.recursiveBuild = dialog.recursiveBuild();
    choices.skipDupeFiles = dialog.skipDupeFiles();
    return true;
}

void CommandDialogs::showDatInfo(const Catalogue &catalogue) { CDATFileInfoDlg::showInfo(catalogue, m_parent); }

bool CommandDialogs::editIgnoreList(IgnoreList &ignoreList)
{
    // Returns true only when the scoring dialog changed the list, and in that case the list has
    // already been reloaded.
    return runScoringOptions(ignoreList, m_prompter, m_parent);
}

void CommandDialogs::openAdvertDetector()
{
    AppSettings &settings = m_session.settings();
    // The detector gets the session's junk archive, working folder and journal, so its removals go
    // where the session keeps them.
    const AdvertJunk junk{m_session.junkArchivePath(), m_session.workingFolder(), &m_session.journal()};
    adQuellionDlg detector(AdvertPaths::fromSettings(settings), settings.adScanFolder, m_prompter, junk, m_parent);
    detector.exec();
    // The removals changed ZIPs the list may show: their rows are scanned again.
    rescanChangedZips(m_session, detector.changedFiles(), m_prompter);
    // The folders are copied back whatever way the detector closed, since exec's result is not
    // checked.
    settings.adScanFolder = detector.scanFolder();
    settings.spamSampleFolder = detector.paths().spamSamples;
    settings.hamSampleFolder = detector.paths().hamSamples;
}

bool CommandDialogs::showFileContent(const QString &path, const QString &title)
{
    // In quiet mode the progress window for large files stays hidden.
    return ShowFileContent(path, title, m_prompter, m_session.flags().quietMode, m_parent);
}

bool CommandDialogs::askNewFilename(QString &name)
{
    CNewFilenameDlg dialog(name, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.text();
    return true;
}

bool CommandDialogs::askTimestamp(quint32 &dosDateTime, const QString &caption)
{
    CTimestampInput dialog(dosDateTime, caption, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dosDateTime = dialog.dosDateTime();
    return true;
}

PickAnswer CommandDialogs::showPickList(const QString &title, const std::vector<MatchSlot> &matches)
{
    CPickListDlg dialog(title, matches, m_parent);
    // The pick is returned alongside the acceptance flag, so callers must look at ok before using
    // it.
    const bool ok = dialog.exec() == QDialog::Accepted;
    return {ok, dialog.result()};
}

bool CommandDialogs::editDatabaseEntry(CollectionDb &db)
{
    // The entry dialog gets this host so it can open the other command dialogs through it.
    CDBEntryDlg dialog(db, *this, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

void CommandDialogs::showText(const QString &text, const QString &title)
{
    CPopupViewerTxtDlg viewer(text, title, m_parent);
    viewer.exec();
}
