/*
 * Builds DAT text from ZIP listings and writes it through ReplaceFile, so a DAT and its ".pat"
 * companion are replaced only when whole. formatGameBlock turns the shared m_listing into one game
 * block and can hash entries with a ZipEntryHasher that it opens on first need. buildDat loads
 * each ZIP into that listing, writes a name-only block to the DAT and a SHA-1 block to the ".pat",
 * then commits the DAT before the ".pat". appendToDat reads the old DAT whole and rewrites it with
 * the new text at its end. makeDatFile and appendGameToDat set up a DatWriter and drive these
 * calls.
 */
#include "catalogue/DatWriter.h"

#include "archive/CSADirRead.h"
#include "archive/ZipEntryHash.h"
#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "base/DosTime.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

const QString kScanHeading = QStringLiteral("Scanning files, hang on...");

// Points the writer's hashing at a progress window for one build.
class ProgressScope
{
public:
    // Writes the writer's own m_progress through the reference and clears it on destruction, so
    // hashing reports progress only while buildDat runs and never keeps a pointer to a destroyed
    // window.
    ProgressScope(Progress *&slot, Progress &progress) : m_slot(slot) { m_slot = &progress; }
    ~ProgressScope() { m_slot = nullptr; }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    Progress *&m_slot;
};

} // namespace

DatWriter::DatWriter(ZipListing &listing, Prompter &prompter) : m_listing(listing), m_prompter(prompter) {}

QString DatWriter::oneLine(QString text)
{
    // Keeps a name on one line: "a\nb" becomes "a?b".
    text.replace(u'\n', u'?');
    return text;
}

QString DatWriter::gameStart(const QString &gameName)
{
    return u"\ngame (\n\tname \""_s + oneLine(gameName) + u"\"\n"_s;
}

QString DatWriter::fileLineStart(const QString &name, quint32 size, quint32 dosDateTime, quint32 crc, bool upperCrc)
{
    // Pads to eight lowercase hex digits, so crc 0x1A2B gives "00001a2b", or "00001A2B" when
    // upperCrc; blocks without SHA-1 ask for upper case.
    QString crcText = QString::asprintf("%08x", crc);
    if (upperCrc)
        crcText = crcText.toUpper();
    return u"\tfile ( name "_s + oneLine(name) + u" size "_s + QString::number(size) + u" date "_s
           + dateText(dosDateTime) + u" crc "_s + crcText;
}

