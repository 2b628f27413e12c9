#include "repair/ZipMerger.h"

#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "base/ColourCell.h"
#include "base/FileMove.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "repair/ArchiveCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <map>
#include <memory>

namespace {

// One entry of the merged ZIP, keyed by its upper-cased name.
struct MergeEntry
{
    QString name; // as first seen, case kept
    quint32 crc = 0;
    quint64 size = 0;
    size_t source = 0; // which selected ZIP it comes from
    int index = 0;     // its entry there
};

QString mergedName(const QString &first, const QString &last)
{
    const NameExt split = SplitNameExt(first);
    const QString lastBase = last.left(std::max<qsizetype>(0, last.size() - split.ext.size() - 1));
    return split.base + u'_' + lastBase + QStringLiteral("_merged.zip");
}

bool nothingAt(const QString &path) { return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink(); }

} // namespace

std::optional<QString> MergeSelectedZips(CollectionScan &scan, Prompter &prompter, bool quiet, JournalRun &journal)
{
    ZipRows &zipRows = scan.zipRows();
    const std::vector<int> rows = zipRows.table().selectedRows();
    if (rows.empty())
        return std::nullopt;
    const QString newName = mergedName(zipRows.relativePath(rows.front()), zipRows.relativePath(rows.back()));
    const QString newPath = scan.zipFolder + newName;
    const QString taken = QStringLiteral("Error! ") + newPath + QStringLiteral(" already exists.");
    if (!nothingAt(newPath)) {
        prompter.warning(taken);
        return std::nullopt;
    }

    Progress progress(prompter, quiet, QStringLiteral("Checking for CRC/Filename collisions..."));
    std::map<QString, MergeEntry> table;
    // Not capped: every collision the user let through is remembered.
    QSet<QString> accepted;
    // Open until the new ZIP is written: its entries are copied from them.
    std::vector<std::unique_ptr<ZipEditor>> sources;
    for (int row : rows) {
        auto source = std::make_unique<ZipEditor>();
        source->openForUpdate(scan.zipFolder + zipRows.relativePath(row));
        for (int i = 0; i < source->entryCount(); ++i) {
            const ZipEntryInfo info = source->entryInfo(i);
            const QString key = info.name.toUpper();
            const auto known = table.find(key);
            if (known == table.end()) {
                table.emplace(key, MergeEntry{info.name, info.crc, info.size, sources.size(), i});
                continue;
            }
            if ((known->second.crc == info.crc && known->second.name == info.name) || accepted.contains(info.name))
                continue;
            if (!prompter.question(QStringLiteral("Filename/crc collision in zip files! ") + info.name
                                   + QStringLiteral("\r\nContinue?")))
                return std::nullopt;
            accepted.insert(info.name);
        }
        sources.push_back(std::move(source));
    }

    progress.show(QStringLiteral("Unzipping files..."), QString());
    // Written under a name of its own until it is whole and checked.
    const QString scratch = unusedPath(newPath + QStringLiteral(".merging"));
    ZipEditor merged;
    merged.createNew(scratch);
    // Source by source, each one's entries in the order of their upper-cased names.
    for (size_t s = 0; s < sources.size(); ++s) {
        for (const auto &[key, entry] : table) {
            if (entry.source == s)
                merged.copyEntryFrom(*sources[s], entry.index);
        }
    }
    merged.close();
    sources.clear();

    progress.show(QStringLiteral("Verifying new zip..."), QString());
    std::vector<ExpectedEntry> expected;
    expected.reserve(table.size());
    for (const auto &[key, entry] : table)
        expected.push_back({entry.name, entry.crc, entry.size});
    if (const auto mismatch = compareArchive(scratch, expected)) {
        prompter.warning(QStringLiteral("Error! zip/unzip contents not equal.\r\n") + mismatch->name
                         + QString::asprintf("\r\nexpected CRC 0x%x not found!", mismatch->crc));
    }
    // Someone may have made a file of that name meanwhile: it stays.
    JournaledChange change(journal, journal.recordCreate(newPath));
    if (!change.finish(moveFileNoReplace(scratch, newPath))) {
        QFile::remove(scratch);
        prompter.warning(taken);
        return std::nullopt;
    }
    zipRows.append(newName);
    ++scan.zipCount;
    return newName;
}
