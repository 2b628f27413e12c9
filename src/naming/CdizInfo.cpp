/*
 * Turns a collection file name into an EntryRecord and checks it against the naming rules.
 * ParseName resets the record, then reads the flags, edition group, publisher, year, genre,
 * release, version, title, media, languages and dump tags in that order. The step functions store
 * the positions they find in the record, so later steps reuse earlier searches. A position of
 * kNoPos means not yet searched, or, for the year, language and licence positions, not present;
 * releasePos, versionPos and firstTagPos use 0 for searched and absent. CheckName fills the same
 * positions, then stops at the first broken rule and reports it through the prompter when there is
 * one.
 */
#include "naming/CdizInfo.h"

#include "base/CodePage.h"
#include "base/Prompter.h"
#include "base/ScanfNumber.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// The local calendar year. Asking for today's date reads the zone file, and
// a database load checks 100,000 names: the clock is asked once a minute.
int currentYear()
{
    // Each thread keeps its own cache. A year of 0 forces the first read, and a clock that moved
    // backwards (now < askedAt) also triggers a fresh read.
    thread_local qint64 askedAt = 0;
    thread_local int year = 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (year == 0 || now < askedAt || now - askedAt >= 60) {
        year = QDate::currentDate().year();
        askedAt = now;
    }
    return year;
}

using Pos = EntryRecord::Pos;
constexpr Pos kNoPos = EntryRecord::kNoPos;

// A negative index, which is what a failed indexOf returns, and any index too large for Pos both
// map to kNoPos.
Pos toPos(qsizetype index) { return (index < 0 || index >= qsizetype(kNoPos)) ? kNoPos : Pos(index); }

// Substring with the forgiving bounds of the original string class: a start
// past the end or a count below one gives an empty text.
QString midText(const QString &s, qint64 start, qint64 count)
{
    // Example: midText("abc", 1, 10) gives "bc", because the count is cut to the characters left;
    // a start of 3 or -1 gives an empty text.
    if (start < 0 || count <= 0 || start >= s.size())
        return QString();
    return s.mid(start, std::min<qint64>(count, s.size() - start));
}

QString leftText(const QString &s, qint64 count) { return midText(s, 0, count); }

// A negative start searches from 0, and a start at or past the end gives -1 without searching.
qsizetype indexFrom(const QString &s, QChar c, qint64 from)
{
    if (from < 0)
        from = 0;
    if (from >= s.size())
        return -1;
    return s.indexOf(c, from);
}

// Unlike the character version, a start equal to the size is still passed to indexOf; only a start
// beyond the size gives -1.
qsizetype indexFrom(const QString &s, QStringView what, qint64 from)
{
    if (from < 0)
        from = 0;
    if (from > s.size())
        return -1;
    return s.indexOf(what, from);
}

bool containsAny(const QString &s, std::initializer_list<QStringView> texts)
{
    return std::any_of(texts.begin(), texts.end(), [&](QStringView t) { return s.contains(t); });
}

// Drops every trailing comma and space, so "English, French, " becomes "English, French".
QString trimTrailingCommaSpace(QString s)
{
    qsizetype end = s.size();
    while (end > 0 && (s[end - 1] == u',' || s[end - 1] == u' '))
        --end;
    s.truncate(end);
    return s;
}

// A release must be a plain decimal number of at least 1.
bool isReleaseNumber(const QString &text)
{
    // Only digits and at most one dot are allowed. "1.5" passes, "0.5" fails the final value test,
    // "1.2.3" fails at the second dot, and "." or an empty text fails for lack of a digit.
    bool digit = false;
    bool dot = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == u'.' && !dot)
            dot = true;
        else
            return false;
    }
    return digit && text.toDouble() >= 1.0;
}

// Positions of the flag-step elements; absent ones stay all ones, so this is
// safe to repeat on a parsed record.
void ensureFlagPositions(const QString &name, EntryRecord &r)
{
    if (r.installerPos == kNoPos)
        r.installerPos = toPos(name.indexOf(u"(Installer)"));
    if (r.swPos == kNoPos)
        r.swPos = toPos(name.indexOf(u"[SW]"));
    if (r.fwPos == kNoPos)
        r.fwPos = toPos(name.indexOf(u"[FW]"));
    if (r.swrPos == kNoPos)
        r.swrPos = toPos(name.indexOf(u"[SWR]"));
}

// field points at the EntryRecord member that receives the tag's number. start is the text that
// opens the tag, and only its first occurrence in a name is used.
struct DumpTagRow
{
    QStringView start;
    QStringView description;
    quint8 EntryRecord::*field;
};

// The row order is the order of the parts in the text that dumpTagStep builds.
const DumpTagRow kDumpTags[] = {
    {u"[a", u"Alternate version ", &EntryRecord::tagAlt},
    {u"[h", u"Hacked/graffiti version ", &EntryRecord::tagHack},
    {u"[o", u"Overdump version ", &EntryRecord::tagOverdump},
    {u"[f", u"Fixed/patched version ", &EntryRecord::tagFixed},
    {u"[b", u"Bad version ", &EntryRecord::tagBad},
};

// These values are stored in EntryRecord::mediaKind; 0 means there was no media tag and no patch.
enum MediaKind { kCd = 1, kFloppy = 2, kCart = 3, kPatch = 4 };

struct MediaRow
{
    QStringView tag;
    QStringView type;
    int kind;
};

