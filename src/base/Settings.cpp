#include "base/Settings.h"

#include "base/CRegistry.h"
#include "base/ScanfNumber.h"
#include "base/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <variant>

namespace {
// The program's own sub-key for the layout records.
const QString kLayoutGroup = QStringLiteral("Tarvolend");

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

// Each text setting once: its name, the field it fills and when it is read
// and written. A stored value is read as the field's type reads it (a flag is
// on only for "1", a number as "%d"); textual rules for missing or old values
// and the form written back sit in the row.
enum Use { ReadAtStart = 1, WrittenAtExit = 2, ReadAndWritten = ReadAtStart | WrittenAtExit };

using Field = std::variant<QString AppSettings::*, bool AppSettings::*, qint32 AppSettings::*>;

struct SettingKey
{
    const char16_t *key;
    Field field;
    Use use;
    QString (*readAs)(const QString &stored) = nullptr;
    QString (*writeAs)(const QString &value) = nullptr;
};

QString workingFolderOr(const QString &stored) { return stored.isEmpty() ? defaultWorkingFolder() : stored; }
QString folderOr(const QString &stored) { return stored.isEmpty() ? defaultFolder() : stored; }

// In the order they are written at exit. "zipFolders", "datFolders" and
// "adScanFolder" are written when the user picks them (storeSetting); the
// check boxes' states are written but a start always has them cleared.
const SettingKey kSettingKeys[] = {
    {u"zipFolders", &AppSettings::zipFolders, ReadAtStart},
    {u"datFolders", &AppSettings::datFolders, ReadAtStart},
    // A second instance's sibling workspace ("Tarvolend-2") stores the same base.
    {u"workingFolder", &AppSettings::workingFolder, ReadAndWritten, workingFolderOr, baseOfWorkspace},
    {u"collectionPath", &AppSettings::collectionPath, ReadAndWritten},
    {u"defaultMovePath", &AppSettings::defaultMovePath, ReadAndWritten, folderOr},
    {u"DOSBoxPath", &AppSettings::DOSBoxPath, ReadAndWritten, dosBoxFolderOr},
    {u"autoLoadDAT", &AppSettings::autoLoadDAT, ReadAndWritten},
    {u"recursiveZipScan", &AppSettings::recursiveZipScan, WrittenAtExit},
    {u"detailedReport", &AppSettings::detailedReport, WrittenAtExit},
    {u"autoRenameMinScore", &AppSettings::autoRenameMinScore, ReadAndWritten},
    {u"spamTokenFile", &AppSettings::spamTokenFile, ReadAndWritten},
    {u"hamTokenFile", &AppSettings::hamTokenFile, ReadAndWritten},
    {u"spamSampleFolder", &AppSettings::spamSampleFolder, ReadAndWritten},
    {u"hamSampleFolder", &AppSettings::hamSampleFolder, ReadAndWritten},
    {u"adScanFolder", &AppSettings::adScanFolder, ReadAtStart},
    // Never written back: the user sets a shared database by hand.
    {u"dbConnection", &AppSettings::dbPath, ReadAtStart},
    {u"undoStoreLimitMiB", &AppSettings::undoStoreLimitMiB, ReadAtStart},
};

template <class... F>
struct Overloaded : F...
{
    using F::operator()...;
};
// Spelled out for compilers without deduction from aggregate initialisation (clang 14).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void readSetting(const SettingKey &row, const QString &stored, AppSettings &s)
{
    std::visit(Overloaded{[&](QString AppSettings::*field) { s.*field = row.readAs ? row.readAs(stored) : stored; },
                          [&](bool AppSettings::*field) { s.*field = stored == QStringLiteral("1"); },
                          [&](qint32 AppSettings::*field) {
                              quint32 value = 0;
                              s.*field = ScanfNumber::parseDecimal(stored, value) ? qint32(value)
                                                                                  : AppSettings().*field;
                          }},
               row.field);
}

QString settingText(const SettingKey &row, const AppSettings &s)
{
    return std::visit(
        Overloaded{[&](QString AppSettings::*field) { return row.writeAs ? row.writeAs(s.*field) : s.*field; },
                   [&](bool AppSettings::*field) { return s.*field ? QStringLiteral("1") : QStringLiteral("0"); },
                   [&](qint32 AppSettings::*field) { return QString::number(s.*field); }},
        row.field);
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
        for (const SettingKey &row : kSettingKeys) {
            if (row.use & ReadAtStart)
                readSetting(row, reg[QString::fromUtf16(row.key)].asText(), s);
        }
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
    for (const SettingKey &row : kSettingKeys) {
        if (row.use & WrittenAtExit)
            reg.setText(QString::fromUtf16(row.key), settingText(row, s));
    }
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