QString DatWriter::dateText(quint32 dosDateTime)
{
    const DosFields f = unpackDosDateTime(dosDateTime);
    return QString::asprintf("%d/%02d/%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
}

QString DatWriter::formatGameBlock(const QString &zipPath, bool withSha1, bool nameOnly)
{
    QString entryName;
    if (nameOnly) {
        // With neither separator, cut stays -1 and mid(0) keeps the whole path;
        // "C:/games/doom.zip" gives "doom.zip".
        qsizetype cut = zipPath.lastIndexOf(u'/');
        if (cut < 0)
            cut = zipPath.lastIndexOf(u'\\');
        entryName = zipPath.mid(cut + 1);
    } else {
        entryName = zipPath;
        // Removes every occurrence, not only a prefix: root "D:/col/" turns "D:/col/x/y.zip" into
        // "x/y.zip".
        if (!collectionRoot.isEmpty())
            entryName.remove(collectionRoot);
    }

    QString text;
    // Only a capacity guess: 64 characters for the opening lines and about 96 for each file line.
    text.reserve(64 + qsizetype(m_listing.entries.size()) * 96);
    text += gameStart(entryName);

    // The archive's directory is read once per block, and only for the SHA-1 values.
    m_hashRefusal.clear();
    ZipEntryHasher hasher;
    // The archive is opened at most once per block, on the first entry needing a hash, so blocks
    // without SHA-1 or whose entries are all empty never open it.
    bool hasherOpened = false;
    if (m_progress) {
        // The lambda gets its own copy of the pointer, which stays valid while this call runs
        // inside buildDat's ProgressScope.
        Progress *progress = m_progress;
        // Within the hasher's bound, so the counts fit.
        hasher.progress = [progress](quint64 done, quint64 total) { progress->count(qint64(done), qint64(total)); };
    }

    for (const auto &[name, file] : m_listing.entries) {
        // A name ending in a backslash is a folder; its size is written as 0 unless it has a
        // nonzero CRC.
        const bool folder = name.endsWith(u'\\');
        const quint32 size = (folder && file.crc == 0) ? 0 : file.size;
        text += fileLineStart(name, size, file.dosDateTime, file.crc, !withSha1);
        if (withSha1) {
            QString sha1;
            if (file.crc == 0 && size == 0) {
                // An entry with CRC 0 and size 0 gets the SHA-1 of no bytes without touching the
                // archive.
                sha1 = kEmptySha1;
            } else {
                if (!hasherOpened) {
                    hasherOpened = true;
                    if (!hasher.open(zipPath))
                        m_hashRefusal = hasher.refusal();
                }
                sha1 = hasher.sha1(name);
                if (sha1.isEmpty())
                    sha1 = kUnreadableSha1;
            }
            text += u" sha1 "_s + sha1;
        }
        text += u" )\n"_s;
    }
    text += u")\n"_s;
    return text;
}

QString DatWriter::failureText(const ReplaceFile &file)
{
    // The wording follows where the file failed, then the path and the system's reason in
    // parentheses.
    return (file.failedAtOpen() ? u"Failed to open dat file:"_s : u"Failed to write dat file:"_s) + file.path()
           + u" ("_s + file.reason() + u')';
}

DatWriter::BuildResult DatWriter::reportFailure(const ReplaceFile &file)
{
    // Every failure path in buildDat returns through here, so each build shows at most one write
    // warning.
    m_prompter.warning(failureText(file));
    return BuildResult::WriteFailed;
}

bool DatWriter::appendToDat(const QString &text)
{
    // The whole DAT is written anew beside the old one: an append cut short
    // by a full disk would leave a broken block at its end.
    QByteArray bytes;
    // Only an existing regular file is read; an open failure or a read error stops here with the
    // old DAT untouched.
    if (QFileInfo(datPath).isFile()) {
        QFile old(datPath);
        if (old.open(QIODevice::ReadOnly))
            bytes = old.readAll();
        if (!old.isOpen() || old.error() != QFileDevice::NoError) {
            m_prompter.warning(u"Failed to open dat file:"_s + datPath + u" ("_s + old.errorString() + u')');
            return false;
        }
    }
    // A new or empty DAT starts with the byte-order mark, so an empty existing file gains one too.
    if (bytes.isEmpty())
        bytes = kBom;
    bytes += toCrLf(text).toUtf8();
    // Anything but a regular file at the path is refused here.
    ReplaceFile out(datPath);
    if (out.writeAll(bytes))
        return true;
    // The BuildResult is dropped; only the warning matters here.
    reportFailure(out);
    return false;
}

bool DatWriter::loadZipListing(const QString &zipPath)
{
    if (LoadZipListing(m_listing, zipPath, false, false, ignore))
        return true;
    // Resetting keeps a later formatGameBlock from reusing the previous ZIP's entries.
    m_listing.reset(zipPath);
    return false;
}

QString DatWriter::unreadableReason(const QString &zipPath)
{
    const QFileInfo info(zipPath);
    // Checked from the plainest cause down; a file that opens is blamed on its contents.
    if (!info.exists())
        return systemErrorText(ENOENT);
    if (!info.isFile())
        return u"not a regular file"_s;
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return u"not a ZIP archive, or a damaged one"_s;
}

QStringList DatWriter::zipsInFolder(const QString &folder, bool recursive)
{
    QStringList zips;
    if (folder.isEmpty())
        return zips;
    CSADirRead walker;
    walker.setDetails(false); // paths only
    walker.CollectFolders(folder, recursive);
    walker.CollectEntries(QStringLiteral("*.zip"), true, false);
    // Sorting by path keeps the DAT's block order the same between runs.
    walker.SortEntries(CSADirRead::SortOrder::ByPath);
    zips.reserve(qsizetype(walker.files().size()));
    for (const CSADirRead::FileEntry &zip : walker.files())
        zips << zip.path;
    return zips;
}

DatWriter::BuildResult DatWriter::buildDatFromFolder(const QString &folder, bool alsoPat)
{
    // The counts are reset before the early return, so an empty folder reports 0 ZIPs and 0 files
    // and leaves the DAT alone.
    zipCount = 0;
    fileTotal = 0;
    if (folder.isEmpty())
        return BuildResult::Written;
    return buildDat(zipsInFolder(folder, recursive), alsoPat);
}

DatWriter::BuildResult DatWriter::buildDat(const QStringList &zips, bool alsoPat)
{
    zipCount = 0;
    fileTotal = 0;
    Progress progress(m_prompter, batch || quietMode, kScanHeading);
    // Lives until buildDat returns, so m_progress is cleared on every path, early failures
    // included.
    const ProgressScope hashingProgress(m_progress, progress);

    ReplaceFile dat(datPath);
    ReplaceFile pat(patPathFor(datPath));
    // The DAT gets the mark and the header in CR LF; the ".pat" gets only the mark.
    if (!dat.open() || !dat.write(kBom + toCrLf(header).toUtf8()))
        return reportFailure(dat);
    if (alsoPat && !(pat.open() && pat.write(kBom)))
        return reportFailure(pat);

    for (const QString &zip : zips) {
        progress.show(kScanHeading, zip);
        if (!loadZipListing(zip)) {
            const QString cannotRead = u"Cannot read ZIP file: "_s + zip + u" ("_s + unreadableReason(zip) + u')';
            // Returning skips the commits below, so neither file is replaced.
            if (onUnreadable == Unreadable::KeepOldDat) {
                m_prompter.warning(cannotRead + u"\r\n"_s + datPath + u" was left as it was."_s);
                return BuildResult::UnreadableZip;
            }
            // An empty block would pass for an empty ZIP; a failure to open
            // is said even in quiet mode.
            m_prompter.warning(cannotRead + u"\r\nIt has no game block in "_s + datPath + u'.');
            continue;
        }
        // An empty ZIP still gets a block, holding only its name lines.
        if (m_listing.entries.empty() && !quietMode)
            m_prompter.warning(QStringLiteral("File has no files in it!\r\n") + zip);
        // Counts every entry, folders and ignored entries included, since all of them are written.
        fileTotal += qint32(m_listing.entries.size());
        // The DAT block is named by file name with upper-case CRCs; the ".pat" block uses the path
        // less collectionRoot, lower-case CRCs and SHA-1 values.
        if (!dat.write(toCrLf(formatGameBlock(zip, false, true)).toUtf8()))
            return reportFailure(dat);
        if (alsoPat) {
            const QByteArray block = toCrLf(formatGameBlock(zip, true, false)).toUtf8();
            // m_hashRefusal belongs to the ".pat" block formatted just above.
            if (!m_hashRefusal.isEmpty())
                m_prompter.warning(u"No SHA-1 values for "_s + zip + u": "_s + m_hashRefusal);
            if (!pat.write(block))
                return reportFailure(pat);
        }
        // Only ZIPs that loaded are counted; skipped unreadable ones are not.
        ++zipCount;
    }

    // The DAT first: a ".pat" that fails after it is older than its ZIPs'
    // DAT, and the next build writes both again.
    if (!dat.commit())
        return reportFailure(dat);
    if (alsoPat && !pat.commit())
        return reportFailure(pat);

    // batch hides the final message; quietMode alone does not.
    if (!batch) {
        progress.close();
        m_prompter.information(QStringLiteral("Finished!\r\n") + datPath + QStringLiteral(" created.")
                               + QString::asprintf("\r\n.DAT contains %d zip files with %d files (roms)", zipCount,
                                                   fileTotal));
    }
    return BuildResult::Written;
}

QString DatWriter::patPathFor(const QString &datPath)
{
    QString pat = datPath;
    // Replaces every ".dat": "a.dat.dat" becomes "a.pat.pat".
    pat.replace(QStringLiteral(".dat"), QStringLiteral(".pat"));
    return pat;
}

QString DatWriter::headerText(const DatHeader &header)
{
    return QStringLiteral("Tarvolend (\r\n\tName:") + header.name + QStringLiteral("\r\n\tDescription: ")
           + header.description + QStringLiteral("\r\n\tVersion: ") + header.version + QStringLiteral("\r\n\tDate: ")
           + header.date + QStringLiteral("\r\n\tAuthor: ") + header.author + QStringLiteral("\r\n\tHomepage: ")
           + header.homepage + QStringLiteral("\r\n\tComment: ") + header.comment + QStringLiteral("\r\n");
}

QString DatWriter::dateStamp(const QDateTime &localTime)
{
    // The C locale gives English names whatever the user's locale, e.g. "Sunday, March 04,
    // 2001@05:06".
    return QLocale::c().toString(localTime, u"dddd, MMMM dd, yyyy'@'HH:mm");
}

QString DatWriter::toCrLf(const QString &text)
{
    QString out;
    // Leaves room for one inserted CR per sixteen characters.
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a\nb\r\nc" becomes "a\r\nb\r\nc"; existing CR LF pairs stay, so a second pass changes
        // nothing.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

DatWriter::Completeness DatWriter::completeness(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return Completeness::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Completeness::Cut;
    const qint64 size = file.size();
    // A file that cannot be opened, is under three bytes or lacks the leading mark counts as Cut.
    if (size < kBom.size() || file.read(kBom.size()) != kBom)
        return Completeness::Cut;
    if (size == kBom.size())
        return Completeness::Empty;
    // Every block ends with its closing line.
    const QByteArray kLastLine = QByteArrayLiteral(")\r\n");
    if (!file.seek(size - kLastLine.size()) || file.read(kLastLine.size()) != kLastLine)
        return Completeness::Cut;
    return Completeness::Whole;
}

bool makeDatFile(const QString &zipFolder, Catalogue &catalogue, ZipListing &listing, AppSettings &settings,
                 Prompter &prompter, const AskMakeDatChoices &askChoices, const QDateTime &now)
{
    if (settings.collectionPath.isEmpty()) {
        QString chosen = prompter.chooseFolder(QStringLiteral("Where's the master DOS collection?"), QString());
        if (!chosen.isEmpty()) {
            // A trailing separator is added so the root strips whole folder names from paths.
            if (!chosen.endsWith(u'/') && !chosen.endsWith(u'\\'))
                chosen += u'/';
            settings.collectionPath = chosen;
        }
    }

    QString path = prompter.chooseSaveFile(QStringLiteral("Name of file to create..."), catalogue.datPath,
                                           QStringLiteral("dat files (*.dat)"));
    if (path.isEmpty())
        return false;
    // ".dat" is added only when there is no suffix at all; "games.txt" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".dat");
    // Set before the header dialog, so cancelling that dialog still leaves the new path in the
    // catalogue.
    catalogue.datPath = path;

    MakeDatChoices choices;
    choices.header.date = DatWriter::dateStamp(now);
    // A missing callback counts as Cancel.
    if (!askChoices || !askChoices(choices))
        return false;

    // Header and blocks go into one file that replaces the old DAT when
    // whole; a DAT that cannot be written is reported once.
    DatWriter writer(listing, prompter);
    writer.datPath = path;
    writer.header = DatWriter::headerText(choices.header);
    writer.collectionRoot = settings.collectionPath;
    writer.recursive = choices.recursiveBuild;
    writer.batch = false;
    writer.quietMode = choices.skipDupeFiles;
    // No ".pat" is made here; the build's result is not checked, and its failures were already
    // shown by the writer.
    writer.buildDatFromFolder(zipFolder, false);

    storeSetting(QStringLiteral("masterCollectionFolder"), settings.collectionPath);
    return true;
}

bool appendGameToDat(const Catalogue &catalogue, const QString &zipPath, ZipListing &listing, Prompter &prompter)
{
    DatWriter writer(listing, prompter);
    // An unreadable ZIP returns false here without a warning and without touching the DAT.
    if (!writer.loadZipListing(zipPath))
        return false;
    writer.datPath = catalogue.datPath;
    return writer.appendToDat(writer.formatGameBlock(zipPath, false, true));
}
