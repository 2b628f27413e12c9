/*
 * Main window of the collection auditor. A splitter holds, on the left, either the ZIP list under
 * its filter bar or, in DAT view, the game list, and on the right the file list; check boxes and
 * buttons sit above and below. Buttons, double-clicks and context-menu items run commands by
 * CommandId through CommandActions, whose ran signal brings commandRan to refresh the folder
 * label, name column, empty-list hint and DAT-view controls. Subscriptions on the session's three
 * ListTables re-grey actions, keep the hint and file count current and follow a running scan. The
 * constructor restores the layout, showEvent places the splitter bar once, and the destructor
 * saves it all.
 */
#include "ui/CTarvolendDlg.h"

#include "base/ColourCell.h"
#include "base/Prompter.h"
#include "catalogue/CatalogueTypes.h"
#include "core/CurationSession.h"
#include "ui/CColourLegendDlg.h"
#include "ui/CSortListCtrl.h"
#include "ui/CommandActions.h"
#include "ui/LayoutRecords.h"
#include "ui/ZipListFilterBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {
// TabFocus: a click ticks the box without taking the focus from a list, while Tab still reaches
// it.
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

// The scope's items in command order, each inside its command's submenu
// ("A/B" nests B in A), a submenu made where its first item falls.
void addGroupedActions(QMenu *menu, const CommandActions &actions, CommandScope scope)
{
    const QList<QAction *> offered = actions.actions(scope);
    // Submenus are keyed by their whole path, so "Copy/Name" and "Edit/Name" stay apart, and every
    // command sharing a path lands in the one submenu made for its first command.
    std::map<QString, QMenu *> submenus;
    for (const Command &command : allCommands()) {
        QAction *action = actions.action(command.id);
        // Commands with no action, or whose action this scope does not offer, are left out without
        // leaving an empty submenu.
        if (!action || !offered.contains(action))
            continue;
        QMenu *target = menu;
        QString path;
        // An empty submenu string yields no levels and puts the action straight in the menu; empty
        // parts such as "A//B" are skipped, so that nests like "A/B".
        for (const QString &level : command.submenu.split(u'/', Qt::SkipEmptyParts)) {
            path += u'/' + level;
            QMenu *&submenu = submenus[path];
            if (!submenu)
                submenu = target->addMenu(level);
            target = submenu;
        }
        target->addAction(action);
    }
}

// What to do next, for a ZIP list with no rows: the steps of a first audit,
// or why the folder chosen lists nothing.
QString emptyListHintText(const CurationSession &s)
{
    // A folder was chosen: the hint says why it lists nothing, and offers Recursive only while it
    // is off.
    if (!s.scan().zipFolder.isEmpty()) {
        QString text = QStringLiteral("No ZIP files in ")
                       + QDir::toNativeSeparators(QDir::cleanPath(s.scan().zipFolder)) + u'.';
        if (!s.scan().recursive)
            text += QStringLiteral("\nTick \"Recursive\" and press F5 to list its sub-folders too, or choose "
                                   "another folder with \"Browse\".");
        return text;
    }
    // The DAT step appears only while no catalogue is loaded, so with one loaded the hint lists
    // two steps numbered 1 and 2.
    QStringList steps;
    if (!s.catalogue().datLoaded)
        steps << QStringLiteral("Load the collection's DAT catalogue: \"Settings and Tools\", then \"Load .DAT\".");
    steps << QStringLiteral("Press \"Browse\" and choose the folder of ZIP files.")
          << QStringLiteral("Press \"Scan\" to check every ZIP against the catalogue (or tick \"Auto scan zips "
                            "against .dat file\" before Browse).");
    QString text = QStringLiteral("No ZIP files listed yet. To audit a collection:\n");
    for (qsizetype i = 0; i < steps.size(); ++i)
        text += u'\n' + QString::number(i + 1) + QStringLiteral(". ") + steps[i];
    return text;
}

