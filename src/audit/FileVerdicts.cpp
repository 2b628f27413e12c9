/*
 * Pairs a ZIP listing with one catalogue game and records the outcome as verdict bits on both
 * sides, then turns those bits into colours, cells and sentences for the file list.
 * compareZipWithGame must run first: fileColour, visitFileRowCells and lowBitsVerdict only read
 * the flags it leaves on each entry. Each catalogue file is looked up by exact name, then by a
 * lower-cased walk that also accepts a CRC match. A file the ZIP lacks gets a placeholder entry,
 * and any entry left unpaired is marked extra. The cell writers fill fixed-width buffers by hand,
 * and the row visitor hands out views into them.
 */
#include "audit/FileVerdicts.h"

#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/FileRow.h"
#include "catalogue/Catalogue.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace FileVerdict;

namespace {

// First game holding the content, or -1 when the index does not know it.
qint32 firstGameWith(const Catalogue &catalogue, quint32 size, quint32 crc)
{
    // The key is built from size and CRC together, so equal CRCs with different sizes are
    // different content.
    const ContentIndexEntry *found = catalogue.findContent(makeContentKey(size, crc));
    if (!found || found->gameIds.isEmpty())
        return -1;
    return found->gameIds.front();
}

} // namespace

void compareZipWithGame(Catalogue &catalogue, ZipListing &listing, qint32 gameId)
{
    // A negative or out-of-range gameId leaves the listing untouched.
    GameRecord *game = gameId >= 0 && quint32(gameId) < catalogue.gameCount ? &catalogue.game(gameId) : nullptr;
    if (!game)
        return;

    // Lower-cased entry names for the fallback walk, made once and only when
    // a file is not found by its exact name (a perfect ZIP needs none);
    // placeholders inserted on the way are walked too, so once the list is
    // made they are added to it as well.
    std::vector<std::pair<QString, FileRecord *>> lowered;
    bool loweredMade = false;
    auto makeLowered = [&] {
        if (loweredMade)
            return;
        loweredMade = true;
        lowered.reserve(listing.entries.size() + game->files.size());
        for (auto &[name, entry] : listing.entries)
            lowered.emplace_back(name.toLower(), &entry);
    };
    // Pointers into a std::map stay valid across later inserts, so storing &it->second beside
    // pointers taken earlier is sound.
    auto insertLowered = [&lowered, &loweredMade](std::map<QString, FileRecord>::iterator it) {
        if (!loweredMade)
            return;
        // Keep key order: the walk visits entries in the listing's order.
        auto pos = std::lower_bound(lowered.begin(), lowered.end(), it->first,
                                    [](const std::pair<QString, FileRecord *> &p, const QString &key) {
                                        return p.second->name < key;
                                    });
        lowered.emplace(pos, it->first.toLower(), &it->second);
    };

    for (FileRecord &file : game->files) {
        quint32 v = 0;
        FileRecord *partner = nullptr;
        // An exact hit sets no bit here; nameMatch is added below once the names are compared.
        auto exact = listing.entries.find(file.name);
        if (exact != listing.entries.end()) {
            partner = &exact->second;
        } else {
            makeLowered();
            const QString lowerName = file.name.toLower();
            // The first entry in name order that matches either way wins, so a CRC match can be
            // taken before a case-only name match on a later entry.
            for (auto &[lowerEntry, entry] : lowered) {
                if (lowerEntry == lowerName) {
                    partner = entry;
                    v = caseOnlyName;
                    break;
                }
                if (entry->crc == file.crc) {
                    partner = entry;
                    v = foundByCrc;
                    entry->expectedName = file.name;
                    break;
                }
            }
        }

        // Placeholders enter the walk through insertLowered, so a later catalogue file can pair
        // with one by case or CRC.
        if (!partner) {
            FileRecord placeholder;
            placeholder.name = file.name;
            placeholder.size = file.size;
            placeholder.crc = file.crc;
            placeholder.dosDateTime = file.dosDateTime;
            placeholder.flags = missingFile;
            const qint32 other = firstGameWith(catalogue, file.size, file.crc);
            // Only the first game holding the content is checked: when that is this game,
            // inOtherGame stays unset.
            if (other != -1 && other != gameId) {
                placeholder.flags |= inOtherGame;
                placeholder.otherEntryId = other;
            }
            const auto inserted = listing.entries.emplace(file.name, placeholder);
            if (inserted.second)
                insertLowered(inserted.first);
            continue;
        }

        // v may already hold caseOnlyName or foundByCrc from the walk; these bits are added to it.
        if (partner->crc == file.crc)
            v |= crcMatch;
        if (partner->dosDateTime == file.dosDateTime)
            v |= timeMatch;
        if (partner->size == file.size)
            v |= sizeMatch;
        if (partner->name == file.name) {
            v |= nameMatch;
        } else if (partner->name.toLower() == file.name.toLower()) {
            v |= caseOnlyName;
            partner->expectedName = file.name;
        }
        partner->flags |= v;
        // The reader's own bits (an undated catalogue file) outlive the verdict.
        file.flags = (file.flags & kReaderFileFlags) | v;
    }

    // An entry holding none of these bits was never paired, such as one reached only by a
    // case-only name with nothing else equal, and counts as extra.
    constexpr quint32 paired = crcMatch | sizeMatch | nameMatch | timeMatch | missingFile;
    for (auto &[name, entry] : listing.entries) {
        if (entry.flags & paired)
            continue;
        entry.flags |= extraFile;
        const qint32 other = firstGameWith(catalogue, entry.size, entry.crc);
        if (other != -1) {
            entry.flags |= inOtherGame;
            entry.otherEntryId = other;
        }
    }
}

