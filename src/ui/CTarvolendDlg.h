#pragma once

#include "base/ListTable.h"
#include "audit/CollectionScan.h"

#include <QDialog>

class CTarvolendApp;
class CSortListCtrl;
class Prompter;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QMenu;

// The main window: the ZIP list (or the game list in the DAT view) on the
// left, the file list of the ZIP shown on the right, the folder controls
// above and the hide boxes below. Commands live in the core; the window binds
// them to buttons, keys, menus and double-clicks.
class CTarvolendDlg : public QDialog
{
    Q_OBJECT
public:
    CTarvolendDlg(CTarvolendApp &app, Prompter &prompter, QWidget *parent = nullptr);
    ~CTarvolendDlg() override;

    CollectionScan &scan() { return m_scan; }
    ListTable &zipList() { return m_zipTable; }
    ListTable &fileList() { return m_fileTable; }
    ListTable &gameList() { return m_gameTable; }
    CSortListCtrl *zipListCtrl() const { return m_zipList; }
    CSortListCtrl *fileListCtrl() const { return m_fileList; }
    CSortListCtrl *gameListCtrl() const { return m_gameList; }
    bool datView() const { return m_datView; }

    // The context menus as they would open now; nullptr when none is offered.
    QMenu *buildZipListMenu();
    QMenu *buildFileListMenu();

    // Commands (also reached through buttons, keys and menus).
    void browseZipFolder();
    void refreshZipList();
    void scanSelected();
    void showSelectedZipFiles();
    void toggleDatView();
    void showGameFiles();
    void viewSelectedFile();
    void openSettingsAndTools();
    void loadDat();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void bindKeys();
    void refreshLists();
    void fillGameList();
    void updateFileCountLabel();
    void restoreLayout();
    void saveLayout() const;

    CTarvolendApp &m_app;
    Prompter &m_prompter;
    ListTable m_zipTable;
    ListTable m_fileTable;
    ListTable m_gameTable;
    CollectionScan m_scan;

    bool m_datView = false;
    bool m_gameListFilled = false;

    QLabel *m_folderLabel = nullptr;
    QLabel *m_fileCountLabel = nullptr;
    QCheckBox *m_autoScan = nullptr;
    QCheckBox *m_recursive = nullptr;
    QCheckBox *m_hideMatching = nullptr;
    QCheckBox *m_hideMissing = nullptr;
    QCheckBox *m_hideUnknown = nullptr;
    QCheckBox *m_hideFolders = nullptr;
    QCheckBox *m_useIgnoreList = nullptr;
    QPushButton *m_datViewButton = nullptr;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_leftPane = nullptr;
    CSortListCtrl *m_zipList = nullptr;
    CSortListCtrl *m_fileList = nullptr;
    CSortListCtrl *m_gameList = nullptr;
};
