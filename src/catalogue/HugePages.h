#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages where it offers them on request. A DAT load fills tables of
// tens of megabytes at once: one fault per 2 MiB instead of one per 4 KiB
// is much of its time on a virtual machine. Only advice: nothing changes
// where the system has no such pages.
void adviseHugePages(void *data, std::size_t bytes);