// Every row is tested against the whole name. When several tags match, the last matching row sets
// type and kind, while the CD, cartridge and disk-size flags add up.
const MediaRow kMedia[] = {
    {u"[ISO]", u"ISO", kCd},         {u"[ISO, bin-cue]", u"bin-cue", kCd},
    {u"[bin-cue]", u"bin-cue", kCd}, {u"[mdf]", u"mdf", kCd},
    {u"[ccd]", u"ccd", kCd},         {u"[IMA]", u"IMA", kFloppy},
    {u"[IMD]", u"IMD", kFloppy},     {u"[TC]", u"TC", kFloppy},
    {u"[TD0]", u"TD0", kFloppy},     {u"[SCP]", u"SCP", kFloppy},
    {u"[PSI]", u"PSI", kFloppy},     {u"[kfx]", u"kfx", kFloppy},
    {u"[86F]", u"86F", kFloppy},     {u"[JRC]", u"JRC", kCart},
};

} // namespace

CdizInfo::CdizInfo()
{
    // Bit i of the language mask is row i of the table, so En is bit 0 (value 1); the 37 rows fit
    // in 64 bits.
    const auto &languages = LanguagesInBitOrder();
    for (qsizetype i = 0; i < languages.size(); ++i)
        m_languageTable.insert(languages[i].first, LanguageInfo{quint64(1) << i, languages[i].second});
}

// Delegates to the default constructor so the language table is built, then keeps the prompter by
// address, so the prompter must outlive this object.
CdizInfo::CdizInfo(Prompter &prompter) : CdizInfo() { m_prompter = &prompter; }

const QList<QPair<QString, QString>> &CdizInfo::LanguagesInBitOrder()
{
    // Built once, on the first call, as a function-local static. The row order is the bit order,
    // so inserting or moving a row changes the bit each language after it gets.
    static const QList<QPair<QString, QString>> table = [] {
        const char *rows[][2] = {
            {"En", "English"},    {"Es", "Spanish"},   {"Fr", "French"},    {"Ru", "Russian"},    {"It", "Italian"},
            {"Zh", "Chinese"},    {"De", "German"},    {"Pl", "Polish"},    {"He", "Hebrew"},     {"Fi", "Finnish"},
            {"Cs", "Czech"},      {"No", "Norwegian"}, {"Ja", "Japanese"},  {"Nl", "Dutch"},      {"Da", "Danish"},
            {"Ko", "Korean"},     {"Hu", "Hungarian"}, {"Uk", "Ukrainian"}, {"Sv", "Swedish"},    {"Id", "Indonesian"},
            {"Sl", "Slovenian"},  {"Sk", "Slovakian"}, {"Sr", "Serbian"},   {"Be", "Belarusian"}, {"Ar", "Arabic"},
            {"El", "Greek"},      {"La", "Latin"},     {"Tr", "Turkish"},   {"Is", "Icelandic"},  {"Hr", "Croatian"},
            {"Pt", "Portuguese"}, {"Et", "Estonian"},  {"Fa", "Persian"},   {"Ca", "Catalan"},    {"Lt", "Lithuanian"},
            {"Bg", "Bulgarian"},  {"Af", "Afrikaans"},
        };
        QList<QPair<QString, QString>> out;
        for (const auto &row : rows)
            out.append({QLatin1String(row[0]), QLatin1String(row[1])});
        return out;
    }();
    return table;
}

const QStringList &CdizInfo::EditionTable()
{
    // The row order decides which qualifier wins when a name holds several, because ParseName
    // keeps the last match.
    static const QStringList table = [] {
        // clang-format off
        const char *rows[] = {
            "(Prototype)", "(CGA)", "(MDA)", "(VGA)", "(PCjr)", "(EGA)", "(Deluxe Edition)", "(beta)",
            "(demo)", "(Demo)", "(CE)", "(Installer)", "(Pinball Construction Set)", "(2HD Demo)",
            "(Uncut)", "(Maxell Special Edition)", "(Tandy)", "(Tandy 1000)", "(350 point)",
            "(included games)", "(Enhanced CD-ROM)", "(Enhanced)", "(CD-ROM)", "(SQ3 Stand-alone)",
            "(Beta)", "(CGA-EGA-Tandy)", "(Experimental Build)", "(PC Demo)", "(Limited Edition)",
            "(beta release)", "(test version)", "(350 points)", "(366 points)", "(PCjr or Tandy BASIC)",
            "(EGA, Tandy)", "(Preview release)", "(Remix)", "(BASIC version)", "(Alpha)", "(CGA-Mono)",
            "(MDA, CGA)", "(EGA-Tandy)", "(CGA-Tandy)", "(VGA, EGA, Tandy)", "(Work Version)",
            "(Silver Edition)", "(PC-Gamer Demo)", "(English Demo Version)", "(PCjr, Tandy 1000)",
            "(violent beta)", "(Composite CGA mod)", "(Data Disk)", "(ReelMagic)", "(PCjr BASIC)",
            "(256-Color VGA)", "(CD ROM Edition)", "(CD-ROM Edition)", "(ECTS Spring 95 Demo Version)",
            "(non-playable demo)", "(CD-ROM Version)", "(demo 2)", "(Enhanced Version)", "(TADS)",
            "(SCI)", "(Extended Edition)", "(Instore demo version)", "(1991 edition)", "(Test Version)",
            "(Final)", "(SVGA)", "(CGA only)", "(10 min demo)", "(5 min demo)", "(Early Alpha)",
            "(preview)", "(pre-release)", "(VGA16)", "(CGA-EGA)", "(CGA, EGA)", "(Special Edition)",
            "(Commemorative Edition)", "(Collector's CD-ROM)", "(prototype)", "(Tandy 16 Color)",
            "(b&w)", "(Composite)", "(CD-ROM Deluxe Edition)", "(MS-DOS Network)",
            "(Flight Sim Toolkit)", "(beta2)", "(vendor demokit)",
        };
        // clang-format on
        QStringList out;
        for (const char *row : rows)
            out << QLatin1String(row);
        return out;
    }();
    return table;
}

