#include "catalogue/DatReader.h"

#include "archive/ZipEntryReader.h"
#include "archive/ZipReader.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/ScanfNumber.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ClrMameDatReader.h"
#include "catalogue/DatBlocks.h"
#include "catalogue/DatFields.h"
#include "catalogue/XmlDatReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kFileOpen = u"file ( name ";
constexpr QStringView kSize = u" size ";
constexpr QStringView kDate = u" date ";
constexpr QStringView kCrc = u" crc ";
constexpr QStringView kFileClose = u" )";
// "game (", LF, TAB, "name", space, double quote: the entry name follows.
constexpr qsizetype kNameOffset = 14;
constexpr qsizetype kCrcLength = 8;
// Enough of the start to tell XML from our own header, past a BOM and blanks.
constexpr qint64 kXmlSniffLength = 256;
// Enough to see past a comment to the first block of a text DAT.
constexpr qint64 kClrMameSniffLength = 4096;
// A guess at the size of the catalogue from the file's: a file line takes
// about this many bytes at the least, a game block this many with its lines.
constexpr qint64 kBytesPerFileLine = 48;
constexpr qint64 kBytesPerGame = 192;
// A DAT is read from a ZIP into memory; none in circulation comes near this.
constexpr quint32 kMaxZippedDatSize = 1u << 30;
// The end record and the longest comment it may carry.
constexpr qint64 kZipTailLength = 22 + 0xFFFF;

QString loadingHeading() { return u"Loading .dat file..."_s; }
QString parsingHeading() { return u"Parsing .dat file..."_s; }

// One file line of a block, cut but not yet added: the reader adds a game only
// once all its lines are good, so a faulty entry leaves nothing behind.
struct FileLine
{
    qsizetype nameStart;
    qsizetype nameEnd;
    quint32 size;
    quint32 crc;
    quint32 dosDateTime;
};

