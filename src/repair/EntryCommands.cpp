#include "repair/EntryCommands.h"

#include "archive/ZipEditRoutines.h"
#include "archive/ZipEditor.h"
#include "archive/ZipReader.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/FileVerdicts.h"
#include "base/ColourCell.h"
#include "base/ListTable.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "catalogue/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The ZIP's listing as the file list was filled from it: names without the
// common top folder, which is kept beside them.
ZipListing readShownListing(const QString &zipPath)
{
    ZipListing listing;
    LoadZipListing(listing, zipPath, true, false, {});
    return listing;
}

// Files extracted only to be put into another archive: each goes once it is
// stored, and whatever is left goes when the command ends, also on an error.
class ExtractedFiles
{
public:
    explicit ExtractedFiles(std::vector<std::pair<int, QString>> files) : m_files(std::move(files)) {}
    ~ExtractedFiles()
    {
        for (const auto &[row, path] : m_files)
            QFile::remove(path);
    }
    ExtractedFiles(const ExtractedFiles &) = delete;
    ExtractedFiles &operator=(const ExtractedFiles &) = delete;

    const std::vector<std::pair<int, QString>> &files() const { return m_files; }
    // The file extracted for row, or empty.
    QString fileOf(int row) const
    {
        for (const auto &[r, path] : m_files)
            if (r == row)
                return path;
        return {};
    }

private:
    std::vector<std::pair<int, QString>> m_files;
};

QString withoutLeadingSeparators(const QString &name)
{
    qsizetype lead = 0;
    while (lead < name.size() && (name[lead] == u'\\' || name[lead] == u'/'))
        ++lead;
    return name.mid(lead);
}

} // namespace

EntryCommands::EntryCommands(CollectionScan &scan, ListTable &zipList, ListTable &fileList, const Catalogue &catalogue,
                             Prompter &prompter, bool quiet)
    : m_scan(scan), m_zipList(zipList), m_fileList(fileList), m_catalogue(catalogue), m_prompter(prompter),
      m_quiet(quiet)
{
}

