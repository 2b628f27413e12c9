#include "catalogue/DatWriter.h"

#include "base/DosTime.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "archive/CSADirRead.h"
#include "archive/LibzipArchive.h"
#include "archive/ZipEntryHash.h"
#include "archive/ZipListing.h"
#include "archive/ZipReader.h"
#include "catalogue/Catalogue.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");
const QString kScanHeading = QStringLiteral("Scanning files, hang on...");

// A name line or file line must stay one line: a LF inside a name taken from
// an archive or the file system would let it forge further blocks.
QString oneLine(QString text)
{
    text.replace(u'\n', u'?');
    return text;
}


// Writes bytes to path, appending or truncating. With bomIfEmpty a file that
// holds nothing yet gets the byte-order mark first. Returns 0 or the
// platform's error code. A FIFO or device never blocks the write.
int writeFileBytes(const QString &path, const QByteArray &bytes, bool append, bool bomIfEmpty)
{
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
        return file.error() == QFileDevice::NoError ? 1 : int(file.error());
    QByteArray out;
    if (bomIfEmpty && file.size() == 0)
        out = kBom;
    out += bytes;
    if (file.write(out) != out.size() || !file.flush())
        return int(file.error());
    return 0;
#else
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return ENOENT;
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(native.constData(), flags, 0666);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    QByteArray out;
    if (bomIfEmpty && st.st_size == 0)
        out = kBom;
    out += bytes;
    const char *data = out.constData();
    qsizetype left = out.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data += n;
        left -= n;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
#endif
}

} // namespace

DatWriter::DatWriter(ZipListing &listing, Prompter &prompter) : m_listing(listing), m_prompter(prompter) {}

