#include "ui/CTarvolendDlg.h"

#include "app/CTarvolendApp.h"
#include "base/Progress.h"
#include "audit/AuditTypes.h"
#include "audit/FileVerdicts.h"
#include "audit/IgnoreListCommands.h"
#include "catalogue/DatReader.h"
#include "catalogue/DatWriter.h"
#include "ui/CSettingsandTools.h"
#include "ui/CSortListCtrl.h"
#include "ui/FileViewers.h"
#include "ui/LayoutRecords.h"
#include "base/Prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The pane boundary of the design layout; the stored splitter position moves
// it by its distance from here.
constexpr int kDesignSplitPosition = 480;

QCheckBox *checkBox(const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setFocusPolicy(Qt::TabFocus);
    return box;
}

QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    // Enter does nothing in this window.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QString gameListHeading() { return QStringLiteral("Color,0; name,150; count,40"); }
} // namespace

CTarvolendDlg::CTarvolendDlg(CTarvolendApp &app, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_app(app), m_prompter(prompter), m_zipTable(zipListHeading()),
      m_fileTable(fileListHeading()), m_gameTable(gameListHeading()),
      m_scan(app.catalogue, app.zipListing, app.ignoreList, prompter, m_zipTable, m_fileTable)
{
    setWindowTitle(QStringLiteral("Tarvolend - July 2024"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarvolend.png")));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The window reads the settings and empties the workspace once more as it opens.
    m_app.prepare(m_prompter);
    m_scan.quietMode = m_app.quietMode;
    m_scan.autoRenameMinScore = m_app.settings.autoRenameMinScore;
    m_scan.zipFolder = m_app.settings.zipFolders;

    buildControls();
    bindKeys();
    m_recursive->setChecked(false);
    m_hideFolders->setChecked(true);
    m_scan.hide.folders = true;
    m_folderLabel->setText(CollectionScan::startupFolderLabel(m_scan.zipFolder));
    restoreLayout();

    if (!m_scan.zipFolder.isEmpty()) {
        m_scan.listZips();
        m_zipList->refresh();
    }
    m_app.ignoreList.loadIgnoreList(m_prompter);
    m_app.ignoreList.ignoreEnabled = true;
    m_useIgnoreList->setChecked(true);
    if (m_app.settings.autoLoadDAT)
        loadDat();
}

CTarvolendDlg::~CTarvolendDlg()
{
    saveLayout();
    // The views read the tables, which die before the base class tears the
    // children down: the views go first.
    delete m_zipList;
    delete m_gameList;
    delete m_fileList;
}

void CTarvolendDlg::buildControls()
{
    auto *top = new QHBoxLayout;
    auto *browse = button(QStringLiteral("Browse"), this);
    m_autoScan = checkBox(QStringLiteral("Auto scan zips against .dat file"), this);
    m_recursive = checkBox(QStringLiteral("Recursive"), this);
    auto *boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    boxes->addWidget(m_autoScan);
    boxes->addWidget(m_recursive);
    m_folderLabel = new QLabel(QStringLiteral("Zip folder"), this);
    m_folderLabel->setTextFormat(Qt::PlainText);
    auto *settings = button(QStringLiteral("Settings and Tools"), this);
    top->addWidget(browse);
    top->addLayout(boxes);
    top->addWidget(m_folderLabel, 1);
    top->addWidget(settings);

    m_zipList = new CSortListCtrl(m_zipTable, this);
    m_gameList = new CSortListCtrl(m_gameTable, this);
    m_fileList = new CSortListCtrl(m_fileTable, this);
    m_zipList->setObjectName(QStringLiteral("zipList"));
    m_gameList->setObjectName(QStringLiteral("gameList"));
    m_fileList->setObjectName(QStringLiteral("fileList"));
    m_leftPane = new QStackedWidget(this);
    m_leftPane->addWidget(m_zipList);
    m_leftPane->addWidget(m_gameList);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_leftPane);
    m_splitter->addWidget(m_fileList);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(4);
    // The bar stops 25 pixels short of the file list's right edge.
    m_fileList->setMinimumWidth(25);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(200,220,220); "
                                             "border: 1px outset rgb(200,200,200); }"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Hide:"), this));
    m_hideMatching = checkBox(QStringLiteral("matching CRCs"), this);
    m_hideMissing = checkBox(QStringLiteral("missing"), this);
    m_hideUnknown = checkBox(QStringLiteral("unknown"), this);
    m_hideFolders = checkBox(QStringLiteral("folders"), this);
    for (QCheckBox *box : {m_hideMatching, m_hideMissing, m_hideUnknown, m_hideFolders})
        bottom->addWidget(box);
    m_datViewButton = button(QStringLiteral("DAT view"), this);
    bottom->addWidget(m_datViewButton);
    m_fileCountLabel = new QLabel(this);
    bottom->addWidget(m_fileCountLabel, 1);
    m_useIgnoreList = checkBox(QStringLiteral("Use Ignore List"), this);
    bottom->addWidget(m_useIgnoreList);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
    resize(1210, 760);
    m_splitter->setSizes({kDesignSplitPosition, 1210 - kDesignSplitPosition});

    connect(browse, &QPushButton::clicked, this, &CTarvolendDlg::browseZipFolder);
    connect(settings, &QPushButton::clicked, this, &CTarvolendDlg::openSettingsAndTools);
    connect(m_datViewButton, &QPushButton::clicked, this, &CTarvolendDlg::toggleDatView);
    connect(m_recursive, &QCheckBox::toggled, this, [this](bool on) { m_scan.recursive = on; });
    connect(m_autoScan, &QCheckBox::toggled, this, [this](bool on) { m_scan.autoScan = on; });
    connect(m_useIgnoreList, &QCheckBox::toggled, this, [this](bool on) { m_app.ignoreList.ignoreEnabled = on; });
    const auto hideChanged = [this] {
        m_scan.hide.matchingCrcs = m_hideMatching->isChecked();
        m_scan.hide.missing = m_hideMissing->isChecked();
        m_scan.hide.unknown = m_hideUnknown->isChecked();
        m_scan.hide.folders = m_hideFolders->isChecked();
        showSelectedZipFiles();
    };
    for (QCheckBox *box : {m_hideMatching, m_hideMissing, m_hideUnknown, m_hideFolders})
        connect(box, &QCheckBox::clicked, this, hideChanged);

    connect(m_zipList, &QAbstractItemView::doubleClicked, this, &CTarvolendDlg::showSelectedZipFiles);
    connect(m_fileList, &QAbstractItemView::doubleClicked, this, &CTarvolendDlg::viewSelectedFile);
    connect(m_gameList, &QAbstractItemView::doubleClicked, this, &CTarvolendDlg::showGameFiles);
    connect(m_zipList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QMenu *menu = buildZipListMenu()) {
            menu->exec(m_zipList->viewport()->mapToGlobal(pos));
            menu->deleteLater();
        }
    });
    connect(m_fileList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QMenu *menu = buildFileListMenu()) {
            menu->exec(m_fileList->viewport()->mapToGlobal(pos));
            menu->deleteLater();
        }
    });
}

