#pragma once

#include "base/ColourCell.h"

#include <QString>

#include <vector>

// What each row colour of the three lists means, built from the same named
// colours the audit writes: the legend window lists these rows, and a row's
// tooltip gives the meaning of its colour.
namespace ColourLegend {

enum class List { Zip, File, Game };

struct Entry
{
    quint32 value;  // 0x00BBGGRR, as in the colour cell
    QString sample; // a short text drawn in the colour
    QString meaning;
    // The row stands for every class colour with the marker tint added.
    bool tintExample = false;
};

const std::vector<Entry> &entries(List list);

// The meaning of a colour cell's colour in list, empty when the legend has no
// row for it. In the ZIP list a colour with the marker tint added reads as its
// class colour, tinted.
QString meaningOf(List list, quint32 value);

} // namespace ColourLegend
