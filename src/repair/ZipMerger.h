#pragma once

#include "repair/RepairJournal.h"

#include <QString>

#include <optional>

class CollectionScan;

class Prompter;

// "Merge Selected": the selected ZIPs, in list order, into one new ZIP beside
// them named after the first and the last ("A_B_merged.zip"). Entries are
// copied with their compressed bytes, so CRC-32s, sizes and DOS times survive.
// A name met again with the same CRC-32 and spelling is taken once; one with
// another CRC-32 or other letter case is a collision the user must accept
// (the first source's entry stays). The new ZIP is read back and compared
// with what was meant to go in before it joins the list; the sources are
// never changed, and a file already named like the new ZIP is never replaced.
// The new ZIP is recorded in journal before it takes its name.
// Returns the new ZIP's path relative to zipFolder; none when the user stopped
// at a collision or the new ZIP could not take its name.
std::optional<QString> MergeSelectedZips(CollectionScan &scan, Prompter &prompter, bool quiet,
                                         JournalRun &journal = unjournaled());
