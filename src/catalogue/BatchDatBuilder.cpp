#include "catalogue/BatchDatBuilder.h"

#include "archive/CSADirRead.h"
#include "archive/ZipListing.h"
#include "base/CodePage.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "base/Settings.h"
#include "catalogue/DatWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>

#ifndef Q_OS_WIN
#include <cerrno>
#include <dirent.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Walks the configuration text section by section.
class ConfigCursor
{
public:
    explicit ConfigCursor(const QString &text) : m_text(text) {}

    bool atEnd()
    {
        skipBlank();
        return m_pos >= m_text.size();
    }

    bool at(QStringView tag)
    {
        skipBlank();
        return QStringView(m_text).mid(m_pos).startsWith(tag);
    }

    // "<tag>" free text "</tag>": the text between, trimmed. A missing closing
    // tag takes the rest of the text.
    std::optional<QString> block(const QString &tag)
    {
        const QString open = u'<' + tag + u'>';
        if (!at(open))
            return std::nullopt;
        const qsizetype start = m_pos + open.size();
        const QString close = u"</"_s + tag + u'>';
        qsizetype end = m_text.indexOf(close, start);
        if (end < 0) {
            m_pos = m_text.size();
            return m_text.mid(start).trimmed();
        }
        m_pos = end + close.size();
        return m_text.mid(start, end - start).trimmed();
    }

    // "<tag>" one value on the same line or the first line after it, then
    // "</tag>": the value line, trimmed (empty when the closing tag comes first).
    std::optional<QString> lineValue(const QString &tag)
    {
        const QString open = u'<' + tag + u'>';
        if (!at(open))
            return std::nullopt;
        qsizetype start = m_pos + open.size();
        while (start < m_text.size() && m_text[start].isSpace())
            ++start;
        const QString close = u"</"_s + tag + u'>';
        qsizetype lineEnd = m_text.indexOf(u'\n', start);
        if (lineEnd < 0)
            lineEnd = m_text.size();
        const qsizetype closeAt = m_text.indexOf(close, start);
        const qsizetype valueEnd = closeAt >= 0 ? std::min(closeAt, lineEnd) : lineEnd;
        m_pos = closeAt >= 0 ? closeAt + close.size() : lineEnd;
        return m_text.mid(start, valueEnd - start).trimmed();
    }

    // A line starting with ';' where a job is expected.
    bool dropCommentLine()
    {
        if (!at(u";"))
            return false;
        const qsizetype lineEnd = m_text.indexOf(u'\n', m_pos);
        m_pos = lineEnd < 0 ? m_text.size() : lineEnd + 1;
        return true;
    }

private:
    void skipBlank()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

bool endsWithSeparator(const QString &path) { return path.endsWith(u'/') || path.endsWith(u'\\'); }

// A configured folder with exactly one trailing separator; empty stays empty,
// so a missing folder never turns into the file-system root.
QString folderWithSeparator(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    return endsWithSeparator(folder) ? folder : folder + u'/';
}

// The folder as the walker reports paths below it.
QString walkerRoot(const QString &folder) { return CSADirRead::stripTrailingSeparators(folder) + u'/'; }

// The DAT of a ZIP, relative to the DAT folder: every ".zip" becomes ".dat",
// and an extension in other case (GAME.ZIP) too, so the DAT and its ".pat"
// never share a name.
QString relativeDatFor(const QString &relativeZip)
{
    QString rel = relativeZip;
    rel.replace(u".zip"_s, u".dat"_s);
    if (!rel.endsWith(u".dat"_s) && rel.endsWith(u".zip"_s, Qt::CaseInsensitive))
        rel = rel.chopped(4) + u".dat"_s;
    return rel;
}

QString relativePatFor(const QString &relativeDat)
{
    QString rel = relativeDat;
    rel.replace(u".dat"_s, u".pat"_s);
    return rel;
}

// The path with every link resolved, also for a file or folder that does not
// exist yet: the nearest existing folder above it resolved, the rest
// appended. Empty when a dangling link stands in the way, since where a
// write through it would land is not known.
QString resolvedPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QString rest;
    while (true) {
        const QFileInfo info(existing);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        if (info.isSymLink())
            return QString();
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return absolute;
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + u'/' + rest;
        existing = existing.left(slash);
    }
}

