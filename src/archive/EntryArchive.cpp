#include "archive/EntryArchive.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr quint64 kMax = std::numeric_limits<quint64>::max();

quint64 saturatingAdd(quint64 a, quint64 b) { return b > kMax - a ? kMax : a + b; }

} // namespace

QString EntryArchive::listingName(QString name)
{
    name.replace(u'/', u'\\');
    return name;
}

bool EntryArchive::refuse(const QString &reason)
{
    m_refusal = reason;
    m_file.close();
    m_byName.clear();
    return false;
}

bool EntryArchive::open(const QString &zipPath)
{
    m_file.close();
    m_refusal.clear();
    m_byName.clear();
    m_declared = 0;
    // A FIFO or device named like a ZIP would block.
    const QFileInfo info(zipPath);
    if (!info.isFile())
        return refuse(info.exists() ? u"not a regular file"_s : u"no such file"_s);
    m_file.setFileName(zipPath);
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(m_file.errorString());
    if (!m_parser.parse(m_file))
        return refuse(u"not a readable ZIP archive"_s);

    const std::vector<CentralRecord> &records = m_parser.records();
    m_byName.reserve(qsizetype(records.size()));
    // Each entry from its local header to the end of its data: two that
    // overlap make one stretch of bytes count many times over.
    std::vector<std::pair<quint64, quint64>> ranges;
    ranges.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const CentralRecord &r = records[i];
        const QString name = listingName(r.name);
        const auto it = m_byName.find(name);
        if (it == m_byName.end())
            m_byName.insert(name, Named{qsizetype(i), qsizetype(i)});
        else
            it->last = qsizetype(i);
        m_declared = saturatingAdd(m_declared, r.uncompressedSize);
        ranges.emplace_back(r.localHeaderOffset, saturatingAdd(r.dataOffset, r.compressedSize));
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second)
            return refuse(u"entries whose data overlap"_s);
    }
    // Deflate packs up to about 1,000 to 1, so a few megabytes can declare
    // gigabytes of zeros: content beyond this bound is not worth the time.
    const quint64 budget = saturatingAdd(kBudgetFloor, quint64(info.size()) * kBudgetRatio);
    if (m_declared > budget)
        return refuse(u"entries declaring %1 bytes, more than %2 allowed for an archive of %3 bytes"_s.arg(m_declared)
                          .arg(budget)
                          .arg(info.size()));
    return true;
}

std::optional<qsizetype> EntryArchive::find(const QString &name, Repeated which) const
{
    const auto it = m_byName.constFind(listingName(name));
    if (it == m_byName.constEnd())
        return std::nullopt;
    return which == Repeated::First ? it->first : it->last;
}

QStringList EntryArchive::names() const
{
    QStringList names = m_byName.keys();
    names.sort();
    return names;
}

std::unique_ptr<EntryStream> EntryArchive::stream(qsizetype index)
{
    if (!isOpen() || index < 0 || index >= qsizetype(records().size()))
        return nullptr;
    return std::make_unique<EntryStream>(m_file, records()[size_t(index)]);
}
