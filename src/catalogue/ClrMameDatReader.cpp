#include "catalogue/ClrMameDatReader.h"

#include "base/Progress.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatFields.h"

#include <QIODevice>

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

// The DAT as tokens: "(", ")", and values (a word up to white space, or a
// quoted text where \" and \\ are escapes). Bytes are read in blocks; a
// token's text stays valid until the next call.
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

    Lexer(QIODevice &device, qint64 fileSize) : m_device(device), m_left(fileSize) {}

    // The end of the input is told at the line of the last token: a block
    // left open is found there, not on the blank lines after it.
    Token next()
    {
        if (!skipBlanksAndComments())
            return {Kind::Fault, "expected \"*/\" to close a comment", m_commentLine};
        if (!available(0))
            return {Kind::End, {}, m_tokenLine};
        m_tokenLine = m_line;
        const char c = at(0);
        if (c == '(' || c == ')') {
            ++m_pos;
            return {c == '(' ? Kind::Open : Kind::Close, {}, m_line};
        }
        return c == '"' ? quoted() : word();
    }

    // Whether the next token is an unquoted time ("12:00" or "12:00:00"):
    // some writers put a rom's date and time as two words.
    // The look stops after a few bytes: nothing is consumed, so a long run of
    // blanks must not pile up in the buffer.
    bool nextIsTime()
    {
        constexpr qsizetype kLookAhead = 64;
        qsizetype i = 0;
        while (i < kLookAhead && available(i) && isBlank(at(i)))
            ++i;
        qsizetype digits = 0, colons = 0;
        for (; i < kLookAhead && available(i); ++i) {
            const char c = at(i);
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == ':')
                ++colons;
            else
                break;
        }
        return digits > 0 && colons > 0 && (!available(i) || isBlank(at(i)) || at(i) == '\n');
    }

    qint64 consumed() const { return m_base + m_pos; }

private:
    char at(qsizetype ahead) const { return m_bytes.constData()[m_pos + ahead]; }

    // Whether byte m_pos + ahead is there, reading another block when needed
    // into the one buffer (the bytes from m_pos on move to its start).
    bool available(qsizetype ahead)
    {
        while (m_pos + ahead >= m_size) {
            if (m_left <= 0)
                return false;
            const qsizetype kept = m_size - m_pos;
            if (m_pos > 0) {
                std::memmove(m_bytes.data(), m_bytes.constData() + m_pos, size_t(kept));
                m_base += m_pos;
                m_pos = 0;
            }
            const qint64 want = qMin<qint64>(kChunk, m_left);
            if (m_bytes.size() < kept + want)
                m_bytes.resize(kept + want);
            const qint64 got = m_device.read(m_bytes.data() + kept, want);
            m_size = kept + qMax<qint64>(got, 0);
            if (got <= 0) {
                m_left = 0;
                return false;
            }
            m_left -= got;
        }
        return true;
    }

    bool skipBlanksAndComments()
    {
        while (available(0)) {
            const char c = at(0);
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (isBlank(c)) {
                ++m_pos;
            } else if (c == '/' && available(1) && at(1) == '/') {
                while (available(0) && at(0) != '\n')
                    ++m_pos;
            } else if (c == '/' && available(1) && at(1) == '*') {
                m_commentLine = m_line;
                m_pos += 2;
                while (true) {
                    if (!available(1))
                        return false;
                    if (at(0) == '*' && at(1) == '/') {
                        m_pos += 2;
                        break;
                    }
                    if (at(0) == '\n')
                        ++m_line;
                    ++m_pos;
                }
            } else {
                return true;
            }
        }
        return true;
    }

    Token word()
    {
        qsizetype i = 0;
        while (available(i)) {
            const char c = at(i);
            if (isBlank(c) || c == '\n')
                break;
            if (++i > kMaxValue)
                return {Kind::Fault, "expected a value of at most 65536 bytes", m_line};
        }
        const Token token{Kind::Value, QByteArrayView(m_bytes.constData() + m_pos, i), m_line};
        m_pos += i;
        return token;
    }

    Token quoted()
    {
        // A quoted value ends on its own line: a quote left open is told
        // where it opened, not at the end of the file.
        qsizetype i = 1;
        bool escaped = false;
        while (true) {
            if (!available(i) || at(i) == '\n')
                return {Kind::Fault, "expected '\"' to close a quoted value", m_line};
            const char c = at(i);
            if (c == '"')
                break;
            if (c == '\\' && available(i + 1) && (at(i + 1) == '"' || at(i + 1) == '\\')) {
                escaped = true;
                ++i;
            }
            if (++i > kMaxValue)
                return {Kind::Fault, "expected a value of at most 65536 bytes", m_line};
        }
        QByteArrayView text = QByteArrayView(m_bytes.constData() + m_pos + 1, i - 1);
        m_pos += i + 1;
        if (escaped) {
            // Written through the one buffer's pointer: names full of "\\"
            // separators have an escape in every value.
            m_unescaped.resize(text.size());
            char *out = m_unescaped.data();
            qsizetype n = 0;
            for (qsizetype k = 0; k < text.size(); ++k) {
                if (text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == '"' || text[k + 1] == '\\'))
                    ++k;
                out[n++] = text[k];
            }
            text = QByteArrayView(out, n);
        }
        return {Kind::Value, text, m_line};
    }

    QIODevice &m_device;
    qint64 m_left;
    QByteArray m_bytes; // m_size bytes read, of which those from m_pos on are still to come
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

