#pragma once

#include "audit/AuditCollection.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

// A collection the window scans: root/scan.dat, root/TLignore.ini and count
// ZIPs of two files each in root/zips. Every third ZIP lacks its second file;
// every fifth carries another name (OTHERnnn.ZIP), so the rows take several
// colours.
namespace scancollection {

inline QString gameName(int i) { return QStringLiteral("GAME%1.ZIP").arg(i, 3, 10, QChar(u'0')); }
inline bool lacksFile(int i) { return i % 3 == 2; }
inline bool otherName(int i) { return i % 5 == 1; }

inline void write(const QString &root, int count)
{
    using auditcollection::data;
    QByteArray dat = auditcollection::datHeader();
    for (int i = 0; i < count; ++i) {
        const auditcollection::File first{"A.EXE", data(2 * i)};
        const auditcollection::File second{"B.DAT", data(2 * i + 1)};
        dat += "\ngame (\n\tname \"" + gameName(i).toLatin1() + "\"\n"
               + auditcollection::datLine(first.name, first.data) + auditcollection::datLine(second.name, second.data)
               + ")\n";
        std::vector<auditcollection::File> files{first};
        if (!lacksFile(i))
            files.push_back(second);
        const QString name = otherName(i) ? QStringLiteral("OTHER%1.ZIP").arg(i, 3, 10, QChar(u'0')) : gameName(i);
        ASSERT_TRUE(auditcollection::writeZip(root + QStringLiteral("/zips/") + name, files));
    }
    testutil::writeFile(root + QStringLiteral("/scan.dat"), dat);
    testutil::writeFile(root + QStringLiteral("/TLignore.ini"), "min_filesize = -1\r\n");
}

} // namespace scancollection
