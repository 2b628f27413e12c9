#pragma once

#include <QString>
#include <QStringList>

class CollectionDb;
struct DatabaseWork;
struct EntryRecord;

// The first year that has lists of its own.
constexpr int kFirstListYear = 1981;

// Which of its year's lists an entry is on: "have" is in the collection and
// on the server, "miss" is not on the server, "todo" is on the server only.
enum class YearList { Have, Miss, Todo };
YearList yearListOf(const EntryRecord &entry);
// Whether a year belongs with the "19xx" lists: it ends in an x.
bool isVagueYear(const QString &year);

// The have/miss/todo lists of every year from 1981 to lastYear, of the
// years ending in "x", and master.txt, alpha.txt and byyear.txt, written
// into folder (each file whole or not at all). Returns one line per file
// that could not be written: its path and the system's reason.
QStringList writeYearLists(const CollectionDb &db, const QString &folder, int lastYear);

// The lines of a missing list: ended by LF, CR LF or a run of CRs.
QStringList missingListLines(const QString &text);

// "import missing list": asks for a list of names (one per line, up to the
// first empty one) and commits each as a list import.
void importMissingList(DatabaseWork &work);