QString EntryCommands::entryNameOfRow(const ListTable &fileList, int row)
{
    QString name = fileList.cell(row, FileColumn::name);
    const QString type = fileList.cell(row, FileColumn::type);
    if (!type.isEmpty())
        name += u'.' + type;
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

QString EntryCommands::shownZipPath() const
{
    const int row = m_zipList.firstSelectedRow();
    return row < 0 ? QString() : m_scan.zipFolder + m_zipList.cell(row, ZipColumn::filename);
}

void EntryCommands::deleteFromZip()
{
    const QString zip = shownZipPath();
    const std::vector<int> rows = m_fileList.selectedRows();
    if (zip.isEmpty() || rows.empty())
        return;
    if (!m_prompter.question(QString::asprintf("Delete %d file(s)?", int(rows.size()))))
        return;
    const QString folder = readShownListing(zip).commonFolder;
    ZipEditor editor;
    editor.openForUpdate(zip);
    for (int row : rows) {
        const std::optional<int> index = editor.findEntry(folder + entryNameOfRow(m_fileList, row));
        if (!index) {
            m_prompter.warning(QStringLiteral("Error modifying zip file"));
            break;
        }
        editor.deleteEntries({*index});
    }
    editor.close();
    m_scan.showZipFiles();
}

void EntryCommands::renameZipFile(const AskName &askName)
{
    const QString zip = shownZipPath();
    const int row = m_fileList.firstSelectedRow();
    if (zip.isEmpty() || row < 0)
        return;
    const QString oldName = entryNameOfRow(m_fileList, row);
    QString entered = oldName;
    if (!askName(entered))
        return;
    entered.replace(u'\t', u' ');
    const QString folder = readShownListing(zip).commonFolder;
    const ZipEditResult result = RenameZipEntry(
        zip, folder + oldName, folder + withoutLeadingSeparators(entered.trimmed()), m_prompter, m_quiet);
    if (result != ZipEditResult::Done)
        m_prompter.warning(QStringLiteral("Something bad happened\r\n"));
    m_scan.showZipFiles();
}

std::vector<std::pair<int, QString>> EntryCommands::extractHere()
{
    std::vector<std::pair<int, QString>> extracted;
    const QString zip = shownZipPath();
    if (zip.isEmpty())
        return extracted;
    const QString folder = readShownListing(zip).commonFolder;
    ZipEditor editor;
    editor.openForUpdate(zip);
    for (int row : m_fileList.selectedRows()) {
        const std::optional<int> index = editor.findEntry(folder + entryNameOfRow(m_fileList, row));
        QString written;
        if (index && editor.extractEntry(*index, m_scan.zipFolder, QString(), &written)
            && !editor.entryInfo(*index).name.endsWith(u'\\'))
            extracted.emplace_back(row, written);
    }
    editor.discard();
    return extracted;
}

void EntryCommands::extractToZip(const AskName &askName)
{
    const int zipRow = m_zipList.firstSelectedRow();
    if (zipRow < 0 || m_fileList.selectedRows().empty())
        return;
    const QString relative = m_zipList.cell(zipRow, ZipColumn::filename);
    const qsizetype cut = std::max(relative.lastIndexOf(u'/'), relative.lastIndexOf(u'\\'));
    const QString folderPart = relative.left(cut + 1);
    const QString game = m_zipList.cell(zipRow, ZipColumn::newFilename);
    const bool named = !game.isEmpty() && game != noGoodMatchesText() && game != perfectText() && game != badZipText();
    QString target = named ? folderPart + game : relative;
    if (!askName(target) || target.isEmpty())
        return;

    Progress progress(m_prompter, m_quiet, QStringLiteral("Unzipping file..."));
    const ExtractedFiles extracted(extractHere());
    const QString targetPath = m_scan.zipFolder + target;
    for (const auto &[row, path] : extracted.files()) {
        AddFileToZip(targetPath, path, m_prompter);
        QFile::remove(path);
    }
    bool listed = false;
    for (int r = 0; r < m_zipList.rowCount() && !listed; ++r)
        listed = m_zipList.cell(r, ZipColumn::filename) == target;
    if (!listed)
        m_zipList.appendRow({CellColours::plain.toString(), target, QString(), QString(), QString(), QString(),
                             QString()});
    m_scan.showZipFiles();
}

void EntryCommands::touchFiles(const AskTimestamp &askTimestamp)
{
    const QString zip = shownZipPath();
    if (zip.isEmpty())
        return;
    const ZipListing listing = readShownListing(zip);
    for (int row : m_fileList.selectedRows()) {
        const QString name = entryNameOfRow(m_fileList, row);
        const auto entry = listing.entries.find(name);
        quint32 when = entry == listing.entries.end() ? 0 : entry->second.dosDateTime;
        if (!askTimestamp(when, name + QStringLiteral("  ") + formatDosDateTime(when)))
            continue;
        SetZipEntryTime(zip, listing.commonFolder + name, when, m_prompter, m_quiet);
    }
    m_scan.showZipFiles();
}

void EntryCommands::addToJunkArchive(const QString &junkArchive)
{
    if (junkArchive.isEmpty() || shownZipPath().isEmpty())
        return;
    QDir().mkpath(QFileInfo(junkArchive).absolutePath());
    const ExtractedFiles extracted(extractHere());
    for (int row : m_fileList.selectedRows()) {
        const QString path = extracted.fileOf(row);
        if (!path.isEmpty()) {
            AddFileToZip(junkArchive, path, m_prompter);
            QFile::remove(path);
        }
        const quint32 size = m_fileList.cell(row, FileColumn::size).toUInt();
        const quint32 crc = m_fileList.cell(row, FileColumn::crc).toUInt(nullptr, 16);
        if (const ContentIndexEntry *content = m_catalogue.findContent(makeContentKey(size, crc)))
            m_prompter.warning(QString::asprintf("This spammy file exists in %d zips.  Delete 'em too?",
                                                 content->otherGameCount));
    }
}

void EntryCommands::addDroppedFiles(const QStringList &paths)
{
    if (m_zipList.selectedRows().size() != 1)
        return;
    const QString zip = shownZipPath();
    for (const QString &path : paths) {
        // A folder has no content to store.
        if (QFileInfo(path).isFile())
            AddFileToZip(zip, path, m_prompter);
    }
    m_scan.showZipFiles();
}

void EntryCommands::unzipToDosBox(const QString &dosBoxFolder)
{
    const QString zip = shownZipPath();
    // Without a DOSBox folder the names would land below the file-system root.
    if (zip.isEmpty() || dosBoxFolder.trimmed().isEmpty())
        return;
    // Entries that cannot be unpacked are simply missing from the folder.
    UnzipAll(zip, dosBoxFolder);
}
