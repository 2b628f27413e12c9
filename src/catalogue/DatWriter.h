#pragma once

#include "archive/ZipReader.h"
#include "catalogue/CatalogueTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class Catalogue;
class Progress;
class Prompter;
class ReplaceFile;
struct AppSettings;
struct ZipListing;

// Writes DAT game blocks from ZIPs on disk: formats the block of the ZIP
// whose listing is loaded, adds blocks to the DAT and its ".pat" companion,
// and walks a folder of ZIPs writing one block per ZIP.
//
// A DAT or ".pat" is never left half written: every write goes to a file
// beside it that replaces it only when whole, and a failure names the file
// and the system's reason once.
class DatWriter
{
public:
    DatWriter(ZipListing &listing, Prompter &prompter);

    // The DAT written to; the ".pat" path follows from it.
    QString datPath;
    // Removed from the ZIP path wherever it occurs to name ".pat" entries.
    // Callers pass the "collectionPath" setting.
    QString collectionRoot;
    // Options of buildDatFromFolder.
    bool recursive = false;
    bool batch = false;     // no progress window, no final message
    bool quietMode = false; // no progress window, no empty-ZIP warning
    IgnorePredicate ignore; // marks entries; they stay in the block
    // Written after the byte-order mark, before the first block (CR LF line ends).
    QString header;
    // What a ZIP that cannot be read does to the build: the user is told and
    // it gets no block, or the build stops and the DAT stays as it was (so a
    // later run builds it again).
    enum class Unreadable { SkipZip, KeepOldDat };
    Unreadable onUnreadable = Unreadable::SkipZip;

    // The text of one game block for zipPath, whose listing must be loaded.
    // Lines end in LF; the writes turn them into CR LF.
    QString formatGameBlock(const QString &zipPath, bool withSha1, bool nameOnly);
    // Why the last block formatted withSha1 carries no SHA-1 values (the
    // archive was refused or cannot be opened); empty when it does.
    const QString &hashRefusal() const { return m_hashRefusal; }

    // "Add to .dat file": the DAT with text added at its end (a new file
    // starts with a byte-order mark), written beside it and renamed over it.
    // On failure the user is told and false is returned.
    bool appendToDat(const QString &text);

    // Loads zipPath into the listing without stripping a common folder or
    // hashing names. An unreadable ZIP leaves an empty listing (false), so
    // its block is empty rather than the previous ZIP's.
    bool loadZipListing(const QString &zipPath);
    // Why zipPath could not be read, in the system's words where it has some.
    static QString unreadableReason(const QString &zipPath);

    enum class BuildResult { Written, WriteFailed, UnreadableZip };
    // Writes the DAT (and with alsoPat a SHA-1 ".pat") of the ZIPs ("*.zip")
    // of folder, each file whole or not at all. Sets the counts below.
    BuildResult buildDatFromFolder(const QString &folder, bool alsoPat);
    // The ZIPs of folder in the order the DAT lists them: by path, ignoring case.
    static QStringList zipsInFolder(const QString &folder, bool recursive);
    // buildDatFromFolder for ZIPs already collected.
    BuildResult buildDat(const QStringList &zips, bool alsoPat);
    qint32 zipCount = 0;
    qint32 fileTotal = 0;

    // The companion's path: every ".dat" replaced by ".pat".
    static QString patPathFor(const QString &datPath);
    // The interactive header: "Tarvolend (" and the seven keyed lines, CR LF each.
    static QString headerText(const DatHeader &header);
    // "%A, %B %d, %Y@%H:%M" in English, as DAT dates and logs carry it.
    static QString dateStamp(const QDateTime &localTime);
    // A name line or file line must stay one line: a LF inside a name taken
    // from an archive or the file system would let it forge further blocks.
    static QString oneLine(QString text);
    // "\ngame (\n\tname \"NAME\"\n": a block's opening lines (LF line ends).
    static QString gameStart(const QString &gameName);
    // "\tfile ( name N size S date D crc C", the fields every file line starts
    // with; the caller adds any SHA-1 and the closing " )\n".
    // A file's DATE field: "YYYY/MM/DD hh:mm:ss" of a DOS date << 16 | time.
    static QString dateText(quint32 dosDateTime);
    static QString fileLineStart(const QString &name, quint32 size, quint32 dosDateTime, quint32 crc, bool upperCrc);
    // Every LF not already preceded by CR becomes CR LF.
    static QString toCrLf(const QString &text);

    // How much of a DAT or ".pat" these writers made is on disk: Empty is
    // the byte-order mark alone, Whole ends with a block's closing line.
    enum class Completeness { Missing, Cut, Empty, Whole };
    static Completeness completeness(const QString &path);

    // "Failed to open dat file:" or "Failed to write dat file:", the path and
    // the system's reason, as fits where file failed.
    static QString failureText(const ReplaceFile &file);

    static inline const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");
    static inline const QString kEmptySha1 = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    static inline const QString kUnreadableSha1 = QStringLiteral("ffffffffffffffffffffffffffffffffffffffff");

private:
    BuildResult reportFailure(const ReplaceFile &file);

    ZipListing &m_listing;
    Prompter &m_prompter;
    Progress *m_progress = nullptr; // the build's window, for long hashing
    QString m_hashRefusal;
};

// The answers of the DAT information dialog in make mode.
struct MakeDatChoices
{
    DatHeader header; // date comes pre-filled with dateStamp(now)
    bool recursiveBuild = false;
    bool skipDupeFiles = false; // the build runs quietly
};
// Shows the dialog with choices as its start values; false on Cancel.
using AskMakeDatChoices = std::function<bool(MakeDatChoices &choices)>;

// "Make a .dat file": asks for the collection folder when "collectionPath" is
// empty (settings.collectionPath is updated), the DAT to create and the
// header, writes the header and a block per ZIP below zipFolder, and stores
// "masterCollectionFolder". The chosen DAT becomes catalogue.datPath.
// The build runs quietly when the dialog says so. False when cancelled.
bool makeDatFile(const QString &zipFolder, Catalogue &catalogue, ZipListing &listing, AppSettings &settings,
                 Prompter &prompter, const AskMakeDatChoices &askChoices,
                 const QDateTime &now = QDateTime::currentDateTime());

// "Add to .dat file": reads zipPath's listing again and appends its block
// (names only) to the end of catalogue.datPath. False when the ZIP cannot be
// read or the DAT cannot be written.
bool appendGameToDat(const Catalogue &catalogue, const QString &zipPath, ZipListing &listing, Prompter &prompter);