quint64 CdizInfo::LookupLanguage(const QString &code, QString &name) const
{
    // The lookup is an exact, case-sensitive match on the code. On a miss, name is left unchanged
    // and kUnknownLanguage is returned.
    const auto it = m_languageTable.constFind(code);
    if (it == m_languageTable.constEnd())
        return kUnknownLanguage;
    name = it->name;
    return it->bit;
}

void CdizInfo::warn(bool quiet, const QString &message, const QString &fileName) const
{
    // Nothing is reported when quiet is set or m_prompter is null. The file name is appended
    // directly to the message.
    if (!quiet && m_prompter)
        m_prompter->warning(message + fileName);
}

CdizInfo::Pos CdizInfo::FindYearPos(const QString &name, EntryRecord &record)
{
    if (record.yearPos != kNoPos)
        return record.yearPos;
    qsizetype from = 0;
    qsizetype hit;
    // The year group is a "(" followed four characters later by ")(". For "Doom (1993)(id)" the
    // ")(" is at 10 and index 5 holds "(", so yearPos is 6, the first year digit. The digits are
    // not checked, so "(199x)" also matches. With no match, yearPos stays kNoPos and the search is
    // repeated on the next call.
    while ((hit = name.indexOf(u")(", from)) >= 0) {
        if (hit >= 5 && name[hit - 5] == u'(') {
            record.yearPos = toPos(hit - 4);
            break;
        }
        from = hit + 1;
    }
    return record.yearPos;
}

CdizInfo::Pos CdizInfo::NextLanguageTag(const QString &name, EntryRecord &record, Pos start)
{
    // Only text before the year group is scanned; with no year group the scan runs to the end of
    // the name.
    const Pos yearPos = FindYearPos(name, record);
    qint64 index = start;
    while (index < qint64(yearPos)) {
        const qsizetype open = indexFrom(name, QLatin1Char('('), index);
        if (open < 0 || toPos(open) >= yearPos)
            return kNoPos;
        // A two-character group whose first character exists in the 8-bit
        // code page and whose second is already lower case, e.g. "(De)".
        if (open + 3 < name.size() && name[open + 3] == u')'
            && CodePage::windows1252Byte(name[open + 1].unicode()) != '?'
            && name[open + 2].toLower() == name[open + 2]) {
            // firstLanguagePos keeps the first tag ever returned, so later calls with a larger
            // start leave it alone.
            if (record.firstLanguagePos == kNoPos)
                record.firstLanguagePos = toPos(open);
            return toPos(open);
        }
        index = open + 1;
    }
    return kNoPos;
}

QString CdizInfo::ReleaseStep(const QString &name, EntryRecord &record)
{
    // releasePos is the index of the "r"; the text runs to the next space.
    auto textAt = [&](Pos pos) {
        const qint64 begin = qint64(pos) + 1;
        const qsizetype space = indexFrom(name, QLatin1Char(' '), begin);
        return space < 0 ? QString() : midText(name, begin, space - begin);
    };
    // Only the first " r" in the name is tried. For "Game r2 (1990)" the r is at 5, and textAt
    // reads from 6 up to the space at 7, giving "2". In "Game rally r2" the " r" of "rally" fails
    // the number test, releasePos becomes 0, and " r2" is never looked at. A number with no space
    // after it reads as empty.
    if (record.releasePos == kNoPos) {
        record.releasePos = 0;
        const qsizetype hit = name.indexOf(u" r");
        if (hit >= 0 && isReleaseNumber(textAt(toPos(hit + 1))))
            record.releasePos = toPos(hit + 1);
    }
    return record.releasePos == 0 ? QString() : textAt(record.releasePos);
}

