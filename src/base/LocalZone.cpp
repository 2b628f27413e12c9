/*
 * Points TZ at the zone file once, unless TZ is already set.
 */
#include "base/LocalZone.h"

#include <QFile>
#include <QtGlobal>

#include <ctime>

void pinLocalZoneFile()
{
    if (!qEnvironmentVariableIsSet("TZ") && QFile::exists(QStringLiteral("/etc/localtime"))) {
        qputenv("TZ", ":/etc/localtime");
        // tzset applies the new TZ to later conversions.
        tzset();
    }
}
