/*
 * Builds the Settings and Tools window from four groups whose buttons trigger the shared
 * CommandActions commands. Check boxes and folder choices write into the session's settings as
 * soon as they change. For the window's lifetime the constructor swaps the working-folder setting
 * to its base, and the destructor puts a workspace back. After each command runs, the DAT controls
 * and the collection path are refreshed from the session. accept stores only the reload flag and
 * the minimum score, and records the auto-add choice.
 */
#include "ui/CSettingsandTools.h"

#include "base/Prompter.h"
#include "base/ScanfNumber.h"
#include "base/Settings.h"
#include "base/Workspace.h"
#include "core/CurationSession.h"
#include "ui/CollectionView.h"
#include "ui/CommandActions.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Auto-default is off, so Enter goes to OK, the only default button, instead of clicking whichever
// button has the focus.
QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

// A button that runs its action's command and is greyed with it.
QPushButton *commandButton(CommandActions &actions, CommandId id, QWidget *parent)
{
    // The button copies the action's caption and enabled state now, and follows later enabled
    // changes through changed.
    QAction *action = actions.action(id);
    auto *b = button(action->text(), parent);
    b->setEnabled(action->isEnabled());
    // A click triggers the action, so the command runs through CommandActions and its ran signal
    // fires afterwards.
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    // The button is the context object, so this connection ends when the button is destroyed.
    QObject::connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
}

QLabel *pathLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text makes a path containing markup characters show exactly as written.
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(320);
    return label;
}

} // namespace