// A game list row's explanation: what the scanned ZIPs hold of its game.
QString gameRowMeaning(const CurationSession &s, int row)
{
    // The row's tag is the game's id and indexes the holdings; a negative or out-of-range id adds
    // no holding line.
    const qint32 id = s.gameList().rowTag(row);
    const std::vector<GameHolding> &holdings = s.gameHoldings();
    QStringList lines;
    if (id >= 0 && size_t(id) < holdings.size()) {
        switch (holdings[size_t(id)]) {
        case GameHolding::Whole:
            lines << QStringLiteral("Had: a scanned ZIP holds all of this game's files");
            break;
        case GameHolding::Partly:
            lines << QStringLiteral("Incomplete: a scanned ZIP matches this game but lacks some of its files");
            break;
        case GameHolding::Missing:
            lines << QStringLiteral("Missing: no scanned ZIP matches this game");
            break;
        }
    }
    // A game found with the marker bit adds the legend's text for the marked-game colour; with
    // neither line the tooltip is empty.
    const GameRecord *game = s.catalogue().findGame(id);
    if (game && (game->statusBits & kMarkerStatusBit))
        lines << ColourLegend::meaningOf(ColourLegend::List::Game, CellColours::markedGame.value);
    return lines.join(u'\n');
}

// The width that shows every column of a list and its vertical scroll bar.
int widthOfColumns(const CSortListCtrl *list)
{
    // Both frame edges, plus a scroll bar's width whether or not one shows, so the result still
    // fits once rows overflow.
    int width = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    for (int c = 0; c < list->model()->columnCount(); ++c)
        width += list->columnWidth(c);
    return width;
}

} // namespace

