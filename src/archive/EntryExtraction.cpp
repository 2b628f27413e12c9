#include "archive/EntryExtraction.h"

#include "archive/EntryArchive.h"
#include "archive/EntryStream.h"
#include "archive/ZipEditorParts.h"
#include "base/OperationError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ZipEdit;

namespace {

// The path an entry unpacks to below dest, its folders made on the way.
// Empty when the name would leave dest or pass through a symbolic link, or
// a file stands where a folder is needed; a folder that cannot be made is an error.
QString unpackTarget(const QString &dest, QString name, bool &isFolder)
{
    name.replace(u'/', u'\\');
    isFolder = name.endsWith(u'\\');
    // Absolute names are refused, not re-rooted: the archive meant another place.
    if (name.startsWith(u'\\'))
        return {};
    QStringList parts;
    for (const QString &part : name.split(u'\\', Qt::SkipEmptyParts)) {
        // ':' makes a drive ("C:") or a stream on some systems: never a DOS name.
        if (part == QStringLiteral("..") || part.contains(u':'))
            return {};
        if (part != QStringLiteral("."))
            parts << part;
    }
    if (parts.isEmpty())
        return {};

    QString path = dest;
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(QDir::separator())))
        path.chop(1);
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Cannot create the folder %1").arg(path));
    const qsizetype folders = isFolder ? parts.size() : parts.size() - 1;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink())
            return {};
        if (i >= folders)
            break;
        if (!info.exists()) {
            if (!QDir().mkdir(path))
                fail(QStringLiteral("Cannot create the folder %1").arg(path));
        } else if (!info.isDir()) {
            return {};
        }
    }
    return path;
}

// Streams an entry's content into file; true only when all of it was
// decoded and checked. Nothing is committed here.
bool copyContent(EntryStream &stream, ZipEdit::Writer &out)
{
    return stream.drain([&out](const char *data, qint64 n) { out.write(data, n); }) == EntryOutcome::Ok;
}

} // namespace

bool extractEditorEntry(const ZipEditEntry &e, const QString &destFolder, const EntryExtractOptions &options)
{
    bool isFolder = false;
    QString *const writtenPath = options.writtenPath;
    const QString target = unpackTarget(destFolder, options.newName.isEmpty() ? e.name : options.newName, isFolder);
    if (target.isEmpty())
        return false;
    if (isFolder) {
        if (writtenPath)
            *writtenPath = target;
        return true;
    }
    if (e.fromDisk())
        return false;
    // Opened before anything is touched on disk: an entry we cannot decode
    // (its method, encryption) leaves whatever stands at the target as it is.
    EntryStream stream(e.source->file(), e.record);
    if (!stream.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo existing(target);
    if (existing.exists()) {
        if (existing.isDir())
            return false;
        // The read-only attribute protects a file from being replaced.
        if (!(existing.permissions() & QFileDevice::WriteOwner))
            fail(QStringLiteral("Cannot replace %1: the file is read-only").arg(target));
    }

    ReplaceFile file(target, ReplaceFile::Options{.sync = options.durability == ExtractDurability::Synced});
    // What stands there now is what gets replaced, nothing put there meanwhile.
    file.expectTarget(FileIdentity::ofPath(target));
    Writer out(file);
    if (!file.open())
        out.failed();
    // Unwritten: the work file goes with file, a file already there stays.
    if (!copyContent(stream, out))
        return false;
    out.commit();
    if (writtenPath)
        *writtenPath = target;
    return true;
}

bool extractZipEntryToFile(const QString &zipPath, const QString &entryName, const QString &outputPath)
{
    // Folders have no content; a DOS tool may have stored one with a backslash.
    if (entryName.endsWith(u'/') || entryName.endsWith(u'\\'))
        return false;
    EntryArchive archive;
    if (!archive.open(zipPath))
        return false;
    const std::optional<qsizetype> index = archive.find(entryName, EntryArchive::Repeated::First);
    if (!index)
        return false;
    const std::unique_ptr<EntryStream> stream = archive.stream(*index);
    if (!stream->open(QIODevice::ReadOnly))
        return false;
    // The program's own scratch copy: replaced whole or not at all, no sync.
    ReplaceFile file(outputPath, ReplaceFile::Options{.sync = false});
    Writer out(file);
    try {
        if (!file.open() || !copyContent(*stream, out))
            return false;
        out.commit();
    } catch (const OperationError &) {
        return false;
    }
    // Entries stored read-only must not stay so in the workspace.
    QFile::setPermissions(outputPath, QFile::permissions(outputPath) | QFileDevice::WriteOwner);
    return true;
}
