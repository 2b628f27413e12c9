#pragma once

#include "adverts/AdvertDetector.h"

#include <QDialog>

class Prompter;
class QLabel;
class QPushButton;

// "Ad Quellion": trains the advert tables from the sample folders, scans a
// folder of ZIPs and asks about every advert in a CSpamPopupViewer. The work
// itself is AdvertDetector's; this window only shows it.
//
// Opened modally, with AdvertPaths::fromSettings(settings) and the stored
// "adScanFolder"; messages and the folder chooser go through prompter. The
// chosen folder is stored at once; scanFolder() gives it back afterwards.
class adQuellionDlg : public QDialog, private AdvertReviewer
{
    Q_OBJECT
public:
    adQuellionDlg(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter, QWidget *parent = nullptr);

    QString scanFolder() const { return m_detector.scanFolder(); }
    const AdvertDetector &detector() const { return m_detector; }

    QPushButton *loadButton() const { return m_loadButton; }
    QPushButton *trainSpamButton() const { return m_trainSpamButton; }
    QPushButton *trainHamButton() const { return m_trainHamButton; }
    QPushButton *browseButton() const { return m_browseButton; }
    QPushButton *goButton() const { return m_goButton; }
    QLabel *databaseLabel() const { return m_databaseLabel; }
    QLabel *folderLabel() const { return m_folderLabel; }
    QLabel *scanLabel() const { return m_scanLabel; }

private:
    ReviewAnswer reviewAdvert(const QString &entryName, const QString &text) override;
    void showState();

    AdvertDetector m_detector;
    QPushButton *m_loadButton;
    QPushButton *m_trainSpamButton;
    QPushButton *m_trainHamButton;
    QPushButton *m_browseButton;
    QPushButton *m_goButton;
    QLabel *m_databaseLabel;
    QLabel *m_folderLabel;
    QLabel *m_scanLabel;
};