CellColour fileColour(quint32 flags)
{
    namespace C = CellColours;
    // Missing and foreign verdicts outrank the match tables.
    if ((flags & missingFile) && (flags & inOtherGame))
        return C::missingFoundElsewhere;
    if (flags & missingFile)
        return C::missingFile;
    if (flags & inOtherGame)
        return C::inOtherGame;
    if ((flags & extraFile) && (flags & kIgnoredFlag))
        return C::ignoredExtra;

    // By CRC 1, size 2, name 4, time 8; the second table when only the case
    // of the name differs.
    static constexpr CellColour plain[16] = {
        C::plain, C::orange, C::ochre, C::olive,  C::ochre, C::pink, C::blue, C::olive,
        C::plain, C::pink,   C::blue,  C::orange, C::ochre, C::pink, C::blue, C::exact,
    };
    static constexpr CellColour caseOnly[16] = {
        C::plain, C::orange, C::ochre, C::darkOlive, C::ochre, C::pink, C::blue, C::olive,
        C::plain, C::orange, C::blue,  C::orange,    C::ochre, C::pink, C::blue, C::olive,
    };
    // The tables have 16 slots, one for each value of the four low bits; for example all four
    // matches give 15, which is exact in the plain table.
    const quint32 low = flags & lowBits;
    return (flags & caseOnlyName) ? caseOnly[low] : plain[low];
}