// inner is folder or lies below it (both resolved; an empty path is nowhere).
bool isInside(const QString &inner, const QString &folder)
{
    if (inner.isEmpty() || folder.isEmpty())
        return false;
    return inner == folder || inner.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Why folder cannot be listed; empty when it can.
QString folderProblem(const QString &folder)
{
#ifndef Q_OS_WIN
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return systemErrorText(errno);
    ::closedir(dir);
    return QString();
#else
    return QDir(folder).isReadable() ? QString() : u"cannot be listed"_s;
#endif
}

// Deletes a file of the DAT tree: never through a link, never outside the
// tree. True when it is gone (or was never there).
bool removeInside(const QString &path, const QString &canonicalRoot)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isFile())
        return false;
    if (!isInside(QFileInfo(info.path()).canonicalFilePath(), canonicalRoot))
        return false;
    return QFile::remove(path);
}

const QString kNothingDone = u"\r\nNothing was built or deleted."_s;

} // namespace

// The mirror of one "-maked@ts" run, checked and locked.
struct BatchDatBuilder::Mirror
{
    QString sourceRoot; // the folders as the walker reports paths below them, ending in '/'
    QString datRoot;
    QString canonicalDatRoot;
    std::vector<CSADirRead::FileEntry> zips; // newest first
    QLockFile lock;

    explicit Mirror(const QString &lockPath) : lock(lockPath) {}
};

// The "-maked@ts" log: appended to one write at a time; a failure is told
// once and ends the logging, not the run.
class BatchDatBuilder::RunLog
{
public:
    RunLog(QString path, Prompter &prompter) : m_path(std::move(path)), m_prompter(prompter) {}

    void write(const QString &text)
    {
        if (m_path.isEmpty() || m_failed)
            return;
        const AppendResult result = appendFileBytes(m_path, DatWriter::toCrLf(text).toUtf8(), DatWriter::kBom);
        if (!result) {
            m_failed = true;
            m_prompter.warning(u"Failed to write log file:"_s + m_path + u" ("_s + result.reason + u')');
        }
    }
    bool failed() const { return m_failed; }

private:
    QString m_path;
    Prompter &m_prompter;
    bool m_failed = false;
};

BatchDatBuilder::BatchDatBuilder(Prompter &prompter) : m_prompter(prompter) {}

BatchDatBuilder::~BatchDatBuilder() = default;

QString BatchDatBuilder::resolveConfigPath(const QString &argument, const QString &programFolder)
{
    if (argument.isEmpty() || QDir::isAbsolutePath(argument))
        return argument;
    return programFolder + u'/' + argument;
}

quint32 BatchDatBuilder::fileAge(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return 0;
    const QDateTime local = info.lastModified().toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Times outside the DOS range are clamped, so an existing file is never as
    // old as a missing one.
    if (!d.isValid() || d.year() < 1980)
        return 0x00210000u;
    if (d.year() > 2107)
        return 0xFF9FBF7Du;
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

QString BatchDatBuilder::stamp() const { return DatWriter::dateStamp(now()); }

QString BatchDatBuilder::readConfiguration(const QString &configPath) const
{
    if (configPath.isEmpty() || !QFileInfo(configPath).isFile())
        return QString();
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = CodePage::fromWindows1252(file.readAll());
    if (text.isEmpty())
        return text;
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u"__DATE__"_s, stamp());
    return text;
}

BatchDatBuilder::MakeDatConfig BatchDatBuilder::parseMakeDatConfig(const QString &text)
{
    MakeDatConfig config;
    ConfigCursor cursor(text);
    config.header = cursor.block(u"header"_s);
    if (const auto tempDat = cursor.lineValue(u"tempdat"_s); tempDat && !tempDat->isEmpty())
        config.tempDat = folderWithSeparator(*tempDat);
    while (!cursor.atEnd()) {
        if (cursor.dropCommentLine())
            continue;
        const auto target = cursor.block(u"target"_s);
        const auto paths = cursor.block(u"paths"_s);
        // Anything else where a job should start ends the list rather than
        // looping on it.
        if (!target && !paths)
            break;
        if (target && paths)
            config.jobs.push_back({*target, *paths});
    }
    return config;
}

