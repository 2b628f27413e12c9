/*
 * Reads each ZIP's directory and, when a catalogue was given, turns it into listing keys; the
 * sequential pipeline does this when a ZIP is taken. Matching starts only after startMatching,
 * using the keys that readItem made.
 */
#include "audit/ScanPipeline.h"

#include "archive/ZipListing.h"

void ScanPipeline::readItem(ZipDirectoryReader &reader, EntryMatcher *matcher, const Listing &setup,
                            const QString &path, Item &item)
{
    reader.read(path, item.directory);
    if (!matcher)
        return;
    item.keys = matcher->listingKeys(setup.zipFolder + path, item.directory);
    // Swapping with an empty vector releases the storage, which clear would keep.
    if (!setup.keepDirectories)
        std::vector<ZipDirectoryEntry>().swap(item.directory.entries);
}

SequentialPipeline::SequentialPipeline(const QString &folder, std::vector<QString> paths,
                                       std::optional<Listing> listing)
    : m_paths(std::move(paths)), m_setup(listing.value_or(Listing())), m_reader(folder)
{
    // m_listing is declared before m_matcher, so it exists when the matcher is given a reference
    // to it.
    if (m_setup.catalogue)
        m_matcher.emplace(*m_setup.catalogue, m_listing, m_setup.ignore);
}

ScanPipeline::Item SequentialPipeline::take(qsizetype i)
{
    Item item;
    readItem(m_reader, m_matcher ? &*m_matcher : nullptr, m_setup, m_paths[size_t(i)], item);
    // m_matching implies a matcher, and readItem always makes keys when there is one, so
    // *item.keys is set.
    if (m_matching)
        item.match = m_matcher->matchKeys(*item.keys);
    return item;
}
