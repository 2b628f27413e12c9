/*
 * Trains two word-count tables from sample folders, classifies the small entries of ZIPs below a
 * scan folder, and turns each review answer into more training. Both train and learn pass through
 * prepareToLearn first, which merges a store's token file into its table once. The save that
 * follows therefore rewrites the file with old and new counts together. loadDatabase can do that
 * merge ahead of time and marks the stores it loaded. scan walks the ZIPs that filesBelow finds
 * and calls scanZip on each, reporting progress through setScanStatus, which fires the change
 * listener. m_findings is cleared at the start of each scan and then collects that scan's
 * confirmed adverts.
 */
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
    // lastIndexOf gives -1 when neither separator is present, so cut + 1 is 0 and the whole path
    // comes back. For "a/b\c.zip" the backslash at index 3 wins and "c.zip" is returned.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace

AdvertPaths AdvertPaths::fromSettings(const AppSettings &settings)
{
    // The brace order follows the fields of AdvertPaths: the two token files first, then the spam
    // and ham sample folders.
    return {settings.spamTokenFile, settings.hamTokenFile, settings.spamSampleFolder, settings.hamSampleFolder};
}

AdvertDetector::AdvertDetector(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter,
                               AdvertReviewer &reviewer)
    : m_paths(paths), m_scanFolder(scanFolder), m_prompter(prompter), m_reviewer(reviewer),
      m_databaseStatus(QStringLiteral("Database not loaded"))
{
    // Each store pairs its table with the file it is saved to and the count below which a word is
    // dropped on save.
    m_spam.path = paths.spamTokenFile;
    m_spam.minCount = kSpamMinCount;
    m_ham.path = paths.hamTokenFile;
    m_ham.minCount = kHamMinCount;
}

void AdvertDetector::notify()
{
    // The listener is optional; with none set, changes go unreported.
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
    // A failed load leaves merged false, so the first training or review answer later retries the
    // file through prepareToLearn.
    if (LoadTokenFile(m_spam.table, m_spam.path))
        m_spam.merged = true;
    else
        m_prompter.warning(QStringLiteral("You don't appear to have any SPAM token files."));
    if (LoadTokenFile(m_ham.table, m_ham.path))
        m_ham.merged = true;
    else
        m_prompter.warning(QStringLiteral("You don't appear to have any HAM token files."));
    // The status is set whatever the two loads returned; a missing file shows only in its warning.
    m_databaseStatus = QStringLiteral("Database loaded");
    notify();
}

bool AdvertDetector::prepareToLearn(Store &store)
{
    // Once merged, a store is never read again, so a file changed on disk later in the session is
    // not picked up.
    if (store.merged)
        return true;
    // No file there (a folder in the way is no token file either): nothing stored to keep.
    if (LoadTokenFile(store.table, store.path) || !QFileInfo(store.path).isFile()) {
        // Marking a store merged when there is no file lets the later save create the file from
        // learnt tokens alone.
        store.merged = true;
        return true;
    }
    // merged stays false here, so every later attempt retries the read and again refuses to save
    // over the unreadable file.
    m_prompter.warning(QStringLiteral("Unable to read token file ") + QDir::toNativeSeparators(store.path));
    return false;
}

void AdvertDetector::learn(Store &store, const QByteArray &bytes)
{
    // When the merge is refused, both training and saving are skipped, and the answer is not kept.
    if (!prepareToLearn(store))
        return;
    // Train takes its bytes by value, so lower-casing during tokenizing changes a copy, and the
    // caller's bytes stay as read.
    Train(store.table, bytes);
    save(store);
}

void AdvertDetector::save(const Store &store)
{
    // The encoding is made only to test it for emptiness: an empty table, or one whose counts are
    // all below minCount, encodes to nothing.
    const QByteArray bytes = encodeTokenFile(store.table, store.minCount);
    // Nothing worth keeping never replaces tokens that are there.
    if (bytes.isEmpty() && QFileInfo(store.path).size() > 0)
        return;
    QString reason;
    if (!SaveTokenFile(store.table, store.path, store.minCount, &reason))
        m_prompter.warning(QStringLiteral("Unable to write token file ") + QDir::toNativeSeparators(store.path)
                           + QStringLiteral("\r\n") + reason);
}

