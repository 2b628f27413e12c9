#include "archive/NameHash.h"

#include "base/CodePage.h"

// Lower-cases the name, converts it to Windows-1252 and folds it.
quint32 NameHash(QStringView name) { return hashFold(CodePage::toWindows1252(name.toString().toLower())); }