// Our catalogue names a game by its archive's file name.
QString archiveName(const QString &gameName)
{
    if (gameName.endsWith(u".zip", Qt::CaseInsensitive))
        return gameName;
    return gameName + u".zip"_s;
}

// Inline: every rom has a CRC, and most have hashes besides.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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

constexpr KeyName kKeyNames[] = {{Key::Name, "name"},         {Key::Size, "size"},
                                 {Key::Crc, "crc"},           {Key::Md5, "md5"},
                                 {Key::Sha1, "sha1"},         {Key::Date, "date"},
                                 {Key::Flags, "flags"},       {Key::Status, "status"},
                                 {Key::Rom, "rom"},           {Key::Description, "description"},
                                 {Key::Version, "version"},   {Key::Author, "author"},
                                 {Key::Homepage, "homepage"}, {Key::Comment, "comment"}};

Key keyOf(QByteArrayView text)
{
    for (const KeyName &name : kKeyNames) {
        if (name.text == text)
            return name.key;
    }
    return Key::Other;
}

// A guess at the size of a DAT's tables from its bytes: a rom line takes
// about this many bytes at the least, a game block this many with its roms.
constexpr qint64 kBytesPerRom = 64;
constexpr qint64 kBytesPerGame = 256;

struct Rom
{
    FileRecord file;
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
            const QByteArray keyword = token.text.toByteArray();
            const qint64 line = token.line;
            const Token open = m_lexer.next();
            if (open.kind == Kind::Fault) {
                fail(open);
                return;
            }
            if (open.kind != Kind::Open) {
                fail(open.line, u"expected '(' after %1"_s.arg(QString::fromUtf8(keyword)));
                return;
            }
            bool ok = true;
            if (keyword == "clrmamepro")
                ok = readHeader(line);
            else if (keyword == "game" || keyword == "machine" || keyword == "resource" || keyword == "set")
                ok = readGame(line, QString::fromUtf8(keyword));
            else
                ok = skipBlock(line, QString::fromUtf8(keyword));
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
        m_files.clear();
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
                Rom rom;
                if (!readRom(open.line, rom))
                    return false;
                if (!rom.hasCrc || rom.noDump) {
                    ++m_skipped;
                    continue;
                }
                marker = marker || rom.file.dosDateTime == kMarkerDate;
                if (!rom.hashes.isEmpty())
                    m_hashes.emplace_back(qint32(m_files.size()), std::move(rom.hashes));
                m_files.push_back(std::move(rom.file));
                continue;
            }
            Token value;
            bool isBlock = false;
            if (!readValue(key, kind, line, value, isBlock))
                return false;
            if (key == Key::Name && !isBlock) {
                m_gameName = archiveName(text(value));
                hasName = true;
            }
        }
        if (!ok)
            return false;
        if (!hasName)
            return fail(line, u"expected a name in %1"_s.arg(kind));
        const qint32 gameId = m_catalogue.addGame(m_gameName, m_files, marker ? kMarkerStatusBit : 0);
        // Kept for the fixdat, which writes them back.
        for (const auto &[fileIndex, hashes] : m_hashes)
            m_catalogue.setFileHashes(gameId, fileIndex, hashes);
        m_gameName.clear();
        showProgress();
        return true;
    }

    bool readRom(qint64 line, Rom &rom)
    {
        const QString within = u"rom"_s;
        Key key = Key::Other;
        bool ok = true;
        QString &date = m_date;
        date.resize(0);
        while (nextKey(within, line, key, ok)) {
            Token value;
            bool isBlock = false;
            if (!readValue(key, within, line, value, isBlock))
                return false;
            if (isBlock)
                continue;
            if (key == Key::Name) {
                rom.file.name = text(value);
                rom.file.name.replace(u'/', u'\\');
                rom.hasName = !rom.file.name.isEmpty();
            } else if (key == Key::Size) {
                if (!parseSize(value.text, rom.file.size))
                    return fail(value.line, u"expected a decimal size in rom"_s);
                rom.hasSize = true;
            } else if (key == Key::Crc) {
                if (!isHex(value.text, 1, 8))
                    return fail(value.line, u"expected a CRC of 8 hexadecimal digits in rom"_s);
                rom.file.crc = parseCrc(value.text);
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
                date.append(QLatin1StringView(value.text));
                if (m_lexer.nextIsTime()) {
                    date.append(u' ');
                    date.append(QLatin1StringView(m_lexer.next().text));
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
            rom.file.flags = kUndatedFileFlag;
        date.replace(u'-', u'/');
        rom.file.dosDateTime = DatFields::parseDate(date);
        return true;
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
    QString m_date;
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
