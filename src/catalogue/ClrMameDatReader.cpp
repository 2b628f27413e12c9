#include "catalogue/ClrMameDatReader.h"

#include "base/Progress.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatFields.h"
#include "catalogue/NameArena.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kChunk = 1 << 20;
// A value longer than this is no name or number of a DAT: it is refused
// before it can take memory (a quote never closed, a hostile file).
constexpr qsizetype kMaxValue = 1 << 16;
// Blocks are skipped with a counter, but nothing real nests this deep.
constexpr int kMaxDepth = 64;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Blanks and line breaks, the bytes that end a word, as one table lookup.
struct SpaceTable
{
    bool space[256] = {};
    constexpr SpaceTable()
    {
        for (const char c : {' ', '\t', '\r', '\f', '\v', '\n'})
            space[static_cast<unsigned char>(c)] = true;
    }
};
constexpr SpaceTable kSpace;
bool isSpace(char c) { return kSpace.space[static_cast<unsigned char>(c)]; }

// The DAT as tokens: "(", ")", and values (a word up to white space, or a
// quoted text where \" and \\ are escapes). Bytes are read in blocks; a
// token's text stays valid until the next call.
//
// Before a token is cut, the buffer holds the longest token allowed and the
// bytes that tell it too long (or the rest of the file): a token is then cut
// with plain pointer steps and no test for the buffer's end per byte.
class Lexer
{
public:
    enum class Kind { Open, Close, Value, End, Fault };
    struct Token
    {
        Kind kind = Kind::End;
        QByteArrayView text; // the value, or for Fault what was expected
        qint64 line = 1;
    };

    Lexer(QIODevice &device, qint64 fileSize) : m_device(device), m_left(fileSize)
    {
        m_bytes.resize(kChunk + kWindow);
        m_data = m_bytes.data();
    }

    // The end of the input is told at the line of the last token: a block
    // left open is found there, not on the blank lines after it.
    Token next()
    {
        if (!skipBlanksAndComments())
            return {Kind::Fault, "expected \"*/\" to close a comment", m_commentLine};
        if (m_pos == m_size)
            return {Kind::End, {}, m_tokenLine};
        m_tokenLine = m_line;
        const char c = m_data[m_pos];
        if (c == '(' || c == ')') {
            ++m_pos;
            return {c == '(' ? Kind::Open : Kind::Close, {}, m_line};
        }
        fill(kWindow);
        return c == '"' ? quoted() : word();
    }

    // Whether the next token is an unquoted time ("12:00" or "12:00:00"):
    // some writers put a rom's date and time as two words.
    // The look stops after a few bytes: nothing is consumed, so a long run of
    // blanks must not pile up in the buffer.
    bool nextIsTime()
    {
        constexpr qsizetype kLookAhead = 64;
        fill(kLookAhead + 1);
        const char *p = m_data + m_pos;
        const qsizetype n = m_size - m_pos;
        qsizetype i = 0;
        while (i < kLookAhead && i < n && isBlank(p[i]))
            ++i;
        qsizetype digits = 0, colons = 0;
        for (; i < kLookAhead && i < n; ++i) {
            const char c = p[i];
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == ':')
                ++colons;
            else
                break;
        }
        return digits > 0 && colons > 0 && (i >= n || isSpace(p[i]));
    }

    qint64 consumed() const { return m_base + m_pos; }

