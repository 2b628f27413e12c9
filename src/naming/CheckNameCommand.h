#pragma once

#include <QList>
#include <QPair>
#include <QString>

class Prompter;
class QTextStream;
struct EntryRecord;

// The parse fields that "-checkname" prints, as (field, value) in output
// order: flags as 0/1, languages in lower-case hexadecimal without prefix.
QList<QPair<QString, QString>> checkNameFields(const EntryRecord &record);

// "-checkname NAME": parses NAME with messages on and the checker on, prints
// every parse field as "field<TAB>value" and a last "result<TAB>1|0" line
// (UTF-8, LF). The parser's and checker's messages go to the prompter.
// Always returns exit status 0.
int runCheckName(const QString &name, Prompter &prompter, QTextStream &out);
