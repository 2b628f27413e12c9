#pragma once

#include <QString>
#include <QStringList>

class CollectionScan;
class CurationSession;
class Prompter;

// Whether the ZIP list shows a file at relative (to the scan's folder): a
// "*.zip" name, and inside a sub-folder only when the listing is recursive.
bool listShows(const CollectionScan &scan, const QString &relative);

// Whether a changed row can be scored again: there is a catalogue to score against.
bool canRescore(const CurationSession &session);

// Makes the rows of the files at paths (full paths, as a journal names them)
// true again after a command or an undo changed those files: a ZIP still
// there is scored again (with no catalogue to score against, its row says
// it is not scanned); a row whose ZIP went is removed; a ZIP that came into
// a place the list shows gets its row. Paths outside the ZIP folder, and
// links, are passed over. The shown ZIP's files are shown again when it was
// among them. A row whose scan failed keeps its old numbers and says it is
// not scanned; one box then names those ZIPs.
void rescanChangedZips(CurationSession &session, const QStringList &paths, Prompter &prompter);