CdizInfo::Pos CdizInfo::FirstTagPos(const QString &name, EntryRecord &record)
{
    if (record.firstTagPos != kNoPos)
        return record.firstTagPos;
    record.firstTagPos = 0;
    qsizetype open = name.indexOf(u'[');
    if (open < 0)
        return record.firstTagPos;

    // The test of ReadTagNumber without building each tag's text: after the
    // brackets are dropped, the character after the tag letter must start an
    // integer (white space, a sign, a digit). Skip tables keep a long run of
    // brackets or spaces from being walked again for every group.
    const qsizetype size = name.size();
    // nextText[i] is the first index at or after i that is not a bracket; nextNonSpace also skips
    // white space. Both hold size when nothing qualifies.
    auto isBracket = [&](qsizetype i) { return name[i] == u'[' || name[i] == u']'; };
    std::vector<qsizetype> nextText(size + 1, size);     // next non-bracket
    std::vector<qsizetype> nextNonSpace(size + 1, size); // next non-bracket, non-space
    for (qsizetype i = size - 1; i >= 0; --i) {
        nextText[i] = isBracket(i) ? nextText[i + 1] : i;
        nextNonSpace[i] = (isBracket(i) || ScanfNumber::isSpace(name[i])) ? nextNonSpace[i + 1] : i;
    }
    auto isDigit = [&](qsizetype i, qsizetype end) { return i < end && name[i] >= u'0' && name[i] <= u'9'; };

    qsizetype close = -1;
    bool closeExists = true;
    // close is the first ] at or after the current [ and is reused while it still lies ahead; once
    // no ] remains, each group runs to the end of the name. For "Doom [a2]" the group at 5 ends at
    // 9, the letter is at 6, and 7 is a digit, so firstTagPos is 5. "[SW]" fails on the W, and
    // "[!]" fails because nothing follows the letter before the ].
    for (; open >= 0; open = name.indexOf(u'[', open + 1)) {
        if (closeExists && close < open) {
            close = name.indexOf(u']', open);
            closeExists = close >= 0;
        }
        const qsizetype end = closeExists ? close + 1 : size;
        const qsizetype letter = nextText[open];
        if (letter >= end)
            continue;
        qsizetype c = nextNonSpace[letter + 1];
        // A sign may come right before the digit. After the sign only brackets are skipped, not
        // spaces.
        if (c < end && (name[c] == u'+' || name[c] == u'-'))
            c = nextText[c + 1];
        if (isDigit(c, end)) {
            record.firstTagPos = toPos(open);
            break;
        }
    }
    return record.firstTagPos;
}

namespace {
// The end of the text that may hold the version: before the first of the
// licence tags, the year group, the languages, the release and the tags.
Pos versionLimit(const QString &name, EntryRecord &r)
{
    // Each call fills only the positions still unknown. The language search is made just for its
    // effect on firstLanguagePos.
    ensureFlagPositions(name, r);
    const Pos yearPos = CdizInfo::FindYearPos(name, r);
    CdizInfo::NextLanguageTag(name, r, 0);
    CdizInfo::FirstTagPos(name, r);
    // yearPos - 1 is the ( of the year group. releasePos and firstTagPos count only when they are
    // nonzero, since 0 means absent.
    Pos m = std::min({r.swPos, r.fwPos, r.swrPos, Pos(yearPos - 1), r.firstLanguagePos});
    if (r.releasePos != 0)
        m = std::min(m, r.releasePos);
    if (r.firstTagPos != 0)
        m = std::min(m, r.firstTagPos);
    return m;
}
} // namespace

QString CdizInfo::VersionStep(const QString &name, EntryRecord &record)
{
    ReleaseStep(name, record);
    const Pos m = versionLimit(name, record);
    if (record.versionPos == kNoPos) {
        record.versionPos = 0;
        // The marker is the "v" of the last " v": a later lower-case v inside
        // a qualifier such as "(Preview release)" is not a version.
        const qsizetype hit = leftText(name, m).lastIndexOf(u" v");
        if (hit >= 0)
            record.versionPos = toPos(hit + 1);
    }
    // For "Doom v1.9 (1993)(id)" the v is at 5 and m is 10, the year's "(", so the text runs from
    // 6 up to the space at 9 and gives "1.9". The test requires at least one character between the
    // v and that space.
    if (record.versionPos == 0 || !(Pos(record.versionPos + 1) < Pos(m - 1)))
        return QString();
    const qint64 begin = qint64(record.versionPos) + 1;
    QString version = midText(name, begin, qint64(Pos(m - 1)) - begin);
    version.remove(QStringLiteral("(Installer)"));
    version = version.trimmed();
    // Removes the edition group ParseName found, so titleQualifier must be set before this step
    // runs, as ParseName does.
    version.remove(QLatin1Char('(') + record.titleQualifier + QLatin1Char(')'));
    return version.trimmed();
}

QString CdizInfo::TitleStep(const QString &name, EntryRecord &record)
{
    // Called for its side effects: it fills releasePos, versionPos, firstLanguagePos and
    // firstTagPos, which the limit below needs.
    VersionStep(name, record);
    const Pos yearPos = FindYearPos(name, record);
    // The title ends before the first of these positions, the installer group included. For "Doom
    // v1.9 (1993)(id)" that is the v at 5, which leaves "Doom".
    Pos m = std::min({record.swPos, record.fwPos, record.swrPos, Pos(yearPos - 1), record.firstLanguagePos,
                      record.installerPos});
    for (Pos lower : {record.versionPos, record.releasePos, record.firstTagPos})
        if (lower != 0)
            m = std::min(m, lower);
    QString title = leftText(name, m).trimmed();
    const qsizetype bracket = title.indexOf(u'[');
    // A [ left in the title cuts it one character before the bracket, which drops the space that
    // precedes it.
    if (bracket >= 0)
        title = leftText(title, bracket - 1).trimmed();
    return NormaliseArticles(title);
}

QString CdizInfo::PublisherStep(const QString &name, EntryRecord &record)
{
    const Pos yearPos = FindYearPos(name, record);
    // Without a year group there is no publisher group to read.
    if (yearPos == kNoPos)
        return QString();
    // yearPos + 6 is the character after "(" of the publisher group. For "Doom (1993)(id) [FPS]"
    // the start is 12 and the [ is at 16, so 2 characters give "id". With no [, the last
    // character, the closing ")", is dropped instead: "Doom (1993)(id)" also gives "id".
    const qint64 start = qint64(yearPos) + 6;
    const qsizetype bracket = indexFrom(name, QLatin1Char('['), start);
    if (bracket >= 0)
        return midText(name, start, (bracket - 2) - start); // drops ") "
    return midText(name, start, name.size() - 1 - start);
}

