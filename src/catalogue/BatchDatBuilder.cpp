#include "catalogue/BatchDatBuilder.h"

#include "base/CodePage.h"
#include "base/Settings.h"
#include "archive/CSADirRead.h"
#include "archive/ZipListing.h"
#include "catalogue/DatWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

} // namespace

BatchDatBuilder::BatchDatBuilder(Prompter &prompter) : m_prompter(prompter) {}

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
        return false;
    return DatWriter::createUtf8File(folder + u"header.txt"_s, DatWriter::toCrLf(*header));
}

int BatchDatBuilder::runMakeDat(const QString &configPath)
{
    const QString text = readConfiguration(configPath);
    if (text.isEmpty())
        return 0;
    const MakeDatConfig config = parseMakeDatConfig(text);
    if (config.tempDat)
        writeHeaderFile(*config.tempDat, config.header);

    ZipListing listing;
    DatWriter writer(listing, m_prompter);
    writer.collectionRoot = collectionRoot;
    writer.recursive = true;
    writer.batch = true;
    writer.quietMode = quietMode;

    for (const Job &job : config.jobs) {
        const QString datPath = config.tempDat ? *config.tempDat + job.target : job.target;
        if (config.tempDat && fileAge(job.folder) <= fileAge(datPath))
            continue;
        if (!DatWriter::createUtf8File(datPath, QString()))
            return 1;
        // The companion stays empty here; it exists so both files travel together.
        if (!DatWriter::createUtf8File(DatWriter::patPathFor(datPath), QString()))
            return 1;
        writer.datPath = datPath;
        writer.buildDatFromFolder(job.folder, false);
    }
    return 0;
}

int BatchDatBuilder::runMakeDats(const QString &configPath)
{
    const QString text = readConfiguration(configPath);
    if (text.isEmpty())
        return 0;
    const MakeDatsConfig config = parseMakeDatsConfig(text);
    // Without both folders there is no tree to mirror, and an empty folder
    // must not stand for the file-system root.
    if (config.datPath.isEmpty() || config.sourcePath.isEmpty())
        return 0;
    writeHeaderFile(config.datPath, config.header);
    buildPerZipDats(config.sourcePath, config.datPath, config.logFile);
    cleanupOrphanDats(config.sourcePath, config.datPath, config.logFile);
    return 0;
}

void BatchDatBuilder::log(const QString &logFile, const QString &text)
{
    if (logFile.isEmpty())
        return;
    ZipListing unused;
    DatWriter(unused, m_prompter).appendToFile(logFile, text);
}

void BatchDatBuilder::buildPerZipDats(const QString &sourcePath, const QString &datPath, const QString &logFile)
{
    zipsLookedAt = 0;
    if (sourcePath.isEmpty() || datPath.isEmpty())
        return;
    const QString sourceRoot = walkerRoot(sourcePath);
    const QString datRoot = walkerRoot(datPath);

    CSADirRead walker;
    walker.CollectFolders(sourcePath, true);
    walker.CollectEntries(u"*.zip"_s, true, false);
    walker.SortEntries(CSADirRead::SortOrder::NewestFirst);

    ZipListing listing;
    DatWriter writer(listing, m_prompter);
    writer.collectionRoot = collectionRoot;

    for (const CSADirRead::FileEntry &zip : walker.files()) {
        if (!zip.path.startsWith(sourceRoot))
            continue;
        log(logFile, u'\n' + zip.path);
        ++zipsLookedAt;
        // Built from the part below the source folder, so every file written
        // stays inside the DAT folder whatever the folder names hold.
        const QString relativeDat = relativeDatFor(zip.path.mid(sourceRoot.size()));
        const QString dat = datRoot + relativeDat;
        const QString pat = datRoot + relativePatFor(relativeDat);

        const quint32 zipAge = fileAge(zip.path);
        if (zipAge <= fileAge(dat) && zipAge <= fileAge(pat)) {
            log(logFile, u"-->up to date"_s);
            continue;
        }
        QFile::remove(dat);
        QFile::remove(pat);
        if (!writer.loadZipListing(zip.path))
            log(logFile, u"\rzip2map4 error"_s);
        writer.appendToFile(dat, writer.formatGameBlock(zip.path, false, true));
        log(logFile, u" wrote dat, "_s);
        writer.appendToFile(pat, writer.formatGameBlock(zip.path, true, false));
        log(logFile, u"wrote pat"_s);
    }
    log(logFile, u"\r\n"_s + stamp() + u"\r\n dat / pat creation finished : "_s + QString::number(zipsLookedAt)
                     + u" dat files created\n"_s);
}

void BatchDatBuilder::cleanupOrphanDats(const QString &sourcePath, const QString &datPath, const QString &logFile)
{
    datsChecked = 0;
    datsDeleted = 0;
    if (sourcePath.isEmpty() || datPath.isEmpty())
        return;
    const QString sourceRoot = walkerRoot(sourcePath);
    const QString datRoot = walkerRoot(datPath);
    // The whole step is logged with one write, so the log is opened once.
    QString logText = u"dat/pat cleanup started @"_s + stamp() + u"\r\n"_s;

    // The DATs the ZIPs map to: checking against these rather than mapping
    // back finds GAME.ZIP for GAME.dat on a case-sensitive file system.
    CSADirRead zips;
    zips.CollectFolders(sourcePath, true);
    zips.CollectEntries(u"*.zip"_s, true, false);
    QSet<QString> wanted;
    for (const CSADirRead::FileEntry &zip : zips.files()) {
        if (zip.path.startsWith(sourceRoot))
            wanted.insert(relativeDatFor(zip.path.mid(sourceRoot.size())));
    }

    CSADirRead dats;
    dats.CollectFolders(datPath, true);
    dats.CollectEntries(u"*.dat"_s, true, false);
    dats.SortEntries(CSADirRead::SortOrder::ByPath);
    for (const CSADirRead::FileEntry &dat : dats.files()) {
        if (!dat.path.startsWith(datRoot))
            continue;
        ++datsChecked;
        const QString relativeDat = dat.path.mid(datRoot.size());
        if (wanted.contains(relativeDat))
            continue;
        QFile::remove(dat.path);
        QFile::remove(datRoot + relativePatFor(relativeDat));
        ++datsDeleted;
        logText += u'\n' + dat.path + u" deleted dat+pat, "_s;
    }
    logText += u"\r\n"_s + stamp() + u"\r\n dat / pat cleanup finished : "_s + QString::number(datsChecked)
               + u" dat files checked\n"_s;
    log(logFile, logText);
}

int runMakeDat(const QString &configArgument, const QString &programFolder, Prompter &prompter, bool quietMode)
{
    BatchDatBuilder builder(prompter);
    builder.quietMode = quietMode;
    return builder.runMakeDat(BatchDatBuilder::resolveConfigPath(configArgument, programFolder));
}

int runMakeDats(const QString &configArgument, const QString &programFolder, const AppSettings &settings,
                Prompter &prompter, bool quietMode)
{
    BatchDatBuilder builder(prompter);
    builder.quietMode = quietMode;
    builder.collectionRoot = settings.collectionPath;
    return builder.runMakeDats(BatchDatBuilder::resolveConfigPath(configArgument, programFolder));
}
