#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class JournalRun;
class Prompter;

// One entry the curator confirmed as an advert during a scan.
struct AdvertFinding
{
    QString zipPath;   // the ZIP, full path
    QString entryName; // as stored: its folders (backslashes) and the ZIP's common folder included
    quint32 size = 0;
    quint32 crc = 0;
    friend bool operator==(const AdvertFinding &, const AdvertFinding &) = default;
};

// "ZIP › entry" as the detector's windows name a finding; the ZIP as given.
QString advertCaption(const QString &zip, const QString &entryName);

// A finding left where it was, and why.
struct KeptAdvert
{
    AdvertFinding finding;
    QString reason;
};

// What "Remove from these ZIPs" did.
struct AdvertRemovalReport
{
    int removed = 0; // entries deleted from their ZIPs
    int zips = 0;    // ZIPs changed
    std::vector<KeptAdvert> kept;
    // Every file the removal rewrote or made (the ZIPs and the junk archive),
    // full paths: the rows showing them are to be scanned again.
    QStringList changed;
};

// Removes every finding from its ZIP, each ZIP rewritten once, after a copy
// went into the junk archive (made on first use) as "Add to spam" stores it.
// An entry is deleted only when the junk archive holds its content under
// its name afterwards: one whose name is there with other content stays.
// The work goes through the file list's own entry commands, so a removal is
// what "Add to spam" and "Delete from zip" on those rows would have done.
// Nothing is asked: the caller asked once for the whole list. Every change
// is recorded in journal, so the removal can be undone.
AdvertRemovalReport removeAdverts(const std::vector<AdvertFinding> &findings, const QString &junkArchive,
                                  const QString &workingFolder, Prompter &prompter, JournalRun &journal);
