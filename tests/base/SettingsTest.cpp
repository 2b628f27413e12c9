/*
 * Exercises loadSettings, saveSettings, storeSetting, the layout-record helpers and CRegistry
 * against a TempSettings store that each test creates. Tests write raw values through
 * TempSettings::raw() and check what loadSettings makes of them; several first store zipFolders so
 * the store is not empty before the value under test is set. The save tests work the other way
 * round: they check the raw text each setting is written as, and that every saved key is read
 * again by the next load.
 */
#include "base/Settings.h"
#include "base/CRegistry.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"

#include <QDir>

#include <functional>

namespace {

TEST(Settings, FirstRunGivesFolderDefaultsAndLeavesTheRestOff)
{
    TempSettings store;
    const AppSettings s = loadSettings();
    // On an empty store the working folder defaults to the temporary folder and the move target to
    // the home folder; the flag and the ZIP folder list stay off and empty.
    EXPECT_EQ(s.workingFolder, QDir::tempPath());
    EXPECT_EQ(s.defaultMovePath, QDir::homePath());
    EXPECT_FALSE(s.autoLoadDAT);
    EXPECT_TRUE(s.zipFolders.isEmpty());
}

// One row: whether any key is stored, the autoRenameMinScore text if any, and the threshold
// loadSettings must yield.
struct ThresholdCase
{
    const char *label;
    bool keyExists;     // false: the first run, nothing stored at all
    const char *stored; // nullptr: value absent
    qint32 threshold;
};

class AutoRenameThreshold : public ::testing::TestWithParam<ThresholdCase>
{
};

// A first run once renamed a half-complete ZIP (score 50) after the full title.
TEST_P(AutoRenameThreshold, Is100UnlessAScoreIsStored)
{
    const ThresholdCase &c = GetParam();
    TempSettings store;
    // Any stored key makes the store non-empty, so the "absent" row differs from "first_run" only
    // in this key.
    if (c.keyExists)
        TempSettings::raw()->setValue(QStringLiteral("zipFolders"), QStringLiteral("/coll"));
    if (c.stored)
        TempSettings::raw()->setValue(QStringLiteral("autoRenameMinScore"), QString::fromUtf8(c.stored));
    // Absent and empty texts both give 100, while a stored 0 is kept as 0, so only a missing value
    // falls back to the default.
    EXPECT_EQ(loadSettings().autoRenameMinScore, c.threshold);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoRenameThreshold,
    ::testing::Values(ThresholdCase{"first_run", false, nullptr, 100}, ThresholdCase{"absent", true, nullptr, 100},
                      ThresholdCase{"empty", true, "", 100}, ThresholdCase{"stored_50", true, "50", 50},
                      ThresholdCase{"stored_0", true, "0", 0}),
    [](const auto &info) { return std::string(info.param.label); });

// Values come from functions because the expected folders depend on QDir and perUserDataFolder,
// which are read only when the case runs.
struct DosBoxCase
{
    const char *label;
    std::function<QString()> stored; // nullptr: value absent
    std::function<QString()> expected;
};

class DosBoxFolder : public ::testing::TestWithParam<DosBoxCase>
{
};

// Unpacking into the home folder replaced ~/.profile: no default names it,
// and the home folder earlier runs stored as the default counts as unset.
TEST_P(DosBoxFolder, DefaultsToAFolderInThePerUserDataFolder)
{
    const DosBoxCase &c = GetParam();
    TempSettings store;
    // zipFolders marks the store as not a first run, so the DOSBox default is checked for existing
    // stores as well.
    TempSettings::raw()->setValue(QStringLiteral("zipFolders"), QStringLiteral("/coll"));
    if (c.stored)
        TempSettings::raw()->setValue(QStringLiteral("DOSBoxPath"), c.stored());
    const QString folder = loadSettings().DOSBoxPath;
    EXPECT_EQ(folder, c.expected());
    // Whatever was stored, the resolved folder must never clean to the home folder; cleanPath also
    // makes the trailing-separator row compare equal.
    EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(QDir::homePath()));
}

