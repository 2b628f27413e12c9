/*
 * Sorts ZIP list rows into verdict classes, names the classes, counts the rows in each and decides
 * which rows the list's filter shows. verdictClass tests a row in a fixed order: bad data or an
 * unreadable directory first, then whether it was scanned, then its verdict's match.
 * VerdictCounts::of and ZipRowFilter::shows both call verdictClass, so the counts and the filter
 * always agree on a row's class.
 */
#include "audit/VerdictClasses.h"

#include "audit/ZipRows.h"

#include <QLocale>
#include <QStringList>

VerdictClass verdictClass(const ZipRow &row)
{
    // This test comes before the scanned test, so a row found bad stays Bad after a rename or
    // change puts it back to Listed.
    if (row.dataBad || row.state == ZipRow::State::Unreadable)
        return VerdictClass::Bad;
    if (!row.scanned())
        return VerdictClass::Unscanned;
    // Only a Judged row reaches this test, because Unreadable rows have already returned Bad.
    if (!row.verdict)
        return VerdictClass::Unknown;
    switch (row.verdict->match) {
    case RowMatch::Perfect:
        return VerdictClass::Perfect;
    case RowMatch::Rename:
        return VerdictClass::Misnamed;
    case RowMatch::MissingFiles:
    case RowMatch::MissingAndExtra:
        return VerdictClass::Incomplete;
    case RowMatch::ExtraFiles:
        return VerdictClass::Extra;
    case RowMatch::NoGoodMatch:
    case RowMatch::Unclassed:
        // Both are drawn plain, as "no good matches" in the colour legend.
        break;
    }
    // NoGoodMatch and Unclassed both end here as Unknown.
    return VerdictClass::Unknown;
}

QString verdictClassName(VerdictClass verdictClass)
{
    switch (verdictClass) {
    case VerdictClass::Perfect:
        return QStringLiteral("perfect");
    case VerdictClass::Misnamed:
        return QStringLiteral("misnamed");
    case VerdictClass::Incomplete:
        return QStringLiteral("incomplete");
    case VerdictClass::Extra:
        return QStringLiteral("extra");
    case VerdictClass::Unknown:
        return QStringLiteral("unknown");
    case VerdictClass::Bad:
        return QStringLiteral("bad");
    case VerdictClass::Unscanned:
        break;
    }
    // Unscanned, and any value outside the listed cases, reads as "unscanned".
    return QStringLiteral("unscanned");
}

VerdictCounts VerdictCounts::of(const ZipRows &rows)
{
    VerdictCounts counts;
    for (int row = 0; row < rows.rowCount(); ++row) {
        // A table row with no record is skipped, so the total can fall short of rowCount.
        if (const ZipRow *record = rows.at(row))
            counts.add(verdictClass(*record));
    }
    return counts;
}

QString VerdictCounts::text() const
{
    // Thousands separated as the progress window's count is.
    const QLocale english(QLocale::English);
    QStringList parts;
    // For example, counts of 4211 Perfect, 0 Misnamed and 3 Bad give "4,211 perfect · 3 bad".
    for (int i = 0; i < kVerdictClassCount; ++i) {
        if (m_counts[size_t(i)] > 0)
            parts << english.toString(m_counts[size_t(i)]) + u' ' + verdictClassName(VerdictClass(i));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool takesClass(ShownClasses shown, VerdictClass verdictClass)
{
    // An unscanned row passes every choice, Bad included.
    if (verdictClass == VerdictClass::Unscanned)
        return true;
    switch (shown) {
    case ShownClasses::All:
        return true;
    case ShownClasses::Problems:
        return verdictClass != VerdictClass::Perfect;
    case ShownClasses::Perfect:
        return verdictClass == VerdictClass::Perfect;
    case ShownClasses::Misnamed:
        return verdictClass == VerdictClass::Misnamed;
    case ShownClasses::Incomplete:
        return verdictClass == VerdictClass::Incomplete;
    case ShownClasses::Extra:
        return verdictClass == VerdictClass::Extra;
    case ShownClasses::Unknown:
        return verdictClass == VerdictClass::Unknown;
    case ShownClasses::Bad:
        break;
    }
    // Bad, and any value outside the listed cases, keeps only Bad rows.
    return verdictClass == VerdictClass::Bad;
}

bool ZipRowFilter::shows(const ZipRow &row) const
{
    // An empty nameText matches every path, so then only the class choice narrows the list.
    return takesClass(shown, verdictClass(row)) && row.relativePath.contains(nameText, Qt::CaseInsensitive);
}
