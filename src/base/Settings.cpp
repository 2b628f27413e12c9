#include "base/Settings.h"

#include "base/CRegistry.h"
#include "base/ScanfNumber.h"
#include "base/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
// The program's own sub-key for the layout records.
const QString kLayoutGroup = QStringLiteral("Tarvolend");

// "%d" as scanf reads it; nothing readable gives fallback.
qint32 readDecimal(const QString &text, qint32 fallback)
{
    quint32 value = 0;
    return ScanfNumber::parseDecimal(text, value) ? qint32(value) : fallback;
}

QString textOr(CRegistry &reg, const QString &key, const QString &fallback)
{
    const QString value = reg[key].asText();
    return value.isEmpty() ? fallback : value;
}

QString defaultWorkingFolder() { return QDir::tempPath(); }
QString defaultFolder() { return QDir::homePath(); }

// Earlier runs wrote the old default, the home folder, back at exit: a stored
// DOSBox folder that is the home folder itself is taken as that default.
QString dosBoxFolderOr(const QString &stored)
{
    const QString home = QDir::homePath();
    const bool isHome =
        QDir::cleanPath(stored) == QDir::cleanPath(home)
        || (QFileInfo::exists(stored) && QFileInfo(stored).canonicalFilePath() == QFileInfo(home).canonicalFilePath());
    return stored.isEmpty() || isHome ? defaultDosBoxFolder() : stored;
}

// Every advert path has its default even on the first run.
void applyAdvertDefaults(AppSettings &s)
{
    const QString folder = defaultAdvertFolder();
    if (s.spamTokenFile.isEmpty())
        s.spamTokenFile = folder + QStringLiteral("/spam.tok");
    if (s.hamTokenFile.isEmpty())
        s.hamTokenFile = folder + QStringLiteral("/ham.tok");
    if (s.spamSampleFolder.isEmpty())
        s.spamSampleFolder = folder + QStringLiteral("/samples/spam");
    if (s.hamSampleFolder.isEmpty())
        s.hamSampleFolder = folder + QStringLiteral("/samples/ham");
}
} // namespace

QString perUserDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return (base.isEmpty() ? QDir::homePath() : base) + QStringLiteral("/Tarvolend");
}

QString defaultDatabasePath() { return perUserDataFolder() + QStringLiteral("/collection.sqlite"); }

QString defaultDosBoxFolder() { return perUserDataFolder() + QStringLiteral("/DOSBox"); }

void makeDefaultDosBoxFolder(const QString &dosBoxPath)
{
    if (QDir::cleanPath(dosBoxPath) == QDir::cleanPath(defaultDosBoxFolder()))
        QDir().mkpath(dosBoxPath);
}

QString defaultAdvertFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/Tarvolend") : folder;
}

AppSettings loadSettings()
{
    AppSettings s;
    CRegistry reg;
    if (reg.open(false)) {
        s.zipFolders = reg[QStringLiteral("zipFolders")].asText();
        s.datFolders = reg[QStringLiteral("datFolders")].asText();
        s.collectionPath = reg[QStringLiteral("collectionPath")].asText();
        s.workingFolder = textOr(reg, QStringLiteral("workingFolder"), defaultWorkingFolder());
        s.defaultMovePath = textOr(reg, QStringLiteral("defaultMovePath"), defaultFolder());
        s.DOSBoxPath = dosBoxFolderOr(reg[QStringLiteral("DOSBoxPath")].asText());
        s.autoLoadDAT = reg[QStringLiteral("autoLoadDAT")].asText() == QStringLiteral("1");
        s.autoRenameMinScore =
            readDecimal(reg[QStringLiteral("autoRenameMinScore")].asText(), AppSettings().autoRenameMinScore);
        s.spamTokenFile = reg[QStringLiteral("spamTokenFile")].asText();
        s.hamTokenFile = reg[QStringLiteral("hamTokenFile")].asText();
        s.spamSampleFolder = reg[QStringLiteral("spamSampleFolder")].asText();
        s.hamSampleFolder = reg[QStringLiteral("hamSampleFolder")].asText();
        s.adScanFolder = reg[QStringLiteral("adScanFolder")].asText();
        s.dbPath = reg[QStringLiteral("dbConnection")].asText();
    }
    if (s.dbPath.isEmpty())
        s.dbPath = defaultDatabasePath();
    // First run (no key): the folders still get their defaults, the rest keeps
    // the record's own (off, and a rename threshold of 100).
    if (s.workingFolder.isEmpty())
        s.workingFolder = defaultWorkingFolder();
    if (s.defaultMovePath.isEmpty())
        s.defaultMovePath = defaultFolder();
    if (s.DOSBoxPath.isEmpty())
        s.DOSBoxPath = defaultDosBoxFolder();
    applyAdvertDefaults(s);
    s.recursiveZipScan = false;
    s.detailedReport = false;
    return s;
}

void saveSettings(const AppSettings &s)
{
    CRegistry reg;
    if (!reg.open(true))
        return;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // A second instance's sibling workspace ("Tarvolend-2") stores the same base.
    reg.setText(QStringLiteral("workingFolder"), baseOfWorkspace(s.workingFolder));
    reg.setText(QStringLiteral("collectionPath"), s.collectionPath);
    reg.setText(QStringLiteral("defaultMovePath"), s.defaultMovePath);
    reg.setText(QStringLiteral("DOSBoxPath"), s.DOSBoxPath);
    reg.setText(QStringLiteral("autoLoadDAT"), flag(s.autoLoadDAT));
    reg.setText(QStringLiteral("recursiveZipScan"), flag(s.recursiveZipScan));
    reg.setText(QStringLiteral("detailedReport"), flag(s.detailedReport));
    reg.setText(QStringLiteral("autoRenameMinScore"), QString::number(s.autoRenameMinScore));
    reg.setText(QStringLiteral("spamTokenFile"), s.spamTokenFile);
    reg.setText(QStringLiteral("hamTokenFile"), s.hamTokenFile);
    reg.setText(QStringLiteral("spamSampleFolder"), s.spamSampleFolder);
    reg.setText(QStringLiteral("hamSampleFolder"), s.hamSampleFolder);
}

void storeSetting(const QString &key, const QString &value)
{
    CRegistry reg;
    if (reg.open(true))
        reg.setText(key, value);
}

QByteArray loadLayoutRecord(const QString &section, const QString &entry)
{
    auto settings = openSettingsStore();
    return settings->value(kLayoutGroup + u'/' + section + u'/' + entry).toByteArray();
}

void saveLayoutRecord(const QString &section, const QString &entry, const QByteArray &bytes)
{
    auto settings = openSettingsStore();
    settings->setValue(kLayoutGroup + u'/' + section + u'/' + entry, bytes);
}
