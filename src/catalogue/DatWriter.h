#pragma once

#include "archive/ZipReader.h"
#include "catalogue/CatalogueTypes.h"

#include <QDateTime>
#include <QString>

#include <functional>

class Catalogue;
class Prompter;
struct AppSettings;
struct ZipListing;

// Writes DAT game blocks from ZIPs on disk: formats the block of the ZIP
// whose listing is loaded, appends blocks to the DAT and its ".pat"
// companion, and walks a folder of ZIPs appending one block per ZIP.
class DatWriter
{
public:
    DatWriter(ZipListing &listing, Prompter &prompter);

    // The DAT the appends go to; the ".pat" path follows from it.
    QString datPath;
    // Removed from the ZIP path wherever it occurs to name ".pat" entries.
    // Callers pass the "collectionPath" setting.
    QString collectionRoot;
    // Options of buildDatFromFolder.
    bool recursive = false;
    bool batch = false;     // no progress window, no final message
    bool quietMode = false; // no progress window, no empty-ZIP warning
    IgnorePredicate ignore; // marks entries; they stay in the block

    // The text of one game block for zipPath, whose listing must be loaded.
    // Lines end in LF; the appends write CR LF.
    QString formatGameBlock(const QString &zipPath, bool withSha1, bool nameOnly) const;

    // Append as UTF-8 (a new file starts with a byte-order mark), every line
    // ending in CR LF. On failure the user is told and false is returned.
    bool appendToDat(const QString &text);
    bool appendToPat(const QString &text);
    bool appendToFile(const QString &path, const QString &text);

    // Loads zipPath into the listing without stripping a common folder or
    // hashing names. An unreadable ZIP leaves an empty listing (false), so
    // its block is empty rather than the previous ZIP's.
    bool loadZipListing(const QString &zipPath);

    // Appends one block per ZIP ("*.zip") of folder to the DAT, and with
    // alsoPat a SHA-1 block to the ".pat". Sets the counts below.
    void buildDatFromFolder(const QString &folder, bool alsoPat);
    qint32 zipCount = 0;
    qint32 fileTotal = 0;

    // The companion's path: every ".dat" replaced by ".pat".
    static QString patPathFor(const QString &datPath);
    // The interactive header: "Tarvolend (" and the seven keyed lines, CR LF each.
    static QString headerText(const DatHeader &header);
    // "%A, %B %d, %Y@%H:%M" in English, as DAT dates and logs carry it.
    static QString dateStamp(const QDateTime &localTime);
    // Creates or truncates path and writes a byte-order mark and text (line
    // ends as given). False when the file cannot be written.
    static bool createUtf8File(const QString &path, const QString &text);
    // Every LF not already preceded by CR becomes CR LF.
    static QString toCrLf(const QString &text);

    static inline const QString kEmptySha1 = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    static inline const QString kUnreadableSha1 = QStringLiteral("ffffffffffffffffffffffffffffffffffffffff");

private:
    ZipListing &m_listing;
    Prompter &m_prompter;
};

// The answers of the DAT information dialog in make mode.
struct MakeDatChoices
{
    DatHeader header;          // date comes pre-filled with dateStamp(now)
    bool recursiveBuild = false;
    bool skipDupeFiles = false; // the build runs quietly
};
// Shows the dialog with choices as its start values; false on Cancel.
using AskMakeDatChoices = std::function<bool(MakeDatChoices &choices)>;

// "Make a .dat file": asks for the collection folder when "collectionPath" is
// empty (settings.collectionPath is updated), the DAT to create and the
// header, writes the header and a block per ZIP below zipFolder, and stores
// "masterCollectionFolder". The chosen DAT becomes catalogue.datPath.
// quietMode is changed for the build and restored. False when cancelled.
bool makeDatFile(const QString &zipFolder, Catalogue &catalogue, ZipListing &listing, AppSettings &settings,
                 bool &quietMode, Prompter &prompter, const AskMakeDatChoices &askChoices,
                 const QDateTime &now = QDateTime::currentDateTime());

// "Add to .dat file": reads zipPath's listing again and appends its block
// (names only) to the end of catalogue.datPath. False when the ZIP cannot be
// read or the append fails.
bool appendGameToDat(const Catalogue &catalogue, const QString &zipPath, ZipListing &listing, Prompter &prompter);
