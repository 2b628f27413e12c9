#pragma once

#include <QDialog>

#include <array>

class QLineEdit;

// "Touchit": asks for a date and time as six numbers. exec() answers 1 after
// OK, 0 otherwise; the timestamp is DOS date << 16 | DOS time, local clock time.
class CTimestampInput : public QDialog
{
    Q_OBJECT
public:
    enum Field { Year, Month, Day, Hour, Minute, Second, FieldCount };

    CTimestampInput(quint32 dosDateTime, const QString &caption, QWidget *parent = nullptr);

    // The timestamp shown until OK, then the entered one.
    quint32 dosDateTime() const { return m_dosDateTime; }
    QLineEdit *field(Field field) const { return m_fields[size_t(field)]; }

    static const QString kInvalidDate;

    // A date that does not exist or lies outside 1980-2107 is refused with a
    // message, and the window stays open.
    void accept() override;

private:
    quint32 m_dosDateTime;
    std::array<QLineEdit *, FieldCount> m_fields{};
};
