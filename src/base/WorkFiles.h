#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The temporary files a replacement is written to before it is renamed over
// its target: ".<target name>.tlw-<process id>-<6 letters or digits>". The
// leading dot and a suffix no mask such as "*.zip" matches keep a folder walk
// from ever taking one for a file of the collection, and the name says which
// process made it.
namespace workfiles {

// The work file name for target name (truncated so that it fits a file name),
// with the given random tail of six letters or digits.
QString nameFor(const QString &targetName, qint64 processId, QStringView tail);

// Whether name is exactly of the work file form.
bool isWorkFileName(QStringView name);

// The name of the target a work file stands for; nothing when name is not a
// work file's or its target name was cut short.
std::optional<QString> targetNameOf(QStringView name);

// How long a work file must have been left untouched before it counts as stale.
constexpr int kStaleAfterSeconds = 15 * 60;

// Removes folder/name when it is unmistakably an abandoned work file of ours:
// the name has the work file form, it is a regular file (a link is never
// followed, nor removed), this user owns it, it has not been written for
// kStaleAfterSeconds and the process named in it is gone. True when removed.
bool removeIfStale(const QString &folder, const QString &name);

} // namespace workfiles