CTarvolendDlg::CTarvolendDlg(CurationSession &session, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_session(session), m_prompter(prompter), m_dialogs(session, prompter, this)
{
    setWindowTitle(QStringLiteral("Tarvolend - July 2024"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarvolend.png")));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setAcceptDrops(true);

    buildControls();
    explainControls();
    // The actions are made after buildControls because each list scope needs its widget, and
    // before connectControls, which looks up the scan action.
    m_actions = new CommandActions(CommandContext{m_session, m_prompter, m_dialogs}, this);
    m_actions->addScope(CommandScope::Window, nullptr);
    m_actions->addScope(CommandScope::ZipList, m_zipList);
    m_actions->addScope(CommandScope::FileList, m_fileList);
    m_actions->addScope(CommandScope::GameList, m_gameList);
    connectControls();

    m_recursive->setChecked(false);
    m_hideFolders->setChecked(true);
    restoreLayout();
    // Reads the settings and empties the workspace once more, lists the stored
    // folder, loads the ignore list and, when asked, the DAT. As in a command,
    // what follows the lists hears of it once: a folder of 50,000 ZIPs would
    // otherwise redraw the list and re-grey the actions for every row.
    {
        // The holds are released at the closing brace, after openDesktop has done all its work.
        ListTable::Hold zipHold(m_session.zipList());
        ListTable::Hold fileHold(m_session.fileList());
        ListTable::Hold gameHold(m_session.gameList());
        m_session.openDesktop();
    }
    // The label starts from the folder openDesktop stored, not from any Browse.
    m_folderLabel->setText(CollectionScan::startupFolderLabel(m_session.scan().zipFolder));
    // The box follows the ignore-list setting just read; its toggled connection writes the same
    // value back.
    m_useIgnoreList->setChecked(m_session.ignoreList().ignoreEnabled);
    // Column fitting needs the rows openDesktop listed; the splitter part waits for showEvent when
    // no bar position was stored.
    fitFilenames();
    updateEmptyListHint();
    // Actions are greyed for the state just loaded, as the held notices may have come before the
    // controls were final.
    m_actions->updateActions();
}

// Saving happens on destruction, after closeEvent has already confirmed the quit.
CTarvolendDlg::~CTarvolendDlg() { saveLayout(); }

void CTarvolendDlg::buildControls()
{
    auto *top = new QHBoxLayout;
    m_browse = button(QStringLiteral("Browse"), this);
    // Alt+S scans from anywhere in the window, whichever control has the focus.
    m_scan = button(QStringLiteral("&Scan"), this);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    m_autoScan = checkBox(QStringLiteral("Auto scan zips against .dat file"), this);
    m_recursive = checkBox(QStringLiteral("Recursive"), this);
    auto *boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    boxes->addWidget(m_autoScan);
    boxes->addWidget(m_recursive);
    m_folderLabel = new QLabel(QStringLiteral("Zip folder"), this);
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_settings = button(QStringLiteral("Settings and Tools"), this);
    top->addWidget(m_browse);
    top->addWidget(m_scan);
    top->addLayout(boxes);
    top->addWidget(m_folderLabel, 1);
    top->addWidget(m_settings);

    // Each view works on the session's own table, so commands change the rows and the views follow
    // them.
    m_zipList = new CSortListCtrl(m_session.zipList(), this);
    m_gameList = new CSortListCtrl(m_session.gameList(), this);
    m_fileList = new CSortListCtrl(m_session.fileList(), this);
    m_zipList->setObjectName(QStringLiteral("zipList"));
    m_gameList->setObjectName(QStringLiteral("gameList"));
    m_fileList->setObjectName(QStringLiteral("fileList"));
    // As a child of the viewport the hint covers only the rows' area, under the header, and
    // eventFilter resizes it with that area.
    m_emptyListHint = new QLabel(m_zipList->viewport());
    m_emptyListHint->setObjectName(QStringLiteral("emptyListHint"));
    m_emptyListHint->setTextFormat(Qt::PlainText);
    m_emptyListHint->setWordWrap(true);
    m_emptyListHint->setAlignment(Qt::AlignCenter);
    m_emptyListHint->setMargin(16);
    m_emptyListHint->setForegroundRole(QPalette::PlaceholderText);
    // Clicks and right-clicks go through the hint to the list beneath it.
    m_emptyListHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_zipList->viewport()->installEventFilter(this);
    // Page 0 is the ZIP pane and page 1 the game list; showDatViewControls switches between them.
    m_leftPane = new QStackedWidget(this);
    // The filter bar and its counts sit above the ZIP list and go with it in the DAT view.
    m_zipPane = new QWidget(this);
    auto *zipPaneLayout = new QVBoxLayout(m_zipPane);
    zipPaneLayout->setContentsMargins(0, 0, 0, 0);
    m_zipFilter = new ZipListFilterBar(m_session, m_zipPane);
    zipPaneLayout->addWidget(m_zipFilter);
    zipPaneLayout->addWidget(m_zipList, 1);
    m_leftPane->addWidget(m_zipPane);
    // A filter change moves or hides rows, so the current row is scrolled back into view.
    connect(m_zipFilter, &ZipListFilterBar::filterChanged, this,
            [this] { m_zipList->scrollTo(m_zipList->currentIndex()); });
    m_leftPane->addWidget(m_gameList);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_leftPane);
    m_splitter->addWidget(m_fileList);
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(4);
    // The bar stops 25 pixels short of the file list's right edge.
    m_fileList->setMinimumWidth(25);
    // A wider window widens both lists, each in proportion to its width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    // The file list's dates show whole, which the design's 70 pixels do not hold in most fonts.
    m_fileList->fitColumnTo(FileColumn::date, QStringLiteral("0000/00/00 00:00:00"));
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
    m_missingOnly = checkBox(QStringLiteral("only missing games"), this);
    m_missingOnly->setObjectName(QStringLiteral("missingGamesOnly"));
    // The box is shown only in DAT view; showDatViewControls shows it and sets its state.
    m_missingOnly->hide();
    bottom->addWidget(m_missingOnly);
    m_legendButton = button(QStringLiteral("?"), this);
    m_legendButton->setObjectName(QStringLiteral("legendButton"));
    // The width follows the font: two question marks' advance plus 16 pixels of padding.
    m_legendButton->setFixedWidth(m_legendButton->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 16);
    bottom->addWidget(m_legendButton);
    m_fileCountLabel = new QLabel(this);
    m_fileCountLabel->setObjectName(QStringLiteral("fileCountLabel"));
    // The count label takes the spare width, which pushes "Use Ignore List" to the right edge.
    bottom->addWidget(m_fileCountLabel, 1);
    m_useIgnoreList = checkBox(QStringLiteral("Use Ignore List"), this);
    bottom->addWidget(m_useIgnoreList);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(bottom);
    resize(1210, 760);
    // The design's boundary is where the ZIP list's columns end; they grow with the font, and the
    // boundary keeps room for them and a scroll bar.
    const int split = widthOfColumns(m_zipList);
    // For example, ZIP columns that add up to 700 pixels give the left pane 700 and the file list
    // 510 of the 1210; until the window shows, these sizes are only requested.
    m_splitter->setSizes({split, 1210 - split});
}

void CTarvolendDlg::explainControls()
{
    m_browse->setToolTip(QStringLiteral("Choose the folder of ZIPs to audit and list its ZIPs"));
    m_scan->setToolTip(QStringLiteral("Check the selected ZIPs against the catalogue, or every ZIP listed when none "
                                      "is selected (S in the list, Alt+S anywhere)"));
    m_autoScan->setToolTip(QStringLiteral("Scan every ZIP against the catalogue as soon as a folder is chosen"));
    m_recursive->setToolTip(QStringLiteral("List the ZIPs of the folder's sub-folders too"));
    m_folderLabel->setToolTip(QStringLiteral("The folder being audited"));
    m_settings->setToolTip(QStringLiteral("Load or make a DAT catalogue, set the folders, edit the ignore list "
                                          "and write the have/miss report"));
    m_hideMatching->setToolTip(QStringLiteral("Hide the files whose CRC-32 matches the catalogue"));
    m_hideMissing->setToolTip(QStringLiteral("Hide the rows of catalogue files the ZIP lacks"));
    m_hideUnknown->setToolTip(QStringLiteral("Hide the files nothing in the catalogue matches"));
    m_hideFolders->setToolTip(QStringLiteral("Hide the ZIP's folder entries"));
    m_datViewButton->setToolTip(QStringLiteral("Show the catalogue's games in place of the ZIPs, or the ZIPs again: "
                                               "green the games a scanned ZIP holds whole, red those none matches"));
    m_missingOnly->setToolTip(QStringLiteral("List only the games no scanned ZIP matches"));
    m_legendButton->setToolTip(QStringLiteral("What the colours and columns mean (F1)"));
    m_fileCountLabel->setToolTip(QStringLiteral("How many entries the ZIP shown holds"));
    m_useIgnoreList->setToolTip(QStringLiteral("Leave the files of the ignore list (adverts, descriptors) out of the "
                                               "scoring of ZIPs read from now on"));

    m_zipList->listModel()->setHeaderToolTips({
        // The tips go by column number, and column 0 is the hidden colour column, so it has none.
        QString(),
        QStringLiteral("The ZIP's file name, within the ZIP folder"),
        QStringLiteral("After a scan: the name of the catalogue game the ZIP matches, \"perfect!\" when it "
                       "already has that name, \"no good matches\" when no game shares enough of its files"),
        QStringLiteral("How well the ZIP's files agree with its game: 100 is every file and nothing else; below 100 "
                       "files are missing, above 100 the ZIP holds extra files"),
        QStringLiteral("Matched: files of the ZIP found in the game by size and CRC-32"),
        QStringLiteral("Missing: files of the game the ZIP lacks"),
        QStringLiteral("Extra: files of the ZIP the game does not list, those on the ignore list included"),
    });
    m_fileList->listModel()->setHeaderToolTips({
        QString(),
        QStringLiteral("The file's name in the ZIP, without its extension and without a folder all files share"),
        QStringLiteral("The file's extension"),
        QStringLiteral("The file's size in bytes"),
        QStringLiteral("The file's date and time as the ZIP stores it (local time)"),
        QStringLiteral("The CRC-32 of the file's content, in hexadecimal"),
    });
    m_gameList->listModel()->setHeaderToolTips({
        QString(),
        QStringLiteral("The catalogue game's ZIP name"),
        QStringLiteral("How many files the catalogue lists for the game"),
    });

    // Hovering a row says what its colour means.
    const auto meaning = [](const ListTable &table, ColourLegend::List list) {
        return [&table, list](int row) {
            return ColourLegend::meaningOf(list, ColourCell::parse(table.cell(row, 0)).value());
        };
    };
    m_zipList->setRowToolTip(meaning(m_session.zipList(), ColourLegend::List::Zip));
    m_fileList->setRowToolTip(meaning(m_session.fileList(), ColourLegend::List::File));
    // A game row's meaning comes from the holdings and the catalogue's marker bit, so the game
    // list does not use the colour-cell lookup.
    m_gameList->setRowToolTip([this](int row) { return gameRowMeaning(m_session, row); });
}

void CTarvolendDlg::showLegend()
{
    // One legend window, beside the lists rather than over them until closed.
    if (!m_legend)
        m_legend = new CColourLegendDlg(this);
    // show, raise and activateWindow together bring an open legend in front, even when it lies
    // behind other windows.
    m_legend->show();
    m_legend->raise();
    m_legend->activateWindow();
}

void CTarvolendDlg::connectControls()
{
    const auto bind = [this](QPushButton *button, CommandId id) {
        connect(button, &QPushButton::clicked, this, [this, id] { run(id); });
    };
    bind(m_browse, CommandId::BrowseZipFolder);
    bind(m_settings, CommandId::OpenSettingsAndTools);
    bind(m_datViewButton, CommandId::ToggleDatView);
    connect(m_missingOnly, &QCheckBox::clicked, this, [this] { run(CommandId::ToggleMissingGamesOnly); });
    connect(m_scan, &QPushButton::clicked, this, [this] {
        run(CommandId::ScanSelected);
        // The scanned rows are the next thing to look at.
        m_zipList->setFocus();
    });
    // The scan button follows the action's enabled state: it is set once now and again on every
    // changed signal.
    QAction *scanAction = m_actions->action(CommandId::ScanSelected);
    m_scan->setEnabled(scanAction->isEnabled());
    connect(scanAction, &QAction::changed, m_scan, [this, scanAction] { m_scan->setEnabled(scanAction->isEnabled()); });
    // Once the user has moved the bar, fitFilenames no longer moves it.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_userMovedSplitter = true; });
    // A column resized by hand turns automatic name fitting off; m_fitting tells apart the resizes
    // fitFilenames makes itself.
    connect(m_zipList->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_fitFilenames = false;
    });
    connect(m_legendButton, &QPushButton::clicked, this, &CTarvolendDlg::showLegend);
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &CTarvolendDlg::showLegend);
    connect(m_actions, &CommandActions::ran, this, &CTarvolendDlg::commandRan);

    CollectionScan &scan = m_session.scan();
    // These boxes only set the scan's options, which the next Browse, Refresh or scan reads; they
    // run no command.
    connect(m_recursive, &QCheckBox::toggled, this, [&scan](bool on) { scan.recursive = on; });
    connect(m_autoScan, &QCheckBox::toggled, this, [&scan](bool on) { scan.autoScan = on; });
    connect(m_useIgnoreList, &QCheckBox::toggled, this, [this](bool on) { m_session.ignoreList().ignoreEnabled = on; });
    // The four boxes are copied together, then the shown ZIP's files are listed again under the
    // new rules; it is tied to clicked, so setChecked from code runs no command.
    const auto hideChanged = [this, &scan] {
        scan.hide.matchingCrcs = m_hideMatching->isChecked();
        scan.hide.missing = m_hideMissing->isChecked();
        scan.hide.unknown = m_hideUnknown->isChecked();
        scan.hide.folders = m_hideFolders->isChecked();
        run(CommandId::ShowZipFiles);
    };
    for (QCheckBox *box : {m_hideMatching, m_hideMissing, m_hideUnknown, m_hideFolders})
        connect(box, &QCheckBox::clicked, this, hideChanged);

    connect(m_zipList, &QAbstractItemView::doubleClicked, this, [this] { run(CommandId::ShowZipFiles); });
    connect(m_fileList, &QAbstractItemView::doubleClicked, this, [this] { run(CommandId::ViewFile); });
    connect(m_gameList, &QAbstractItemView::doubleClicked, this, [this] { run(CommandId::ShowGameFiles); });
    // A null menu, when nothing is selected, shows nothing; exec blocks until the menu closes, and
    // deleteLater lets the chosen action finish before the menu goes.
    const auto popUp = [this](CSortListCtrl *list, QMenu *menu, const QPoint &pos) {
        if (!menu)
            return;
        menu->exec(list->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    };
    connect(m_zipList, &QWidget::customContextMenuRequested, this,
            [this, popUp](const QPoint &pos) { popUp(m_zipList, buildZipListMenu(), pos); });
    connect(m_fileList, &QWidget::customContextMenuRequested, this,
            [this, popUp](const QPoint &pos) { popUp(m_fileList, buildFileListMenu(), pos); });

    // Every ZIP-list change can alter which actions apply and whether the list is empty.
    m_subscriptions.push_back(std::make_unique<ListTable::Subscription>(m_session.zipList(), [this](int) {
        m_actions->updateActions();
        updateEmptyListHint();
    }));
    m_subscriptions.push_back(std::make_unique<ListTable::Subscription>(m_session.gameList(),
                                                                        [this](int) { m_actions->updateActions(); }));
    // While a scan runs, the ZIP list keeps the row being scored in view.
    auto scanFollower = std::make_unique<ListTable::Subscription>(m_session.zipList(), [this](int) {
        const int row = m_session.scan().rowUnderScan();
        if (row >= 0)
            m_zipList->scrollTo(m_zipList->model()->index(row, ZipColumn::filename));
    });
    // The follower also hears of changes at CSortListCtrl's interval while a command holds the
    // table, so the view follows a scan as it runs rather than only once it ends.
    scanFollower->tellWhileHeld(CSortListCtrl::kNoticeInterval);
    m_subscriptions.push_back(std::move(scanFollower));
    m_subscriptions.push_back(std::make_unique<ListTable::Subscription>(m_session.fileList(), [this](int) {
        // The count is the ZIP's; the DAT view shows a game's files, not a ZIP's.
        m_fileCountLabel->setText(m_session.datView() ? QString() : m_session.scan().fileCountLabel);
        m_actions->updateActions();
    }));
}

// Triggering the action makes CommandActions run the command and emit ran, which reaches
// commandRan.
void CTarvolendDlg::run(CommandId id) { m_actions->trigger(id); }

void CTarvolendDlg::commandRan(CommandId id)
{
    const CollectionScan &scan = m_session.scan();
    // Any command may empty or fill the ZIP list, so the hint is updated after each one.
    updateEmptyListHint();
    switch (id) {
    case CommandId::BrowseZipFolder:
        // An empty label leaves the shown folder as it was.
        if (!scan.zipFolderLabel.isEmpty())
            m_folderLabel->setText(scan.zipFolderLabel);
        // A new folder is a new list, so it gets the same column fitting as a refresh.
        [[fallthrough]];
    case CommandId::RefreshZipList:
        fitFilenames();
        if (scan.autoScan) {
            m_zipList->setFocus();
            // The list followed the scan down; the selected first row is seen again.
            m_zipList->scrollTo(m_zipList->currentIndex());
        }
        break;
    case CommandId::ScanSelected:
        // Every scanned row stays selected; the one with the focus is brought into view.
        m_zipList->scrollTo(m_zipList->currentIndex());
        break;
    // The game list or its filter changed, so the count of the last ZIP shown no longer applies.
    case CommandId::ToggleDatView:
    case CommandId::ToggleMissingGamesOnly:
        // Either way the file list was emptied: no ZIP is shown, so there is nothing to count.
        m_fileCountLabel->clear();
        [[fallthrough]];
    // Settings and Tools may load a catalogue or change the view, so the controls are brought in
    // line with the session.
    case CommandId::OpenSettingsAndTools:
        showDatViewControls();
        break;
    default:
        break;
    }
}

void CTarvolendDlg::showDatViewControls()
{
    const bool datView = m_session.datView();
    // The cast gives both branches of the conditional one type.
    m_leftPane->setCurrentWidget(datView ? static_cast<QWidget *>(m_gameList) : m_zipPane);
    m_datViewButton->setText(datView ? QStringLiteral("Zip view") : QStringLiteral("DAT view"));
    m_missingOnly->setVisible(datView);
    m_missingOnly->setChecked(m_session.missingGamesOnly());
    // The first selected game is brought back into view when the game list is shown again.
    const int selected = m_session.gameList().firstSelectedRow();
    if (datView && selected >= 0)
        m_gameList->scrollTo(m_gameList->model()->index(selected, GameColumn::name));
}

void CTarvolendDlg::updateEmptyListHint()
{
    const bool empty = m_session.zipList().rowCount() == 0;
    // The text is built only while the hint shows, since it reads the scan and catalogue state.
    if (empty)
        m_emptyListHint->setText(emptyListHintText(m_session));
    m_emptyListHint->setVisible(empty);
}

// Null when the list has rows and the hint is hidden.
const QLabel *CTarvolendDlg::emptyListHint() const { return m_emptyListHint->isHidden() ? nullptr : m_emptyListHint; }

bool CTarvolendDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is resized by the view's own layout, not by this window's, so the hint's size
    // has to follow it here.
    if (watched == m_zipList->viewport() && event->type() == QEvent::Resize)
        m_emptyListHint->setGeometry(m_zipList->viewport()->rect());
    // The event is still passed on, so the viewport goes on handling it.
    return QDialog::eventFilter(watched, event);
}

