#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TokenTable;

// A token file holds one record per entry, in ascending hash order: the
// count's low 16 bits as four upper-case hexadecimal digits, a space, the
// text, and a CR (no LF). Only entries counted at least minCount times are
// written.
QByteArray encodeTokenFile(const TokenTable &table, qint32 minCount);

// Adds the records of bytes to table; hashes already present keep their entry.
void decodeTokenFile(TokenTable &table, QByteArrayView bytes);

// Rewrites path from table: written beside it and renamed over it when whole,
// so an interrupted save leaves the previous file. The folder is created when
// missing. On failure error (when given) holds the system's reason.
bool SaveTokenFile(const TokenTable &table, const QString &path, qint32 minCount, QString *error = nullptr);

// Merges the file's records into table; false when it cannot be opened.
bool LoadTokenFile(TokenTable &table, const QString &path);
