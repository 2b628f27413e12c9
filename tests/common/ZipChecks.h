#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testutil {
// Info-ZIP's "unzip -t": every entry tested without error. A warning about
// bytes before the archive (a self-extractor stub) still passes; an empty
// archive passes when unzip says only that it is empty.
::testing::AssertionResult unzipAccepts(const QString &path);
// The entry names of a ZIP in directory order, as the editor gives them (backslashes).
QStringList zipEntryNames(const QString &path);
} // namespace testutil
