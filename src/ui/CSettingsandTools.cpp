#include "ui/CSettingsandTools.h"

#include "app/CTarvolendApp.h"
#include "base/Settings.h"
#include "base/Workspace.h"
#include "base/ScanfNumber.h"
#include "catalogue/DatReader.h"
#include "catalogue/DatWriter.h"
#include "ui/CDATFileInfoDlg.h"
#include "ui/CScoringSetupDlg.h"
#include "base/Prompter.h"
#include "ui/ReportCommands.h"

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
QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

QLabel *pathLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(320);
    return label;
}

} // namespace

CSettingsandTools::CSettingsandTools(CTarvolendApp &app, Prompter &prompter, const QString &zipFolder,
                                     const ListTable &zipList, QWidget *parent)
    : QDialog(parent), m_app(app), m_prompter(prompter), m_zipFolder(zipFolder), m_zipList(zipList)
{
    setWindowTitle(QStringLiteral("Settings and Tools"));
    // The path line and the chooser work on the base folder while this window is open.
    m_app.settings.workingFolder = removeWorkspaceSuffix(m_app.settings.workingFolder);
    AppSettings &s = m_app.settings;

    auto *dat = new QGroupBox(QStringLiteral(".DAT file stuff"), this);
    auto *load = button(QStringLiteral("Load .DAT"), dat);
    m_datInfo = button(QStringLiteral(".DAT info"), dat);
    m_reload = new QCheckBox(QStringLiteral("Re-load on startup"), dat);
    m_reload->setChecked(s.autoLoadDAT);
    m_datPath = pathLine(QString(), dat);
    auto *make = button(QStringLiteral("Make a .dat file"), dat);
    auto *datRow = new QHBoxLayout;
    datRow->addWidget(load);
    datRow->addWidget(m_datInfo);
    datRow->addWidget(m_reload);
    datRow->addStretch();
    datRow->addWidget(make);
    auto *datLayout = new QVBoxLayout(dat);
    datLayout->addLayout(datRow);
    datLayout->addWidget(m_datPath);

    auto *paths = new QGroupBox(QStringLiteral("Paths"), this);
    auto *pathsLayout = new QFormLayout(paths);
    const auto addPath = [&](const QString &caption, const QString &title, QString &setting) -> QLabel * {
        auto *row = new QHBoxLayout;
        auto *browse = button(QStringLiteral("Browse"), paths);
        QLabel *line = pathLine(setting, paths);
        row->addWidget(browse);
        row->addWidget(line, 1);
        pathsLayout->addRow(new QLabel(caption, paths));
        pathsLayout->addRow(row);
        connect(browse, &QPushButton::clicked, this, [this, title, &setting, line] { chooseFolder(title, setting, line); });
        return line;
    };
    m_collectionLine = addPath(QStringLiteral("DOS Collection path (aka Home path)"), QStringLiteral("Where's the master DOS collection?"),
            s.collectionPath);
    addPath(QStringLiteral("Set DOSBox folder - where zip files can be unzipped to for testing"),
            QStringLiteral("Where is DOSBox?"), s.DOSBoxPath);
    addPath(QStringLiteral("Temporary scratch pad"), QStringLiteral("Set temporary working folder."), s.workingFolder);

    auto *ignore = new QGroupBox(QStringLiteral("Ignore files"), this);
    auto *ignoreConfig = button(QStringLiteral("Ignore files configuration"), ignore);
    m_minScore = new QLineEdit(QString::asprintf("%d", s.autoRenameMinScore), ignore);
    m_minScore->setMaximumWidth(60);
    m_autoAdd = new QCheckBox(QStringLiteral("Auto-add unknown files to database"), ignore);
    auto *ignoreLayout = new QFormLayout(ignore);
    ignoreLayout->addRow(ignoreConfig);
    ignoreLayout->addRow(QStringLiteral("Minimum Score for auto zip file rename"), m_minScore);
    ignoreLayout->addRow(m_autoAdd);

    auto *reports = new QGroupBox(QStringLiteral("Reports"), this);
    m_report = button(QStringLiteral("Generate have/miss report"), reports);
    m_detailed = new QCheckBox(QStringLiteral("Detailed file reporting"), reports);
    m_perfect = new QCheckBox(QStringLiteral("Include list of perfect files"), reports);
    m_detailed->setChecked(s.detailedReport);
    m_perfect->setEnabled(s.detailedReport);
    m_perfect->setChecked(s.detailedReport && s.perfectList);
    auto *reportsLayout = new QVBoxLayout(reports);
    reportsLayout->addWidget(m_report);
    reportsLayout->addWidget(m_detailed);
    reportsLayout->addWidget(m_perfect);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = button(QStringLiteral("Cancel"), this);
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

    connect(load, &QPushButton::clicked, this, &CSettingsandTools::loadDatCommand);
    connect(m_datInfo, &QPushButton::clicked, this, &CSettingsandTools::showDatInfo);
    connect(make, &QPushButton::clicked, this, &CSettingsandTools::makeDat);
    connect(m_report, &QPushButton::clicked, this, &CSettingsandTools::generateReport);
    connect(ignoreConfig, &QPushButton::clicked, this, &CSettingsandTools::editIgnoreList);
    connect(m_detailed, &QCheckBox::toggled, this, [this](bool on) {
        m_app.settings.detailedReport = on;
        m_perfect->setEnabled(on);
        // Cleared without touching the setting, so ticking detailed again restores it.
        const QSignalBlocker block(m_perfect);
        m_perfect->setChecked(on && m_app.settings.perfectList);
    });
    connect(m_perfect, &QCheckBox::toggled, this, [this](bool on) { m_app.settings.perfectList = on; });
    connect(ok, &QPushButton::clicked, this, &CSettingsandTools::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsandTools::reject);
    updateDatControls();
}