void CTarvolendDlg::fitFilenames()
{
    if (!m_fitFilenames)
        return;
    const ListTable &zips = m_session.zipList();
    qsizetype longest = 0;
    // The first pass only counts characters, which costs less than measuring every name.
    for (int row = 0; row < zips.rowCount(); ++row)
        longest = std::max(longest, zips.cell(row, ZipColumn::filename).size());
    // Only the longest names are measured: one of 50,000 names eight letters
    // shorter than the longest is hardly ever the wider one.
    const QFontMetrics metrics = m_zipList->fontMetrics();
    QString widest;
    int widestAdvance = 0;
    for (int row = 0; row < zips.rowCount(); ++row) {
        const QString name = zips.cell(row, ZipColumn::filename);
        // With longest 40, names of 32 characters or more are measured and a name of 31 is
        // skipped.
        if (name.size() + 8 < longest)
            continue;
        const int advance = metrics.horizontalAdvance(name);
        if (advance > widestAdvance) {
            widestAdvance = advance;
            widest = name;
        }
    }
    // No rows, or only empty names: the width is left as it is.
    if (widest.isEmpty())
        return;
    // m_fitting stays true until return, so the column resizes below leave automatic fitting on.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    m_zipList->fitColumnTo(ZipColumn::filename, widest);
    // A name of a hundred letters leaves room for the other columns.
    const int cap = std::max(CSortListCtrl::scaledWidth(150, metrics), width() / 3);
    if (m_zipList->columnWidth(ZipColumn::filename) > cap)
        m_zipList->setColumnWidth(ZipColumn::filename, cap);
    // The pane widens to show every column, unless the user placed the bar.
    if (m_storedSplitX >= 0 || m_userMovedSplitter)
        return;
    const QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The left pane takes at most two thirds of both panes and only grows: with 1206 in all and
    // 900 of columns it becomes 804.
    const int left = std::min(widthOfColumns(m_zipList), total * 2 / 3);
    if (left > sizes.value(0))
        m_splitter->setSizes({left, total - left});
}