int AdvertDetector::train(Store &store, const QString &samples)
{
    const QStringList files = filesBelow(samples, QStringLiteral("*.*"));
    int read = 0;
    // prepareToLearn runs only when there are files, so an empty or missing folder gets the
    // warning below without the token file being read.
    if (!files.isEmpty() && !prepareToLearn(store))
        return 0;
    for (const QString &path : files) {
        QFile file(path);
        // The file is skipped without a warning, and it is not counted in read.
        if (!file.open(QIODevice::ReadOnly))
            continue; // a sample that cannot be opened teaches nothing
        Train(store.table, file.readAll());
        ++read;
    }
    // Nothing learnt: the token file stays as it is.
    if (read == 0) {
        m_prompter.warning(QStringLiteral("No training files in ") + QDir::toNativeSeparators(samples));
        return 0;
    }
    save(store);
    return read;
}

int AdvertDetector::trainSpam() { return train(m_spam, m_paths.spamSamples); }

int AdvertDetector::trainHam() { return train(m_ham, m_paths.hamSamples); }

bool AdvertDetector::chooseFolderInto(const QString &title, const QString &key, QString &folder)
{
    // The chooser opens at the current folder. An empty answer means it was cancelled, and then
    // nothing changes.
    QString chosen = m_prompter.chooseFolder(title, folder);
    if (chosen.isEmpty())
        return false;
    chosen = QDir::toNativeSeparators(chosen);
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    folder = chosen;
    // The setting is stored before notify, so a listener reading settings or paths sees the new
    // folder.
    storeSetting(key, chosen);
    notify();
    return true;
}

bool AdvertDetector::browse()
{
    return chooseFolderInto(QStringLiteral("Folder of zip files to scan.."), QStringLiteral("adScanFolder"),
                            m_scanFolder);
}

bool AdvertDetector::browseSpamSamples()
{
    return chooseFolderInto(QStringLiteral("Folder of advert samples (Train SPAM)"), QStringLiteral("spamSampleFolder"),
                            m_paths.spamSamples);
}

bool AdvertDetector::browseHamSamples()
{
    return chooseFolderInto(QStringLiteral("Folder of ordinary samples (Train HAM)"), QStringLiteral("hamSampleFolder"),
                            m_paths.hamSamples);
}

AdvertScanSummary AdvertDetector::scan()
{
    AdvertScanSummary summary;
    // Clearing first means findings() only ever describes the latest scan.
    m_findings.clear();
    const QStringList zips = filesBelow(m_scanFolder, QStringLiteral("*.zip"));
    for (const QString &zipPath : zips) {
        // The status shows only the ZIP's file name, not its folder.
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
    // Only ZIPs whose listing loaded are counted, and their listed entries are counted with them.
    ++summary.zips;
    summary.entries += qint64(listing.entries.size());
    // The path relative to the scan folder is used only for the review caption; the finding keeps
    // the full path.
    const QString relativeZip = QDir(m_scanFolder).relativeFilePath(zipPath);
    ZipEntryReader reader;
    // The reader is opened lazily, once per ZIP, on the first entry worth reading. A ZIP holding
    // only folders or large entries is never opened. After a failed open, every later entry warns
    // instead of retrying.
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
        // classified counts only entries that were actually read, so it can be below entries.
        ++summary.classified;
        if (Classify(m_spam.table, m_ham.table, *bytes) != AdvertVerdict::Advert)
            continue;
        ++summary.reviewed;
        const QString caption = advertCaption(QDir::toNativeSeparators(relativeZip), name);
        // The text is decoded from Windows-1252 only for display; learning and classifying use the
        // raw bytes.
        switch (m_reviewer.reviewAdvert(caption, CodePage::fromWindows1252(*bytes))) {
        case ReviewAnswer::Spam:
            learn(m_spam, *bytes);
            // The finding records the full stored name, size and CRC from the listing, so a
            // removal can check that the entry is unchanged.
            m_findings.push_back({zipPath, listing.commonFolder + name, record.size, record.crc});
            break;
        case ReviewAnswer::NotSpam:
            learn(m_ham, *bytes);
            break;
        case ReviewAnswer::Uncle:
            // Returning ends this ZIP: its remaining entries are neither read, classified nor
            // counted, and scan moves on to the next ZIP.
            return;
        case ReviewAnswer::Closed:
            // A closed review changes no table and adds no finding.
            break;
        }
    }
}
