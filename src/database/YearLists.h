#pragma once

#include <QString>
#include <QStringList>

class CollectionDb;
struct DatabaseWork;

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
