#include "database/CollectionDb.h"

#include "base/Progress.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "database/CQZRSet.h"
#include "database/DbConnection.h"
#include "database/QzrSchema.h"
#include "naming/CdizInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace {
// The columns a load reads beyond what the file name says, in this order.
enum LoadColumn {
    FileName,
    Name83,
    Play,
    Setup,
    Notes,
    ExoName,
    DosId,
    DateAdded,
    LastModified,
    MobyUrl,
    Ftp,
    InQzr,
    TitleTranslation,
    TitleTransliteration,
    TitleBox,
    TitleScreen,
    MajorId,
    MinorId,
    DfMajorId,
    DfMinorId,
    GroupId,
    FirstMediaFlag, // media_360k to cpu_pentium, fifteen flags
};

const char *const kLoadColumns[] = {
    "filename",
    "83name",
    "play",
    "setup",
    "notes",
    "eXoName",
    "DOSID",
    "Date Added",
    "Last Modified",
    "mobyURL",
    "FTP",
    "in_QZR",
    "title_translation",
    "title_transliteration",
    "title_box",
    "title_screen",
    "majorID",
    "minorID",
    "df_majorID",
    "df_minorID",
    "groupID",
    "media_360k",
    "media_720k",
    "media_1200k",
    "media_1440k",
    "media_cart",
    "media_cd",
    "media_dl",
    "media_home",
    "cd_audio",
    "cpu_8086",
    "cpu_8088",
    "cpu_286",
    "cpu_386",
    "cpu_486",
    "cpu_pentium",
};

bool EntryRecord::*const kMediaFlags[] = {
    &EntryRecord::media360k, &EntryRecord::media720k, &EntryRecord::media1200k, &EntryRecord::media1440k,
    &EntryRecord::mediaCart, &EntryRecord::mediaCD,   &EntryRecord::mediaDL,    &EntryRecord::mediaHome,
    &EntryRecord::cdAudio,   &EntryRecord::cpu8086,   &EntryRecord::cpu8088,    &EntryRecord::cpu286,
    &EntryRecord::cpu386,    &EntryRecord::cpu486,    &EntryRecord::cpuPentium,
};

qint32 integerOf(const QVariant &value) { return value.isNull() ? QzrSchema::kNullInteger : value.toInt(); }

bool flagOf(const QVariant &value) { return QzrSchema::normalised(QzrSchema::Type::Flag, value).toBool(); }
} // namespace

CollectionDb::CollectionDb() : updateLogPath(perUserDataFolder() + QStringLiteral("/dailyUpdates.log")) {}

void CollectionDb::EnsureDatabase(Prompter &prompter, bool quiet)
{
    if (dbLoaded)
        return;
    if (dbPath.isEmpty()) {
        const QString picked =
            prompter.chooseOpenFile(QStringLiteral("Gimme a accdb file please..."), QString(),
                                    QStringLiteral("dat files (*.accdb);;SQLite files (*.sqlite *.sqlite3 *.db)"));
        if (!picked.isEmpty()) {
            dbPath = picked;
            storeSetting(QStringLiteral("MDBFolders"), picked);
        }
        return;
    }
    LoadDatabase(dbPath, prompter, quiet);
}

