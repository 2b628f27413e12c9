#include "adverts/AdvertDetector.h"

#include "adverts/AdvertClassifier.h"
#include "adverts/TokenFile.h"
#include "archive/CSADirRead.h"
#include "archive/ZipEntryReader.h"
#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "base/CodePage.h"
#include "base/Prompter.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The files matching mask below folder, sorted by path case-insensitively. A
// folder that is empty or missing holds nothing: an empty root would make the
// walker start at the file-system root.
QStringList filesBelow(const QString &folder, const QString &mask)
{
    QStringList paths;
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return paths;
    CSADirRead walker;
    walker.CollectFolders(folder, true);
    walker.CollectEntries(mask, true, false);
    walker.SortEntries(CSADirRead::SortOrder::ByPath);
    for (const CSADirRead::FileEntry &entry : walker.files())
        paths << entry.path;
    return paths;
}

QString fileNameOf(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace

AdvertPaths AdvertPaths::fromSettings(const AppSettings &settings)
{
    return {settings.spamTokenFile, settings.hamTokenFile, settings.spamSampleFolder, settings.hamSampleFolder};
}

AdvertDetector::AdvertDetector(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter,
                               AdvertReviewer &reviewer)
    : m_paths(paths), m_scanFolder(scanFolder), m_prompter(prompter), m_reviewer(reviewer),
      m_databaseStatus(QStringLiteral("Database not loaded"))
{
}

void AdvertDetector::notify()
{
    if (m_changed)
        m_changed();
}

void AdvertDetector::setScanStatus(const QString &text)
{
    m_scanStatus = text;
    notify();
}

void AdvertDetector::loadDatabase()
{
    if (!LoadTokenFile(m_spamTable, m_paths.spamTokenFile))
        m_prompter.warning(QStringLiteral("You don't appear to have any SPAM token files."));
    if (!LoadTokenFile(m_hamTable, m_paths.hamTokenFile))
        m_prompter.warning(QStringLiteral("You don't appear to have any HAM token files."));
    m_databaseStatus = QStringLiteral("Database loaded");
    notify();
}

void AdvertDetector::save(const TokenTable &table, const QString &tokenFile, qint32 minCount)
{
    QString reason;
    if (!SaveTokenFile(table, tokenFile, minCount, &reason))
        m_prompter.warning(QStringLiteral("Unable to write token file ") + QDir::toNativeSeparators(tokenFile)
                           + QStringLiteral("\r\n") + reason);
}

int AdvertDetector::train(TokenTable &table, const QString &samples, const QString &tokenFile, qint32 minCount)
{
    int read = 0;
    const QStringList files = filesBelow(samples, QStringLiteral("*.*"));
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // a sample that cannot be opened teaches nothing
        Train(table, file.readAll());
        ++read;
    }
    save(table, tokenFile, minCount);
    return read;
}

int AdvertDetector::trainSpam()
{
    return train(m_spamTable, m_paths.spamSamples, m_paths.spamTokenFile, kSpamMinCount);
}

int AdvertDetector::trainHam() { return train(m_hamTable, m_paths.hamSamples, m_paths.hamTokenFile, kHamMinCount); }

bool AdvertDetector::browse()
{
    QString folder = m_prompter.chooseFolder(QStringLiteral("Folder of zip files to scan.."), m_scanFolder);
    if (folder.isEmpty())
        return false;
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    m_scanFolder = folder;
    storeSetting(QStringLiteral("adScanFolder"), folder);
    notify();
    return true;
}

AdvertScanSummary AdvertDetector::scan()
{
    AdvertScanSummary summary;
    const QStringList zips = filesBelow(m_scanFolder, QStringLiteral("*.zip"));
    for (const QString &zipPath : zips) {
        setScanStatus(fileNameOf(zipPath));
        scanZip(zipPath, summary);
    }
    setScanStatus(QStringLiteral("Done!!"));
    return summary;
}

void AdvertDetector::scanZip(const QString &zipPath, AdvertScanSummary &summary)
{
    ZipListing listing;
    if (!LoadZipListing(listing, zipPath, true, true, {}))
        return; // not a ZIP we can read: skipped without a word
    ++summary.zips;
    summary.entries += qint64(listing.entries.size());
    ZipEntryReader reader;
    bool readerTried = false;
    bool readerOpen = false;
    for (const auto &[name, record] : listing.entries) {
        // Folders have no content to judge.
        if (record.size > kMaxEntrySize || (record.flags & kFolderFlag))
            continue;
        if (!readerTried) {
            readerOpen = reader.open(zipPath);
            readerTried = true;
        }
        // Names are listed without the common top folder; the archive still has it.
        const std::optional<QByteArray> bytes = readerOpen ? reader.read(listing.commonFolder + name, kMaxEntrySize)
                                                           : std::nullopt;
        if (!bytes) {
            m_prompter.warning(QDir::toNativeSeparators(zipPath) + QStringLiteral("\r\nUnable to open file ") + name);
            continue;
        }
        ++summary.classified;
        if (Classify(m_spamTable, m_hamTable, *bytes) != AdvertVerdict::Advert)
            continue;
        ++summary.reviewed;
        switch (m_reviewer.reviewAdvert(name, CodePage::fromWindows1252(*bytes))) {
        case ReviewAnswer::Spam:
            Train(m_spamTable, *bytes);
            save(m_spamTable, m_paths.spamTokenFile, kSpamMinCount);
            break;
        case ReviewAnswer::NotSpam:
            Train(m_hamTable, *bytes);
            save(m_hamTable, m_paths.hamTokenFile, kHamMinCount);
            break;
        case ReviewAnswer::Uncle:
            return;
        case ReviewAnswer::Closed:
            break;
        }
    }
}
