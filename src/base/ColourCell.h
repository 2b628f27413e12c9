#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

// A colour as the lists keep it: its value, 0x00BBGGRR (red in the low byte),
// and the exact text written for it. The texts are not uniform ("0x0040c0",
// "a070f0", "6600CC") and reports and the batch audit print them as they are,
// so each named colour carries its own.
struct CellColour
{
    quint32 value = 0;
    const char16_t *text = u"0x000000";

    // The text stays where it is: every colour's text is a literal.
    QString toString() const
    {
        return QString::fromRawData(reinterpret_cast<const QChar *>(text),
                                    qsizetype(std::char_traits<char16_t>::length(text)));
    }
    friend bool operator==(const CellColour &a, const CellColour &b) { return a.value == b.value; }
};

// Every colour the lists use, named for what it tells the user.
namespace CellColours {
// Nothing known, or nothing wrong worth a colour.
inline constexpr CellColour plain{0x000000, u"0x000000"};

// ZIP list rows by their match.
inline constexpr CellColour perfect{0x009900, u"0x009900"};
inline constexpr CellColour renameNeeded{0x006699, u"0x006699"};
inline constexpr CellColour missingFiles{0x0000ff, u"0x0000ff"};
inline constexpr CellColour missingAndExtra{0xA0522D, u"0xA0522D"};
inline constexpr CellColour extraFiles{0xff00ff, u"0xff00ff"};
// A deep check found entry data that do not match the directory.
inline constexpr CellColour badData{0x000080, u"0x000080"};
// Added to a row's colour when its game carries the marker date.
inline constexpr quint32 markerTint = 0x770000;

// File list rows by their verdict.
inline constexpr CellColour missingFile{0x0000ff, u"0x0000ff"};
inline constexpr CellColour missingFoundElsewhere{0x6600CC, u"6600CC"};
inline constexpr CellColour inOtherGame{0xff00ff, u"0xff00ff"};
inline constexpr CellColour ignoredExtra{0x999999, u"0x999999"};
inline constexpr CellColour exact{0x009900, u"0x009900"};
// Partial agreements of CRC, size, name and time, by hue.
inline constexpr CellColour orange{0x0040c0, u"0x0040c0"};
inline constexpr CellColour ochre{0x006699, u"0x006699"};
inline constexpr CellColour olive{0x00c0c0, u"0x00c0c0"};
inline constexpr CellColour darkOlive{0x009999, u"0x009999"};
inline constexpr CellColour pink{0xa070f0, u"a070f0"};
inline constexpr CellColour blue{0xA0522D, u"0xA0522D"};
// The "Warning, all files inside folder" row.
inline constexpr CellColour folderWarning{0x042691, u"0x042691"};

// Game list rows whose game carries the marker date.
inline constexpr CellColour markedGame{0x042690, u"0x042690"};
} // namespace CellColours

// The hidden first cell of a row: a colour text, in the ZIP list optionally
// followed by a bar and the matched game's id in hexadecimal ("0x0000ff|1a").
class ColourCell
{
public:
    ColourCell() = default;
    ColourCell(const CellColour &colour, std::optional<quint32> gameId = std::nullopt);

    // Reads a cell as the lists do: hexadecimal with an optional "0x"; a text
    // without a readable colour is black. The id is read like "%x" after the bar.
    static ColourCell parse(const QString &cell);
    QString format() const;

    quint32 value() const { return m_value; }
    std::optional<quint32> gameId() const { return m_gameId; }
    bool is(const CellColour &colour) const { return m_value == colour.value; }

    // The same cell with its colour tinted (bits added) or its game replaced.
    ColourCell tinted(quint32 bits) const;
    ColourCell withGame(quint32 gameId) const;

private:
    QString m_colourText = QStringLiteral("0x000000");
    quint32 m_value = 0;
    std::optional<quint32> m_gameId;
};