void CTarvolendDlg::bindKeys()
{
    // Keys belong to the list that has the focus, so they are read there.
    // Ctrl+A is the table view's own select-all; the selection flows into the table.
    m_zipList->installEventFilter(this);
}

bool CTarvolendDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_zipList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QDialog::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Backslash:
            showSelectedZipFiles();
            return true;
        case Qt::Key_S:
            scanSelected();
            return true;
        case Qt::Key_F5:
            refreshZipList();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CTarvolendDlg::refreshLists()
{
    m_zipList->refresh();
    m_fileList->refresh();
    updateFileCountLabel();
}

void CTarvolendDlg::updateFileCountLabel() { m_fileCountLabel->setText(m_scan.fileCountLabel); }

void CTarvolendDlg::browseZipFolder()
{
    m_scan.chooseZipFolder();
    if (!m_scan.zipFolderLabel.isEmpty())
        m_folderLabel->setText(m_scan.zipFolderLabel);
    m_app.settings.zipFolders = m_scan.zipFolder;
    refreshLists();
    if (m_scan.autoScan)
        m_zipList->setFocus();
}

void CTarvolendDlg::refreshZipList()
{
    m_scan.listZips();
    refreshLists();
}

void CTarvolendDlg::scanSelected()
{
    m_scan.autoRenameMinScore = m_app.settings.autoRenameMinScore;
    m_scan.scanSelectedZips();
    refreshLists();
}

