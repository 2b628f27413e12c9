#pragma once

#include "base/ListTable.h"
#include "core/Commands.h"
#include "ui/WindowDialogs.h"

#include <QDialog>

class CColourLegendDlg;
class CommandActions;
class CurationSession;
class CSortListCtrl;
class Prompter;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class ZipListFilterBar;
class QStackedWidget;

// The main window: the ZIP list (or the game list in the DAT view) on the
// left, the file list of the ZIP shown on the right, the folder controls
// above and the hide boxes below. It holds views and actions only: the lists
// live in the session and every button, key, menu item and double-click runs
// a command of the core.
class CTarvolendDlg : public QDialog
{
    Q_OBJECT
public:
    // The session must outlive the window.
    CTarvolendDlg(CurationSession &session, Prompter &prompter, QWidget *parent = nullptr);
    ~CTarvolendDlg() override;

    CSortListCtrl *zipListCtrl() const { return m_zipList; }
    CSortListCtrl *fileListCtrl() const { return m_fileList; }
    CSortListCtrl *gameListCtrl() const { return m_gameList; }
    CommandActions &actions() const { return *m_actions; }

    // Runs a command as its action would (nothing when it is greyed).
    void run(CommandId id);

    // The context menus as they would open now; nullptr when none is offered.
    QMenu *buildZipListMenu();
    QMenu *buildFileListMenu();

    // The splitter bar's rectangle in the window's client coordinates.
    QRect splitterBar() const;
    // The text over the empty ZIP list saying what to do; null while rows are listed.
    const QLabel *emptyListHint() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    // Tooltips on every control and column header; rows explain their colour.
    void explainControls();
    void connectControls();
    void showLegend();
    void commandRan(CommandId id);
    void showDatViewControls();
    // Shows the empty ZIP list's hint, in its words for the state, or hides it once rows are listed.
    void updateEmptyListHint();
    // Until the user sizes the columns, the Filename column widens to the names listed.
    void fitFilenames();
    void restoreLayout();
    void saveLayout() const;

    CurationSession &m_session;
    Prompter &m_prompter;
    WindowDialogs m_dialogs;
    CommandActions *m_actions = nullptr;

    QLabel *m_folderLabel = nullptr;
    QLabel *m_fileCountLabel = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_scan = nullptr;
    QPushButton *m_settings = nullptr;
    QCheckBox *m_autoScan = nullptr;
    QCheckBox *m_recursive = nullptr;
    QCheckBox *m_hideMatching = nullptr;
    QCheckBox *m_hideMissing = nullptr;
    QCheckBox *m_hideUnknown = nullptr;
    QCheckBox *m_hideFolders = nullptr;
    QCheckBox *m_useIgnoreList = nullptr;
    QPushButton *m_datViewButton = nullptr;
    QCheckBox *m_missingOnly = nullptr;
    QLabel *m_emptyListHint = nullptr;
    QPushButton *m_legendButton = nullptr;
    CColourLegendDlg *m_legend = nullptr;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_leftPane = nullptr;
    QWidget *m_zipPane = nullptr; // the filter bar over the ZIP list
    ZipListFilterBar *m_zipFilter = nullptr;
    CSortListCtrl *m_zipList = nullptr;
    CSortListCtrl *m_fileList = nullptr;
    CSortListCtrl *m_gameList = nullptr;
    // The bar's stored left edge (-1: none), applied once the window first shows.
    int m_storedSplitX = -1;
    bool m_splitterPlaced = false;
    // No widths were stored and the user has sized no column: the names decide the Filename column.
    bool m_fitFilenames = false;
    bool m_fitting = false;
    bool m_userMovedSplitter = false;

    // Selections and contents decide what is greyed; the file count follows the file list.
    std::vector<std::unique_ptr<ListTable::Subscription>> m_subscriptions;
};
