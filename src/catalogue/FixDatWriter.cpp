/*
 * Turns a list of missing games into DAT bytes in one of two forms: formatFixDat picks formatXml
 * or formatOurs by the requested format, and fixDatFormatFor picks that format from a path's
 * suffix. Both writers walk the games in order, skip any game with no files, and take each file's
 * CRC through datCrc. Our form is gathered as text from DatWriter's pieces and encoded at the end;
 * the XML form is streamed into a byte array by QXmlStreamWriter.
 */
#include "catalogue/FixDatWriter.h"

#include "archive/NameHash.h"
#include "catalogue/DatWriter.h"

#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

// The catalogue keys an empty file (and a folder entry) by its name hash in
// place of its CRC; peers know only the CRC, which for no content is 0.
quint32 datCrc(const FileRecord &file) { return file.size == 0 && file.crc == NameHash(file.name) ? 0 : file.crc; }

QByteArray formatOurs(const DatHeader &header, const std::vector<MissingGame> &games)
{
    QString text = DatWriter::headerText(header);
    for (const MissingGame &game : games) {
        if (game.files.empty())
            continue;
        text += DatWriter::gameStart(game.name);
        // Our format has no place for MD5/SHA-1 (a file line ends at its CRC),
        // and always a date.
        for (const FileRecord &file : game.files)
            text += DatWriter::fileLineStart(file.name, file.size, file.dosDateTime, datCrc(file), true) + u" )\n"_s;
        text += u")\n"_s;
    }
    // Lines are built ending in \n alone; toCrLf turns each one into CR LF before the UTF-8 bytes
    // are put behind the BOM.
    return DatWriter::kBom + DatWriter::toCrLf(text).toUtf8();
}

QByteArray formatXml(const DatHeader &header, const std::vector<MissingGame> &games)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(u"datafile"_s);
    xml.writeStartElement(u"header"_s);
    // Pointers into header, so no field is copied; an empty field still gets its element.
    const std::pair<QString, const QString *> fields[] = {
        {u"name"_s, &header.name},      {u"description"_s, &header.description}, {u"version"_s, &header.version},
        {u"date"_s, &header.date},      {u"author"_s, &header.author},           {u"homepage"_s, &header.homepage},
        {u"comment"_s, &header.comment}};
    for (const auto &[tag, value] : fields)
        xml.writeTextElement(tag, *value);
    xml.writeEndElement();
    for (const MissingGame &game : games) {
        if (game.files.empty())
            continue;
        QString name = game.name;
        // A catalogue name such as "Pac.ZIP" is written as "Pac", and the description repeats it.
        if (name.endsWith(u".zip"_s, Qt::CaseInsensitive))
            name.chop(4);
        xml.writeStartElement(u"game"_s);
        xml.writeAttribute(u"name"_s, name);
        xml.writeTextElement(u"description"_s, name);
        for (std::size_t i = 0; i < game.files.size(); ++i) {
            const FileRecord &file = game.files[i];
            QString fileName = file.name;
            fileName.replace(u'\\', u'/');
            xml.writeEmptyElement(u"rom"_s);
            xml.writeAttribute(u"name"_s, fileName);
            xml.writeAttribute(u"size"_s, QString::number(file.size));
            xml.writeAttribute(u"crc"_s, QString::asprintf("%08x", datCrc(file)));
            // hashes may be shorter than files, or empty, so a file past its end gets neither md5
            // nor sha1.
            if (i < game.hashes.size()) {
                const FileHashes &hashes = game.hashes[i];
                if (!hashes.md5.isEmpty())
                    xml.writeAttribute(u"md5"_s, QString::fromLatin1(hashes.md5));
                if (!hashes.sha1.isEmpty())
                    xml.writeAttribute(u"sha1"_s, QString::fromLatin1(hashes.sha1));
            }
            // A file read without a date gets no date attribute, so reading this DAT back gives it
            // the same flag again.
            if (!(file.flags & kUndatedFileFlag))
                xml.writeAttribute(u"date"_s, DatWriter::dateText(file.dosDateTime));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace

QByteArray formatFixDat(const DatHeader &header, const std::vector<MissingGame> &games, DatFormat format)
{
    return format == DatFormat::Xml ? formatXml(header, games) : formatOurs(header, games);
}

DatFormat fixDatFormatFor(const QString &path)
{
    // "a.XML" gives Xml; "a.dat", or a path without a suffix, gives our format.
    return path.endsWith(u".xml"_s, Qt::CaseInsensitive) ? DatFormat::Xml : DatFormat::Ours;
}
