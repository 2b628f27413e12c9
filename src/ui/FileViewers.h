#pragma once

#include <QString>

class ListTable;
class Prompter;
class QWidget;

// Shows a file as text when it holds no byte below 9, otherwise as a hex
// dump from which its printable strings can be listed; every window it opens
// is titled with title (the entry's name). Returns false (and
// shows nothing) when the file cannot be read. Files above 1 MiB get the
// "Creating display..." progress window unless quiet.
bool ShowFileContent(const QString &path, const QString &title, Prompter &prompter, bool quiet,
                     QWidget *parent = nullptr);