// Cuts the file line that starts with its name at nameStart and ends where
// text ends, from the end: the fields after the name have fixed shapes (a
// CRC of 8 characters before the closing " )", a date, a size), so nothing a
// name holds (" size ", " crc ", " )", quotes) is taken for a field, and every
// name the writers put on a line reads back whole. False when the line does
// not end that way.
bool cutFromLineEnd(QStringView text, qsizetype nameStart, FileLine &line)
{
    qsizetype end = text.size();
    while (end > nameStart && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r'))
        --end;
    const qsizetype crcStart = end - kFileClose.size() - kCrcLength;
    const qsizetype crcAt = crcStart - kCrc.size();
    if (crcAt < nameStart || text.sliced(end - kFileClose.size(), kFileClose.size()) != kFileClose
        || text.sliced(crcAt, kCrc.size()) != kCrc)
        return false;
    const qsizetype dateAt = text.first(crcAt).lastIndexOf(kDate);
    if (dateAt < nameStart)
        return false;
    const qsizetype sizeAt = text.first(dateAt).lastIndexOf(kSize);
    if (sizeAt < nameStart)
        return false;
    const qsizetype sizeStart = sizeAt + kSize.size();
    quint32 size = 0;
    if (!ScanfNumber::parseDecimal(text.sliced(sizeStart, dateAt - sizeStart), size))
        return false;
    const qsizetype dateStart = dateAt + kDate.size();
    line = {nameStart, sizeAt, size, ScanfNumber::parseHex(text.sliced(crcStart, kCrcLength)),
            DatFields::parseDate(text.sliced(dateStart, crcAt - dateStart))};
    return true;
}

// Cuts every file line of block from position from on; false at the first faulty one.
bool cutFileLines(QStringView block, qsizetype from, std::vector<FileLine> &lines)
{
    lines.clear();
    while (true) {
        const qsizetype open = findDatText(block, from, kFileOpen);
        if (open < 0)
            return true;
        const qsizetype nameStart = open + kFileOpen.size();
        qsizetype lineEnd = block.indexOf(u'\n', nameStart);
        if (lineEnd < 0)
            lineEnd = block.size();
        if (FileLine line; cutFromLineEnd(block.first(lineEnd), nameStart, line)) {
            lines.push_back(line);
            from = lineEnd;
            continue;
        }
        // Otherwise the fields are searched for from the name on, across lines.
        const qsizetype sizeAt = findDatText(block, nameStart, kSize);
        if (sizeAt < 0)
            return false;
        const qsizetype sizeStart = sizeAt + kSize.size();
        const qsizetype dateAt = findDatText(block, sizeStart, kDate);
        if (dateAt < 0)
            return false;
        quint32 size = 0;
        if (!ScanfNumber::parseDecimal(block.sliced(sizeStart, dateAt - sizeStart), size))
            return false;
        const qsizetype dateStart = dateAt + kDate.size();
        const qsizetype crcAt = findDatText(block, dateStart, kCrc);
        if (crcAt < 0)
            return false;
        const qsizetype crcStart = crcAt + kCrc.size();
        const qsizetype closeAt = findDatText(block, crcStart, kFileClose);
        // A SHA-1 after the CRC lands here too: it is not a CRC of 8 characters.
        if (closeAt < 0 || closeAt - crcStart != kCrcLength)
            return false;
        lines.push_back({nameStart, sizeAt, size, ScanfNumber::parseHex(block.sliced(crcStart, kCrcLength)),
                         DatFields::parseDate(block.sliced(dateStart, crcAt - dateStart))});
        from = closeAt + kFileClose.size();
    }
}

// The header is read by line position, not by key: line 1 is the Name, line 2
// the Description, and so on, whatever keys they carry.
void readHeader(QStringView header, DatHeader &out)
{
    QString *const fields[] = {&out.name,   &out.description, &out.version, &out.date,
                               &out.author, &out.homepage,    &out.comment};
    const QString keys[] = {u"Name:"_s,   u"Description:"_s, u"Version:"_s, u"Date:"_s,
                            u"Author:"_s, u"Homepage:"_s,    u"Comment:"_s};
    for (QString *field : fields)
        field->clear();

    qsizetype lineStart = 0;
    for (int line = 0; line <= 7 && lineStart <= header.size(); ++line) {
        qsizetype lineEnd = header.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = header.size();
        if (line >= 1) {
            QString value = header.sliced(lineStart, lineEnd - lineStart).toString();
            value.remove(keys[line - 1]);
            *fields[line - 1] = value.trimmed();
        }
        lineStart = lineEnd + 1;
    }
}

// Says what went wrong with a load, in the same words for every format; a
// reader that knows where it stopped says so, after the file's name.
DatReadResult tell(Prompter &prompter, const DatReadResult &result, const QString &source)
{
    if (result.skippedFiles > 0)
        prompter.warning(
            u"%1: files left out (no CRC, or marked as never dumped): %2"_s.arg(source).arg(result.skippedFiles));
    // Where the reader stopped and why, then the general words every format shares.
    if (!result.fault.isEmpty())
        prompter.warning(source + (result.faultLine > 0 ? u" line %1: "_s.arg(result.faultLine) : u": "_s)
                         + result.fault);
    if (result.status == DatReadResult::Status::NoHeader)
        prompter.warning(u"This .dat file is weird.  Couldn't locate header information."_s);
    else if (result.status == DatReadResult::Status::Corrupt)
        prompter.warning(u"This .dat file is perhaps corrupt.  Didn't find correct entry data for\r"_s
                         + result.faultyGame);
    return result;
}

void purge(Catalogue &catalogue, Progress &progress)
{
    progress.show(loadingHeading(), u"Purging any previous dat entries..."_s);
    catalogue.purgeCatalogue();
    progress.show(loadingHeading(), QString());
}

// Steps shared by both entry points once the input is open.
DatReadResult parseDat(Catalogue &catalogue, Prompter &prompter, Progress &progress, QIODevice &device, qint64 fileSize,
                       const QString &source)
{
    progress.show(parsingHeading(), QString::asprintf("%02lld", static_cast<long long>(fileSize)));
    catalogue.sharedKeyCount = 0;
    // The file was opened: from here on a DAT counts as loaded, whatever follows.
    catalogue.datLoaded = true;

    if (XmlDat::looksLikeXml(device.peek(kXmlSniffLength)))
        return tell(prompter, XmlDat::parse(catalogue, progress, device, fileSize), source);
    if (ClrMameDat::looksLikeClrMame(device.peek(qMin(fileSize, kClrMameSniffLength))))
        return tell(prompter, ClrMameDat::parse(catalogue, progress, device, fileSize), source);

    DatBlocks blocks(device, fileSize);
    const QString header = blocks.header();
    const QStringView trimmedHeader = QStringView(header).trimmed();
    if (!trimmedHeader.contains(u"Tarvolend"))
        return tell(prompter, {DatReadResult::Status::NoHeader, {}}, source);
    readHeader(trimmedHeader, catalogue.header);

    // The index is brought up to date before any message box: a window
    // repainting behind a modal box may read it.
    bool faulty = false;
    QString faultyName;
    {
        const Catalogue::BulkInsert bulk(catalogue);
        catalogue.reserve(qsizetype(fileSize / kBytesPerGame), qsizetype(fileSize / kBytesPerFileLine));
        // A header with nothing after it holds no game (not one game without a name).
        int lastShown = -1;
        std::vector<FileLine> lines;
        std::vector<FileRecord> files;
        while (blocks.next()) {
            // Progress by bytes consumed: closer than characters for non-ASCII text.
            const int percent = fileSize > 0 ? int(float(blocks.offset()) / float(fileSize) * 100.0f) : 0;
            if (percent % 10 == 0 && percent != lastShown) {
                progress.show(parsingHeading(), QString::asprintf("%02d%% Complete", percent));
                lastShown = percent;
            }

            const QStringView block = blocks.block();
            QStringView name;
            qsizetype filesFrom = block.size();
            if (block.size() > kNameOffset) {
                // The closing quote is the name line's last: a name may hold quotes.
                qsizetype nameLineEnd = block.indexOf(u'\n', kNameOffset);
                if (nameLineEnd < 0)
                    nameLineEnd = block.size();
                qsizetype quote = block.first(nameLineEnd).lastIndexOf(u'"');
                if (quote < kNameOffset)
                    quote = block.indexOf(u'"', kNameOffset);
                if (quote >= 0) {
                    name = block.sliced(kNameOffset, quote - kNameOffset);
                    filesFrom = quote + 1;
                } else {
                    filesFrom = kNameOffset;
                }
            }

            if (!cutFileLines(block, filesFrom, lines)) {
                faulty = true;
                faultyName = name.toString();
                break;
            }

            bool marker = false;
            files.resize(lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const FileLine &line = lines[i];
                if (line.dosDateTime == kMarkerDate)
                    marker = true;
                FileRecord &file = files[i];
                file.name = block.sliced(line.nameStart, line.nameEnd - line.nameStart).toString();
                file.size = line.size;
                file.crc = line.crc;
                file.dosDateTime = line.dosDateTime;
            }
            catalogue.takeGame(name.toString(), files, marker ? kMarkerStatusBit : 0);
        }
    }
    if (faulty)
        return tell(prompter, {DatReadResult::Status::Corrupt, faultyName}, source);
    return {DatReadResult::Status::Loaded, {}};
}
// A ZIP by its content: a local header at the start, or an end record in
// the tail (a self-extractor or a ZIP with a preamble).
bool isZip(QFile &file)
{
    if (file.peek(4) == QByteArrayView("PK\x03\x04", 4))
        return true;
    const qint64 size = file.size();
    if (size < 22 || !file.seek(qMax<qint64>(0, size - kZipTailLength)))
        return false;
    const bool endRecord = file.read(kZipTailLength).contains(QByteArrayView("PK\x05\x06", 4));
    file.seek(0);
    return endRecord;
}

bool isReadmeLike(QStringView suffix)
{
    for (const QStringView readme : {u"txt", u"nfo", u"diz", u"md"}) {
        if (suffix.compare(readme, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringView suffixOf(QStringView entryName)
{
    const qsizetype slash = entryName.lastIndexOf(u'/');
    const QStringView base = entryName.sliced(slash + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : base.sliced(dot + 1);
}

DatReadResult zipRefused(Prompter &prompter, const QString &zipPath, const QString &why)
{
    DatReadResult refused{DatReadResult::Status::OpenFailed, {}};
    refused.fault = why;
    return tell(prompter, refused, zipPath);
}

// The one DAT a ZIP holds, read from memory (bounded by the size its entry
// declares). Beside it only readme-like files may be there: a ZIP with more
// is a game or a bundle, not a zipped DAT, and guessing would load the wrong file.
DatReadResult readZippedDat(Catalogue &catalogue, Prompter &prompter, Progress &progress)
{
    const QString &zipPath = catalogue.datPath;
    const ZipDirectory directory = ZipDirectoryReader().read(zipPath);
    if (!directory.readable())
        return zipRefused(prompter, zipPath, u"this ZIP cannot be read ("_s + directory.errorText() + u")"_s);
    std::vector<const ZipDirectoryEntry *> dats;
    QStringList datNames;
    QStringList others;
    for (const ZipDirectoryEntry &entry : directory.entries) {
        if (entry.name.endsWith(u'/'))
            continue;
        const QStringView suffix = suffixOf(entry.name);
        if (suffix.compare(u"dat", Qt::CaseInsensitive) == 0 || suffix.compare(u"xml", Qt::CaseInsensitive) == 0) {
            dats.push_back(&entry);
            datNames << entry.name;
        } else if (!isReadmeLike(suffix)) {
            others << entry.name;
        }
    }
    if (dats.empty())
        return zipRefused(prompter, zipPath, u"this ZIP holds no .dat or .xml file"_s);
    if (dats.size() > 1)
        return zipRefused(
            prompter, zipPath,
            u"this ZIP holds %1 DAT files (%2); unpack the one to load"_s.arg(dats.size()).arg(datNames.join(u", "_s)));
    if (!others.isEmpty())
        return zipRefused(prompter, zipPath,
                          u"this ZIP holds other files beside its DAT (%1)"_s.arg(others.join(u", "_s)));
    const ZipDirectoryEntry &dat = *dats.front();
    if (dat.size > kMaxZippedDatSize)
        return zipRefused(prompter, zipPath, u"%1 in this ZIP is larger than 1 GiB"_s.arg(dat.name));
    ZipEntryReader reader;
    std::optional<QByteArray> bytes;
    if (reader.open(zipPath))
        bytes = reader.read(dat.name, dat.size);
    if (!bytes)
        return zipRefused(
            prompter, zipPath,
            u"%1 cannot be read from this ZIP (damaged, or stored in a way we cannot unpack)"_s.arg(dat.name));

    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    return parseDat(catalogue, prompter, progress, buffer, bytes->size(),
                    QFileInfo(zipPath).fileName() + u'/' + dat.name);
}
} // namespace

DatReadResult readDatBytes(Catalogue &catalogue, const QByteArray &fileBytes, qint64 fileSize, Prompter &prompter,
                           bool quiet)
{
    Progress progress(prompter, quiet, loadingHeading());
    purge(catalogue, progress);
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    return parseDat(catalogue, prompter, progress, buffer, fileSize, u"DAT"_s);
}

DatReadResult readDat(Catalogue &catalogue, Prompter &prompter, bool quiet, DatSource source)
{
    Progress progress(prompter, quiet, loadingHeading());
    purge(catalogue, progress);

    // Only a plain file: opening a FIFO would wait for a writer forever.
    QFile file(catalogue.datPath);
    if (!QFileInfo(catalogue.datPath).isFile() || !file.open(QIODevice::ReadOnly)) {
        // A batch run has no settings window to send the user to.
        prompter.warning(u"Failed to open dat file:"_s + catalogue.datPath
                         + (source == DatSource::Settings ? u"\r\nGo to settings to browse to your .dat file."_s
                                                          : u"\r\nCheck the DAT path given on the command line."_s));
        return {DatReadResult::Status::OpenFailed, {}};
    }
    // The file is read in chunks while it is parsed, never more than the size
    // the file system reported: a device or a growing file cannot make the
    // read run away.
    if (isZip(file)) {
        file.close();
        return readZippedDat(catalogue, prompter, progress);
    }
    return parseDat(catalogue, prompter, progress, file, file.size(), QFileInfo(catalogue.datPath).fileName());
}
