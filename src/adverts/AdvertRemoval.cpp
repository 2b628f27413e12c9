/*
 * Moves confirmed advert entries out of their ZIPs into a junk archive by driving the same entry
 * commands the file list uses. removeAdverts groups the findings by ZIP and shows each ZIP in a
 * private ShownAdvertZip. There it matches each finding to a row whose name, CRC and size still
 * agree. It copies the rows whose bare names the junk archive lacks, then reads the junk archive
 * again through JunkContents. It deletes only the rows whose bare name there now carries the
 * finding's CRC. AgreedPrompter sits between the commands and the user, so confirmations pass
 * unasked while warnings and progress still reach the user.
 */
#include "adverts/AdvertRemoval.h"

#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "archive/ZipListing.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/IgnoreList.h"
#include "base/ListTable.h"
#include "base/OperationError.h"
#include "base/Prompter.h"
#include "base/RunFlags.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"
#include "repair/EntryCommands.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <optional>

namespace {

// Passes everything on, but answers Yes: the removal was asked about once, for the whole list.
class AgreedPrompter : public Prompter
{
public:
    explicit AgreedPrompter(Prompter &user) : m_user(user) {}
    void information(const QString &text) override { m_user.information(text); }
    void warning(const QString &text) override { m_user.warning(text); }
    bool question(const QString &) override { return true; }
    QString chooseFolder(const QString &title, const QString &start) override
    {
        return m_user.chooseFolder(title, start);
    }
    QString chooseOpenFile(const QString &title, const QString &start, const QString &filter) override
    {
        return m_user.chooseOpenFile(title, start, filter);
    }
    QString chooseSaveFile(const QString &title, const QString &start, const QString &filter) override
    {
        return m_user.chooseSaveFile(title, start, filter);
    }
    void setClipboardText(const QString &text) override { m_user.setClipboardText(text); }
    void progressOpen(const QString &heading, const QString &detail) override { m_user.progressOpen(heading, detail); }
    void progressShow(const QString &heading, const QString &detail) override { m_user.progressShow(heading, detail); }
    void progressClose() override { m_user.progressClose(); }

private:
    Prompter &m_user;
};

QString bareName(const QString &entryName)
{
    // For example, "ADS\PROMO.TXT" gives "PROMO.TXT", and a name without a separator comes back
    // whole.
    const qsizetype cut = std::max(entryName.lastIndexOf(u'\\'), entryName.lastIndexOf(u'/'));
    return entryName.mid(cut + 1);
}

// The CRC-32 the junk archive holds under an entry's bare name; none when
// the name is not there (or there is no junk archive yet).
class JunkContents
{
public:
    explicit JunkContents(const QString &path)
    {
        // Without a junk archive the map stays empty, so every name counts as absent and every
        // matched row is copied.
        if (!QFileInfo(path).isFile())
            return;
        ZipEditor junk;
        junk.openForUpdate(path);
        for (int i = 0; i < junk.entryCount(); ++i) {
            const ZipEntryInfo info = junk.entryInfo(i);
            // Keys are upper-cased; when two stored names differ only in case, emplace keeps the
            // first one's CRC.
            m_crcByName.emplace(info.name.toUpper(), info.crc);
        }
        junk.discard();
    }
    // Names are compared ignoring case, as the archive refuses a second one.
    std::optional<quint32> crcOf(const QString &bare) const
    {
        const auto it = m_crcByName.find(bare.toUpper());
        return it == m_crcByName.end() ? std::nullopt : std::optional<quint32>(it->second);
    }

private:
    std::map<QString, quint32> m_crcByName;
};

// One ZIP shown in a file list of its own, as the window would show it, so
// the entry commands act on the rows of the advert entries.
class ShownAdvertZip
{
public:
    // Members are built in declaration order: the lists, settings and flags exist before m_scan
    // takes them, and m_scan exists before m_commands. Reordering the fields would hand out
    // objects not yet built.
    ShownAdvertZip(const QString &zipPath, Prompter &prompter, const QString &workingFolder, JournalRun &journal)
        : m_scan(m_catalogue, m_listing, m_ignore, m_settings, m_flags, prompter, m_zipList, m_fileList),
          m_commands(m_scan, m_fileList, m_catalogue, prompter, true, workingFolder, journal)
    {
        m_ignore.ignoreEnabled = false; // every entry gets its row
        const QFileInfo info(zipPath);
        // The folder is absolute and ends in '/', so the ZIP's file name can be joined onto it.
        m_scan.zipFolder = info.absolutePath() + u'/';
        m_scan.showZipFiles(m_scan.zipRows().append(info.fileName()));
    }

