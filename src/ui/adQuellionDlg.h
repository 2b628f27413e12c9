#pragma once

#include "adverts/AdvertDetector.h"
#include "base/ListTable.h"

#include <QDialog>

#include <vector>

class CSortListCtrl;
class Prompter;
class QLabel;
class RepairJournal;
class QPushButton;

// Where "Remove from these ZIPs" keeps its copies and unpacks what it must.
struct AdvertJunk
{
    QString junkArchive; // empty: removal is not offered
    QString workingFolder;
    RepairJournal *journal = nullptr; // where the removal is recorded for undo; none: not recorded
};

// "Ad Quellion": trains the advert tables from the sample folders, scans a
// folder of ZIPs and asks about every advert in a CSpamPopupViewer. The work
// itself is AdvertDetector's; this window only shows it. After a scan it
// lists the entries confirmed as adverts, which "Remove from these ZIPs"
// takes out of their ZIPs (a copy of each going to the junk archive).
//
// Opened modally, with AdvertPaths::fromSettings(settings) and the stored
// "adScanFolder"; messages and the folder choosers go through prompter. The
// chosen folders are stored at once; scanFolder() and paths() give them back.
class adQuellionDlg : public QDialog, private AdvertReviewer
{
    Q_OBJECT
public:
    adQuellionDlg(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter, const AdvertJunk &junk = {},
                  QWidget *parent = nullptr);
    // The list view goes first: it unsubscribes from the table it shows.
    ~adQuellionDlg() override;

    QString scanFolder() const { return m_detector.scanFolder(); }
    const AdvertPaths &paths() const { return m_detector.paths(); }
    const AdvertDetector &detector() const { return m_detector; }
    // The adverts listed now, by the list's row tags.
    const std::vector<AdvertFinding> &listed() const { return m_listed; }

    QPushButton *loadButton() const { return m_loadButton; }
    QPushButton *trainSpamButton() const { return m_trainSpamButton; }
    QPushButton *trainHamButton() const { return m_trainHamButton; }
    QPushButton *browseButton() const { return m_browseButton; }
    QPushButton *goButton() const { return m_goButton; }
    QPushButton *spamSamplesButton() const { return m_spamSamplesButton; }
    QPushButton *hamSamplesButton() const { return m_hamSamplesButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QLabel *databaseLabel() const { return m_databaseLabel; }
    QLabel *folderLabel() const { return m_folderLabel; }
    QLabel *scanLabel() const { return m_scanLabel; }
    QLabel *spamSamplesLabel() const { return m_spamSamplesLabel; }
    QLabel *hamSamplesLabel() const { return m_hamSamplesLabel; }
    ListTable &advertTable() { return m_adverts; }

    // "Remove from these ZIPs" on the selected rows of the advert list.
    void removeSelectedAdverts();
    // Every ZIP the removals changed while the window was open, so their rows can be scanned again.
    const QStringList &changedFiles() const { return m_changedFiles; }

private:
    ReviewAnswer reviewAdvert(const QString &caption, const QString &text) override;
    void showState();
    void runScan();
    void fillAdvertList(std::vector<AdvertFinding> findings);

    Prompter &m_prompter;
    AdvertJunk m_junk;
    AdvertDetector m_detector;
    std::vector<AdvertFinding> m_listed;
    QStringList m_changedFiles;
    ListTable m_adverts;
    QPushButton *m_loadButton;
    QPushButton *m_trainSpamButton;
    QPushButton *m_trainHamButton;
    QPushButton *m_browseButton;
    QPushButton *m_goButton;
    QPushButton *m_spamSamplesButton;
    QPushButton *m_hamSamplesButton;
    QPushButton *m_removeButton;
    QLabel *m_databaseLabel;
    QLabel *m_folderLabel;
    QLabel *m_scanLabel;
    QLabel *m_spamSamplesLabel;
    QLabel *m_hamSamplesLabel;
    CSortListCtrl *m_advertList;
};
