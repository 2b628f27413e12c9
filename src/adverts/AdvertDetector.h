#pragma once

#include "adverts/AdvertRemoval.h"
#include "adverts/TokenTable.h"

#include <QString>

#include <functional>

class Prompter;
struct AppSettings;

// Where the detector keeps its two token files and finds its training samples.
struct AdvertPaths
{
    QString spamTokenFile;
    QString hamTokenFile;
    QString spamSamples; // folder of advert files
    QString hamSamples;  // folder of ordinary files

    static AdvertPaths fromSettings(const AppSettings &settings);
};

// The curator's answer to one file shown for review.
enum class ReviewAnswer {
    Closed = 0,  // closed without an answer: nothing is learnt
    Spam = 1,    // "YES, Spam!"
    NotSpam = 2, // "NOT Spam"
    Uncle = 3,   // "Uncle!": no more reviews in this ZIP
};

// Shows the text of a file the classifier calls an advert, captioned with
// "ZIP › entry" (the ZIP relative to the scan folder, the entry as listed),
// and waits for the answer.
class AdvertReviewer
{
public:
    virtual ~AdvertReviewer() = default;
    virtual ReviewAnswer reviewAdvert(const QString &caption, const QString &text) = 0;
};

struct AdvertScanSummary
{
    qint64 zips = 0;       // ZIPs whose directory was read
    qint64 entries = 0;    // entries in their listings, folders included
    qint64 classified = 0; // entries read and given a verdict
    qint64 reviewed = 0;   // entries shown for review
};

// The advert detector's training, scan and review, without a window. The two
// tables start empty and live as long as the detector; every training run and
// every answered review saves the table it changed at once. A table's stored
// tokens are merged in before it first learns anything, so a save never
// drops what earlier sessions learnt.
class AdvertDetector
{
public:
    // Larger entries are never read or classified.
    static constexpr quint32 kMaxEntrySize = 51200;
    // Words seen once in adverts are not kept; every ordinary word is.
    static constexpr qint32 kSpamMinCount = 2;
    static constexpr qint32 kHamMinCount = 1;

    AdvertDetector(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter, AdvertReviewer &reviewer);
    AdvertDetector(const AdvertDetector &) = delete;
    AdvertDetector &operator=(const AdvertDetector &) = delete;

    // Merges both token files into the tables; a missing file is named in a warning.
    void loadDatabase();
    // Counts every file below the sample folder (by path, case-insensitively)
    // into its table and rewrites the token file. Returns the files read; with
    // none, the token file is left as it is.
    int trainSpam();
    int trainHam();
    // Asks for the folder to scan; false when the chooser was cancelled. The
    // choice is stored as "adScanFolder" at once.
    bool browse();
    // Ask for the folder of advert (ordinary) samples the training reads;
    // false when cancelled. The choice is stored at once.
    bool browseSpamSamples();
    bool browseHamSamples();
    // Classifies every small file of every ZIP below the scan folder and asks
    // for a review of each advert.
    AdvertScanSummary scan();
    // The entries of the last scan answered "YES, Spam!", in the order found.
    const std::vector<AdvertFinding> &findings() const { return m_findings; }

    const QString &databaseStatus() const { return m_databaseStatus; }
    const QString &scanStatus() const { return m_scanStatus; }
    const QString &scanFolder() const { return m_scanFolder; }
    const AdvertPaths &paths() const { return m_paths; }
    const TokenTable &spamTable() const { return m_spam.table; }
    const TokenTable &hamTable() const { return m_ham.table; }

    // Called whenever a status text or the scan folder changes, so a window
    // can repaint its labels while a scan runs.
    void setChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

private:
    // One table with its token file and whether that file is merged into it.
    struct Store
    {
        TokenTable table;
        QString path;
        qint32 minCount = 1;
        bool merged = false;
    };

    int train(Store &store, const QString &samples);
    // Asks for a folder under title; the choice, ending in a separator, goes
    // into folder and is stored under key at once. false when cancelled.
    bool chooseFolderInto(const QString &title, const QString &key, QString &folder);
    // Merges the stored tokens into a table that has not had them yet; false
    // when a token file that is there cannot be read (the table must then
    // not be saved over it).
    bool prepareToLearn(Store &store);
    void learn(Store &store, const QByteArray &bytes);
    void save(const Store &store);
    void scanZip(const QString &zipPath, AdvertScanSummary &summary);
    void setScanStatus(const QString &text);
    void notify();

    AdvertPaths m_paths;
    QString m_scanFolder;
    Prompter &m_prompter;
    AdvertReviewer &m_reviewer;
    Store m_spam;
    Store m_ham;
    QString m_databaseStatus;
    QString m_scanStatus;
    std::function<void()> m_changed;
    std::vector<AdvertFinding> m_findings;
};