void CTarvolendDlg::showSelectedZipFiles()
{
    if (m_datView)
        return;
    m_scan.showZipFiles();
    m_fileList->refresh();
    updateFileCountLabel();
}

void CTarvolendDlg::viewSelectedFile()
{
    ViewZipFile(m_datView, m_fileTable, m_app.zipListing.commonFolder, m_scan.zipFolder + m_scan.currentZipName,
                m_app.workingFolder(), m_prompter, m_app.quietMode, this);
}

void CTarvolendDlg::fillGameList()
{
    m_gameTable.clear();
    const Catalogue &catalogue = m_app.catalogue;
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord *game = catalogue.findGame(qint32(id));
        if (!game || game->name.isEmpty())
            continue;
        const QString colour = (game->statusBits & kMarkerStatusBit) ? QStringLiteral("0x042690") : blackColour();
        m_gameTable.appendRow({colour, game->name, QString::number(game->fileCount)});
    }
    m_gameTable.sortByColumn(1, true);
    m_gameListFilled = true;
    m_gameList->refresh();
}

void CTarvolendDlg::toggleDatView()
{
    m_datView = !m_datView;
    m_fileTable.clear();
    m_fileList->refresh();
    if (!m_datView) {
        m_leftPane->setCurrentWidget(m_zipList);
        m_datViewButton->setText(QStringLiteral("DAT view"));
        return;
    }
    QString wanted;
    const int row = m_zipTable.firstSelectedRow();
    if (row >= 0) {
        wanted = m_zipTable.cell(row, ZipColumn::newFilename);
        if (wanted == perfectText() || wanted == noGoodMatchesText())
            wanted = m_zipTable.cell(row, ZipColumn::filename);
    }
    if (!m_gameListFilled)
        fillGameList();
    m_leftPane->setCurrentWidget(m_gameList);
    m_datViewButton->setText(QStringLiteral("Zip view"));
    m_gameTable.deselectAll();
    for (int r = 0; r < m_gameTable.rowCount(); ++r) {
        if (!wanted.isEmpty() && m_gameTable.cell(r, 1) == wanted) {
            m_gameTable.select(r);
            m_gameList->refresh();
            m_gameList->scrollTo(m_gameList->model()->index(r, 1));
            showGameFiles();
            return;
        }
    }
    m_gameList->refresh();
}

void CTarvolendDlg::showGameFiles()
{
    const int row = m_gameTable.firstSelectedRow();
    if (row < 0)
        return;
    const QString name = m_gameTable.cell(row, 1);
    const Catalogue &catalogue = m_app.catalogue;
    m_fileTable.clear();
    for (quint32 id = 0; id < catalogue.gameCount; ++id) {
        const GameRecord *game = catalogue.findGame(qint32(id));
        if (!game || game->name != name)
            continue;
        for (const FileRecord &file : game->files) {
            QStringList cells = fileRowCells(file);
            cells[FileColumn::colour] = blackColour();
            cells[FileColumn::crc] = QString::number(file.crc, 16);
            m_fileTable.appendRow(cells);
        }
        break;
    }
    m_fileList->refresh();
}