private:
    // The longest value and the two bytes after it that can still change
    // how it is read (an escape's second byte).
    static constexpr qsizetype kWindow = kMaxValue + 2;

    // Makes at least want bytes from m_pos on readable, as far as the file
    // has them (want <= kWindow); the bytes still to come move to the
    // buffer's start. False when the file ends sooner.
    bool fill(qsizetype want)
    {
        if (m_size - m_pos >= want)
            return true;
        if (m_left <= 0)
            return false;
        const qsizetype kept = m_size - m_pos;
        if (m_pos > 0) {
            std::memmove(m_data, m_data + m_pos, size_t(kept));
            m_base += m_pos;
            m_pos = 0;
        }
        m_size = kept;
        while (m_size < want && m_left > 0) {
            const qint64 got = m_device.read(m_data + m_size, qMin<qint64>(m_bytes.size() - m_size, m_left));
            if (got <= 0) {
                m_left = 0;
                break;
            }
            m_size += got;
            m_left -= got;
        }
        return m_size >= want;
    }

    bool skipBlanksAndComments()
    {
        while (m_pos < m_size || fill(1)) {
            const char *p = m_data + m_pos;
            const char *const end = m_data + m_size;
            while (p < end && isSpace(*p)) {
                m_line += *p == '\n';
                ++p;
            }
            m_pos = p - m_data;
            if (p == end)
                continue;
            if (*p != '/' || !fill(2))
                return true;
            const char second = m_data[m_pos + 1];
            if (second == '/')
                skipLineComment();
            else if (second != '*')
                return true;
            else if (!skipBlockComment())
                return false;
        }
        return true;
    }

    // Up to the line break, which is left for the blank skip to count.
    void skipLineComment()
    {
        while (m_pos < m_size || fill(1)) {
            const void *lineEnd = std::memchr(m_data + m_pos, '\n', size_t(m_size - m_pos));
            if (lineEnd) {
                m_pos = static_cast<const char *>(lineEnd) - m_data;
                return;
            }
            m_pos = m_size;
        }
    }

    // After "/*" (at m_pos): false when no "*/" follows.
    bool skipBlockComment()
    {
        m_commentLine = m_line;
        m_pos += 2;
        while (fill(2)) {
            const char *p = m_data + m_pos;
            const char *const last = m_data + m_size - 1;
            for (; p < last; ++p) {
                if (p[0] == '*' && p[1] == '/') {
                    m_pos = p + 2 - m_data;
                    return true;
                }
                m_line += *p == '\n';
            }
            m_pos = p - m_data;
        }
        return false;
    }

    Token word()
    {
        const char *const p = m_data + m_pos;
        const qsizetype n = m_size - m_pos;
        qsizetype i = 0;
        while (i < n && !isSpace(p[i])) {
            if (++i > kMaxValue)
                return {Kind::Fault, "expected a value of at most 65536 bytes", m_line};
        }
        m_pos += i;
        return {Kind::Value, QByteArrayView(p, i), m_line};
    }

    Token quoted()
    {
        // A quoted value ends on its own line: a quote left open is told
        // where it opened, not at the end of the file.
        const char *const p = m_data + m_pos;
        const qsizetype n = m_size - m_pos;
        qsizetype i = 1;
        bool escaped = false;
        while (true) {
            if (i >= n || p[i] == '\n')
                return {Kind::Fault, "expected '\"' to close a quoted value", m_line};
            const char c = p[i];
            if (c == '"')
                break;
            if (c == '\\' && i + 1 < n && (p[i + 1] == '"' || p[i + 1] == '\\')) {
                escaped = true;
                ++i;
            }
            if (++i > kMaxValue)
                return {Kind::Fault, "expected a value of at most 65536 bytes", m_line};
        }
        QByteArrayView text(p + 1, i - 1);
        m_pos += i + 1;
        if (escaped) {
            // Written through the one buffer's pointer: names full of "\\"
            // separators have an escape in every value.
            m_unescaped.resize(text.size());
            char *out = m_unescaped.data();
            qsizetype size = 0;
            for (qsizetype k = 0; k < text.size(); ++k) {
                if (text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == '"' || text[k + 1] == '\\'))
                    ++k;
                out[size++] = text[k];
            }
            text = QByteArrayView(out, size);
        }
        return {Kind::Value, text, m_line};
    }

    QIODevice &m_device;
    qint64 m_left;      // bytes of the file not read yet
    QByteArray m_bytes; // the buffer; m_size bytes read, of which those from m_pos on are still to come
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    qint64 m_base = 0;
    qint64 m_line = 1;
    qint64 m_tokenLine = 1;
    qint64 m_commentLine = 1;
    QByteArray m_unescaped;
};

