// Feeds arbitrary bytes to the ZIP directory parser and the listing fill.
#include "archive/ZipDirectoryParser.h"
#include "archive/ZipReader.h"
#include "audit/IgnoreList.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    ZipDirectoryParser parser;
    if (parser.parse(bytes)) {
        // Everything the parser hands out must lie inside the input.
        for (const CentralRecord &r : parser.records()) {
            if (r.localHeaderOffset >= size || r.dataOffset > size)
                __builtin_trap();
        }
    }

    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    IgnoreList ignore;
    ignore.minFileSize = 2;
    ZipListing listing;
    if (LoadZipListingFromDevice(listing, buffer, QStringLiteral("fuzz.zip"), true, true, ignore.predicate())) {
        if (listing.fileCount < 0 || qint64(listing.entries.size()) > listing.fileCount)
            __builtin_trap();
    }
    return 0;
}