QMenu *CTarvolendDlg::buildZipListMenu()
{
    const int selected = int(m_zipTable.selectedRows().size());
    if (selected == 0)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Refresh"), this, &CTarvolendDlg::refreshZipList);
    QAction *scanAction = menu->addAction(QStringLiteral("Scan"), this, &CTarvolendDlg::scanSelected);
    scanAction->setEnabled(m_app.catalogue.gameCount != 0 || m_scan.autoAddUnknown);
    return menu;
}

QMenu *CTarvolendDlg::buildFileListMenu()
{
    const int selected = int(m_fileTable.selectedRows().size());
    if (m_fileTable.rowCount() == 0 || selected == 0)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Add to database"), this, [this] {
        m_scan.appendGameFromListing();
        m_gameListFilled = false;
    });
    QAction *addToDat = menu->addAction(QStringLiteral("Add to .dat file"), this, [this] {
        // A game already in the catalogue is not written to the DAT twice.
        if (!m_scan.appendGameFromListing())
            return;
        m_gameListFilled = false;
        appendGameToDat(m_app.catalogue, m_scan.zipFolder + m_scan.currentZipName, m_app.zipListing, m_prompter);
    });
    addToDat->setEnabled(m_app.catalogue.datLoaded);
    QAction *view = menu->addAction(QStringLiteral("View File"), this, &CTarvolendDlg::viewSelectedFile);
    view->setEnabled(selected == 1);
    menu->addAction(QStringLiteral("Add to Ignore List"), this,
                    [this] { addSelectionToIgnoreList(m_app.ignoreList, m_fileTable, m_prompter); });
    menu->addAction(QStringLiteral("File Info"), this, [this] { m_scan.showFileVerdict(); });
    return menu;
}

void CTarvolendDlg::loadDat()
{
    readDat(m_app.catalogue, m_prompter, m_app.quietMode);
    // The game list is rebuilt from the new catalogue the next time it is shown.
    m_gameTable.clear();
    m_gameList->refresh();
    m_gameListFilled = false;
}

void CTarvolendDlg::openSettingsAndTools()
{
    m_scan.autoAddUnknown = false;
    CSettingsandTools tools(m_app, m_prompter, m_scan.zipFolder, m_zipTable, this);
    tools.exec();
    // The settings window's loads replace the catalogue behind the game list.
    if (tools.datLoadedMeanwhile()) {
        m_gameTable.clear();
        m_gameListFilled = false;
    }
    if (m_datView && !m_gameListFilled)
        fillGameList();
    m_scan.autoAddUnknown = tools.autoAddUnknown();
    m_scan.autoRenameMinScore = m_app.settings.autoRenameMinScore;
}

void CTarvolendDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter does nothing; Escape goes through the close question like the close box.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTarvolendDlg::closeEvent(QCloseEvent *event)
{
    if (!m_prompter.question(QStringLiteral("Quit Tarvolend?"))) {
        event->ignore();
        return;
    }
    m_app.settings.recursiveZipScan = m_recursive->isChecked();
    saveSettings(m_app.settings);
    {
        Progress progress(m_prompter, m_app.quietMode, QStringLiteral("Cleaning up..."),
                          QStringLiteral("Flushing .dat entries out of memory"));
        m_app.catalogue.purgeCatalogue();
    }
    event->accept();
    QDialog::done(QDialog::Accepted);
}

void CTarvolendDlg::restoreLayout()
{
    LayoutRecords::restoreWindow(this);
    const int splitX = LayoutRecords::restoreSplitter();
    if (splitX > 0) {
        const int total = m_splitter->sizes().value(0) + m_splitter->sizes().value(1);
        const int left = std::clamp(splitX, 50, std::max(50, total - 25));
        m_splitter->setSizes({left, total - left});
    }
    LayoutRecords::restoreColumns(m_zipList, m_fileList, m_gameList);
}

void CTarvolendDlg::saveLayout() const
{
    LayoutRecords::saveWindow(this);
    LayoutRecords::saveSplitter(m_splitter->sizes().value(0));
    LayoutRecords::saveColumns(m_zipList, m_fileList, m_gameList);
}
