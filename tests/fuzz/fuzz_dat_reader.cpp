// libFuzzer target: arbitrary bytes as a DAT file.
//
// Besides "no crash, no hang", two properties are checked: the chunked
// byte-level block walk cuts exactly where a search in the whole decoded text
// does, and the loaded catalogue is consistent with itself.

#include "base/Prompter.h"
#include "base/SilentPrompter.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DatBlocks.h"
#include "catalogue/DatCutOracle.h"
#include "catalogue/DatReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_dat_reader: %s\n", what);
    std::abort();
}

using datcut::cutInChunks;
using datcut::cutWholeText;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The last byte picks a small chunk size so chunk edges land everywhere.
    const qsizetype chunk = size > 0 ? 1 + data[size - 1] % 16 : 1;
    if (cutInChunks(bytes, chunk) != cutWholeText(bytes))
        fail("chunked cut differs from the whole-text cut");

    Catalogue catalogue;
    SilentPrompter prompter;
    readDatBytes(catalogue, bytes, qint64(size), prompter, false);

    qint64 files = 0;
    for (qint32 id = 0; id < qint32(catalogue.gameCount); ++id) {
        const GameRecord *game = catalogue.findGame(id);
        if (!game || game->fileCount != qint32(game->files.size()))
            fail("game record does not match its file count");
        for (const FileRecord &file : game->files) {
            const ContentIndexEntry *entry = catalogue.findContent(makeContentKey(file.size, file.crc));
            if (!entry || entry->gameIds.size() != entry->otherGameCount + 1)
                fail("file content missing from the index");
        }
        files += game->fileCount;
    }
    if (files != catalogue.fileCount || catalogue.findGame(qint32(catalogue.gameCount)) != nullptr)
        fail("file count or game table out of step");
    return 0;
}