QMenu *CTarvolendDlg::buildZipListMenu()
{
    // With no ZIP selected, no menu opens.
    if (m_session.zipList().firstSelectedRow() < 0)
        return nullptr;
    // Actions are re-greyed now, since the selection may have changed since the last notice.
    m_actions->updateActions();
    auto *menu = new QMenu(this);
    addGroupedActions(menu, *m_actions, CommandScope::ZipList);
    return menu;
}

QMenu *CTarvolendDlg::buildFileListMenu()
{
    const ListTable &files = m_session.fileList();
    // An empty file list, or one with no selection, gets no menu.
    if (files.rowCount() == 0 || files.firstSelectedRow() < 0)
        return nullptr;
    m_actions->updateActions();
    auto *menu = new QMenu(this);
    addGroupedActions(menu, *m_actions, CommandScope::FileList);
    return menu;
}

void CTarvolendDlg::keyPressEvent(QKeyEvent *event)
{
    // Enter does nothing; Escape goes through the close question like the close box.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    if (event->key() == Qt::Key_Escape) {
        // close() raises closeEvent, so Escape asks the quit question, where QDialog would simply
        // reject.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTarvolendDlg::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag carrying URLs is accepted here; dropEvent keeps only the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTarvolendDlg::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // The paths are set only for the command's run and cleared after, so no later command sees
    // them; links that are not local files are dropped, and the command still runs if no path is
    // left.
    m_session.setDroppedFiles(paths);
    run(CommandId::AddDroppedFiles);
    m_session.setDroppedFiles({});
    event->acceptProposedAction();
}

