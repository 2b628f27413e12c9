/*
 * Writes and reads the lines of the repair journal, and takes the stamps that undo compares files
 * with. Every record or mark goes through line, which escapes the cells, joins them with TABs and
 * appends the CRC-32 of that text. cells checks that CRC before splitting a line back into cells.
 * parse reads a whole journal: it takes the run header, makes an entry for each move, rewrite,
 * create or remove record, and applies later done, failed and undone marks to the entry with the
 * same number.
 */
#include "repair/JournalRecord.h"

#include "base/OneLineText.h"

#include <QFile>
#include <QStringList>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace {

// Undoes the backslash escapes: \t, \r and \n become control characters, \xHH becomes the
// character with that hex code (or "?" when the two characters are not hex), and any other escaped
// character stands for itself. A backslash that ends the text is kept. An \x with fewer than two
// characters after it drops the backslash, so "\x4" at the end gives "x4".
QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'n')
            out += u'\n';
        else if (next == u'x' && i + 2 < text.size()) {
            bool ok = false;
            const int code = text.mid(i + 1, 2).toInt(&ok, 16);
            out += ok ? QChar(code) : QChar(u'?');
            i += 2;
        } else
            out += next;
    }
    return out;
}

quint32 crcOf(QByteArrayView bytes)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), uInt(bytes.size())));
}

QString kindName(JournalAction kind)
{
    switch (kind) {
    case JournalAction::Move:
        return QStringLiteral("move");
    case JournalAction::Rewrite:
        return QStringLiteral("rewrite");
    case JournalAction::Create:
        return QStringLiteral("create");
    case JournalAction::Remove:
        return QStringLiteral("remove");
    }
    return {};
}

// Tries each kind's name in turn. An unknown word such as "done" gives nothing, so parse treats
// that line as a mark.
std::optional<JournalAction> kindOf(const QString &name)
{
    for (JournalAction kind :
         {JournalAction::Move, JournalAction::Rewrite, JournalAction::Create, JournalAction::Remove}) {
        if (kindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QStringList stampCells(const FileStamp &stamp)
{
    return {QString::number(stamp.size), QString::number(stamp.modifiedNs), QString::number(stamp.crc, 16)};
}

std::optional<FileStamp> stampFrom(const QStringList &cells, qsizetype first)
{
    // Needs three cells starting at first. A cell that does not parse gives no stamp at all, never
    // a zero stamp.
    if (cells.size() < first + 3)
        return std::nullopt;
    bool sizeOk = false, timeOk = false, crcOk = false;
    FileStamp stamp{cells[first].toLongLong(&sizeOk), cells[first + 1].toLongLong(&timeOk),
                    cells[first + 2].toUInt(&crcOk, 16)};
    if (!sizeOk || !timeOk || !crcOk)
        return std::nullopt;
    return stamp;
}

} // namespace

std::optional<FileStamp> FileStamp::ofFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open of a FIFO from waiting.
    // fstat then rejects anything that is not a regular file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = qint64(st.st_size);
    // Seconds and nanoseconds go into one count: 12 s and 5 ns give 12000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    uLong crc = crc32(0L, nullptr, 0);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // Reads in 1 MiB pieces up to end of file and retries a read that an interrupt cut short. Any
    // other read error gives no stamp.
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(got));
    }
    ::close(fd);
    stamp.crc = quint32(crc);
    return stamp;
}