CSettingsandTools::CSettingsandTools(CurationSession &session, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_session(session), m_prompter(prompter), m_dialogs(session, prompter, this)
{
    setWindowTitle(QStringLiteral("Settings and Tools"));
    // The actions use this window's own CommandDialogs and are limited to the SettingsAndTools
    // scope.
    m_actions = new CommandActions(CommandContext{m_session, m_prompter, m_dialogs}, this);
    m_actions->addScope(CommandScope::SettingsAndTools, nullptr);
    // The path line and the chooser work on the base folder while this window is open.
    m_workspace = m_session.settings().workingFolder;
    m_session.settings().workingFolder = baseOfWorkspace(m_workspace);
    AppSettings &s = m_session.settings();

    auto *dat = new QGroupBox(QStringLiteral(".DAT file stuff"), this);
    auto *load = commandButton(*m_actions, CommandId::LoadDat, dat);
    m_datInfo = commandButton(*m_actions, CommandId::ShowDatInfo, dat);
    m_reload = new QCheckBox(QStringLiteral("Re-load on startup"), dat);
    // The box shows autoLoadDAT now, but only accept writes it back.
    m_reload->setChecked(s.autoLoadDAT);
    // The line starts empty; updateDatControls at the end of the constructor fills it.
    m_datPath = pathLine(QString(), dat);
    auto *make = commandButton(*m_actions, CommandId::MakeDat, dat);
    auto *datRow = new QHBoxLayout;
    datRow->addWidget(load);
    datRow->addWidget(m_datInfo);
    datRow->addWidget(m_reload);
    datRow->addStretch();
    datRow->addWidget(make);
    load->setToolTip(QStringLiteral("Choose a DAT file and load it as the catalogue the ZIPs are checked against"));
    m_datInfo->setToolTip(QStringLiteral("Show the loaded DAT's header: name, version, date, author"));
    m_reload->setToolTip(QStringLiteral("Load the DAT again every time the program starts"));
    m_datPath->setToolTip(QStringLiteral("The DAT file the catalogue was loaded from"));
    make->setToolTip(QStringLiteral("Write a DAT file with a game for every ZIP under the main window's ZIP folder"));
    auto *datLayout = new QVBoxLayout(dat);
    datLayout->addLayout(datRow);
    datLayout->addWidget(m_datPath);

    auto *paths = new QGroupBox(QStringLiteral("Paths"), this);
    auto *pathsLayout = new QFormLayout(paths);
    // Each Browse lambda holds a reference to a string inside the session's settings, so
    // chooseFolder writes the chosen folder straight into that setting.
    const auto addPath = [&](const QString &caption, const QString &title, QString &setting,
                             const QString &tip) -> QLabel * {
        auto *row = new QHBoxLayout;
        auto *browse = button(QStringLiteral("Browse"), paths);
        QLabel *line = pathLine(setting, paths);
        browse->setToolTip(tip);
        line->setToolTip(tip);
        row->addWidget(browse);
        row->addWidget(line, 1);
        pathsLayout->addRow(new QLabel(caption, paths));
        pathsLayout->addRow(row);
        connect(browse, &QPushButton::clicked, this,
                [this, title, &setting, line] { chooseFolder(title, setting, line); });
        return line;
    };
    // Only the collection line is kept, because commands may change collectionPath and the ran
    // handler rewrites this line.
    m_collectionLine = addPath(QStringLiteral("DOS Collection path (aka Home path)"),
                               QStringLiteral("Where's the master DOS collection?"), s.collectionPath,
                               QStringLiteral("The collection's home folder: where \"Move > Home\" puts ZIPs"));
    addPath(QStringLiteral("Set DOSBox folder - where zip files can be unzipped to for testing"),
            QStringLiteral("Where is DOSBox?"), s.DOSBoxPath,
            QStringLiteral("Where \"Unzip to DOSBox\" unpacks a ZIP for a test run"));
    // This edits workingFolder, which at this point holds the base folder, not the run-time
    // workspace.
    addPath(QStringLiteral("Temporary scratch pad"), QStringLiteral("Set temporary working folder."), s.workingFolder,
            QStringLiteral("The folder for temporary files; it is emptied at every start"));

    auto *ignore = new QGroupBox(QStringLiteral("Ignore files"), this);
    auto *ignoreConfig = commandButton(*m_actions, CommandId::EditIgnoreList, ignore);
    m_minScore = new QLineEdit(QString::asprintf("%d", s.autoRenameMinScore), ignore);
    m_minScore->setMaximumWidth(60);
    m_autoAdd = new QCheckBox(QStringLiteral("Auto-add unknown files to database"), ignore);
    ignoreConfig->setToolTip(QStringLiteral("Edit the ignore list: files left out of the scoring, such as adverts"));
    m_minScore->setToolTip(QStringLiteral("ZIPs scoring at least this much are renamed to their game's name by "
                                          "Auto Rename"));
    m_autoAdd->setToolTip(QStringLiteral("While scanning, add each ZIP scoring below the minimum score to the "
                                         "catalogue as a new game"));
    auto *ignoreLayout = new QFormLayout(ignore);
    ignoreLayout->addRow(ignoreConfig);
    ignoreLayout->addRow(QStringLiteral("Minimum Score for auto zip file rename"), m_minScore);
    ignoreLayout->addRow(m_autoAdd);

    auto *reports = new QGroupBox(QStringLiteral("Reports"), this);
    m_report = commandButton(*m_actions, CommandId::GenerateReport, reports);
    m_detailed = new QCheckBox(QStringLiteral("Detailed file reporting"), reports);
    m_perfect = new QCheckBox(QStringLiteral("Include list of perfect files"), reports);
    // The perfect-files box is usable only with detailed reporting, and it shows ticked only when
    // both settings are on.
    m_detailed->setChecked(s.detailedReport);
    m_perfect->setEnabled(s.detailedReport);
    m_perfect->setChecked(s.detailedReport && s.perfectList);
    m_report->setToolTip(QStringLiteral("Write TLreport.txt to the DOSBox folder: how many of the DAT's games this "
                                        "run's scans found perfect, incomplete or missing"));
    m_detailed->setToolTip(QStringLiteral("Add to the report the names of the games in each class"));
    m_perfect->setToolTip(QStringLiteral("Name the perfect games in the detailed report too"));
    auto *reportsLayout = new QVBoxLayout(reports);
    reportsLayout->addWidget(m_report);
    reportsLayout->addWidget(m_detailed);
    reportsLayout->addWidget(m_perfect);
    // A button of the Reports group, named for tests; the curation tools are there only in commit mode.
    const auto reportButton = [&](CommandId id, const QString &name, const QString &tip, bool shown) {
        QPushButton *b = commandButton(*m_actions, id, reports);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setVisible(shown);
        reportsLayout->addWidget(b);
    };
    auto *collection = button(QStringLiteral("Collection"), reports);
    collection->setObjectName(QStringLiteral("collectionView"));
    collection->setToolTip(QStringLiteral("A chart of the titles had and missed per year (collection database, or the "
                                          "DAT against the last scan) and of the ZIP list's verdicts"));
    reportsLayout->addWidget(collection);
    connect(collection, &QPushButton::clicked, this, &CSettingsandTools::showCollection);
    // Commit mode decides whether the three curation tools appear; the export button always shows.
    const bool commit = m_session.flags().commitMode;
    reportButton(CommandId::ExportMissingAsDat, QStringLiteral("exportMissing"),
                 QStringLiteral("Write a DAT of the games and files the scanned ZIPs lack (XML when the name ends in "
                                ".xml), for looking them up elsewhere"),
                 true);
    reportButton(CommandId::AuditDatabase, QStringLiteral("mdbCheck"),
                 QStringLiteral("Compare the collection database with the ZIPs under the collection folder: files it "
                                "lacks and entries whose file is missing"),
                 commit);
    reportButton(CommandId::ImportMissingList, QStringLiteral("importMissingList"),
                 QStringLiteral("Add the names of a text file, one per line, to the database as titles the "
                                "collection lacks"),
                 commit);
    reportButton(CommandId::OpenAdvertDetector, QStringLiteral("adQuellion"),
                 QStringLiteral("Train the advert detector on sample files and review the adverts it finds in a "
                                "folder of ZIPs"),
                 commit);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = button(QStringLiteral("Cancel"), this);
    ok->setToolTip(QStringLiteral("Keep \"Re-load on startup\", the minimum score and the auto-add choice"));
    // Folder choices and commands write the session at once, so Cancel cannot undo them.
    cancel->setToolTip(QStringLiteral("Close without those three; loads and folder choices made here stay"));
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dat);
    layout->addWidget(paths);
    auto *lower = new QHBoxLayout;
    lower->addWidget(ignore);
    lower->addWidget(reports);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    // The loads change what is greyed; "Make a .dat file" may just have asked for the collection folder.
    connect(m_actions, &CommandActions::ran, this, [this] {
        updateDatControls();
        m_collectionLine->setText(m_session.settings().collectionPath);
    });
    connect(m_detailed, &QCheckBox::toggled, this, [this](bool on) {
        m_session.settings().detailedReport = on;
        m_perfect->setEnabled(on);
        // Cleared without touching the setting, so ticking detailed again restores it.
        const QSignalBlocker block(m_perfect);
        m_perfect->setChecked(on && m_session.settings().perfectList);
    });
    connect(m_perfect, &QCheckBox::toggled, this, [this](bool on) { m_session.settings().perfectList = on; });
    connect(ok, &QPushButton::clicked, this, &CSettingsandTools::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsandTools::reject);
    // Sets the DAT path line and the enabled actions for the state at opening.
    updateDatControls();
}