QString CdizInfo::GenreStep(const QString &name, EntryRecord &record)
{
    const Pos yearPos = FindYearPos(name, record);
    if (yearPos == kNoPos)
        return QString();
    // Takes the first bracket group at or after the year, so "Doom (1993)(id) [FPS]" gives "FPS".
    // A [ with no ] after it gives an empty genre.
    const qsizetype open = indexFrom(name, QLatin1Char('['), yearPos);
    if (open < 0)
        return QString();
    const qsizetype close = indexFrom(name, QLatin1Char(']'), open);
    if (close < 0)
        return QString();
    return midText(name, open + 1, close - open - 1);
}

bool CdizInfo::ReadTagNumber(const QString &tag, QString &numberText, qint32 &value)
{
    // Every bracket is removed and the tag letter is dropped, so "[a2]" gives numberText "2" and
    // value 2. On a parse failure, numberText becomes "0", value becomes 0, and false is returned.
    QString text = tag;
    text.remove(QLatin1Char('['));
    text.remove(QLatin1Char(']'));
    numberText = text.mid(1);
    const std::optional<ScanfNumber::Decimal> number = ScanfNumber::readDecimal(numberText);
    if (!number) {
        numberText = QStringLiteral("0");
        value = 0;
        return false;
    }
    value = qint32(number->bits);
    return true;
}

QString CdizInfo::FileExtension(const QString &name)
{
    // Only a dot after the first character counts, and the extension with its dot may be at most
    // four characters. "a.zip" gives "zip", while ".zip" and "a.jpeg" give an empty text.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return QString();
    const qsizetype withDot = name.size() - dot;
    if (withDot < 1 || withDot > 4)
        return QString();
    return name.mid(dot + 1);
}

QString CdizInfo::NormaliseArticles(const QString &input)
{
    QString text = input.trimmed();

    // Removes every occurrence of from and puts to in front, so "Secret of Monkey Island, The"
    // becomes "The Secret of Monkey Island". It returns whether anything was moved.
    auto move = [&](QStringView from, QStringView to) {
        if (!text.contains(from))
            return false;
        text.remove(from.toString());
        text.prepend(to.toString());
        return true;
    };
    move(u", The", u"The ");
    move(u", Die", u"Die ");
    move(u", Das", u"Das ");
    // The longer article is tried first because ", De" is a prefix of ", Der"; the shorter one
    // runs only when the longer is absent. The same holds for Las/La and Les/Le.
    if (!move(u", Der", u"Der "))
        move(u", De", u"De ");
    if (!move(u", Las", u"Las "))
        move(u", La", u"La ");
    if (!move(u", Les", u"Les "))
        move(u", Le", u"Le ");
    // The check needs ", A " with the trailing space so that a word starting with A after a comma
    // does not count as the article.
    if (!move(u", An", u"An ") && text.contains(u", A ")) {
        text.remove(QStringLiteral(", A"));
        text.prepend(QStringLiteral("A "));
    }
    move(u", El", u"El ");

    // "Ultima- Underworld" -> "Ultima: Underworld"; "A - B" keeps its dash.
    for (qsizetype hit = text.indexOf(u"- "); hit >= 0; hit = indexFrom(text, u"- ", hit + 1)) {
        if (hit <= 2 || text[hit - 1] == u' ')
            continue;
        const QString before = text.left(hit);
        text.remove(before);
        qsizetype dashes = 0;
        while (dashes < text.size() && text[dashes] == u'-')
            ++dashes;
        text = before + QLatin1Char(':') + text.mid(dashes);
    }

    // Only a trailing underscore triggers this, and then every underscore becomes ?, so
    // "Whodunit_" becomes "Whodunit?".
    if (text.endsWith(u'_'))
        text.replace(QLatin1Char('_'), QLatin1Char('?'));
    return text;
}

void CdizInfo::languageStep(const QString &name, bool quiet, EntryRecord &record) const
{
    const QString unknown = QStringLiteral("Unknown language detected.\r\n");
    // Language groups before the year are read in order, and the code is the two characters after
    // the (. An unknown code warns and returns at once, so the [tr group, the trimming and the
    // English default below are skipped.
    for (Pos tag = NextLanguageTag(name, record, 0); tag != kNoPos; tag = NextLanguageTag(name, record, tag + 1)) {
        QString language;
        const quint64 bit = LookupLanguage(name.mid(tag + 1, 2), language);
        if (bit == kUnknownLanguage) {
            warn(quiet, unknown, record.fileName);
            return;
        }
        record.languages |= bit;
        record.languageText += language + QStringLiteral(", ");
        // languageCount counts only these consecutive groups. CheckName uses it to find where
        // their run ends, so the [tr language below does not add to it.
        record.languageCount += 1;
    }

    const qsizetype tr = name.indexOf(u"[tr");
    if (tr >= 0) {
        // Expects "[tr Xx]": the code starts four characters after the [, and the ] must follow
        // the code directly. Other shapes warn but are still looked up.
        const QString code = midText(name, tr + 4, 2);
        if (tr + 6 >= name.size() || name[tr + 6] != u']')
            warn(quiet, QStringLiteral("Please rename "), record.fileName);
        if (code.isEmpty())
            warn(quiet, QStringLiteral("WTF is this? "), record.fileName);
        QString language;
        const quint64 bit = LookupLanguage(code, language);
        if (bit == kUnknownLanguage) {
            warn(quiet, unknown, record.fileName);
            return;
        }
        record.languages |= bit;
        record.languageText += language + QStringLiteral(", ");
        record.tagTranslated = true;
    }

    record.languageText = trimTrailingCommaSpace(record.languageText);
    // No language at all means English, bit 1, the first row of LanguagesInBitOrder.
    if (record.languages == 0) {
        record.languages = 1;
        record.languageText = QStringLiteral("English");
    }
}

