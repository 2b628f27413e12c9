/*
 * Checks how the advert-related paths in the application settings are defaulted when unset, read
 * from the store, and written back when saved.
 */
#include "base/Settings.h"
#include "common/TempSettings.h"
#include "common/TestUtil.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

TEST(AdvertSettings, DefaultToTheUserDataFolderEvenOnTheFirstRun)
{
    TempSettings store;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(defaultAdvertFolder(), data);
    for (const bool firstRun : {true, false}) {
        // The second pass stores an empty spamTokenFile and still expects the default, so an empty
        // value counts as unset.
        if (!firstRun)
            TempSettings::raw()->setValue(u"spamTokenFile"_s, QString()); // key exists, value empty
        const AppSettings s = loadSettings();
        EXPECT_EQ(s.spamTokenFile, data + u"/spam.tok"_s);
        EXPECT_EQ(s.hamTokenFile, data + u"/ham.tok"_s);
        EXPECT_EQ(s.spamSampleFolder, data + u"/samples/spam"_s);
        EXPECT_EQ(s.hamSampleFolder, data + u"/samples/ham"_s);
        EXPECT_TRUE(s.adScanFolder.isEmpty());
    }
}

TEST(AdvertSettings, StoredPathsAreReadAndWrittenBackAtExit)
{
    TempSettings store;
    {
        // Scoped so the raw handle is released before loadSettings reads the store.
        auto raw = TempSettings::raw();
        raw->setValue(u"hamTokenFile"_s, u"/tok/h.tok"_s);
        raw->setValue(u"adScanFolder"_s, u"/zips/"_s);
    }
    AppSettings s = loadSettings();
    EXPECT_EQ(s.hamTokenFile, u"/tok/h.tok"_s);
    EXPECT_EQ(s.adScanFolder, u"/zips/"_s);

    s.spamSampleFolder = u"/samples/ads"_s;
    s.adScanFolder = u"/stale/"_s; // written when the user picks it, never at exit
    // spamSampleFolder is saved with its new value, while hamTokenFile keeps the value that was
    // stored.
    saveSettings(s);
    auto raw = TempSettings::raw();
    EXPECT_EQ(raw->value(u"spamSampleFolder"_s).toString(), u"/samples/ads"_s);
    EXPECT_EQ(raw->value(u"hamTokenFile"_s).toString(), u"/tok/h.tok"_s);
    // The key was never stored, so saving writes back its derived default path.
    EXPECT_EQ(raw->value(u"spamTokenFile"_s).toString(), s.spamTokenFile);
    EXPECT_EQ(raw->value(u"adScanFolder"_s).toString(), u"/zips/"_s);
}

} // namespace
