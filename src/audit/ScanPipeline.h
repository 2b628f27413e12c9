#pragma once

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/EntryMatcher.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Catalogue;
class IgnoreList;

// Where a scan gets the directories of its run of ZIPs: each one read (and,
// with a listing, keyed and later matched against the catalogue) and handed
// out in the run's order. The threaded form reads ahead on workers; the
// sequential form does the same work in the caller's thread as each ZIP is
// taken, so a test sees one fixed order of events.
class ScanPipeline
{
public:
    struct Item
    {
        ZipDirectory directory;            // without entries when the keys stand for them
        std::optional<ListingKeys> keys;   // empty: not made yet
        std::optional<ListingMatch> match; // empty: the caller matches
    };
    // What each ZIP's keys are made from as it is read.
    struct Listing
    {
        Catalogue *catalogue = nullptr;
        const IgnoreList *ignore = nullptr;
        QString zipFolder; // zipFolder + path names the ZIP
        // false: a directory is dropped once its keys are made (nobody lists
        // the files), so many more can wait while a catalogue loads.
        bool keepDirectories = true;
    };
    enum class Kind { Threaded, Sequential };

    virtual ~ScanPipeline() = default;

    virtual qsizetype size() const = 0;
    // From now on every ZIP is matched before it is handed out (when a listing
    // was given). The catalogue and the ignore list must not change meanwhile.
    virtual void startMatching() = 0;
    // ZIP i. Each index is taken once, in ascending order.
    virtual Item take(qsizetype i) = 0;

protected:
    // One ZIP's share of either form: read, and with a matcher keyed (the
    // directory dropped when the keys stand for it).
    static void readItem(ZipDirectoryReader &reader, EntryMatcher *matcher, const Listing &setup, const QString &path,
                         Item &item);
};

// Reads, keys and matches each ZIP in the caller's thread when it is taken.
class SequentialPipeline final : public ScanPipeline
{
public:
    SequentialPipeline(const QString &folder, std::vector<QString> paths,
                       std::optional<Listing> listing = std::nullopt);

    qsizetype size() const override { return qsizetype(m_paths.size()); }
    void startMatching() override { m_matching = m_matcher.has_value(); }
    Item take(qsizetype i) override;

private:
    const std::vector<QString> m_paths;
    const Listing m_setup;
    ZipDirectoryReader m_reader;
    ZipListing m_listing; // the matcher's own
    std::optional<EntryMatcher> m_matcher;
    bool m_matching = false;
};