void CdizInfo::mediaStep(const QString &name, EntryRecord &record) const
{
    bool matched = false;
    for (const MediaRow &row : kMedia) {
        if (!name.contains(row.tag))
            continue;
        matched = true;
        record.type = row.type.toString();
        record.mediaKind = row.kind;
        if (row.kind == kCd) {
            record.mediaCD = true;
        } else if (row.kind == kCart) {
            record.mediaCart = true;
        } else {
            // The 360k flag also covers the 160k, 180k and 320k sizes.
            if (containsAny(name, {u"360k", u"160k", u"180k", u"320k"}))
                record.media360k = true;
            if (name.contains(u"720k"))
                record.media720k = true;
            if (name.contains(u"1440k"))
                record.media1440k = true;
            if (name.contains(u"1200k"))
                record.media1200k = true;
        }
    }
    // With no media tag, the type is the file extension. The kind is kPatch only when ParseName
    // has already marked the name as a patch, and 0 otherwise.
    if (!matched) {
        record.type = FileExtension(name);
        record.mediaKind = record.patch ? kPatch : 0;
    }
}

QString CdizInfo::dumpTagStep(const QString &name, bool quiet, EntryRecord &record) const
{
    QString text;
    for (const DumpTagRow &row : kDumpTags) {
        // A name containing [bin-cue] never gets a bad-dump tag, even when a real [b tag is also
        // present.
        const bool bad = row.field == &EntryRecord::tagBad;
        // "[bin-cue]" starts like a bad-dump tag.
        if (bad && name.contains(u"[bin-cue]"))
            continue;
        const qsizetype start = name.indexOf(row.start);
        if (start < 0)
            continue;
        const qsizetype close = indexFrom(name, QLatin1Char(']'), start);
        // The tag runs through the next ]; with no ], it runs to the end of the name.
        const QString tag = close < 0 ? name.mid(start) : name.mid(start, close - start + 1);
        QString number;
        qint32 value = 0;
        if (!ReadTagNumber(tag, number, value))
            warn(quiet, QStringLiteral("Please rename "), record.fileName);
        // Bad dumps keep their full tag text, while the others show only the number, so "[a2][b1]"
        // gives "Alternate version 2, Bad version [b1] (possibly best dump available)".
        if (bad)
            text += row.description.toString() + tag + QStringLiteral(" (possibly best dump available)");
        else
            text += row.description.toString() + number;
        text += QStringLiteral(", ");
        // Only the low 8 bits of the number are kept, so [a300] stores 44.
        record.*row.field = quint8(quint32(value) & 0xFFu);
    }
    return trimTrailingCommaSpace(text);
}

