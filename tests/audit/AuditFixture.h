#pragma once

#include "archive/ZipListing.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/IgnoreList.h"
#include "base/ListTable.h"
#include "base/RunFlags.h"
#include "base/Settings.h"
#include "catalogue/Catalogue.h"
#include "common/ScriptedPrompter.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"

#include <QTemporaryDir>

#include <vector>

// One file of a game or a ZIP: name (backslashes in catalogue form), content, time.
struct FileSpec
{
    QString name;
    QByteArray data;
    quint32 dos = 0x28216000u; // 2000-01-01 12:00:00
};

// A ZIP folder, a catalogue, an ignore list and the two lists, wired into one
// CollectionScan as the main window wires them.
class AuditFixture
{
public:
    AuditFixture() : scan(catalogue, listing, ignore, settings, flags, prompter, zipList, fileList)
    {
        ignore.ignoreEnabled = true;
        scan.zipFolder = folder() + u'/';
    }

    QString folder() const { return m_dir.path(); }

    // Adds one game to the catalogue the way the DAT reader builds it.
    qint32 addGame(const QString &name, const std::vector<FileSpec> &files, bool marker = false)
    {
        std::vector<FileRecord> records;
        for (const FileSpec &f : files) {
            FileRecord record;
            record.name = f.name;
            record.size = quint32(f.data.size());
            record.crc = ZipBuilder::crc32(f.data);
            record.dosDateTime = f.dos;
            records.push_back(record);
        }
        catalogue.datLoaded = true;
        return catalogue.addGame(name, records, marker ? kMarkerStatusBit : 0);
    }

    // Writes a ZIP below the folder; names use '\' or '/' between folders.
    void writeZip(const QString &relative, const std::vector<FileSpec> &files)
    {
        ZipBuilder zip;
        for (const FileSpec &f : files) {
            QString name = f.name;
            name.replace(u'\\', u'/');
            if (name.endsWith(u'/'))
                zip.addFolder(name, f.dos);
            else
                zip.add(name, f.data, f.dos);
        }
        ASSERT_TRUE(zip.write(folder() + u'/' + relative));
    }

    // Lists the folder and scans every row.
    void listAndScanAll()
    {
        scan.listZips();
        zipList.selectAll();
        scan.scanSelectedZips();
    }

    void setIgnoreText(const QString &text) { ignore.loadFromText(text, prompter); }

    // Selects one ZIP row alone and shows its files.
    void showRow(int row)
    {
        zipList.deselectAll();
        zipList.select(row);
        scan.showZipFiles();
    }

    // Index of the file-list row whose name and type cells give entry.
    int fileRow(const QString &base, const QString &type) const
    {
        for (int r = 0; r < fileList.rowCount(); ++r) {
            if (fileList.cell(r, FileColumn::name) == base && fileList.cell(r, FileColumn::type) == type)
                return r;
        }
        return -1;
    }

    Catalogue catalogue;
    ZipListing listing;
    IgnoreList ignore;
    AppSettings settings;
    RunFlags flags;
    ScriptedPrompter prompter;
    ListTable zipList{zipListHeading()};
    ListTable fileList{fileListHeading()};
    CollectionScan scan;

private:
    QTemporaryDir m_dir;
};

// Distinct contents, each a different size so no two share a key by accident.
inline QByteArray content(int n) { return QByteArray(100 + n * 7, char('a' + n % 26)); }