BatchDatBuilder::MakeDatsConfig BatchDatBuilder::parseMakeDatsConfig(const QString &text)
{
    MakeDatsConfig config;
    ConfigCursor cursor(text);
    config.header = cursor.block(u"header"_s);
    config.datPath = folderWithSeparator(cursor.lineValue(u"datPath"_s).value_or(QString()));
    config.sourcePath = folderWithSeparator(cursor.lineValue(u"sourcePath"_s).value_or(QString()));
    config.logFile = cursor.lineValue(u"logFile"_s).value_or(QString());
    return config;
}

bool BatchDatBuilder::writeHeaderFile(const QString &folder, const std::optional<QString> &header)
{
    if (!header || header->isEmpty())
        return true;
    ReplaceFile file(folder + u"header.txt"_s);
    if (file.writeAll(DatWriter::kBom + DatWriter::toCrLf(*header).toUtf8()))
        return true;
    m_prompter.warning(u"Failed to write header file:"_s + file.path() + u" ("_s + file.reason() + u')');
    return false;
}

int BatchDatBuilder::runMakeDat(const QString &configPath)
{
    const QString text = readConfiguration(configPath);
    if (text.isEmpty())
        return kDone;
    const MakeDatConfig config = parseMakeDatConfig(text);
    bool failed = config.tempDat && !writeHeaderFile(*config.tempDat, config.header);

    ZipListing listing;
    DatWriter writer(listing, m_prompter);
    writer.collectionRoot = collectionRoot;
    writer.recursive = true;
    writer.batch = true;
    writer.quietMode = quietMode;
    writer.onUnreadable = DatWriter::Unreadable::KeepOldDat;

    for (const Job &job : config.jobs) {
        const QString datPath = config.tempDat ? *config.tempDat + job.target : job.target;
        const QString leftAlone = u"\r\n"_s + datPath + u" was left as it was."_s;
        // A mistyped or unmounted folder must not empty the DAT.
        if (!QFileInfo(job.folder).isDir()) {
            m_prompter.warning(u"Source folder not found: "_s + job.folder + leftAlone);
            failed = true;
            continue;
        }
        if (const QString problem = folderProblem(job.folder); !problem.isEmpty()) {
            m_prompter.warning(u"Source folder cannot be read: "_s + job.folder + u" ("_s + problem + u')' + leftAlone);
            failed = true;
            continue;
        }
        // Up to date only when the DAT is whole: an interrupted run is done again.
        const DatWriter::Completeness state = DatWriter::completeness(datPath);
        const bool whole = state == DatWriter::Completeness::Whole || state == DatWriter::Completeness::Empty;
        if (config.tempDat && whole && fileAge(job.folder) <= fileAge(datPath))
            continue;
        const QStringList zips = DatWriter::zipsInFolder(job.folder, true);
        if (zips.isEmpty() && state == DatWriter::Completeness::Whole) {
            m_prompter.warning(u"Source folder holds no ZIP files: "_s + job.folder + leftAlone);
            failed = true;
            continue;
        }
        // The companion stays empty in this form; it is written first, so the
        // DAT, whose age decides what is up to date, comes last.
        ReplaceFile pat(DatWriter::patPathFor(datPath));
        if (!pat.writeAll(DatWriter::kBom)) {
            m_prompter.warning(DatWriter::failureText(pat));
            return kFailed;
        }
        writer.datPath = datPath;
        switch (writer.buildDat(zips, false)) {
        case DatWriter::BuildResult::Written:
            break;
        case DatWriter::BuildResult::UnreadableZip:
            failed = true;
            break;
        case DatWriter::BuildResult::WriteFailed:
            return kFailed;
        }
    }
    return failed ? kFailed : kDone;
}