namespace journalformat {

QByteArray line(const QStringList &cells)
{
    QStringList escaped;
    escaped.reserve(cells.size());
    for (const QString &cell : cells)
        escaped.push_back(oneLineText(cell));
    // Every line ends in a TAB before its CRC. So {"closed"} becomes "closed", a TAB, the CRC-32
    // of those seven bytes in hex, and a newline.
    const QByteArray text = (escaped.join(u'\t') + u'\t').toUtf8();
    return text + QByteArray::number(crcOf(text), 16) + '\n';
}

std::optional<QStringList> cells(QByteArrayView line)
{
    // The CRC follows the last TAB. A line with no TAB gives nothing, and a torn line fails the
    // CRC comparison.
    const qsizetype lastTab = line.lastIndexOf('\t');
    if (lastTab < 0)
        return std::nullopt;
    const QByteArrayView text = line.first(lastTab + 1);
    bool ok = false;
    const quint32 crc = line.sliced(lastTab + 1).toByteArray().toUInt(&ok, 16);
    if (!ok || crc != crcOf(text))
        return std::nullopt;
    QStringList out;
    // Drops the TAB that ends the text, so the split yields no empty last cell.
    const QString decoded = QString::fromUtf8(text.chopped(1));
    for (const QStringView cell : QStringView(decoded).split(u'\t'))
        out.push_back(unescaped(cell));
    return out;
}

QByteArray runHeader(const QString &caption, const QDateTime &started)
{
    return line({QStringLiteral("run"), QString::number(kVersion), started.toString(Qt::ISODateWithMs), caption});
}

QByteArray moveRecord(int number, const QString &from, const QString &to, const FileStamp &before)
{
    return line(QStringList{QStringLiteral("move"), QString::number(number), from, to} + stampCells(before));
}

QByteArray pathRecord(int number, JournalAction kind, const QString &path)
{
    return line({kindName(kind), QString::number(number), path});
}

QByteArray doneMark(int number, const std::optional<FileStamp> &after)
{
    QStringList cells{QStringLiteral("done"), QString::number(number)};
    if (after)
        cells += stampCells(*after);
    return line(cells);
}

QByteArray failedMark(int number) { return line({QStringLiteral("failed"), QString::number(number)}); }

QByteArray undoneMark(int number) { return line({QStringLiteral("undone"), QString::number(number)}); }

QByteArray closedMark() { return line({QStringLiteral("closed")}); }

JournalContents parse(const QByteArray &bytes)
{
    JournalContents contents;
    // Maps a record number to its index in entries. A mark read before its record, or one for a
    // number never recorded, finds nothing and is skipped.
    std::map<int, size_t> byNumber;
    const auto entryOf = [&](const QString &number) -> JournalEntry * {
        bool ok = false;
        const auto found = byNumber.find(number.toInt(&ok));
        return ok && found != byNumber.end() ? &contents.entries[found->second] : nullptr;
    };
    for (const QByteArray &raw : bytes.split('\n')) {
        const std::optional<QStringList> read = cells(raw);
        if (!read || read->isEmpty())
            continue;
        const QStringList &c = *read;
        const QString &what = c[0];
        if (what == QStringLiteral("run") && c.size() == 4) {
            contents.started = QDateTime::fromString(c[2], Qt::ISODateWithMs);
            contents.caption = c[3];
        } else if (what == QStringLiteral("closed")) {
            contents.closed = true;
        } else if (const std::optional<JournalAction> kind = kindOf(what); kind && c.size() >= 3) {
            JournalEntry entry;
            bool ok = false;
            entry.number = c[1].toInt(&ok);
            entry.kind = *kind;
            entry.path = c[2];
            if (*kind == JournalAction::Move) {
                // A move needs from, to and three stamp cells; any other length skips the line. A
                // stamp that does not parse leaves before empty.
                if (c.size() != 7)
                    continue;
                entry.target = c[3];
                entry.before = stampFrom(c, 4);
            }
            // A number that does not parse, or one that already has an entry, is skipped, so the
            // first record with a number stands.
            if (!ok || byNumber.count(entry.number))
                continue;
            byNumber.emplace(entry.number, contents.entries.size());
            contents.entries.push_back(entry);
        } else if (c.size() >= 2) {
            JournalEntry *entry = entryOf(c[1]);
            if (!entry)
                continue;
            if (what == QStringLiteral("done")) {
                // A done mark without stamp cells, as for a remove, leaves after empty.
                entry->state = JournalEntry::State::Done;
                entry->after = stampFrom(c, 2);
            } else if (what == QStringLiteral("failed"))
                entry->state = JournalEntry::State::Failed;
            else if (what == QStringLiteral("undone"))
                entry->undone = true;
        }
    }
    return contents;
}

} // namespace journalformat
