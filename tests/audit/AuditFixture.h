#pragma once

#include "base/ListTable.h"
#include "archive/ZipListing.h"
#include "audit/AuditTypes.h"
#include "audit/CollectionScan.h"
#include "audit/IgnoreList.h"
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
    AuditFixture() : scan(catalogue, listing, ignore, prompter, zipList, fileList)
    {
        ignore.ignoreEnabled = true;
        scan.zipFolder = folder() + u'/';
    }

    QString folder() const { return m_dir.path(); }

    // Adds one game to the catalogue the way the DAT reader builds it.
    qint32 addGame(const QString &name, const std::vector<FileSpec> &files, bool marker = false)
    {
        const auto id = qint32(catalogue.gameCount);
        catalogue.game(id).name = name;
        quint32 total = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const FileSpec &f = files[i];
            catalogue.insertCatalogueFile(f.name, quint32(f.data.size()),
                                          QString::number(ZipBuilder::crc32(f.data), 16), f.dos, qint32(i));
            total += quint32(f.data.size());
        }
        GameRecord &game = catalogue.game(id);
        game.fileCount = qint32(files.size());
        game.totalSize = total;
        game.statusBits = marker ? kMarkerStatusBit : 0;
        ++catalogue.gameCount;
        catalogue.datLoaded = true;
        return id;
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
    ScriptedPrompter prompter;
    ListTable zipList{zipListHeading()};
    ListTable fileList{fileListHeading()};
    CollectionScan scan;

private:
    QTemporaryDir m_dir;
};

// Distinct contents, each a different size so no two share a key by accident.
inline QByteArray content(int n) { return QByteArray(100 + n * 7, char('a' + n % 26)); }