int BatchDatBuilder::runMakeDats(const QString &configPath)
{
    const QString text = readConfiguration(configPath);
    if (text.isEmpty())
        return kDone;
    const MakeDatsConfig config = parseMakeDatsConfig(text);
    const std::unique_ptr<Mirror> mirror = openMirror(config.sourcePath, config.datPath);
    if (!mirror)
        return kRefused;
    RunLog log(config.logFile, m_prompter);
    bool failed = !writeHeaderFile(config.datPath, config.header);
    const StepResult built = build(*mirror, log);
    failed = failed || built != StepResult::Done;
    // A build stopped by a write error deletes nothing either.
    if (built != StepResult::Stopped)
        failed = !cleanup(*mirror, log) || failed;
    return failed || log.failed() ? kFailed : kDone;
}

std::unique_ptr<BatchDatBuilder::Mirror> BatchDatBuilder::openMirror(const QString &sourcePath, const QString &datPath)
{
    // Without both folders there is no tree to mirror, and an empty folder
    // must not stand for the file-system root.
    if (sourcePath.isEmpty() || datPath.isEmpty()) {
        m_prompter.warning(u"The configuration names no "_s + (sourcePath.isEmpty() ? u"source"_s : u"DAT"_s)
                           + u" folder."_s + kNothingDone);
        return nullptr;
    }
    // A missing, unmounted or unreadable source would look like a tree whose
    // ZIPs are all gone, and the cleanup would delete every DAT.
    const QString source = CSADirRead::stripTrailingSeparators(sourcePath);
    if (!QFileInfo(source).isDir()) {
        m_prompter.warning(u"Source folder not found: "_s + sourcePath + kNothingDone);
        return nullptr;
    }
    if (const QString problem = folderProblem(source); !problem.isEmpty()) {
        m_prompter.warning(u"Source folder cannot be read: "_s + sourcePath + u" ("_s + problem + u')' + kNothingDone);
        return nullptr;
    }
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    const QString resolvedDat = resolvedPath(datPath);
    if (isInside(resolvedDat, canonicalSource) || isInside(canonicalSource, resolvedDat)) {
        m_prompter.warning(u"The DAT folder "_s + datPath + u" must not be the source folder "_s + sourcePath
                           + u", lie inside it or hold it."_s + kNothingDone);
        return nullptr;
    }
    const QString datRoot = walkerRoot(datPath);
    if (!QDir().mkpath(datRoot)) {
        m_prompter.warning(u"Cannot create the DAT folder "_s + datPath + kNothingDone);
        return nullptr;
    }

    auto mirror = std::make_unique<Mirror>(datRoot + u".tarvolend-mirror.lock"_s);
    // A live run keeps its lock however long it takes; a crashed one's is taken over.
    mirror->lock.setStaleLockTime(0);
    if (!mirror->lock.tryLock(0)) {
        m_prompter.warning(u"Another run is building the DATs in "_s + datPath + kNothingDone);
        return nullptr;
    }
    mirror->sourceRoot = walkerRoot(sourcePath);
    mirror->datRoot = datRoot;
    mirror->canonicalDatRoot = QFileInfo(datRoot).canonicalFilePath();

    CSADirRead walker;
    walker.CollectFolders(sourcePath, true);
    walker.CollectEntries(u"*.zip"_s, true, false);
    walker.SortEntries(CSADirRead::SortOrder::NewestFirst);
    for (const CSADirRead::FileEntry &zip : walker.files()) {
        if (zip.path.startsWith(mirror->sourceRoot))
            mirror->zips.push_back(zip);
    }
    if (mirror->zips.empty()) {
        m_prompter.warning(u"Source folder holds no ZIP files: "_s + sourcePath + kNothingDone);
        return nullptr;
    }
    return mirror;
}

bool BatchDatBuilder::buildPerZipDats(const QString &sourcePath, const QString &datPath, const QString &logFile)
{
    zipsLookedAt = 0;
    const std::unique_ptr<Mirror> mirror = openMirror(sourcePath, datPath);
    RunLog log(logFile, m_prompter);
    return mirror && build(*mirror, log) == StepResult::Done && !log.failed();
}

bool BatchDatBuilder::cleanupOrphanDats(const QString &sourcePath, const QString &datPath, const QString &logFile)
{
    datsChecked = 0;
    datsDeleted = 0;
    const std::unique_ptr<Mirror> mirror = openMirror(sourcePath, datPath);
    RunLog log(logFile, m_prompter);
    return mirror && cleanup(*mirror, log) && !log.failed();
}