CSettingsandTools::~CSettingsandTools()
{
    // Back to the run-time workspace, OK or Cancel alike.
    m_app.settings.workingFolder = workspacePath(m_app.settings.workingFolder);
    QDir().mkpath(m_app.settings.workingFolder);
}

void CSettingsandTools::updateDatControls()
{
    const bool loaded = m_app.catalogue.datLoaded;
    m_datInfo->setEnabled(loaded);
    m_report->setEnabled(loaded);
    m_datPath->setText(loaded ? m_app.catalogue.datPath : QStringLiteral("no .dat file loaded"));
}

void CSettingsandTools::chooseFolder(const QString &title, QString &setting, QLabel *line)
{
    QString folder = m_prompter.chooseFolder(title, setting);
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += u'/';
    setting = folder;
    line->setText(folder);
}

void CSettingsandTools::loadDatCommand()
{
    const QString path = m_prompter.chooseOpenFile(QStringLiteral("Gimme a dat file please..."),
                                                   m_app.catalogue.datPath, QStringLiteral("dat files (*.dat)"));
    if (path.isEmpty())
        return;
    m_app.catalogue.datPath = path;
    m_app.settings.datFolders = path;
    storeSetting(QStringLiteral("datFolders"), path);
    readDat(m_app.catalogue, m_prompter, m_app.quietMode);
    m_datLoaded = true;
    updateDatControls();
}

void CSettingsandTools::makeDat()
{
    const auto ask = [this](MakeDatChoices &choices) {
        CDATFileInfoDlg dialog(CDATFileInfoDlg::Mode::Make, this);
        dialog.setHeader(choices.header);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choices.header = dialog.header();
        choices.recursiveBuild = dialog.recursiveBuild();
        choices.skipDupeFiles = dialog.skipDupeFiles();
        return true;
    };
    makeDatFile(m_zipFolder, m_app.catalogue, m_app.zipListing, m_app.settings, m_app.quietMode, m_prompter, ask);
    // The collection folder may just have been asked for.
    m_collectionLine->setText(m_app.settings.collectionPath);
}

void CSettingsandTools::showDatInfo() { CDATFileInfoDlg::showInfo(m_app.catalogue, this); }

void CSettingsandTools::generateReport() { generateAuditReport(m_app, m_zipList, m_prompter); }

void CSettingsandTools::editIgnoreList()
{
    CScoringSetupDlg dialog(m_app.ignoreList, m_prompter, this);
    dialog.exec();
    if (dialog.listChanged())
        m_app.ignoreList.loadIgnoreList(m_prompter);
}

void CSettingsandTools::accept()
{
    m_app.settings.autoLoadDAT = m_reload->isChecked();
    // Text that does not start with a number leaves the score as it was.
    quint32 score = 0;
    if (ScanfNumber::parseDecimal(m_minScore->text(), score))
        m_app.settings.autoRenameMinScore = qint32(score);
    m_autoAddResult = m_autoAdd->isChecked();
    QDialog::accept();
}