namespace {

// Written digit by digit: the file list and "-files" format every entry's
// date and CRC, and a printf per cell was a good part of that.
void putTwoDigits(QChar *&out, int value)
{
    *out++ = QChar(u'0' + value / 10);
    *out++ = QChar(u'0' + value % 10);
}

// Four-digit year plus five two-digit fields and five separators: 4 + 10 + 5 = 19.
constexpr qsizetype kDateLength = 19;
constexpr qsizetype kCrcLength = 8;

// "%d/%02d/%02d %02d:%02d:%02d"; every field fits its width, the year has four digits.
void putDosDateTime(QChar *out, quint32 dosDateTime)
{
    // Bits 25 and up hold the year from 1980, 21–24 the month, 16–20 the day, 11–15 the hour, 5–10
    // the minute, and 0–4 the seconds halved, so a field value of 29 prints as 58.
    const int year = int((dosDateTime >> 25) & 0x7F) + 1980;
    putTwoDigits(out, year / 100);
    putTwoDigits(out, year % 100);
    *out++ = u'/';
    putTwoDigits(out, int((dosDateTime >> 21) & 0xF));
    *out++ = u'/';
    putTwoDigits(out, int((dosDateTime >> 16) & 0x1F));
    *out++ = u' ';
    putTwoDigits(out, int((dosDateTime >> 11) & 0x1F));
    *out++ = u':';
    putTwoDigits(out, int((dosDateTime >> 5) & 0x3F));
    *out++ = u':';
    putTwoDigits(out, int(dosDateTime & 0x1F) * 2);
}

void putCrc(QChar *out, quint32 crc)
{
    // Eight nibbles from the top, zero-padded: 0x1A2B gives 00001a2b.
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = QChar(u"0123456789abcdef"[(crc >> shift) & 0xF]);
}

// Decimal digits of value, written backwards so they end at end; the view of them.
QStringView putDecimal(QChar *end, quint32 value)
{
    QChar *out = end;
    // do-while writes one digit for zero, so a size of 0 shows as "0".
    do {
        *--out = QChar(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return QStringView(out, end);
}

} // namespace

QString formatDosDateTime(quint32 dosDateTime)
{
    QString text(kDateLength, Qt::Uninitialized);
    putDosDateTime(text.data(), dosDateTime);
    return text;
}

QString formatCrc(quint32 crc)
{
    QString text(kCrcLength, Qt::Uninitialized);
    putCrc(text.data(), crc);
    return text;
}

QStringList fileRowCells(const FileRecord &entry)
{
    QStringList cells;
    cells.reserve(6);
    visitFileRowCells(entry, [&cells](QStringView cell) { cells.append(cell.toString()); });
    return cells;
}

void visitFileRowCells(const FileRecord &entry, const std::function<void(QStringView)> &cell)
{
    // Split at the last dot as SplitNameExt splits, without copying the parts:
    // no dot, or only a leading one, leaves it all name.
    const QStringView name = entry.name;
    // For "a.b.zip" the cells are "a.b" and "zip"; for ".cfg" the dot sits at 0, giving name
    // ".cfg" and an empty type.
    const qsizetype dot = name.lastIndexOf(u'.');
    cell(QStringView(fileColour(entry.flags).text));
    cell(dot > 0 ? name.left(dot) : name);
    cell(dot > 0 ? name.mid(dot + 1) : QStringView());
    // Ten characters hold the largest quint32, 4294967295.
    QChar digits[10];
    cell(putDecimal(std::end(digits), entry.size));
    QChar date[kDateLength];
    putDosDateTime(date, entry.dosDateTime);
    cell(QStringView(date, kDateLength));
    QChar crc[kCrcLength];
    putCrc(crc, entry.crc);
    cell(QStringView(crc, kCrcLength));
}

bool catalogueHasCrc(const Catalogue &catalogue, quint32 crc)
{
    bool found = false;
    // The CRC is compared with the key's quint32 value, so the size does not matter.
    catalogue.forEachContent([&found, crc](ContentKey key, const ContentIndexEntry &) {
        if (quint32(key) == crc)
            found = true;
    });
    return found;
}

LowBitsVerdict lowBitsVerdict(quint32 flags, const QString &expectedName)
{
    // Bits are CRC 1, size 2, name 4, time 8. For example 11 means CRC, size and time agree while
    // the name does not, so the sentence asks for expectedName.
    switch (flags & lowBits) {
    case 1:
    case 9:
        return {QStringLiteral("This filename is incorrect according to the DAT file.\rShould be:") + expectedName,
                false};
    case 2:
    case 14:
        return {QStringLiteral("Size matches, but not CRC; file is modified compared to .dat.\r"), false};
    case 3:
        return {QStringLiteral("This file has a CRC+size match, but filename+timestamp are wrong.\rShould be:")
                    + expectedName,
                true};
    case 4:
        return {QStringLiteral("Filename matches, but nothing else!\r"), false};
    case 5:
    case 13:
        return {QStringLiteral("CRC match, but file size is correct.\rThis should be impossible!\r"), false};
    case 6:
        return {QStringLiteral("CRC mismatch for this file.\rFilename and size are correct.\r"
                               "File has likely been modified.\r"),
                false};
    case 7:
        return {QStringLiteral("Everything except the timestamp is correct.\r"), true};
    case 8:
        return {QStringLiteral("Only the timestamp matched the dat!\r"), true};
    case 10:
        return {QStringLiteral("File has been modified and renamed compared to the .dat file.\r"), true};
    case 11:
        return {QStringLiteral("File has likely been renamed.\rShould be:") + expectedName, true};
    case 15:
        return {QStringLiteral("This file is a perfect match!"), true};
    default: // 0, 12
        return {QString(), false};
    }
}

// fileColour returns missingFile only when missingFile is set without inOtherGame.
bool FileRow::missingEverywhere() const { return fileColour(file.flags) == CellColours::missingFile; }