// The expected folder for every row except the one that keeps a user's choice.
const auto dataFolderDosBox = [] { return perUserDataFolder() + QStringLiteral("/DOSBox"); };

INSTANTIATE_TEST_SUITE_P(
    Table, DosBoxFolder,
    ::testing::Values(DosBoxCase{"absent", nullptr, dataFolderDosBox},
                      DosBoxCase{"empty", [] { return QString(); }, dataFolderDosBox},
                      DosBoxCase{"old_home_default", [] { return QDir::homePath(); }, dataFolderDosBox},
                      DosBoxCase{"old_home_default_with_separator", [] { return QDir::homePath() + u'/'; },
                                 dataFolderDosBox},
                      DosBoxCase{"a_chosen_folder_is_kept", [] { return QStringLiteral("/games/dosbox"); },
                                 [] { return QStringLiteral("/games/dosbox"); }}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Settings, FirstRunDosBoxFolderIsInThePerUserDataFolder)
{
    TempSettings store;
    // On an empty store loadSettings takes defaultDosBoxFolder, which is itself the DOSBox folder
    // inside perUserDataFolder.
    EXPECT_EQ(loadSettings().DOSBoxPath, defaultDosBoxFolder());
    EXPECT_EQ(defaultDosBoxFolder(), perUserDataFolder() + QStringLiteral("/DOSBox"));
}

// One row: the raw autoRenameMinScore and autoLoadDAT texts, each left unset when nullptr, and the
// score and flag loadSettings must produce.
struct ValueCase
{
    const char *label;
    const char *minScore; // nullptr: value absent
    const char *autoLoad;
    qint32 expectedScore;
    bool expectedAutoLoad;
};

class SettingsValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(SettingsValues, AreReadWithTheirDefaults)
{
    const ValueCase &c = GetParam();
    TempSettings store;
    {
        auto raw = TempSettings::raw();
        raw->setValue(QStringLiteral("zipFolders"), QStringLiteral("/coll"));
        if (c.minScore)
            raw->setValue(QStringLiteral("autoRenameMinScore"), QString::fromUtf8(c.minScore));
        if (c.autoLoad)
            raw->setValue(QStringLiteral("autoLoadDAT"), QString::fromUtf8(c.autoLoad));
    }
    const AppSettings s = loadSettings();
    EXPECT_EQ(s.autoRenameMinScore, c.expectedScore);
    EXPECT_EQ(s.autoLoadDAT, c.expectedAutoLoad);
    // zipFolders is read back in every row, so the two values under test cannot disturb it.
    EXPECT_EQ(s.zipFolders, QStringLiteral("/coll"));
}

// The score is read like a scanf decimal, so "90abc" gives 90. autoLoadDAT is on only for the
// exact text "1", so "yes" and " 1" both leave it off.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValues,
    ::testing::Values(ValueCase{"missing_score_in_existing_key_is_100", nullptr, nullptr, 100, false},
                      ValueCase{"empty_score_is_100", "", "1", 100, true},
                      ValueCase{"score_read_as_decimal", "85", "0", 85, false},
                      ValueCase{"score_with_trailing_text", "90abc", "yes", 90, false},
                      ValueCase{"only_exact_1_turns_autoload_on", "100", " 1", 100, false}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Settings, NamesAreCaseInsensitive)
{
    TempSettings store;
    // The key is stored in capitals, and loadSettings still finds it as zipFolders.
    TempSettings::raw()->setValue(QStringLiteral("ZIPFOLDERS"), QStringLiteral("/a"));
    EXPECT_EQ(loadSettings().zipFolders, QStringLiteral("/a"));
    // Writing under the other spelling must update the capitalised key in place.
    storeSetting(QStringLiteral("zipFolders"), QStringLiteral("/b"));
    // The existing value is updated, not joined by a second spelling.
    EXPECT_EQ(TempSettings::raw()->childKeys(), QStringList{QStringLiteral("ZIPFOLDERS")});
    EXPECT_EQ(loadSettings().zipFolders, QStringLiteral("/b"));
}

TEST(Settings, OverLongTextReadsAsEmpty)
{
    TempSettings store;
    // 1023 characters are kept while 1024 read as empty, so the length limit lies between the two.
    TempSettings::raw()->setValue(QStringLiteral("zipFolders"), QString(1023, u'x'));
    TempSettings::raw()->setValue(QStringLiteral("datFolders"), QString(1024, u'x'));
    const AppSettings s = loadSettings();
    EXPECT_EQ(s.zipFolders.size(), 1023);
    EXPECT_TRUE(s.datFolders.isEmpty());
}

TEST(Settings, SaveWritesTheBaseFolderAndTheExitValues)
{
    TempSettings store;
    AppSettings s = loadSettings();
    s.workingFolder = QStringLiteral("/scratch/Tarvolend");
    s.autoLoadDAT = true;
    s.recursiveZipScan = true;
    s.autoRenameMinScore = 75;
    s.collectionPath = QStringLiteral("/home/c");
    // saveSettings writes the base of the workspace, so "/scratch/Tarvolend" is stored as
    // "/scratch". Flags are written as "1" or "0", and the score as decimal text.
    saveSettings(s);
    auto raw = TempSettings::raw();
    EXPECT_EQ(raw->value(QStringLiteral("workingFolder")).toString(), QStringLiteral("/scratch"));
    EXPECT_EQ(raw->value(QStringLiteral("autoLoadDAT")).toString(), QStringLiteral("1"));
    EXPECT_EQ(raw->value(QStringLiteral("recursiveZipScan")).toString(), QStringLiteral("1"));
    // detailedReport kept its loaded default of false, so it is written as "0".
    EXPECT_EQ(raw->value(QStringLiteral("detailedReport")).toString(), QStringLiteral("0"));
    EXPECT_EQ(raw->value(QStringLiteral("autoRenameMinScore")).toString(), QStringLiteral("75"));
    // The check boxes' states are written but not applied at the next start.
    const AppSettings again = loadSettings();
    // recursiveZipScan was saved as "1" but loads as false.
    EXPECT_FALSE(again.recursiveZipScan);
    EXPECT_EQ(again.workingFolder, QStringLiteral("/scratch"));
    EXPECT_EQ(again.collectionPath, QStringLiteral("/home/c"));
}

// A key written at exit under one spelling and read at start under another
// would lose the value silently: every key saved is one the next start reads,
// except the check boxes' states, which a start always clears.
TEST(Settings, EveryKeySavedIsReadAtTheNextStart)
{
    TempSettings store;
    AppSettings s = loadSettings();
    s.workingFolder = QStringLiteral("/scratch");
    s.collectionPath = QStringLiteral("/home/c");
    s.defaultMovePath = QStringLiteral("/moved");
    s.DOSBoxPath = QStringLiteral("/dosbox");
    s.autoLoadDAT = true;
    s.recursiveZipScan = true;
    s.detailedReport = true;
    s.autoRenameMinScore = 75;
    s.spamTokenFile = QStringLiteral("/tok/s.tok");
    s.hamTokenFile = QStringLiteral("/tok/h.tok");
    s.spamSampleFolder = QStringLiteral("/samples/s");
    s.hamSampleFolder = QStringLiteral("/samples/h");
    saveSettings(s);

    const QStringList saved = TempSettings::raw()->childKeys();
    // Twelve keys, one for each of the twelve fields the snapshot compares.
    EXPECT_EQ(saved.size(), 12);
    const QStringList clearedAtStart{QStringLiteral("recursiveZipScan"), QStringLiteral("detailedReport")};
    // Turns every saved field into text, so a single comparison tells whether a changed raw value
    // reached the loaded settings.
    const auto snapshot = [] {
        const AppSettings l = loadSettings();
        return QStringList{l.workingFolder,
                           l.collectionPath,
                           l.defaultMovePath,
                           l.DOSBoxPath,
                           QString::number(l.autoLoadDAT),
                           QString::number(l.recursiveZipScan),
                           QString::number(l.detailedReport),
                           QString::number(l.autoRenameMinScore),
                           l.spamTokenFile,
                           l.hamTokenFile,
                           l.spamSampleFolder,
                           l.hamSampleFolder};
    };
    const QStringList before = snapshot();
    // Each key is changed alone and restored before the next one, so any difference in the
    // snapshot can only come from that key.
    for (const QString &key : saved) {
        const QString stored = TempSettings::raw()->value(key).toString();
        // Flags flip; numbers and texts gain a digit.
        const QString changed = stored == QStringLiteral("1")   ? QStringLiteral("0")
                                : stored == QStringLiteral("0") ? QStringLiteral("1")
                                                                : stored + u'7';
        TempSettings::raw()->setValue(key, changed);
        // A changed key must change the loaded settings, unless it is one of the two check-box
        // states that every start clears.
        EXPECT_EQ(snapshot() != before, !clearedAtStart.contains(key)) << qPrintable(key);
        TempSettings::raw()->setValue(key, stored);
    }
}

TEST(Settings, LayoutRecordsRoundTripAsRawBytes)
{
    TempSettings store;
    // 44 bytes with zeros inside and 0xFF at the end, so the round trip must keep embedded zero
    // bytes and high bytes as raw data.
    QByteArray record(44, '\0');
    record[0] = 44;
    record[43] = char(0xFF);
    saveLayoutRecord(QStringLiteral("TarvolendMAIN"), QStringLiteral("WP"), record);
    EXPECT_EQ(loadLayoutRecord(QStringLiteral("TarvolendMAIN"), QStringLiteral("WP")), record);
    // A record that was never saved reads as an empty array.
    EXPECT_TRUE(loadLayoutRecord(QStringLiteral("TarvolendCOLS"), QStringLiteral("COLS")).isEmpty());
}

TEST(CRegistry, OpenWithoutCreateFailsOnFirstRun)
{
    TempSettings store;
    CRegistry reg;
    // open(false) fails on an empty store and open(true) creates it; after a value is set, a new
    // CRegistry opens with false.
    EXPECT_FALSE(reg.open(false));
    EXPECT_TRUE(reg.open(true));
    reg.setText(QStringLiteral("datFolders"), QStringLiteral("/d.dat"));
    CRegistry again;
    ASSERT_TRUE(again.open(false));
    // operator[] ignores case, and an unknown name gives empty text rather than a failure.
    EXPECT_EQ(again[QStringLiteral("DATFOLDERS")].asText(), QStringLiteral("/d.dat"));
    EXPECT_TRUE(again[QStringLiteral("unknown")].asText().isEmpty());
}

} // namespace

// With no dbConnection stored, dbPath is defaultDatabasePath, a file inside perUserDataFolder. A
// stored connection string replaces it, and a save leaves the stored string as it was.
TEST(Settings, DatabaseIsTheBuiltInFileUnlessAConnectionIsStored)
{
    TempSettings temp;
    EXPECT_EQ(loadSettings().dbPath, defaultDatabasePath());
    EXPECT_TRUE(defaultDatabasePath().startsWith(perUserDataFolder() + u'/'));
    const QString shared = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=db.example;DATABASE=qzr;");
    TempSettings::raw()->setValue(QStringLiteral("dbConnection"), shared);
    EXPECT_EQ(loadSettings().dbPath, shared);
    // The exit never writes it back.
    saveSettings(loadSettings());
    EXPECT_EQ(TempSettings::raw()->value(QStringLiteral("dbConnection")).toString(), shared);
}