void CTarvolendDlg::closeEvent(QCloseEvent *event)
{
    if (!m_prompter.question(QStringLiteral("Quit Tarvolend?"))) {
        // Answering no keeps the window open and leaves the session untouched.
        event->ignore();
        return;
    }
    // The session is closed down before the dialog ends; done also ends an exec() loop.
    m_session.closeDown();
    event->accept();
    QDialog::done(QDialog::Accepted);
}

void CTarvolendDlg::restoreLayout()
{
    LayoutRecords::restoreWindow(this);
    // The panes have no widths before the window is first laid out; the bar is placed when it shows.
    m_storedSplitX = LayoutRecords::restoreSplitter();
    // With stored column widths, names are not fitted automatically; without them, they are fitted
    // until the user resizes a column.
    m_fitFilenames = !LayoutRecords::restoreColumns(m_zipList, m_fileList, m_gameList);
}

void CTarvolendDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show places the bar; later shows, such as after a minimise, keep where it is.
    if (m_splitterPlaced)
        return;
    m_splitterPlaced = true;
    if (m_storedSplitX < 0) {
        // The names listed at start-up, now that the panes have their widths.
        fitFilenames();
        return;
    }
    // The bar goes back to where it was in the window, within its range: from
    // the left edge of the ZIP list to 25 pixels short of the file list's right edge.
    const QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int paneLeft = m_splitter->mapTo(this, QPoint(0, 0)).x();
    // The stored x is in window coordinates, so the splitter's own x is taken off: 600 with the
    // splitter at x 11 gives a left pane of 589. The upper bound is at least the lower one, as
    // std::clamp needs.
    const int left = std::clamp(m_storedSplitX - paneLeft, m_leftPane->minimumSizeHint().width(),
                                std::max(m_leftPane->minimumSizeHint().width(), total - 25));
    m_splitter->setSizes({left, total - left});
}

QRect CTarvolendDlg::splitterBar() const
{
    // Handle 0 lies before the first pane and is never shown; handle 1 is the bar between the two
    // panes, and its rect is stored in window coordinates.
    const QSplitterHandle *bar = m_splitter->handle(1);
    return QRect(bar->mapTo(this, QPoint(0, 0)), bar->size());
}

void CTarvolendDlg::saveLayout() const
{
    LayoutRecords::saveWindow(this);
    // A window that never showed has laid nothing out: its bar stays where it was stored.
    if (m_splitterPlaced)
        LayoutRecords::saveSplitter(splitterBar());
    // Columns are saved whether or not the window ever showed.
    LayoutRecords::saveColumns(m_zipList, m_fileList, m_gameList);
}