bool CdizInfo::ParseName(const QString &path, bool quiet, EntryRecord &record, bool runChecker) const
{
    // The record is reset first, so no field from a previous name survives.
    record = EntryRecord{};
    qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        slash = path.lastIndexOf(u'\\');
    const QString name = path.mid(slash + 1);
    record.fileName = name;

    // Flags.
    if (const qsizetype at = name.indexOf(u"(Installer)"); at >= 0) {
        record.installer = true;
        record.installerPos = toPos(at);
    }
    record.tagKgd = name.contains(u"[!]");
    if (const qsizetype at = name.indexOf(u"[SW]"); at >= 0) {
        record.tagSW = true;
        record.swPos = toPos(at);
    }
    if (const qsizetype at = name.indexOf(u"[FW]"); at >= 0) {
        record.tagFW = true;
        record.fwPos = toPos(at);
    }
    if (const qsizetype at = name.indexOf(u"[SWR]"); at >= 0) {
        record.tagSWR = true;
        record.swrPos = toPos(at);
    }
    record.tagDc = name.contains(u"[DC]");

    // Edition: every matching group is removed from the copy, so a longer
    // group is not matched again through a shorter one; the last match wins.
    QString copy = name;
    for (const QString &group : EditionTable()) {
        if (copy.contains(group)) {
            copy.remove(group);
            // The parentheses are stripped, so "(Tandy 1000)" gives "Tandy 1000".
            record.titleQualifier = group.mid(1, group.size() - 2);
        }
    }
    record.demo = record.titleQualifier == u"demo" || record.titleQualifier == u"Demo";

    // A patch needs both an add-on word and a patch word somewhere in the name.
    record.patch = containsAny(name, {u"Addon", u"Add-on"}) && containsAny(name, {u"patch", u"Patch"});

    // PublisherStep runs first and finds yearPos, which the year read below needs. The year is the
    // four characters at yearPos, an x included.
    record.publisher = PublisherStep(name, record);
    if (record.yearPos != kNoPos)
        record.year = midText(name, record.yearPos, 4);
    record.genre = GenreStep(name, record);

    // Release, version and title run in this order, each reusing the positions found before it.
    record.release = ReleaseStep(name, record);
    record.version = VersionStep(name, record);
    record.titleBox = TitleStep(name, record);

    // Shareware and freeware names have no box title: the title moves to titleScreen and mediaDL
    // is set.
    if (record.tagFW || record.tagSW) {
        record.mediaDL = true;
        record.titleScreen = record.titleBox;
        record.titleBox.clear();
    }

    mediaStep(name, record);
    languageStep(name, quiet, record);
    const QString dumpText = dumpTagStep(name, quiet, record);

    // The checker runs only when it is asked for and quiet is off. Its failure returns before the
    // year checks and before tagsAndFlags is set.
    if (runChecker && !quiet && !CheckName(record))
        return false;

    // Year sanity: only a warning.
    const QString wtf = QStringLiteral("WTF is this? ");
    qint64 yearValue = 1981;
    // A year containing an x, such as 199x, keeps yearValue at 1981, which passes the range test.
    if (!record.year.contains(u'x')) {
        // Compared as the number written, so a year of ten digits cannot
        // wrap into the plausible range.
        if (const std::optional<ScanfNumber::Decimal> number = ScanfNumber::readDecimal(record.year))
            yearValue = number->clamped;
    }
    // The accepted range runs from 1981 to the current local year.
    if (yearValue == 0 || yearValue < 1981 || yearValue > currentYear())
        warn(quiet, wtf, name);

    QString working = name;
    bool result = true;
    if (!record.year.isEmpty()) {
        // When there is a year, a missing [ after the publisher's start warns, and a genre group
        // found from the year onward is taken out of working.
        if (indexFrom(name, QLatin1Char('['), qint64(record.yearPos) + 6) < 0)
            warn(quiet, wtf, name);
        if (indexFrom(name, QLatin1Char('['), record.yearPos) >= 0)
            working.remove(QLatin1Char('[') + record.genre + QLatin1Char(']'));
    }
    // An empty genre makes ParseName return false whether or not quiet is set; the record keeps
    // everything filled so far.
    if (record.genre.isEmpty()) {
        result = false;
        warn(quiet, wtf, name);
    }
    // working is read only by the fallback below; an empty publisher or year removes "()" here.
    working.remove(QLatin1Char('(') + record.publisher + QLatin1Char(')'));
    working.remove(QLatin1Char('(') + record.year + QLatin1Char(')'));
    // "Title (1991).zip" has no ")(" pattern, so yearPos is kNoPos and the genre is empty; the
    // first ( with ) five places later gives year "1991". This year is set after the range test,
    // so it is not checked.
    if (!result) {
        // A year group without a publisher after it, e.g. "Title (1991) [Genre]".
        const qsizetype open = working.indexOf(u'(');
        if (open >= 0 && open + 5 < working.size() && working[open + 5] == u')')
            record.year = working.mid(open + 1, 4);
    }

    record.tagsAndFlags = dumpText;
    return result;
}

