#pragma once

// Without TZ, glibc re-reads /etc/localtime at every local-time conversion,
// and a scan converts every entry's timestamp. Naming the zone file once keeps
// the same zone at a fraction of the cost. Call before any time conversion.
void pinLocalZoneFile();
