#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What a file was when the journal looked at it: undo leaves alone a file
// whose size, time or CRC-32 is not what the run left behind.
struct FileStamp
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint32 crc = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;

    // The regular file at path, read without following a link; nothing when
    // there is none or it cannot be read.
    static std::optional<FileStamp> ofFile(const QString &path);
};

// The kinds of change a run records.
enum class JournalAction { Move, Rewrite, Create, Remove };

// One recorded change with what became of it.
struct JournalEntry
{
    int number = 0;
    JournalAction kind = JournalAction::Move;
    QString path;   // Move: from; the others: the file changed
    QString target; // Move: to
    // Move: the file as it was before (a move keeps size, time and bytes).
    std::optional<FileStamp> before;
    enum class State { Recorded, Done, Failed };
    State state = State::Recorded;
    std::optional<FileStamp> after; // from the done mark, when the change left a file
    bool undone = false;
};

// One run's journal as read back.
struct JournalContents
{
    QString caption;
    QDateTime started;
    std::vector<JournalEntry> entries; // in the order recorded
    bool closed = false;               // undone already
};

// The journal is a text file of one record per line, cells separated by TAB
// and escaped as -audit escapes them, each line ending in the CRC-32 of what
// precedes it: a line torn by a crash (or by a full disk) is known as such
// and skipped, never read as a shorter path.
namespace journalformat {

inline constexpr int kVersion = 1;

QByteArray line(const QStringList &cells);
// The cells of one line; nothing for a torn or altered line.
std::optional<QStringList> cells(QByteArrayView line);

QByteArray runHeader(const QString &caption, const QDateTime &started);
QByteArray moveRecord(int number, const QString &from, const QString &to, const FileStamp &before);
QByteArray pathRecord(int number, JournalAction kind, const QString &path);
QByteArray doneMark(int number, const std::optional<FileStamp> &after);
QByteArray failedMark(int number);
QByteArray undoneMark(int number);
QByteArray closedMark();

// The whole journal of a run; lines that do not read are skipped.
JournalContents parse(const QByteArray &bytes);

} // namespace journalformat