QString DatWriter::formatGameBlock(const QString &zipPath, bool withSha1, bool nameOnly) const
{
    QString entryName;
    if (nameOnly) {
        qsizetype cut = zipPath.lastIndexOf(u'/');
        if (cut < 0)
            cut = zipPath.lastIndexOf(u'\\');
        entryName = zipPath.mid(cut + 1);
    } else {
        entryName = zipPath;
        if (!collectionRoot.isEmpty())
            entryName.remove(collectionRoot);
    }

    QString text;
    text.reserve(64 + qsizetype(m_listing.entries.size()) * 96);
    text += u"\ngame (\n\tname \""_s + oneLine(entryName) + u"\"\n"_s;

    // The archive is opened once per block, and only for the SHA-1 values.
    LibzipArchive archive;
    bool archiveTried = false;

    for (const auto &[name, file] : m_listing.entries) {
        const bool folder = name.endsWith(u'\\');
        const quint32 size = (folder && file.crc == 0) ? 0 : file.size;
        const DosFields f = unpackDosDateTime(file.dosDateTime);
        QString crc = QString::asprintf("%08x", file.crc);
        if (!withSha1)
            crc = crc.toUpper();
        text += u"\tfile ( name "_s + oneLine(name) + u" size "_s + QString::number(size) + u" date "_s
                + QString::asprintf("%d/%02d/%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                                    f.second)
                + u" crc "_s + crc;
        if (withSha1) {
            QString sha1;
            if (file.crc == 0 && size == 0) {
                sha1 = kEmptySha1;
            } else {
                if (!archiveTried) {
                    archiveTried = true;
                    if (QFileInfo(zipPath).isFile())
                        archive.openReadOnly(zipPath);
                }
                sha1 = HashZipEntrySha1(archive, name);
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

bool DatWriter::appendToDat(const QString &text) { return appendToFile(datPath, text); }

bool DatWriter::appendToPat(const QString &text) { return appendToFile(patPathFor(datPath), text); }

bool DatWriter::appendToFile(const QString &path, const QString &text)
{
    const int error = writeFileBytes(path, toCrLf(text).toUtf8(), true, true);
    if (error == 0)
        return true;
    m_prompter.warning(QStringLiteral("Failed to open dat file:") + path
                       + QString::asprintf(" (code: %x)", unsigned(error)));
    return false;
}

bool DatWriter::loadZipListing(const QString &zipPath)
{
    if (LoadZipListing(m_listing, zipPath, false, false, ignore))
        return true;
    m_listing.reset(zipPath);
    return false;
}

void DatWriter::buildDatFromFolder(const QString &folder, bool alsoPat)
{
    zipCount = 0;
    fileTotal = 0;
    if (folder.isEmpty())
        return;
    Progress progress(m_prompter, batch || quietMode, kScanHeading);

    CSADirRead walker;
    walker.CollectFolders(folder, recursive);
    walker.CollectEntries(QStringLiteral("*.zip"), true, false);
    walker.SortEntries(CSADirRead::SortOrder::ByPath);

    for (const CSADirRead::FileEntry &zip : walker.files()) {
        progress.show(kScanHeading, zip.path);
        loadZipListing(zip.path);
        if (m_listing.entries.empty() && !quietMode)
            m_prompter.warning(QStringLiteral("File has no files in it!\r\n") + zip.path);
        fileTotal += qint32(m_listing.entries.size());
        appendToDat(formatGameBlock(zip.path, false, true));
        if (alsoPat)
            appendToPat(formatGameBlock(zip.path, true, false));
        ++zipCount;
    }

    if (!batch) {
        progress.close();
        m_prompter.information(QStringLiteral("Finished!\r\n") + datPath + QStringLiteral(" created.")
                               + QString::asprintf("\r\n.DAT contains %d zip files with %d files (roms)", zipCount,
                                                   fileTotal));
    }
}

QString DatWriter::patPathFor(const QString &datPath)
{
    QString pat = datPath;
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
    return QLocale::c().toString(localTime, u"dddd, MMMM dd, yyyy'@'HH:mm");
}

bool DatWriter::createUtf8File(const QString &path, const QString &text)
{
    return writeFileBytes(path, kBom + text.toUtf8(), false, false) == 0;
}

QString DatWriter::toCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

bool makeDatFile(const QString &zipFolder, Catalogue &catalogue, ZipListing &listing, AppSettings &settings,
                 bool &quietMode, Prompter &prompter, const AskMakeDatChoices &askChoices, const QDateTime &now)
{
    const bool savedQuiet = quietMode;
    if (settings.collectionPath.isEmpty()) {
        QString chosen = prompter.chooseFolder(QStringLiteral("Where's the master DOS collection?"), QString());
        if (!chosen.isEmpty()) {
            if (!chosen.endsWith(u'/') && !chosen.endsWith(u'\\'))
                chosen += u'/';
            settings.collectionPath = chosen;
        }
    }

    QString path = prompter.chooseSaveFile(QStringLiteral("Name of file to create..."), catalogue.datPath,
                                           QStringLiteral("dat files (*.dat)"));
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".dat");
    catalogue.datPath = path;

    MakeDatChoices choices;
    choices.header.date = DatWriter::dateStamp(now);
    if (!askChoices || !askChoices(choices))
        return false;
    quietMode = choices.skipDupeFiles;

    // A DAT that cannot be created goes without its header; the appends
    // still try, and say so when they fail.
    DatWriter::createUtf8File(path, DatWriter::headerText(choices.header));

    DatWriter writer(listing, prompter);
    writer.datPath = path;
    writer.collectionRoot = settings.collectionPath;
    writer.recursive = choices.recursiveBuild;
    writer.batch = false;
    writer.quietMode = quietMode;
    writer.buildDatFromFolder(zipFolder, false);

    storeSetting(QStringLiteral("masterCollectionFolder"), settings.collectionPath);
    quietMode = savedQuiet;
    return true;
}

bool appendGameToDat(const Catalogue &catalogue, const QString &zipPath, ZipListing &listing, Prompter &prompter)
{
    DatWriter writer(listing, prompter);
    if (!writer.loadZipListing(zipPath))
        return false;
    writer.datPath = catalogue.datPath;
    return writer.appendToDat(writer.formatGameBlock(zipPath, false, true));
}
