#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

class ZipRows;
struct ZipRow;

// What the ZIP list tells a curator about a ZIP, in the words of the
// window's filter and counts. Each row falls in exactly one class.
enum class VerdictClass : quint8 {
    Perfect,    // the game exactly, under the game's name
    Misnamed,   // the game exactly, under another name
    Incomplete, // files of the game are missing (other files or not)
    Extra,      // the whole game and files it does not list
    Unknown,    // no game fits, or one fits too loosely to class it
    Bad,        // unreadable, or its data do not match its directory
    Unscanned,  // listed (or renamed) and not scanned since
};
inline constexpr int kVerdictClassCount = int(VerdictClass::Unscanned) + 1;

VerdictClass verdictClass(const ZipRow &row);
// The class's name as the counts say it ("misnamed").
QString verdictClassName(VerdictClass verdictClass);

// How many rows fall in each class.
class VerdictCounts
{
public:
    void add(VerdictClass verdictClass) { ++m_counts[size_t(verdictClass)]; }
    int operator[](VerdictClass verdictClass) const { return m_counts[size_t(verdictClass)]; }
    bool operator==(const VerdictCounts &) const = default;

    // Every row of the list, shown or not.
    static VerdictCounts of(const ZipRows &rows);
    // "4,211 perfect · 312 misnamed · 97 incomplete": the classes in their
    // order, those with no row left out; empty for an empty list.
    QString text() const;

private:
    std::array<int, kVerdictClassCount> m_counts{};
};

// Which classes the ZIP list shows.
enum class ShownClasses : quint8 { All, Problems, Perfect, Misnamed, Incomplete, Extra, Unknown, Bad };

// The ZIP list's filter as a value: the rows whose name holds the text
// (letter case aside) and whose class the choice takes.
struct ZipRowFilter
{
    QString nameText;
    ShownClasses shown = ShownClasses::All;

    // Shows every row: the list needs no filter at all.
    bool showsAll() const { return nameText.isEmpty() && shown == ShownClasses::All; }
    bool shows(const ZipRow &row) const;
};

// Whether the choice takes rows of the class. A row not scanned yet has no
// class to judge: every choice shows it, so a scan started from a narrowed
// list still scores it, and it leaves the list once its class is known.
bool takesClass(ShownClasses shown, VerdictClass verdictClass);
