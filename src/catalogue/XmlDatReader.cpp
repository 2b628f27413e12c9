#include "catalogue/XmlDatReader.h"

#include "base/Progress.h"
#include "base/ScanfNumber.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatFields.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kCrcLength = 8;

// The file's fields from a <rom> element; false when one it needs is missing or bad.
bool readRom(const QXmlStreamAttributes &attributes, FileRecord &file)
{
    const QStringView name = attributes.value("name"_L1);
    const QStringView size = attributes.value("size"_L1);
    const QStringView crc = attributes.value("crc"_L1);
    if (name.isEmpty() || crc.size() != kCrcLength || !ScanfNumber::parseDecimal(size, file.size))
        return false;
    for (const QChar c : crc) {
        if (ScanfNumber::hexDigit(c.unicode()) < 0)
            return false;
    }
    file.name = name.toString();
    file.name.replace(u'/', u'\\');
    file.crc = ScanfNumber::parseHex(crc);
    // Peers write the date with '-' or '/'; without one the file gets what an
    // unreadable date in our own format gives.
    QString date = attributes.value("date"_L1).toString();
    date.replace(u'-', u'/');
    file.dosDateTime = DatFields::parseDate(date);
    return true;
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
    QXmlStreamReader xml(&device);
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (!xml.isStartElement() || xml.name() != u"datafile")
        return {DatReadResult::Status::NoHeader, {}};

    const Catalogue::BulkInsert bulk(catalogue);
    const qint64 start = device.pos();
    int lastShown = -1;
    std::vector<FileRecord> files;
    QString gameName;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"header") {
            readHeader(xml, catalogue.header);
            continue;
        }
        if (xml.name() != u"game" && xml.name() != u"machine") {
            xml.skipCurrentElement();
            continue;
        }
        gameName = archiveName(xml.attributes().value("name"_L1));
        files.clear();
        bool marker = false;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"rom") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            xml.skipCurrentElement();
            // A file nobody could dump has no content to look for.
            if (attributes.value("status"_L1) == u"nodump")
                continue;
            FileRecord file;
            if (!readRom(attributes, file))
                return {DatReadResult::Status::Corrupt, gameName};
            marker = marker || file.dosDateTime == kMarkerDate;
            files.push_back(std::move(file));
        }
        if (xml.hasError())
            break;
        catalogue.addGame(gameName, files, marker ? kMarkerStatusBit : 0);
        gameName.clear();

        const qint64 done = device.pos() - start;
        const int percent = fileSize > 0 ? int(float(done) / float(fileSize) * 100.0f) : 0;
        if (percent % 10 == 0 && percent != lastShown) {
            progress.show(u"Parsing .dat file..."_s, QString::asprintf("%02d%% Complete", percent));
            lastShown = percent;
        }
    }
    if (xml.hasError())
        return {DatReadResult::Status::Corrupt, gameName};
    return {DatReadResult::Status::Loaded, {}};
}