void CollectionDb::LoadDatabase(const QString &path, Prompter &prompter, bool quiet)
{
    if (dbLoaded)
        return;
    Progress progress(prompter, quiet, QStringLiteral("Loading .mdb file..."));
    if (!DbConnection::isConnectionString(path) && !path.isEmpty())
        QDir().mkpath(QFileInfo(path).absolutePath());
    DbConnection connection(path);
    connection.ensureTable();
    QStringList names;
    for (const char *name : kLoadColumns)
        names << connection.quoted(QLatin1String(name));
    QSqlQuery query = connection.run(QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
                                     + QStringLiteral(" FROM ") + connection.table() + QStringLiteral(" ORDER BY ")
                                     + connection.quoted(QStringLiteral("filename")) + QStringLiteral(" ASC"));
    idSearchStart = kFirstFreeMajorID;
    const CdizInfo parser;
    EntryRecord &e = currentEntry;
    while (query.next()) {
        parser.ParseName(query.value(FileName).toString(), true, e, false);
        e.name83 = query.value(Name83).toString();
        e.play = query.value(Play).toString();
        e.setup = query.value(Setup).toString();
        e.notes = query.value(Notes).toString();
        e.eXoName = query.value(ExoName).toString();
        e.DOSID = query.value(DosId).toString();
        e.dateAdded = query.value(DateAdded).toDateTime();
        e.lastModified = query.value(LastModified).toDateTime();
        e.mobyURL = query.value(MobyUrl).toString();
        e.ftp = flagOf(query.value(Ftp));
        e.inQZR = flagOf(query.value(InQzr));
        e.titleTranslation = query.value(TitleTranslation).toString();
        e.titleTransliteration = query.value(TitleTransliteration).toString();
        e.titleBox = query.value(TitleBox).toString();
        e.titleScreen = query.value(TitleScreen).toString();
        for (int i = 0; i < int(std::size(kMediaFlags)); ++i)
            e.*kMediaFlags[i] = flagOf(query.value(FirstMediaFlag + i));
        e.majorID = e.inQZR ? integerOf(query.value(MajorId)) : -1;
        e.minorID = e.inQZR ? integerOf(query.value(MinorId)) : -1;
        e.dfMajorID = integerOf(query.value(DfMajorId));
        e.dfMinorID = integerOf(query.value(DfMinorId));
        // An empty df_majorID means derived from nothing.
        if (e.dfMajorID == QzrSchema::kNullInteger) {
            e.dfMajorID = 0;
            e.dfMinorID = 0;
        }
        e.groupID = integerOf(query.value(GroupId));
        RegisterEntry(e);
    }
    dbLoaded = true;
}

void CollectionDb::RegisterEntry(const EntryRecord &record)
{
    nameIndex[record.fileName] = rowCount;
    entries.push_back(record);
    if (record.inQZR) {
        auto [at, inserted] = majorIndex.try_emplace(record.majorID, 0);
        at->second = std::max(at->second, record.minorID);
    }
    ++rowCount;
}

quint32 CollectionDb::NextFreeMajorID()
{
    quint32 c = idSearchStart;
    while (c < rowCount && majorIndex.count(qint32(c)))
        ++c;
    if (c >= rowCount)
        c = rowCount;
    idSearchStart = c;
    return c;
}

const EntryRecord *CollectionDb::find(const QString &fileName) const
{
    const auto at = nameIndex.find(fileName);
    return at == nameIndex.end() ? nullptr : &entries[at->second];
}

void CollectionDb::writeEntry(const EntryRecord &record, const QString &oldName) const
{
    DbConnection connection(dbPath);
    connection.ensureTable();
    connection.begin();
    CQZRSet row;
    row.FillRow(record);
    row.SetLanguageColumns(record.languages);
    row.addNew(connection);
    if (!oldName.isEmpty()) {
        // Rows carry no key of their own: the rows named oldName are read,
        // all deleted, and all but the first written back.
        const QString filename = connection.quoted(QStringLiteral("filename"));
        QSqlQuery named = connection.run(
            CQZRSet::selectAll(connection) + QStringLiteral(" WHERE ") + filename + QStringLiteral(" = ?"), {oldName});
        std::vector<CQZRSet> keep;
        bool first = true;
        while (named.next()) {
            if (!first)
                keep.push_back(CQZRSet::fromRow(named));
            first = false;
        }
        named.finish();
        if (!first) {
            connection.run(QStringLiteral("DELETE FROM ") + connection.table() + QStringLiteral(" WHERE ") + filename
                               + QStringLiteral(" = ?"),
                           {oldName});
            for (const CQZRSet &other : keep)
                other.addNew(connection);
        }
    }
    connection.commit();
}