bool CdizInfo::CheckName(EntryRecord &record) const
{
    const QString &n = record.fileName;
    // Every tested position is filled from the file name alone. The checks run in order, and the
    // first failure warns with its message and the name, then returns false.
    ensureFlagPositions(n, record);
    const Pos yearPos = FindYearPos(n, record);
    ReleaseStep(n, record);
    VersionStep(n, record); // also firstLanguagePos and firstTagPos
    const Pos language = record.firstLanguagePos;
    const Pos releasePos = record.releasePos;
    const Pos versionPos = record.versionPos;
    const Pos firstTag = record.firstTagPos;

    // Reports through the prompter if there is one and always yields false, so each check can
    // simply return fail(...).
    auto fail = [&](QStringView message) {
        if (m_prompter)
            m_prompter->warning(message.toString() + n);
        return false;
    };
    auto has = [&](QStringView text) { return n.contains(text); };
    auto at = [&](QStringView text) { return toPos(n.indexOf(text)); };
    auto count = [&](QChar c) { return n.count(c); };
    const bool installer = has(u"(Installer)");
    const Pos installerAt = at(u"(Installer)");

    if (has(u"  "))
        return fail(u"Two or more spaces detected in filename\n");
    // The extension must be exactly "zip", in lower case.
    if (QLatin1Char('.') + FileExtension(n) != u".zip")
        return fail(u"Filename does not end with .zip\n");
    // Image formats with their own double extension may end without a ] group.
    if (!containsAny(n, {u".img.zip", u".jrc.zip", u".ima.zip"}) && !n.endsWith(u"].zip"))
        return fail(u"Filename does not end with []'s\n");
    if (has(u"[!]") && !has(u".img.zip") && !n.endsWith(u"][!].zip"))
        return fail(u"Known good dump not at end of Filename\n");
    if (yearPos == kNoPos)
        return fail(u"No yearpos located.  Name must be in (year)(Publsiher) format\n");
    // An absent language position is kNoPos, and an absent release or version is 0, so these
    // comparisons fire only when both positions are present.
    if (language != 0 && (language < releasePos || language < versionPos))
        return fail(u"Version/Release info located after language tags\n");
    if (n.toLower().contains(u"(installer)") && !installer)
        return fail(u"(Installer) is not in the correct case\n");
    if (has(u"(demo)") && language < at(u"(demo)"))
        return fail(u"(demo) located after language tags\n");
    if (has(u"(demo)") && installer && installerAt < at(u"(demo)"))
        return fail(u"(demo) located after (Installer) tags\n");
    {
        // g is the first licence tag or numbered tag. The check fails when that comes before the
        // first language group.
        Pos g = std::min({record.swPos, record.fwPos, record.swrPos});
        if (firstTag != 0)
            g = std::min(g, firstTag);
        if (g != 0 && language != kNoPos && g < language)
            return fail(u"Tag found before language flags\n");
    }
    if (has(u"]("))
        return fail(u"Missing space between last tag and year\n");
    if (has(u"( ") || has(u" )"))
        return fail(u"Space inside ()'s\n");
    // Only the publisher group is searched, read afresh from the stored year position.
    if (has(u";") && PublisherStep(n, record).contains(u';'))
        return fail(u"Semicolon found in publisher\n");
    if (installer && language < installerAt)
        return fail(u"(Installer) located after language flags\n");
    if (installer && firstTag != 0 && firstTag < installerAt)
        return fail(u"(Installer) located after tag\n");
    {
        // Licence tags must come before the first numbered tag. With none present, licence is
        // kNoPos and the test is skipped.
        const Pos licence = std::min({at(u"[SW]"), at(u"[FW]"), at(u"[SWR]")});
        if (firstTag != 0 && licence != kNoPos && licence > firstTag)
            return fail(u"[SW], [FW], or [SWR] tag found after other tag\n");
    }
    // A space between tags is allowed only in names with a "[tr " group.
    if (has(u"] [") && !has(u"[tr "))
        return fail(u"Space found between tags\n");
    if (has(QStringView(u"\u00A0")) || has(QStringView(u"\uFFFF")))
        return fail(u"Whack \u00FF character found.\n");
    if (installer && versionPos != 0 && installerAt < versionPos)
        return fail(u"(Installer) located before version number\n");
    if (installer && releasePos != 0 && installerAt < releasePos)
        return fail(u"(Installer) located before release number\n");
    if (has(u")["))
        return fail(u"Space missing between name elements\n");
    if (containsAny(n, {u"[360K]", u"[160K]", u"[180K]", u"[320K]", u"[720K]", u"[1440K]", u"[1200K]"}))
        return fail(u"Disk size needs lowercase k\n");
    if (has(u"[1220k]") || has(u"[1220K]"))
        return fail(u"No such things as a 1.22mb disk\n");
    if (containsAny(n, {u"[kfx].zip", u"[IMA].zip", u"[TD0].zip", u"[IMD].zip"}))
        return fail(u"Missing or switched size field for disk image.\n");
    if (containsAny(n, {u"[KFX]", u"[ima]", u"[td0]", u"[scp]", u"[imd]", u"[tc]", u"[iso].zip", u"[BIN-CUE].zip"}))
        return fail(u"Wrong case on disk image type.\n");
    if (has(u"[img]") || has(u"[IMG]"))
        return fail(u"No IMG files allowed, IMA only.\n");
    // Floppy images need a size group; these prefixes cover 160k, 180k, 320k, 360k, 720k, 1200k
    // and 1440k.
    if (record.mediaKind == kFloppy && !containsAny(n, {u"[3", u"[144", u"[120", u"[720", u"[16", u"[18"}))
        return fail(u"Image type with no size indicator.\n");
    if (containsAny(n, {u"[360]", u"[720]", u"[1200]", u"[1440]", u"[160].zip", u"[180].zip", u"[320].zip"}))
        return fail(u"Missing k indicator on image size.\n");
    if (record.languageCount != 0) {
        // Language tags are four characters each and follow one another.
        const Pos afterLanguages = Pos(language + 4u * Pos(record.languageCount));
        if (Pos(afterLanguages + 1) == yearPos)
            return fail(u"Missing space between language pos and year.\n");
        if (midText(n, afterLanguages, qint64(yearPos) - qint64(afterLanguages)).contains(u" v"))
            return fail(u"Version found after language flag.\n");
    }
    if (installer) {
        // Any of these modes found after the installer group's position fails.
        for (QStringView mode : {u"(SVGA)", u"(CGA)", u"(EGA)", u"(VGA)"})
            if (indexFrom(n, mode, qint64(installerAt) + 1) >= 0)
                return fail(u"Video mode should be before (Installer)\n");
    }
    if (containsAny(n, {u"(mono)", u"(Mono)", u"erc)", u"ercules)", u"olor)"}))
        return fail(u"Please use MDA, CGA, etc instead.\n");
    if (has(u",,"))
        return fail(u"TWO commas?!\n");
    if (containsAny(n, {u"[360", u"[720", u"[1200", u"[1440", u"[160.zip", u"[180.zip", u"[320.zip"})
        && !containsAny(n, {u"[kfx]", u"[IMA]", u"[TD0]", u"[SCP]", u"[PSI]", u"[IMD]", u"[TC]"}))
        return fail(u"Missing floppy type indicator.\n");
    // Only the counts are compared, not the nesting or order of the pairs.
    if (count(u'(') != count(u')'))
        return fail(u"Unmatched () pairs.\n");
    if (count(u'[') != count(u']'))
        return fail(u"Unmatched [] pairs.\n");
    return true;
}
