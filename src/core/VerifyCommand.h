#pragma once

#include <QString>

#include <vector>

class CurationSession;
class ListTable;
class Prompter;
struct ZipVerdict;

// Decompresses the ZIPs of rows and checks their data against their
// directories on both cores; rows that fail get the bad-data colour (their
// game kept). Returns one verdict per row, in order.
std::vector<ZipVerdict> verifyZipRows(CurationSession &session, const std::vector<int> &rows);

// "Verify Contents": the selected rows checked, and the user told which failed.
void verifySelectedZips(CurationSession &session, Prompter &prompter);
