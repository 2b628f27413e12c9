#include "catalogue/XmlDatReader.h"

#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/ScanfNumber.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatFields.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kCrcLength = 8;
// A ZIP's name fields hold at most 65,535 bytes: a longer name cannot be an
// archive or an entry, and is refused before it is copied any further.
constexpr qsizetype kLongestName = 65535;
// How much of an overlong game name a message repeats.
constexpr qsizetype kNameShown = 80;
// A guess at the size of a DAT's tables from its bytes: a <rom> takes about
// this many bytes at the least, a game this many with its roms.
constexpr qint64 kBytesPerRom = 96;
constexpr qint64 kBytesPerGame = 384;

// One <rom>'s fields as the DAT gives them, gathered in one pass over the attributes.
struct RomAttributes
{
    QStringView name, size, crc, date, status, md5, sha1;
};

RomAttributes romAttributes(const QXmlStreamAttributes &attributes)
{
    RomAttributes rom;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView key = attribute.name();
        const QStringView value = attribute.value();
        if (key == u"name")
            rom.name = value;
        else if (key == u"size")
            rom.size = value;
        else if (key == u"crc")
            rom.crc = value;
        else if (key == u"date")
            rom.date = value;
        else if (key == u"status")
            rom.status = value;
        else if (key == u"md5")
            rom.md5 = value;
        else if (key == u"sha1")
            rom.sha1 = value;
    }
    return rom;
}

// The file's fields from a <rom>; what was expected when one it needs is
// missing or bad. date is a buffer every rom reuses.
QString readRom(const RomAttributes &rom, FileRecord &file, QString &date)
{
    if (rom.name.isEmpty())
        return u"a <rom> with a name attribute"_s;
    if (rom.name.size() > kLongestName)
        return u"a <rom> name of at most %1 characters"_s.arg(kLongestName);
    if (!ScanfNumber::parseDecimal(rom.size, file.size))
        return u"a decimal size on <rom> \"%1\""_s.arg(rom.name.left(kNameShown));
    bool hex = rom.crc.size() == kCrcLength;
    for (const QChar c : rom.crc)
        hex = hex && ScanfNumber::hexDigit(c.unicode()) >= 0;
    if (!hex)
        return u"a crc of 8 hexadecimal digits on <rom> \"%1\""_s.arg(rom.name.left(kNameShown));
    file.name = rom.name.toString();
    file.name.replace(u'/', u'\\');
    file.crc = ScanfNumber::parseHex(rom.crc);
    // Peers write the date with '-' or '/'; without one the file gets what an
    // unreadable date in our own format gives, and a fixdat leaves it out again.
    if (rom.date.isEmpty()) {
        file.dosDateTime = DatFields::parseDate(QStringView());
        file.flags = kUndatedFileFlag;
    } else {
        date.resize(0);
        date.append(rom.date);
        date.replace(u'-', u'/');
        file.dosDateTime = DatFields::parseDate(date);
    }
    return {};
}

void readHeader(QXmlStreamReader &xml, DatHeader &header)
{
    header = DatHeader();
    const std::pair<QStringView, QString *> fields[] = {
        {u"name", &header.name},      {u"description", &header.description}, {u"version", &header.version},
        {u"date", &header.date},      {u"author", &header.author},           {u"homepage", &header.homepage},
        {u"comment", &header.comment}};
    while (xml.readNextStartElement()) {
        bool known = false;
        for (const auto &[tag, field] : fields) {
            if (xml.name() == tag) {
                *field = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                known = true;
                break;
            }
        }
        if (!known)
            xml.skipCurrentElement();
    }
}

// Our catalogue names a game by its archive's file name.
QString archiveName(QStringView gameName)
{
    if (gameName.endsWith(u".zip", Qt::CaseInsensitive))
        return gameName.toString();
    return gameName.toString() + u".zip"_s;
}

// One load: the stream, where the games go, and what is told at the end.
class XmlDatParser
{
public:
    XmlDatParser(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize)
        : m_catalogue(catalogue), m_progress(progress), m_device(device), m_fileSize(fileSize), m_xml(&device)
    {
    }

    DatReadResult run()
    {
        DatReadResult result = readDocument();
        result.fault = m_fault;
        result.faultLine = m_faultLine;
        result.skippedFiles = m_skipped;
        return result;
    }

private:
    DatReadResult readDocument()
    {
        while (!m_xml.atEnd() && !m_xml.isStartElement())
            m_xml.readNext();
        if (!m_xml.isStartElement()) {
            if (m_xml.hasError())
                note(u"%1 (expected a <datafile> or <mame> element)"_s.arg(xmlError()));
            return {DatReadResult::Status::NoHeader, {}};
        }
        if (m_xml.name() != u"datafile" && m_xml.name() != u"mame") {
            note(u"expected a <datafile> or <mame> element, found <%1>"_s.arg(m_xml.name()));
            return {DatReadResult::Status::NoHeader, {}};
        }

        return readGames();
    }

