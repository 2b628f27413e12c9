/*
 * Runs the "-checkname" command: it parses one file name into an EntryRecord with messages and the
 * checker on, then writes the record's parse fields one per line as a tab-separated name and
 * value, ending with the parse result. checkNameFields fixes the field order and text form of each
 * value, and runCheckName only formats and flushes them.
 */
#include "naming/CheckNameCommand.h"

#include "naming/CdizInfo.h"
#include "naming/EntryRecord.h"

#include <QStringConverter>
#include <QTextStream>

QList<QPair<QString, QString>> checkNameFields(const EntryRecord &r)
{
    QList<QPair<QString, QString>> out;
    // The three lambdas append to out in call order, so the order of calls below is the output
    // order; number widens each count to qint64 and prints it in decimal.
    auto text = [&](const char *field, const QString &value) { out.append({QLatin1String(field), value}); };
    auto number = [&](const char *field, qint64 value) { text(field, QString::number(value)); };
    auto flag = [&](const char *field, bool value) { text(field, value ? QStringLiteral("1") : QStringLiteral("0")); };

    text("fileName", r.fileName);
    text("titleBox", r.titleBox);
    text("titleScreen", r.titleScreen);
    text("titleQualifier", r.titleQualifier);
    text("version", r.version);
    text("release", r.release);
    text("year", r.year);
    text("publisher", r.publisher);
    text("genre", r.genre);
    // Languages is a bit set printed in base 16: bits 0 and 3 give "9", bits 0 and 4 give "11",
    // and an empty set gives "0".
    text("languages", QString::number(r.languages, 16));
    text("languageText", r.languageText);
    number("languageCount", r.languageCount);
    number("tagAlt", r.tagAlt);
    number("tagHack", r.tagHack);
    number("tagOverdump", r.tagOverdump);
    number("tagFixed", r.tagFixed);
    number("tagBad", r.tagBad);
    text("tagsAndFlags", r.tagsAndFlags);
    flag("tagSW", r.tagSW);
    flag("tagSWR", r.tagSWR);
    flag("tagFW", r.tagFW);
    flag("tagDc", r.tagDc);
    flag("tagKgd", r.tagKgd);
    flag("installer", r.installer);
    flag("demo", r.demo);
    flag("patch", r.patch);
    flag("tagTranslated", r.tagTranslated);
    text("type", r.type);
    number("mediaKind", r.mediaKind);
    flag("media360k", r.media360k);
    flag("media720k", r.media720k);
    flag("media1200k", r.media1200k);
    flag("media1440k", r.media1440k);
    flag("mediaCart", r.mediaCart);
    flag("mediaCD", r.mediaCD);
    flag("mediaDL", r.mediaDL);
    return out;
}

int runCheckName(const QString &name, Prompter &prompter, QTextStream &out)
{
    CdizInfo info(prompter);
    EntryRecord record;
    // The outcome is printed rather than returned, so every field is written whatever the parse
    // decided, as the parser left it.
    const bool result = info.ParseName(name, false, record, true);

    // The encoding is set before any write, so every line goes out as UTF-8.
    out.setEncoding(QStringConverter::Utf8);
    const auto fields = checkNameFields(record);
    for (const auto &[field, value] : fields)
        out << field << QLatin1Char('\t') << value << QLatin1Char('\n');
    out << QStringLiteral("result\t") << (result ? QLatin1Char('1') : QLatin1Char('0')) << QLatin1Char('\n');
    out.flush();
    return 0;
}
