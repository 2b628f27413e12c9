#include "database/YearLists.h"

#include "base/CodePage.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "database/CollectionDb.h"
#include "database/DatabaseUpdates.h"
#include "naming/CdizInfo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kEol = QStringLiteral("\r\n");

// For example "game.zip |  needs disk 2\r\n": the file name, a bar, two spaces, then the notes.
QString missLine(const EntryRecord &entry) { return entry.fileName + QStringLiteral(" |  ") + entry.notes + kEol; }

bool isHave(const EntryRecord &entry) { return yearListOf(entry) == YearList::Have; }

// The three lists of one year (or of the "x" years).
struct YearTexts
{
    QString have;
    QString miss;
    QString todo;

    void add(const EntryRecord &entry)
    {
        switch (yearListOf(entry)) {
        case YearList::Miss:
            miss += missLine(entry);
            break;
        case YearList::Have:
            have += entry.fileName + kEol;
            break;
        case YearList::Todo:
            todo += entry.fileName + kEol;
            break;
        }
    }
};

class ListWriter
{
public:
    explicit ListWriter(const QString &folder) : m_folder(folder) {}

    void write(const QString &name, const QString &text)
    {
        ReplaceFile file(QDir(m_folder).filePath(name));
        // EF BB BF is the UTF-8 byte-order mark, written ahead of the text.
        if (!file.writeAll(QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8()))
            failures << file.path() + QStringLiteral(": ") + file.reason();
    }
    void writeYear(const QString &prefix, const YearTexts &texts, const QString &todoName)
    {
        write(prefix + QStringLiteral("Have.txt"), texts.have);
        write(prefix + QStringLiteral("Miss.txt"), texts.miss);
        write(prefix + todoName, texts.todo);
    }

    QStringList failures;

private:
    QString m_folder;
};

} // namespace

YearList yearListOf(const EntryRecord &entry)
{
    if (!entry.ftp)
        return YearList::Miss;
    return entry.inQZR ? YearList::Have : YearList::Todo;
}

// "199x" and "19XX" are vague; "1995" is not.
bool isVagueYear(const QString &year) { return year.endsWith(u'x', Qt::CaseInsensitive); }

QStringList missingListLines(const QString &text)
{
    // A run of CRs is one break, as lists from the old tool have them; CR LF
    // and a lone LF each end one line, so a blank line still ends the list.
    static const QRegularExpression lineEnd(QStringLiteral("\\r+\\n?|\\n"));
    // "a\r\r\nb\nc\r\n" splits to a, b, c and a trailing empty piece; "a\r\n\r\nb" keeps an empty
    // piece between a and b.
    QStringList lines = text.split(lineEnd);
    // Only a single trailing empty piece is dropped, the one the final line end leaves.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList writeYearLists(const CollectionDb &db, const QString &folder, int lastYear)
{
    ListWriter writer(folder);
    QString byYear;
    // Each year scans every entry, and the years run through lastYear inclusive. A year is matched
    // as exact text.
    for (int year = kFirstListYear; year <= lastYear; ++year) {
        const QString yearText = QString::number(year);
        YearTexts texts;
        for (const EntryRecord &entry : db.entries) {
            if (entry.year == yearText)
                texts.add(entry);
        }
        // byYear collects the Have lines in year order, with the vague years appended last.
        byYear += texts.have;
        writer.writeYear(yearText, texts, QStringLiteral("todo.txt"));
    }
    YearTexts vague;
    for (const EntryRecord &entry : db.entries) {
        if (isVagueYear(entry.year))
            vague.add(entry);
    }
    byYear += vague.have;
    // Every vague year, such as "198x" and "199x", shares one set of files under the "19xx"
    // prefix.
    writer.writeYear(QStringLiteral("19xx"), vague, QStringLiteral("Todo.txt"));

    QString master;
    QString alpha;
    for (const EntryRecord &entry : db.entries) {
        // Entries with ftp get the bare name; the rest get the miss line, notes included.
        master += entry.ftp ? entry.fileName + kEol : missLine(entry);
        if (isHave(entry))
            alpha += entry.fileName + kEol;
    }
    writer.write(QStringLiteral("master.txt"), master);
    writer.write(QStringLiteral("alpha.txt"), alpha);
    writer.write(QStringLiteral("byyear.txt"), byYear);
    return writer.failures;
}

void importMissingList(DatabaseWork &work)
{
    const QString path = work.prompter.chooseOpenFile(QStringLiteral("Missing list file..."), QString(),
                                                      QStringLiteral("txt files (*.txt)"));
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        work.prompter.warning(QStringLiteral("File open error."));
        return;
    }
    // Read as Windows-1252, whereas the lists written above are UTF-8.
    const QString text = CodePage::fromWindows1252(file.readAll());
    file.close();
    // The file is read before the database is ensured; if no database loads, nothing is added.
    work.db.EnsureDatabase(work.prompter, work.quiet);
    if (!work.db.dbLoaded)
        return;
    const CdizInfo parser(work.prompter);
    for (const QString &piece : missingListLines(text)) {
        const QString name = piece.trimmed();
        // The line is trimmed first, so the first blank or space-only line ends the import, and
        // any lines after it are ignored.
        if (name.isEmpty())
            break;
        // The current entry is handed to the parser for each name before AddEntry runs for it.
        parser.ParseName(name, true, work.db.currentEntry, false);
        AddEntry(work, name, CommitMode::ListImport);
    }
}
