#pragma once

#include <QString>

#include <vector>

class CurationSession;
class ListTable;
class Prompter;
struct ZipVerdict;

// Decompresses the ZIPs of rows and checks their data against their
// directories on all cores; rows whose data are damaged get the bad-data
// colour (their game kept), rows we could not check keep theirs. Returns one
// verdict per row, in order.
std::vector<ZipVerdict> verifyZipRows(CurationSession &session, const std::vector<int> &rows);

// "Verify Contents": the selected rows checked, and the user told which are
// damaged and which hold entries that cannot be checked.
void verifySelectedZips(CurationSession &session, Prompter &prompter);