    bool shown() const { return !m_scan.shownZip().isEmpty(); }
    // The file-list row of the entry stored under name; -1 when none.
    int rowOf(const QString &name) const
    {
        // This is a linear search of the file list; rows that map to no shown entry are passed
        // over.
        for (int row = 0; row < m_fileList.rowCount(); ++row) {
            const CollectionScan::ShownEntry *entry = m_scan.shownEntry(m_scan.entryIndexOfRow(row));
            // Names must match exactly as stored, case and folders included.
            if (entry && entry->name == name)
                return row;
        }
        return -1;
    }
    const CollectionScan::ShownEntry *entryOfRow(int row) const
    {
        return m_scan.shownEntry(m_scan.entryIndexOfRow(row));
    }
    void select(const std::vector<int> &rows)
    {
        // Deselecting first makes each command act on the given rows only.
        m_fileList.deselectAll();
        for (const int row : rows)
            m_fileList.select(row);
    }
    EntryCommands &commands() { return m_commands; }

private:
    Catalogue m_catalogue; // none: the rows carry no verdicts, and no catalogue count is reported
    ZipListing m_listing;
    IgnoreList m_ignore;
    AppSettings m_settings;
    RunFlags m_flags;
    ListTable m_zipList{zipListHeading()};
    ListTable m_fileList{fileListHeading()};
    CollectionScan m_scan;
    EntryCommands m_commands;
};

} // namespace

QString advertCaption(const QString &zip, const QString &entryName)
{
    // The joiner is U+203A between spaces, so "a.zip" and "ad.txt" give "a.zip › ad.txt".
    return zip + QStringLiteral(" \u203A ") + entryName;
}

AdvertRemovalReport removeAdverts(const std::vector<AdvertFinding> &findings, const QString &junkArchive,
                                  const QString &workingFolder, Prompter &prompter, JournalRun &journal)
{
    AdvertRemovalReport report;
    // With no junk archive nothing is done, and no finding is reported as removed or kept.
    if (junkArchive.isEmpty())
        return report;
    // Each ZIP once, in the order its first finding came.
    std::vector<QString> zips;
    std::map<QString, std::vector<const AdvertFinding *>> byZip;
    for (const AdvertFinding &finding : findings) {
        // operator[] creates an empty list for a new ZIP; an empty list therefore marks that ZIP's
        // first finding and fixes its place in zips.
        auto &list = byZip[finding.zipPath];
        if (list.empty())
            zips.push_back(finding.zipPath);
        list.push_back(&finding);
    }
    AgreedPrompter agreed(prompter);
    const auto keep = [&report](const AdvertFinding &f, const QString &why) { report.kept.push_back({f, why}); };
    for (const QString &zip : zips) {
        const std::vector<const AdvertFinding *> &wanted = byZip[zip];
        try {
            // An OperationError raised anywhere in this ZIP's work is caught below. All of the
            // ZIP's findings are then kept with the error's message, and the loop goes on to the
            // next ZIP.
            ShownAdvertZip shown(zip, agreed, workingFolder, journal);
            std::vector<int> rows;
            for (const AdvertFinding *f : wanted) {
                const int row = shown.rowOf(f->entryName);
                const CollectionScan::ShownEntry *entry = row >= 0 ? shown.entryOfRow(row) : nullptr;
                // A missing row, or a changed CRC or size, means the ZIP was altered after the
                // scan, so the entry is left alone.
                if (!entry || entry->crc != f->crc || entry->size != f->size)
                    keep(*f, QStringLiteral("no longer in the ZIP as it was found"));
                else
                    rows.push_back(row);
            }
            // A copy first, of the entries the junk archive does not hold yet.
            std::vector<int> toCopy;
            // This snapshot is taken before copying; the check is by bare name only. A name
            // already present, whatever its content, is not copied again, and the later check
            // decides whether it may be deleted.
            const JunkContents before(junkArchive);
            for (const int row : rows) {
                if (!before.crcOf(bareName(shown.entryOfRow(row)->name)))
                    toCopy.push_back(row);
            }
            if (!toCopy.empty()) {
                shown.select(toCopy);
                shown.commands().addToJunkArchive(junkArchive);
                if (!report.changed.contains(junkArchive))
                    report.changed << junkArchive;
            }
            // Deleted only with its content safe in the junk archive.
            const JunkContents after(junkArchive);
            std::vector<int> doomed;
            for (const AdvertFinding *f : wanted) {
                // The row is looked up again by name, and findings whose row was set aside above
                // are skipped.
                const int row = shown.rowOf(f->entryName);
                if (std::find(rows.begin(), rows.end(), row) == rows.end())
                    continue;
                // An absent name gives nullopt, which never equals a CRC, so an entry whose copy
                // did not arrive is kept.
                if (after.crcOf(bareName(f->entryName)) == f->crc)
                    doomed.push_back(row);
                else
                    keep(*f, QStringLiteral("the junk archive holds other content under that name"));
            }
            if (doomed.empty())
                continue;
            shown.select(doomed);
            shown.commands().deleteFromZip();
            // Unlike the junk archive, the ZIP is added without a duplicate check, since each ZIP
            // is handled only once.
            report.changed << zip;
            report.removed += int(doomed.size());
            // Only ZIPs that had at least one entry deleted are counted.
            ++report.zips;
        } catch (const OperationError &error) {
            for (const AdvertFinding *f : wanted)
                keep(*f, error.message());
        }
    }
    return report;
}