    DatReadResult readGames()
    {
        const Catalogue::BulkInsert bulk(m_catalogue);
        m_catalogue.reserve(qsizetype(m_fileSize / kBytesPerGame), qsizetype(m_fileSize / kBytesPerRom));
        m_start = m_device.pos();
        // Folders of a <datafile> only group games; they are walked, never
        // recursed into, so their depth costs nothing.
        int dirDepth = 0;
        for (;;) {
            if (!m_xml.readNextStartElement()) {
                if (m_xml.hasError() || dirDepth == 0)
                    break;
                --dirDepth;
                continue;
            }
            const QStringView tag = m_xml.name();
            if (tag == u"dir") {
                ++dirDepth;
            } else if (tag == u"header") {
                readHeader(m_xml, m_catalogue.header);
            } else if (tag == u"game" || tag == u"machine") {
                const QString fault = readGame();
                if (!fault.isEmpty()) {
                    note(fault + u" in game \"%1\""_s.arg(shownName()));
                    return {DatReadResult::Status::Corrupt, shownName()};
                }
                showProgress();
            } else {
                if (m_unknownTag.isEmpty())
                    m_unknownTag =
                        u"<%1> at line %2, column %3"_s.arg(tag).arg(m_xml.lineNumber()).arg(m_xml.columnNumber());
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError()) {
            note(xmlError() + (m_gameName.isEmpty() ? QString() : u" in game \"%1\""_s.arg(shownName())));
            return {DatReadResult::Status::Corrupt, shownName()};
        }
        if (m_catalogue.gameCount == 0) {
            // A DAT that gave nothing would pass for a collection that lacks nothing.
            const QString found = m_unknownTag.isEmpty() ? u"nothing"_s : m_unknownTag;
            noteWhole(u"no <game> or <machine> element could be read (found %1)"_s.arg(found));
            return {DatReadResult::Status::Corrupt, {}};
        }
        return {DatReadResult::Status::Loaded, {}};
    }

    // Reads one <game>/<machine> into the catalogue; what was expected when it cannot.
    QString readGame()
    {
        const QStringView name = m_xml.attributes().value("name"_L1);
        if (name.size() > kLongestName) {
            m_gameName = name.left(kNameShown).toString() + u"..."_s;
            return u"expected a game name of at most %1 characters"_s.arg(kLongestName);
        }
        m_gameName = archiveName(name);
        m_files.clear();
        const auto gameId = qint32(m_catalogue.gameCount);
        bool marker = false;
        std::vector<std::pair<qint32, FileHashes>> hashes;
        while (m_xml.readNextStartElement()) {
            // <disk> and <sample> (and whatever else a list describes) are
            // not files of the archive.
            if (m_xml.name() != u"rom") {
                m_xml.skipCurrentElement();
                continue;
            }
            const RomAttributes rom = romAttributes(m_xml.attributes());
            // A file nobody could dump has no content to look for.
            if (rom.status == u"nodump") {
                ++m_skipped;
                m_xml.skipCurrentElement();
                continue;
            }
            FileRecord file;
            const QString expected = readRom(rom, file, m_date);
            if (!expected.isEmpty())
                return u"expected "_s + expected;
            if (!rom.md5.isEmpty() || !rom.sha1.isEmpty())
                hashes.push_back({qint32(m_files.size()), {rom.md5.toLatin1(), rom.sha1.toLatin1()}});
            marker = marker || file.dosDateTime == kMarkerDate;
            m_files.push_back(std::move(file));
            m_xml.skipCurrentElement();
        }
        if (m_xml.hasError())
            return {};
        m_catalogue.takeGame(m_gameName, m_files, marker ? kMarkerStatusBit : 0);
        for (const auto &[index, fileHashes] : hashes)
            m_catalogue.setFileHashes(gameId, index, fileHashes);
        m_gameName.clear();
        return {};
    }

    void showProgress()
    {
        const qint64 done = m_device.pos() - m_start;
        const int percent = m_fileSize > 0 ? int(float(done) / float(m_fileSize) * 100.0f) : 0;
        if (percent % 10 == 0 && percent != m_lastShown) {
            m_progress.show(u"Parsing .dat file..."_s, QString::asprintf("%02d%% Complete", percent));
            m_lastShown = percent;
        }
    }

    // The parser's own words, without their full stop: the note adds one.
    QString xmlError() const
    {
        QString error = m_xml.errorString();
        if (error.endsWith(u'.'))
            error.chop(1);
        return error;
    }

    QString shownName() const { return m_gameName; }

    // Where the stream stands now, and what went wrong there; the loader
    // tells the user, naming the file.
    void note(const QString &what)
    {
        m_faultLine = m_xml.lineNumber();
        m_fault = u"column %1: %2"_s.arg(m_xml.columnNumber()).arg(what);
    }
    void noteWhole(const QString &what)
    {
        m_faultLine = 0;
        m_fault = what;
    }

    Catalogue &m_catalogue;
    Progress &m_progress;
    QIODevice &m_device;
    qint64 m_fileSize;
    QXmlStreamReader m_xml;
    qint64 m_start = 0;
    int m_lastShown = -1;
    qint64 m_skipped = 0;
    QString m_gameName;
    QString m_unknownTag;
    std::vector<FileRecord> m_files;
    QString m_date;
    QString m_fault;
    qint64 m_faultLine = 0;
};

} // namespace

bool XmlDat::looksLikeXml(QByteArrayView head)
{
    if (head.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
        head = head.sliced(3);
    for (const char c : head) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    return false;
}

DatReadResult XmlDat::parse(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize)
{
    return XmlDatParser(catalogue, progress, device, fileSize).run();
}