CSettingsandTools::~CSettingsandTools()
{
    // Back to the run-time workspace, OK or Cancel alike.
    // The same base keeps the workspace this instance holds; a new base takes
    // effect in its own folder at once and is claimed at the next start.
    if (QDir::cleanPath(baseOfWorkspace(m_workspace)) == QDir::cleanPath(m_session.settings().workingFolder)) {
        m_session.settings().workingFolder = m_workspace;
        return;
    }
    // A changed base gets its own workspace path, which is created at once so it exists for the
    // rest of the run.
    m_session.settings().workingFolder = workspacePath(m_session.settings().workingFolder);
    QDir().mkpath(m_session.settings().workingFolder);
}

void CSettingsandTools::updateDatControls()
{
    const bool loaded = m_session.catalogue().datLoaded;
    // updateActions recomputes which actions are enabled, and the command buttons follow through
    // their changed connections.
    m_actions->updateActions();
    // The path shown is the catalogue's, or a placeholder text while no DAT is loaded.
    m_datPath->setText(loaded ? m_session.catalogue().datPath : QStringLiteral("no .dat file loaded"));
}

void CSettingsandTools::chooseFolder(const QString &title, QString &setting, QLabel *line)
{
    // An empty result means the chooser was cancelled, and the setting and the line stay as they
    // were.
    QString folder = m_prompter.chooseFolder(title, setting);
    if (folder.isEmpty())
        return;
    // A trailing separator is added when missing: "D:/games" becomes "D:/games/", and a path
    // already ending in the native separator is kept as it is.
    if (!folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += u'/';
    setting = folder;
    line->setText(folder);
}

CollectionPicture CSettingsandTools::collectionPicture() const
{
    const CurationSession &s = m_session;
    // The chart's current year comes from the database's clock, not from the system date.
    return ::collectionPicture(s.database(), s.catalogue(), s.scan().zipRows(), s.database().clock().date().year());
}

void CSettingsandTools::showCollection()
{
    // The view runs modally, and the chart does not change while it is open.
    CollectionView view(collectionPicture(), m_prompter, this);
    view.exec();
}

void CSettingsandTools::accept()
{
    // autoLoadDAT is written only here, so Cancel keeps its old value.
    m_session.settings().autoLoadDAT = m_reload->isChecked();
    // Text that does not start with a number leaves the score as it was.
    quint32 score = 0;
    if (ScanfNumber::parseDecimal(m_minScore->text(), score))
        m_session.settings().autoRenameMinScore = qint32(score);
    // The auto-add choice is not written to the settings; the caller reads it through
    // autoAddUnknown().
    m_autoAddResult = m_autoAdd->isChecked();
    QDialog::accept();
}