using Kind = Lexer::Kind;
using Token = Lexer::Token;

QString text(const Token &token) { return QString::fromUtf8(token.text); }

// A table: every rom has a CRC, and most have hashes besides.
struct HexTable
{
    signed char value[256] = {};
    constexpr HexTable()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int d = 0; d < 10; ++d)
            value['0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 6; ++d) {
            value['a' + d] = static_cast<signed char>(10 + d);
            value['A' + d] = static_cast<signed char>(10 + d);
        }
    }
};
constexpr HexTable kHex;
int hexValue(char c) { return kHex.value[static_cast<unsigned char>(c)]; }

// A rom's date and time, '-' taken as '/' as peers write it. The two shapes
// nearly every DAT writes, "1994/12/04 12:00:00" and the date alone, are read
// here directly; the general scan gives them the same value and reads the rest.
quint32 romDate(QByteArrayView text)
{
    const auto number = [text](qsizetype at, qsizetype count, int &value) {
        value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    const auto dateSeparator = [text](qsizetype at) { return text[at] == '/' || text[at] == '-'; };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool date = text.size() >= 10 && number(0, 4, year) && dateSeparator(4) && number(5, 2, month)
                      && dateSeparator(7) && number(8, 2, day);
    if (date && text.size() == 10)
        return DatFields::packDate(year, month, day, 0, 0, 0);
    if (date && text.size() == 19 && text[10] == ' ' && number(11, 2, hour) && text[13] == ':' && number(14, 2, minute)
        && text[16] == ':' && number(17, 2, second))
        return DatFields::packDate(year, month, day, hour, minute, second);
    QString general = QString::fromLatin1(text);
    general.replace(u'-', u'/');
    return DatFields::parseDate(general);
}

bool isHex(QByteArrayView digits, qsizetype minSize, qsizetype maxSize)
{
    if (digits.size() < minSize || digits.size() > maxSize)
        return false;
    for (const char c : digits) {
        if (hexValue(c) < 0)
            return false;
    }
    return true;
}

// Decimal digits only, within the catalogue's 32 bits: a size that does not
// fit would be a different file's size.
bool parseSize(QByteArrayView digits, quint32 &size)
{
    if (digits.isEmpty() || digits.size() > 10)
        return false;
    quint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + quint64(c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    size = quint32(value);
    return true;
}

// Checked by isHex first: up to 8 hexadecimal digits.
quint32 parseCrc(QByteArrayView digits)
{
    quint32 crc = 0;
    for (const char c : digits)
        crc = (crc << 4) | quint32(hexValue(c));
    return crc;
}

// The keys this reader acts on, told apart once per key: a DAT of a million
// roms has several million of them.
enum class Key {
    Name,
    Size,
    Crc,
    Md5,
    Sha1,
    Date,
    Flags,
    Status,
    Rom,
    Description,
    Version,
    Author,
    Homepage,
    Comment,
    Other
};

struct KeyName
{
    Key key;
    QByteArrayView text;
};

// In the order keys are met most, so the common ones are found first.
constexpr KeyName kKeyNames[] = {{Key::Rom, "rom"},           {Key::Name, "name"},
                                 {Key::Size, "size"},         {Key::Crc, "crc"},
                                 {Key::Date, "date"},         {Key::Md5, "md5"},
                                 {Key::Sha1, "sha1"},         {Key::Description, "description"},
                                 {Key::Flags, "flags"},       {Key::Status, "status"},
                                 {Key::Version, "version"},   {Key::Author, "author"},
                                 {Key::Homepage, "homepage"}, {Key::Comment, "comment"}};

Key keyOf(QByteArrayView text)
{
    for (const KeyName &name : kKeyNames) {
        // The first byte tells most keys apart without a call to compare the rest.
        if (name.text.size() == text.size() && name.text.front() == text.front()
            && std::memcmp(name.text.data(), text.data(), size_t(text.size())) == 0)
            return name.key;
    }
    return Key::Other;
}

// A guess at the size of a DAT's tables from its bytes: a rom line takes
// about this many bytes at the least, a game block this many with its roms.
constexpr qint64 kBytesPerRom = 64;
constexpr qint64 kBytesPerGame = 256;

// The block kinds that are games.
bool isGameBlock(QByteArrayView keyword)
{
    return keyword == "game" || keyword == "machine" || keyword == "resource" || keyword == "set";
}

// A block's name for messages; the common ones without a copy.
QString blockName(QByteArrayView keyword)
{
    if (keyword == "game")
        return u"game"_s;
    if (keyword == "machine")
        return u"machine"_s;
    return QString::fromUtf8(keyword);
}

// What a rom block said besides its file record.
struct RomFacts
{
    FileHashes hashes; // checked: 32 or 40 lower-case hexadecimal digits, or empty
    bool hasName = false;
    bool hasSize = false;
    bool hasCrc = false;
    bool noDump = false;
};

class Parser
{
public:
    Parser(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize)
        : m_catalogue(catalogue), m_progress(progress), m_lexer(device, fileSize), m_fileSize(fileSize)
    {
    }

    DatReadResult run()
    {
        m_catalogue.header = DatHeader();
        {
            const Catalogue::BulkInsert bulk(m_catalogue);
            m_catalogue.reserve(qsizetype(m_fileSize / kBytesPerGame), qsizetype(m_fileSize / kBytesPerRom));
            readTopLevel();
        }
        if (m_result.status == DatReadResult::Status::Loaded && m_catalogue.gameCount == 0) {
            // A DAT that gave nothing would pass for a collection that lacks nothing.
            m_result.status = DatReadResult::Status::Corrupt;
            m_result.fault = u"no game, machine, resource or set block could be read (found %1)"_s.arg(
                m_otherBlock.isEmpty() ? u"nothing"_s : m_otherBlock);
        }
        m_result.skippedFiles = m_skipped;
        return m_result;
    }

private:
    bool fail(qint64 line, const QString &expected)
    {
        m_result.status = DatReadResult::Status::Corrupt;
        m_result.faultyGame = m_gameName;
        m_result.faultLine = line;
        m_result.fault = expected;
        return false;
    }
    bool fail(const Token &token) { return fail(token.line, QString::fromUtf8(token.text)); }

    // After a block's "(": everything up to its ")" is passed over.
    bool skipBlock(qint64 openLine, QStringView what)
    {
        int depth = 1;
        while (depth > 0) {
            const Token token = m_lexer.next();
            switch (token.kind) {
            case Kind::Open:
                if (++depth > kMaxDepth)
                    return fail(token.line, u"expected at most %1 nested blocks"_s.arg(kMaxDepth));
                break;
            case Kind::Close:
                --depth;
                break;
            case Kind::Value:
                break;
            case Kind::End:
                return fail(token.line, u"expected ')' to close %1 opened on line %2"_s.arg(what).arg(openLine));
            case Kind::Fault:
                return fail(token);
            }
        }
        return true;
    }

    // A block of a kind that holds no game; the first is remembered, so a
    // DAT that gave nothing can say what it held instead.
    bool skipOtherBlock(qint64 line, const QString &keyword)
    {
        if (m_otherBlock.isEmpty())
            m_otherBlock = u"%1 at line %2"_s.arg(keyword).arg(line);
        return skipBlock(line, keyword);
    }

    void readTopLevel()
    {
        while (true) {
            const Token token = m_lexer.next();
            if (token.kind == Kind::End)
                return;
            if (token.kind == Kind::Fault) {
                fail(token);
                return;
            }
            if (token.kind != Kind::Value) {
                fail(token.line, u"expected a block name such as game"_s);
                return;
            }
            // The token's bytes do not outlive the next token.
            const QString keyword = blockName(token.text);
            const bool isHeader = token.text == "clrmamepro";
            const bool isGame = isGameBlock(token.text);
            const qint64 line = token.line;
            const Token open = m_lexer.next();
            if (open.kind == Kind::Fault) {
                fail(open);
                return;
            }
            if (open.kind != Kind::Open) {
                fail(open.line, u"expected '(' after %1"_s.arg(keyword));
                return;
            }
            bool ok = true;
            if (isHeader)
                ok = readHeader(line);
            else if (isGame)
                ok = readGame(line, keyword);
            else
                ok = skipOtherBlock(line, keyword);
            if (!ok)
                return;
        }
    }

    // The value after key: a word or quoted text, or a block (skipped, and
    // reported as an empty view with isBlock set).
    bool readValue(Key key, const QString &within, qint64 withinLine, Token &value, bool &isBlock)
    {
        value = m_lexer.next();
        isBlock = false;
        switch (value.kind) {
        case Kind::Value:
            return true;
        case Kind::Open:
            isBlock = true;
            return skipBlock(value.line, QString::fromUtf8(keyText(key)));
        case Kind::Close:
            return fail(value.line, u"expected a value after %1 in %2"_s.arg(QString::fromUtf8(keyText(key)), within));
        case Kind::End:
            return fail(value.line, u"expected ')' to close %1 opened on line %2"_s.arg(within).arg(withinLine));
        case Kind::Fault:
            return fail(value);
        }
        return false;
    }

    // The next key of a block, or false at its ")" (ok stays true) or a fault.
    bool nextKey(const QString &within, qint64 withinLine, Key &key, bool &ok)
    {
        const Token token = m_lexer.next();
        switch (token.kind) {
        case Kind::Close:
            return false;
        case Kind::Value:
            key = keyOf(token.text);
            // Only a key this reader does not know is kept as text, for a
            // message; the token's bytes do not outlive the next token.
            if (key == Key::Other) {
                m_otherKey.truncate(0);
                m_otherKey.append(token.text);
            }
            return true;
        case Kind::Open:
            ok = fail(token.line, u"expected a key before '(' in %1"_s.arg(within));
            return false;
        case Kind::End:
            ok = fail(token.line, u"expected ')' to close %1 opened on line %2"_s.arg(within).arg(withinLine));
            return false;
        case Kind::Fault:
            ok = fail(token);
            return false;
        }
        return false;
    }

    QByteArrayView keyText(Key key) const
    {
        for (const KeyName &name : kKeyNames) {
            if (name.key == key)
                return name.text;
        }
        return m_otherKey;
    }

    bool readHeader(qint64 line)
    {
        DatHeader &header = m_catalogue.header;
        const std::pair<Key, QString *> fields[] = {
            {Key::Name, &header.name},      {Key::Description, &header.description}, {Key::Version, &header.version},
            {Key::Date, &header.date},      {Key::Author, &header.author},           {Key::Homepage, &header.homepage},
            {Key::Comment, &header.comment}};
        const QString within = u"clrmamepro"_s;
        Key key = Key::Other;
        bool ok = true;
        while (nextKey(within, line, key, ok)) {
            Token value;
            bool isBlock = false;
            if (!readValue(key, within, line, value, isBlock))
                return false;
            for (const auto &[name, field] : fields) {
                if (!isBlock && key == name)
                    *field = text(value).trimmed();
            }
        }
        return ok;
    }

    bool readGame(qint64 line, const QString &kind)
    {
        m_gameName.clear();
        m_files.clear(); // keeps its room: the next game's files are built in it
        m_hashes.clear();
        bool hasName = false;
        bool marker = false;
        Key key = Key::Other;
        bool ok = true;
        while (nextKey(kind, line, key, ok)) {
            if (key == Key::Rom) {
                const Token open = m_lexer.next();
                if (open.kind != Kind::Open) {
                    if (open.kind == Kind::Fault)
                        return fail(open);
                    return fail(open.line, u"expected '(' after rom"_s);
                }
                FileRecord &file = m_files.emplace_back();
                RomFacts rom;
                if (!readRom(open.line, file, rom))
                    return false;
                if (!rom.hasCrc || rom.noDump) {
                    m_files.pop_back();
                    ++m_skipped;
                    continue;
                }
                marker = marker || file.dosDateTime == kMarkerDate;
                if (!rom.hashes.isEmpty())
                    m_hashes.emplace_back(qint32(m_files.size() - 1), std::move(rom.hashes));
                continue;
            }
            Token value;
            bool isBlock = false;
            if (!readValue(key, kind, line, value, isBlock))
                return false;
            if (key == Key::Name && !isBlock) {
                m_gameName = name(value.text, NameKind::Game);
                hasName = true;
            }
        }
        if (!ok)
            return false;
        if (!hasName)
            return fail(line, u"expected a name in %1"_s.arg(kind));
        const qint32 gameId = m_catalogue.takeGame(m_gameName, m_files, marker ? kMarkerStatusBit : 0);
        // Kept for the fixdat, which writes them back.
        for (const auto &[fileIndex, hashes] : m_hashes)
            m_catalogue.setFileHashes(gameId, fileIndex, hashes);
        m_gameName.clear();
        showProgress();
        return true;
    }

    bool readRom(qint64 line, FileRecord &file, RomFacts &rom)
    {
        const QString within = u"rom"_s;
        Key key = Key::Other;
        bool ok = true;
        QByteArray &date = m_date;
        date.resize(0);
        while (nextKey(within, line, key, ok)) {
            Token value;
            bool isBlock = false;
            if (!readValue(key, within, line, value, isBlock))
                return false;
            if (isBlock)
                continue;
            if (key == Key::Name) {
                file.name = name(value.text, NameKind::File);
                rom.hasName = !file.name.isEmpty();
            } else if (key == Key::Size) {
                if (!parseSize(value.text, file.size))
                    return fail(value.line, u"expected a decimal size in rom"_s);
                rom.hasSize = true;
            } else if (key == Key::Crc) {
                if (!isHex(value.text, 1, 8))
                    return fail(value.line, u"expected a CRC of 8 hexadecimal digits in rom"_s);
                file.crc = parseCrc(value.text);
                rom.hasCrc = true;
            } else if (key == Key::Md5) {
                if (!isHex(value.text, 32, 32))
                    return fail(value.line, u"expected an MD5 of 32 hexadecimal digits in rom"_s);
                rom.hashes.md5 = value.text.toByteArray().toLower();
            } else if (key == Key::Sha1) {
                if (!isHex(value.text, 40, 40))
                    return fail(value.line, u"expected a SHA-1 of 40 hexadecimal digits in rom"_s);
                rom.hashes.sha1 = value.text.toByteArray().toLower();
            } else if (key == Key::Date) {
                // Dates are ASCII; one buffer serves every rom.
                date.resize(0);
                date.append(value.text);
                if (m_lexer.nextIsTime()) {
                    date.append(' ');
                    date.append(m_lexer.next().text);
                }
            } else if (key == Key::Flags || key == Key::Status) {
                rom.noDump = rom.noDump || value.text == "nodump";
            }
        }
        if (!ok)
            return false;
        if (!rom.hasName)
            return fail(line, u"expected a name in rom"_s);
        if (!rom.hasSize)
            return fail(line, u"expected a size in rom"_s);
        // Peers write the date with '-' or '/'; without one the file gets what
        // an unreadable date in our own format gives, and a fixdat leaves it out again.
        if (date.isEmpty())
            file.flags = kUndatedFileFlag;
        file.dosDateTime = romDate(date);
        return true;
    }

    enum class NameKind { Game, File };

    // A name as our catalogue keeps it, written into the name arena: the
    // bytes decoded as QString::fromUtf8 decodes them, then for a game its
    // archive's file name (".zip" added unless there), for a file "\\" as
    // its separators.
    QString name(QByteArrayView utf8, NameKind kind)
    {
        if (utf8.isEmpty())
            return kind == NameKind::Game ? u".zip"_s : QString();
        char16_t *const room = m_names.room(m_decoder.requiredSpace(utf8.size()) + 4);
        QChar *const begin = reinterpret_cast<QChar *>(room);
        qsizetype size = m_decoder.appendToBuffer(begin, utf8) - begin;
        if (kind == NameKind::File) {
            std::replace(room, room + size, u'/', u'\\');
        } else if (!QStringView(room, size).endsWith(u".zip", Qt::CaseInsensitive)) {
            std::copy_n(u".zip", 4, room + size);
            size += 4;
        }
        return m_names.take(size);
    }

    void showProgress()
    {
        const int percent = m_fileSize > 0 ? int(float(m_lexer.consumed()) / float(m_fileSize) * 100.0f) : 0;
        if (percent % 10 == 0 && percent != m_lastShown) {
            m_progress.show(u"Parsing .dat file..."_s, QString::asprintf("%02d%% Complete", percent));
            m_lastShown = percent;
        }
    }

    Catalogue &m_catalogue;
    Progress &m_progress;
    Lexer m_lexer;
    qint64 m_fileSize;
    DatReadResult m_result;
    QString m_gameName;
    std::vector<FileRecord> m_files;
    std::vector<std::pair<qint32, FileHashes>> m_hashes; // by index in m_files
    QByteArray m_otherKey;
    QString m_otherBlock; // the first block skipped at the top level, and its line
    QByteArray m_date;    // one buffer for every rom's date
    NameArena m_names;
    // Stateless and keeping a leading byte-order mark: exactly QString::fromUtf8.
    QStringDecoder m_decoder{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    qint64 m_skipped = 0;
    int m_lastShown = -1;
};

// The first word of head after a byte-order mark, blanks and comments, and
// where it ends.
QByteArrayView firstWord(QByteArrayView head, qsizetype &end)
{
    if (head.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
        head = head.sliced(3);
    qsizetype i = 0;
    while (i < head.size()) {
        const char c = head[i];
        if (isBlank(c) || c == '\n') {
            ++i;
        } else if (head.sliced(i).startsWith("//")) {
            while (i < head.size() && head[i] != '\n')
                ++i;
        } else if (head.sliced(i).startsWith("/*")) {
            const qsizetype close = head.indexOf("*/", i + 2);
            if (close < 0)
                return {};
            i = close + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < head.size() && !isBlank(head[j]) && head[j] != '\n' && head[j] != '(')
        ++j;
    end = j;
    while (end < head.size() && (isBlank(head[end]) || head[end] == '\n'))
        ++end;
    // end is relative to the head without its mark.
    const QByteArrayView word = head.sliced(i, j - i);
    if (end < head.size() && head[end] == '(')
        return word;
    return {};
}

// Whether "rom" followed by blanks and "(" occurs in head.
bool holdsRomBlock(QByteArrayView head)
{
    for (qsizetype at = head.indexOf("rom"); at >= 0; at = head.indexOf("rom", at + 3)) {
        qsizetype i = at + 3;
        while (i < head.size() && (isBlank(head[i]) || head[i] == '\n'))
            ++i;
        if (i < head.size() && head[i] == '(')
            return true;
    }
    return false;
}

} // namespace

bool ClrMameDat::looksLikeClrMame(QByteArrayView head)
{
    qsizetype end = 0;
    const QByteArrayView word = firstWord(head, end);
    if (word == "clrmamepro")
        return true;
    // A headerless DAT of our own format opens with the same "game (" and
    // name line: only a rom block tells this format apart, and without one
    // the file stays ours (and is refused for its missing header).
    return (word == "game" || word == "machine" || word == "resource" || word == "set") && holdsRomBlock(head)
           && !head.contains("file ( name ");
}

DatReadResult ClrMameDat::parse(Catalogue &catalogue, Progress &progress, QIODevice &device, qint64 fileSize)
{
    if (device.peek(3) == QByteArrayView("\xEF\xBB\xBF", 3)) {
        device.read(3);
        fileSize -= 3;
    }
    return Parser(catalogue, progress, device, fileSize).run();
}
