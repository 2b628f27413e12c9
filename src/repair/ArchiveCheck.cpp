#include "repair/ArchiveCheck.h"

#include "archive/ZipDirectoryParser.h"

#include <QFile>
#include <QHash>

#include <algorithm>

std::optional<ArchiveMismatch> compareArchive(const QString &path, const std::vector<ExpectedEntry> &expected)
{
    QFile file(path);
    ZipDirectoryParser parser;
    if (!file.open(QIODevice::ReadOnly) || !parser.parse(file)) {
        ArchiveMismatch mismatch;
        mismatch.unreadable = true;
        if (!expected.empty()) {
            mismatch.name = expected.front().name;
            mismatch.crc = expected.front().crc;
        }
        return mismatch;
    }
    // Name -> the archive's entries of that name not yet paired, so a name
    // written twice needs two expected twins.
    QHash<QString, std::vector<const CentralRecord *>> unpaired;
    for (const CentralRecord &r : parser.records()) {
        QString name = r.name;
        name.replace(u'/', u'\\');
        unpaired[name].push_back(&r);
    }
    for (const ExpectedEntry &e : expected) {
        auto &candidates = unpaired[e.name];
        const auto twin = std::find_if(candidates.begin(), candidates.end(), [&e](const CentralRecord *r) {
            return r->crc == e.crc && r->uncompressedSize == e.size;
        });
        if (twin == candidates.end())
            return ArchiveMismatch{e.name, e.crc, false};
        candidates.erase(twin);
    }
    for (const CentralRecord &r : parser.records()) {
        QString name = r.name;
        name.replace(u'/', u'\\');
        const auto &left = unpaired[name];
        if (std::find(left.begin(), left.end(), &r) != left.end())
            return ArchiveMismatch{name, r.crc, false};
    }
    return std::nullopt;
}
