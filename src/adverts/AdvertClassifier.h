#pragma once

#include <QByteArray>
#include <QString>

class TokenTable;

enum class AdvertVerdict {
    NotAdvert = 0,
    Advert = 1,
    Unreadable = 3,
};

// What the words of one file add up to.
struct AdvertScores
{
    bool text = false; // no byte below tab: only text can be an advert
    qint64 spam = 0;   // counts of words only the spam table knows
    qint64 ham = 0;    // counts of words only the ham table knows
};

AdvertScores scoreAdvert(const TokenTable &spam, const TokenTable &ham, QByteArray bytes);

// An advert is a text file whose spam-only words outweigh its ham-only words;
// a tie is not. There is no threshold.
AdvertVerdict Classify(const TokenTable &spam, const TokenTable &ham, const QByteArray &bytes);

// The same for a file on disk; Unreadable when it cannot be opened.
AdvertVerdict ClassifyFile(const TokenTable &spam, const TokenTable &ham, const QString &path);
