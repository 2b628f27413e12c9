// Name parser and checker over arbitrary text: must not crash, hang or read
// outside the name, with messages on and off.
#include "base/Prompter.h"
#include "base/SilentPrompter.h"
#include "naming/CdizInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SilentPrompter prompter;
    CdizInfo info(prompter);

    EntryRecord quietRecord;
    info.ParseName(name, true, quietRecord, false);

    EntryRecord record;
    info.ParseName(name, false, record, true);
    info.CheckName(record);

    // The checker on a record that only knows its file name.
    EntryRecord bare;
    bare.fileName = name;
    info.CheckName(bare);
    // The fast first-tag search must agree with reading every group (the
    // reference is quadratic, so only for names of file-name size).
    if (name.size() > 4096)
        return 0;
    EntryRecord reference;
    EntryRecord::Pos expected = 0;
    for (qsizetype open = name.indexOf(u'['); open >= 0; open = name.indexOf(u'[', open + 1)) {
        const qsizetype close = name.indexOf(u']', open);
        QString text;
        qint32 value = 0;
        if (CdizInfo::ReadTagNumber(close < 0 ? name.mid(open) : name.mid(open, close - open + 1), text, value)) {
            expected = EntryRecord::Pos(open);
            break;
        }
    }
    if (CdizInfo::FirstTagPos(name, reference) != expected)
        __builtin_trap();
    return 0;
}