BatchDatBuilder::StepResult BatchDatBuilder::build(const Mirror &mirror, RunLog &log)
{
    zipsLookedAt = 0;
    bool failed = false;
    ZipListing listing;
    DatWriter writer(listing, m_prompter);
    writer.collectionRoot = collectionRoot;
    const auto fileBytes = [](const QString &block) { return DatWriter::kBom + DatWriter::toCrLf(block).toUtf8(); };
    const auto writeMirrorFile = [&](const QString &path, const QByteArray &bytes, const QString &kind) {
        ReplaceFile file(path);
        if (file.writeAll(bytes))
            return true;
        log.write(u'\r' + kind + u" not written"_s);
        m_prompter.warning(DatWriter::failureText(file));
        return false;
    };

    for (const CSADirRead::FileEntry &zip : mirror.zips) {
        log.write(u'\n' + zip.path);
        ++zipsLookedAt;
        // Built from the part below the source folder, so every file written
        // stays inside the DAT folder whatever the folder names hold.
        const QString relativeDat = relativeDatFor(zip.path.mid(mirror.sourceRoot.size()));
        const QString dat = mirror.datRoot + relativeDat;
        const QString pat = mirror.datRoot + relativePatFor(relativeDat);

        // Up to date only when both files are whole: an interrupted or failed
        // run left them for this one to finish.
        const quint32 zipAge = fileAge(zip.path);
        if (zipAge <= fileAge(dat) && zipAge <= fileAge(pat)
            && DatWriter::completeness(dat) == DatWriter::Completeness::Whole
            && DatWriter::completeness(pat) == DatWriter::Completeness::Whole) {
            log.write(u"-->up to date"_s);
            continue;
        }

        // Neither file may lead out of the DAT folder, through a linked
        // folder or a link in the file's place; the mirror's sub-folders are
        // made as needed below a folder that does not.
        if (!isInside(resolvedPath(dat), mirror.canonicalDatRoot)
            || !isInside(resolvedPath(pat), mirror.canonicalDatRoot)) {
            log.write(u"\rleads outside the DAT folder"_s);
            m_prompter.warning(u"Not written, it leads outside the DAT folder: "_s + dat);
            failed = true;
            continue;
        }
        QDir().mkpath(QFileInfo(dat).path());

        // An unreadable ZIP keeps its old DAT; being older than the ZIP, it
        // is tried again next time.
        if (!writer.loadZipListing(zip.path)) {
            log.write(u"\rzip2map4 error"_s);
            m_prompter.warning(u"Cannot read ZIP file: "_s + zip.path + u" ("_s + DatWriter::unreadableReason(zip.path)
                               + u")\r\nIts DAT was left as it was."_s);
            failed = true;
            continue;
        }
        const QByteArray datBytes = fileBytes(writer.formatGameBlock(zip.path, false, true));
        const QByteArray patBytes = fileBytes(writer.formatGameBlock(zip.path, true, false));
        if (!writer.hashRefusal().isEmpty()) {
            log.write(u"\rno sha1: "_s + writer.hashRefusal());
            m_prompter.warning(u"No SHA-1 values for "_s + zip.path + u": "_s + writer.hashRefusal());
            failed = true;
        }

        // A write that fails (a full disk, say) stops the run: each file
        // stays as it was, and the next run carries on from here.
        if (!writeMirrorFile(dat, datBytes, u"dat"_s))
            return StepResult::Stopped;
        log.write(u" wrote dat, "_s);
        if (!writeMirrorFile(pat, patBytes, u"pat"_s))
            return StepResult::Stopped;
        log.write(u"wrote pat"_s);
    }
    log.write(u"\r\n"_s + stamp() + u"\r\n dat / pat creation finished : "_s + QString::number(zipsLookedAt)
              + u" dat files created\n"_s);
    return failed ? StepResult::Failed : StepResult::Done;
}

