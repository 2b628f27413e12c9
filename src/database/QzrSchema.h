#pragma once

#include "naming/EntryRecord.h"

#include <QString>
#include <QVariant>

#include <variant>
#include <vector>

// The collection table, defined once: every column's name in binding order,
// with the record field it holds. Every statement is built from this table.
namespace QzrSchema {

inline const QString &tableName()
{
    static const QString name = QStringLiteral("QZR");
    return name;
}

// The recordset hands an empty integer column back as this value.
constexpr qint32 kNullInteger = 32484;

using TextField = QString EntryRecord::*;
using IntField = qint32 EntryRecord::*;
using ByteField = quint8 EntryRecord::*;
using FlagField = bool EntryRecord::*;
using TimeField = QDateTime EntryRecord::*;
// A language column holds one bit of EntryRecord::languages.
struct LanguageBit
{
    int bit;
};
using Field = std::variant<TextField, IntField, ByteField, FlagField, TimeField, LanguageBit>;

enum class Type { Text, Integer, Byte, Flag, DateTime };

struct Column
{
    QString name;
    Field field;
    Type type() const;
};

constexpr int kColumnCount = 96;
constexpr int kFirstLanguageColumn = 59; // zero-based: "English"

const std::vector<Column> &columns();
// The zero-based position of a column by its name; -1 when there is none.
int indexOf(const QString &name);

// The record's value for a non-language column, typed for binding.
QVariant valueOf(const Column &column, const EntryRecord &record);
// A null of the column's type: what an untouched column holds.
QVariant nullOf(Type type);
// A value read back from any driver, in the column's type (drivers differ:
// a yes/no may come back as text "1"); null stays null.
QVariant normalised(Type type, const QVariant &value);
// A yes/no column read as text: anything but "", "0", "false" or "f" (any case, spaces around) is yes.
bool textMeansYes(const QString &text);

} // namespace QzrSchema
