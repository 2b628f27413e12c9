/*
 * Describes the collection table's columns and moves values between EntryRecord fields and
 * QVariant. columns() builds a static list, once, of names paired with member pointers in binding
 * order, then adds one column per language bit. indexOf hashes that list's names to positions.
 * valueOf reads a record's field through the variant, and nullOf and normalised give typed empty
 * values and coerce what drivers return into each column's type.
 */
#include "database/QzrSchema.h"

#include "naming/CdizInfo.h"

#include <QHash>

namespace QzrSchema {

Type Column::type() const
{
    // The index follows the order of Field's alternatives: 3 (FlagField) and 5 (LanguageBit) both
    // fall to default as Flag. Reordering the variant silently changes this mapping.
    switch (field.index()) {
    case 0:
        return Type::Text;
    case 1:
        return Type::Integer;
    case 2:
        return Type::Byte;
    case 4:
        return Type::DateTime;
    default:
        return Type::Flag;
    }
}

const std::vector<Column> &columns()
{
    // A function-local static, so it is built on the first call; C++ initialises it once even when
    // threads race.
    static const std::vector<Column> table = [] {
        using R = EntryRecord;
        const auto c = [](const char *name, Field field) { return Column{QLatin1String(name), field}; };
        // The 59 columns listed here come first, so the language columns begin at index 59, which
        // is kFirstLanguageColumn. Moving an entry shifts every position that indexOf reports.
        std::vector<Column> all = {
            c("83name", &R::name83),
            c("year", &R::year),
            c("filename", &R::fileName),
            c("majorID", &R::majorID),
            c("minorID", &R::minorID),
            c("df_majorID", &R::dfMajorID),
            c("df_minorID", &R::dfMinorID),
            c("groupID", &R::groupID),
            c("FTP", &R::ftp),
            c("in_QZR", &R::inQZR),
            c("publisher", &R::publisher),
            c("genre", &R::genre),
            c("version", &R::version),
            c("release", &R::release),
            c("title_box", &R::titleBox),
            c("title_screen", &R::titleScreen),
            c("title_translation", &R::titleTranslation),
            c("title_transliteration", &R::titleTransliteration),
            c("title_qualifier", &R::titleQualifier),
            c("tag_hack", &R::tagHack),
            c("tag_bad", &R::tagBad),
            c("tag_alt", &R::tagAlt),
            c("tag_overdump", &R::tagOverdump),
            c("tag_fixed", &R::tagFixed),
            c("tag_sw", &R::tagSW),
            c("tag_swr", &R::tagSWR),
            c("tag_fw", &R::tagFW),
            c("tag_dc", &R::tagDc),
            c("tag_kgd", &R::tagKgd),
            c("Installer", &R::installer),
            c("compilation", &R::compilation),
            c("demo", &R::demo),
            c("patch", &R::patch),
            c("tag_translated", &R::tagTranslated),
            c("tags and flags", &R::tagsAndFlags),
            c("media_360k", &R::media360k),
            c("media_720k", &R::media720k),
            c("media_1200k", &R::media1200k),
            c("media_1440k", &R::media1440k),
            c("media_cart", &R::mediaCart),
            c("media_cd", &R::mediaCD),
            c("media_dl", &R::mediaDL),
            c("media_home", &R::mediaHome),
            c("cd_audio", &R::cdAudio),
            c("cpu_8086", &R::cpu8086),
            c("cpu_8088", &R::cpu8088),
            c("cpu_286", &R::cpu286),
            c("cpu_386", &R::cpu386),
            c("cpu_486", &R::cpu486),
            c("cpu_pentium", &R::cpuPentium),
            c("type", &R::type),
            c("play", &R::play),
            c("setup", &R::setup),
            c("notes", &R::notes),
            c("Date Added", &R::dateAdded),
            c("Last Modified", &R::lastModified),
            c("mobyURL", &R::mobyURL),
            c("DOSID", &R::DOSID),
            c("eXoName", &R::eXoName),
        };
        const auto &languages = CdizInfo::LanguagesInBitOrder();
        // Each language's position in that list is its bit in EntryRecord::languages, and its
        // second member names the column.
        for (qsizetype bit = 0; bit < languages.size(); ++bit)
            all.push_back(Column{languages[bit].second, LanguageBit{int(bit)}});
        // 59 fixed columns plus 37 languages make the 96. Q_ASSERT checks this only in debug
        // builds.
        Q_ASSERT(all.size() == kColumnCount);
        return all;
    }();
    return table;
}

int indexOf(const QString &name)
{
    // Built once, from columns(). Lookups are case-sensitive, so "ftp" finds nothing while "FTP"
    // finds 8.
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> map;
        const auto &all = columns();
        for (size_t i = 0; i < all.size(); ++i)
            map.insert(all[i].name, int(i));
        return map;
    }();
    return byName.value(name, -1);
}

QVariant valueOf(const Column &column, const EntryRecord &record)
{
    // std::visit needs an overload for every alternative, so adding one to Field without a
    // matching operator() fails to compile.
    struct Visitor
    {
        const EntryRecord &r;
        QVariant operator()(TextField f) const { return r.*f; }
        QVariant operator()(IntField f) const { return r.*f; }
        // Widened to int, the same type that nullOf gives a Byte column.
        QVariant operator()(ByteField f) const { return int(r.*f); }
        QVariant operator()(FlagField f) const { return r.*f; }
        QVariant operator()(TimeField f) const
        {
            // Stored to the second: the fraction is always written as 0.
            QDateTime when = r.*f;
            if (!when.isValid())
                return nullOf(Type::DateTime);
            // For example, 12:34:56.789 is stored as 12:34:56.000.
            when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
            return when;
        }
        // The shift binds before the mask: with languages 0b101, bit 2 gives 1 and so true, while
        // bit 1 gives false.
        QVariant operator()(LanguageBit b) const { return (r.languages >> b.bit & 1u) != 0; }
    };
    return std::visit(Visitor{record}, column.field);
}

QVariant nullOf(Type type)
{
    switch (type) {
    case Type::Text:
        // An empty value tagged with the column's type, so the binding still carries that type.
        return QVariant(QMetaType::fromType<QString>());
    case Type::Integer:
    case Type::Byte:
        return QVariant(QMetaType::fromType<int>());
    case Type::Flag:
        return QVariant(QMetaType::fromType<bool>());
    case Type::DateTime:
        return QVariant(QMetaType::fromType<QDateTime>());
    }
    // Reached only by a Type value outside the listed ones: an untyped, invalid QVariant.
    return {};
}

QVariant normalised(Type type, const QVariant &value)
{
    if (value.isNull())
        return nullOf(type);
    switch (type) {
    case Type::Text:
        return value.toString();
    case Type::Integer:
    case Type::Byte:
        // QVariant::toInt gives 0 for text that is not a number, so "abc" becomes 0.
        return value.toInt();
    case Type::Flag:
        // Text "1"/"0" from some drivers, numbers from others; Access writes -1 for yes.
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
            return textMeansYes(value.toString());
        return value.toBool();
    case Type::DateTime:
        // A value the conversion cannot read comes back as an invalid QDateTime.
        return value.toDateTime();
    }
    return value;
}

bool textMeansYes(const QString &text)
{
    const QString word = text.trimmed().toLower();
    // " FALSE " trims and lowers to "false" and so means no. Any other word means yes, "no" and
    // "2" included.
    return !(word.isEmpty() || word == u'0' || word == QStringLiteral("false") || word == u'f');
}

} // namespace QzrSchema