bool BatchDatBuilder::cleanup(const Mirror &mirror, RunLog &log)
{
    datsChecked = 0;
    datsDeleted = 0;
    bool ok = true;
    // The whole step is logged with one write, so the log is opened once.
    QString logText = u"dat/pat cleanup started @"_s + stamp() + u"\r\n"_s;

    // The DATs the ZIPs map to: checking against these rather than mapping
    // back finds GAME.ZIP for GAME.dat on a case-sensitive file system.
    QSet<QString> wanted;
    for (const CSADirRead::FileEntry &zip : mirror.zips)
        wanted.insert(relativeDatFor(zip.path.mid(mirror.sourceRoot.size())));

    // Links are not followed: what they lead to is not the DAT tree's.
    CSADirRead dats;
    dats.setFollowLinks(false);
    dats.CollectFolders(mirror.datRoot, true);
    dats.CollectEntries(u"*.dat"_s, true, false);
    dats.SortEntries(CSADirRead::SortOrder::ByPath);
    // Source folders by whether they can be listed.
    QHash<QString, bool> listable;
    for (const CSADirRead::FileEntry &dat : dats.files()) {
        if (!dat.path.startsWith(mirror.datRoot))
            continue;
        ++datsChecked;
        const QString relativeDat = dat.path.mid(mirror.datRoot.size());
        if (wanted.contains(relativeDat))
            continue;
        // Only a ZIP that is certainly gone loses its DAT: not when it is
        // there after all, nor when its folder exists but cannot be listed.
        QString relativeZip = relativeDat;
        relativeZip.replace(u".dat"_s, u".zip"_s);
        const QFileInfo zip(mirror.sourceRoot + relativeZip);
        if (zip.exists())
            continue;
        const QString zipFolder = zip.path();
        auto known = listable.constFind(zipFolder);
        if (known == listable.constEnd())
            known = listable.insert(zipFolder, !QFileInfo::exists(zipFolder) || folderProblem(zipFolder).isEmpty());
        if (!*known)
            continue;

        const QString pat = mirror.datRoot + relativePatFor(relativeDat);
        if (!removeInside(dat.path, mirror.canonicalDatRoot) || !removeInside(pat, mirror.canonicalDatRoot)) {
            m_prompter.warning(u"Cannot delete "_s + dat.path + u" or "_s + pat);
            ok = false;
            continue;
        }
        ++datsDeleted;
        logText += u'\n' + dat.path + u" deleted dat+pat, "_s;
    }
    logText += u"\r\n"_s + stamp() + u"\r\n dat / pat cleanup finished : "_s + QString::number(datsChecked)
               + u" dat files checked\n"_s;
    log.write(logText);
    return ok;
}

namespace {

// The configuration file an entry point runs, or why there is none.
std::optional<QString> findConfiguration(const QString &argument, const QString &programFolder, Prompter &prompter)
{
    if (argument.isEmpty()) {
        prompter.warning(u"No configuration file named."_s);
        return std::nullopt;
    }
    const QString path = BatchDatBuilder::resolveConfigPath(argument, programFolder);
    if (!QFileInfo(path).isFile()) {
        QString text = u"Configuration file not found: "_s + path;
        if (QDir::isRelativePath(argument))
            text += u"\r\nA relative name is taken from the program's folder, "_s + programFolder
                    + u"; give the full path of a file elsewhere."_s;
        prompter.warning(text);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.warning(u"Cannot read configuration file: "_s + path + u" ("_s + file.errorString() + u')');
        return std::nullopt;
    }
    return path;
}

} // namespace

int runMakeDat(const QString &configArgument, const QString &programFolder, Prompter &prompter, bool quietMode)
{
    const std::optional<QString> config = findConfiguration(configArgument, programFolder, prompter);
    if (!config)
        return BatchDatBuilder::kRefused;
    BatchDatBuilder builder(prompter);
    builder.quietMode = quietMode;
    return builder.runMakeDat(*config);
}

int runMakeDats(const QString &configArgument, const QString &programFolder, const AppSettings &settings,
                Prompter &prompter, bool quietMode)
{
    const std::optional<QString> config = findConfiguration(configArgument, programFolder, prompter);
    if (!config)
        return BatchDatBuilder::kRefused;
    BatchDatBuilder builder(prompter);
    builder.quietMode = quietMode;
    builder.collectionRoot = settings.collectionPath;
    return builder.runMakeDats(*config);
}
