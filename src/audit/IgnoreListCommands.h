#pragma once

class IgnoreList;
class ListTable;
class Prompter;

// "Add to Ignore List": every selected file-list row (colour, name, type,
// size, date, crc) becomes an ignore row pinned to its CRC, and the file is
// rewritten. The new rows take effect at once; rows already on screen keep
// their colours until the ZIP is shown again.
// Returns false, after the "Failed to open" warning, when the ignore text
// has no min_filesize line (the file was never read); true once the list was
// rebuilt, even when writing it then failed (that failure has its own warning).
bool addSelectionToIgnoreList(IgnoreList &ignoreList, const ListTable &fileList, Prompter &prompter);
