#pragma once

#include <QByteArrayView>
#include <QString>

// The shared hash fold: h = 0; h = (h ^ b) * 16777619 for every byte.
// Not standard FNV-1a: the start value is 0, and stored DATs and token files
// depend on that.
constexpr quint32 hashFold(QByteArrayView bytes)
{
    quint32 h = 0;
    for (char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// Hash of a file name: lower-cased, in the 8-bit code page, folded. Empty files
// and folders are matched by this value in place of their CRC.
quint32 NameHash(QStringView name);
