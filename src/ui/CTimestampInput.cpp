/*
 * Edits a DOS-packed timestamp as six text fields. The constructor unpacks the value into year,
 * month, day, hour, minute and second, and accept() reads each field back with parseDecimal,
 * repacks them and only then closes the dialog. A field that fails to parse, or a date the packer
 * refuses, leaves the stored value untouched and the window open.
 */
#include "ui/CTimestampInput.h"

#include "base/DosTime.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

const QString CTimestampInput::kInvalidDate = QStringLiteral("That date does not exist or lies outside 1980-2107.");

namespace {
// "%d": optional blanks and sign, then digits; trailing text is ignored.
std::optional<int> parseDecimal(const QString &text)
{
    // For example, " +07 h" skips the blank, reads the plus, takes 07 and ignores " h", giving 7.
    // An empty string, "-" and "x1" have no digit and give nullopt.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const qsizetype start = i;
    qint64 value = 0;
    // Ten digits are enough for any int and keep the value from overflowing.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 10)
        value = value * 10 + (text[i++].unicode() - u'0');
    // At most ten digits are read, so "12345678901" yields 1234567890 from its first ten, while
    // "9999999999" exceeds the int range and is refused. "-2147483648" is refused too, because the
    // magnitude is checked before the sign is applied.
    if (i == start || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(negative ? -value : value);
}
} // namespace

CTimestampInput::CTimestampInput(quint32 dosDateTime, const QString &caption, QWidget *parent)
    : QDialog(parent), m_dosDateTime(dosDateTime)
{
    setWindowTitle(caption);

    const DosFields f = unpackDosDateTime(dosDateTime);
    const int values[FieldCount] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
    static const char *const kLabels[FieldCount] = {"Year", "Month", "Day", "Hour", "Min", "Sec"};

    auto *layout = new QGridLayout(this);
    for (int i = 0; i < FieldCount; ++i) {
        layout->addWidget(new QLabel(QLatin1String(kLabels[i]), this), 0, i);
        // "%Y" is four digits, the others two, with leading zeros.
        auto *edit = new QLineEdit(QStringLiteral("%1").arg(values[i], i == Year ? 4 : 2, 10, QLatin1Char('0')), this);
        edit->setMaxLength(i == Year ? 6 : 4);
        m_fields[size_t(i)] = edit;
        layout->addWidget(edit, 1, i);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // OK is the default button, so Enter submits; Cancel does not take the default role when it
    // has focus.
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CTimestampInput::accept);
    connect(cancel, &QPushButton::clicked, this, &CTimestampInput::reject);
    layout->addWidget(ok, 0, FieldCount);
    layout->addWidget(cancel, 1, FieldCount);
}

void CTimestampInput::accept()
{
    std::optional<int> values[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        values[i] = parseDecimal(m_fields[size_t(i)]->text());

    std::optional<quint32> packed;
    // Packing is tried only when all six fields parsed; otherwise packed stays empty and takes the
    // same refusal path as an impossible date.
    if (std::all_of(std::begin(values), std::end(values), [](const auto &v) { return v.has_value(); }))
        packed = packDosDateTime({*values[Year], *values[Month], *values[Day], *values[Hour], *values[Minute],
                                  *values[Second]});
    if (!packed) {
        QMessageBox::warning(this, QStringLiteral("Tarvolend"), kInvalidDate);
        return;
    }
    m_dosDateTime = *packed;
    QDialog::accept();
}
