#pragma once

#include "archive/FileRecord.h"

#include <QtGlobal>

// One file of the shown ZIP, or one file its game lacks, with the verdict
// the comparison gave it. The file list draws its rows from these; commands
// read them, never the cells.
struct FileRow
{
    // The entry's place in the ZIP's directory; -1 for a file the ZIP lacks.
    qint32 entryIndex = -1;
    // The entry as listed (its name without the common folder), or the
    // catalogue's values for a file the ZIP lacks; flags hold the verdict.
    FileRecord file;

    quint32 verdict() const { return file.flags; }
    // A file the ZIP lacks that no other game holds either.
    bool missingEverywhere() const;
};
