#pragma once

#include "database/CollectionDb.h"

// Registers an entry with only what the year lists read: its name, its year
// and where it is (on the server: ftp; in the collection: inQZR).
inline void addDatedEntry(CollectionDb &db, const QString &name, const QString &year, bool ftp, bool inCollection)
{
    EntryRecord e;
    e.fileName = name;
    e.year = year;
    e.ftp = ftp;
    e.inQZR = inCollection;
    db.RegisterEntry(e);
}
