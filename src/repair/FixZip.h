#pragma once

#include "repair/RepairJournal.h"

#include <QString>
#include <QtGlobal>

class Catalogue;
class CollectionScan;

class Prompter;

// "Fix Zipfile": gives every file of the ZIP that a file of the game names
// (ignoring case) the catalogue's exact spelling and DOS time. Nothing is
// deleted, added or recompressed; all edits of one ZIP go into one rewrite.
// For a ZIP whose entries share one top folder, the names are looked up with
// that folder in front, and a renamed entry stays inside it. false when the
// listing cannot be read. The rewrite is recorded in journal before it is made.
// Whether a game name from the DAT can become a file name in the ZIP folder:
// one that would name a folder or climb out of it is not used.
bool isPlainFileName(const QString &name);

bool FixZip(const QString &zipPath, const Catalogue &catalogue, qint32 gameId, Prompter &prompter, bool quiet,
            JournalRun &journal = unjournaled());

// Fixes every selected ZIP row that holds all of its game's files (score 100
// or more), moves the ZIP to the game's name in the ZIP folder when that name
// is free, and scans the row again.
void FixSelectedZips(CollectionScan &scan, const Catalogue &catalogue, Prompter &prompter, bool quiet,
                     JournalRun &journal = unjournaled());
