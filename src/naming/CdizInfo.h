#pragma once

#include "naming/EntryRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Prompter;

// One language of the naming convention: its bit in EntryRecord::languages
// (also its database column, in bit order) and its English name.
struct LanguageInfo
{
    quint64 bit = 0;
    QString name;
};

// Two-letter code (case-sensitive) -> language.
using LanguageTable = QMap<QString, LanguageInfo>;

// Reads collection file names into EntryRecords and checks them against the
// naming convention. All searches are case-sensitive over UTF-16 text; every
// position is an unsigned index where all ones means "absent", so the minimum
// of several positions picks the first element present.
class CdizInfo
{
public:
    using Pos = EntryRecord::Pos;
    static constexpr Pos kNoPos = EntryRecord::kNoPos;
    static constexpr quint64 kUnknownLanguage = ~quint64(0);

    // Without a prompter nothing is ever shown (the results are the same).
    CdizInfo();
    explicit CdizInfo(Prompter &prompter);

    // The language codes and names in bit order (bit i = entry i).
    static const QList<QPair<QString, QString>> &LanguagesInBitOrder();
    // The edition and video qualifier groups, "(X)", in the order tried.
    static const QStringList &EditionTable();

    const LanguageTable &languageTable() const { return m_languageTable; }

    // The code's bit, with its language name written to name; for an absent
    // code all ones, and name is left untouched.
    quint64 LookupLanguage(const QString &code, QString &name) const;

    // Resets record and fills it from the file name at the end of path. Returns
    // false when the checker rejected the name or no genre was found. quiet
    // suppresses every message and also the checker.
    bool ParseName(const QString &path, bool quiet, EntryRecord &record, bool runChecker) const;

    // The naming-convention rules over record.fileName. Shows the first broken
    // rule's message followed by the file name and returns false. Uses the
    // record's languageCount and mediaKind as the parser left them; position
    // fields still at all ones are computed here.
    bool CheckName(EntryRecord &record) const;

    // Building blocks. Each position field is computed only while it is still
    // all ones; the text-returning steps derive their text from the position.
    static Pos FindYearPos(const QString &name, EntryRecord &record);
    static Pos NextLanguageTag(const QString &name, EntryRecord &record, Pos start);
    static QString ReleaseStep(const QString &name, EntryRecord &record);
    static QString VersionStep(const QString &name, EntryRecord &record);
    static QString TitleStep(const QString &name, EntryRecord &record);
    static QString PublisherStep(const QString &name, EntryRecord &record);
    static QString GenreStep(const QString &name, EntryRecord &record);
    // Finds the first bracket group that carries a number (0 when none does).
    static Pos FirstTagPos(const QString &name, EntryRecord &record);

    // tag: a bracketed tag such as "[a2]". numberText gets the text after the
    // tag letter ("0" on failure), value its integer (wrapping like a 32-bit
    // int). False when the text does not start with an integer.
    static bool ReadTagNumber(const QString &tag, QString &numberText, qint32 &value);
    // The text after the last dot when ".ext" is 1 to 4 characters long and
    // something precedes the dot; otherwise empty.
    static QString FileExtension(const QString &name);
    // "Adventure, The" -> "The Adventure", "Ultima- Underworld" -> "Ultima: Underworld".
    static QString NormaliseArticles(const QString &text);

private:
    void warn(bool quiet, const QString &message, const QString &fileName) const;
    void languageStep(const QString &name, bool quiet, EntryRecord &record) const;
    void mediaStep(const QString &name, EntryRecord &record) const;
    QString dumpTagStep(const QString &name, bool quiet, EntryRecord &record) const;

    Prompter *m_prompter = nullptr;
    LanguageTable m_languageTable;
};
