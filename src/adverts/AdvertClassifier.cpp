/*
 * Judges whether a file is an advert by summing token counts from a spam and a ham table; Classify
 * turns non-text away first, scoreAdvert does the counting, and ClassifyFile reads a file from
 * disk into Classify.
 */
#include "adverts/AdvertClassifier.h"

#include "adverts/TokenTable.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
bool isText(const QByteArray &bytes)
{
    // Any byte below 9 (tab), such as NUL, marks the bytes as binary; an empty array counts as
    // text.
    return std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 9; });
}
} // namespace

AdvertScores scoreAdvert(const TokenTable &spam, const TokenTable &ham, QByteArray bytes)
{
    AdvertScores scores;
    scores.text = isText(bytes);
    // Unlike training, the verdict counts every word, control bytes or not.
    Tokenize(bytes, [&](QByteArrayView token) {
        const quint32 hash = TokenHash(token);
        const TokenEntry *inSpam = spam.find(hash);
        const TokenEntry *inHam = ham.find(hash);
        // A word both tables know adds to neither score, and a word neither knows is ignored.
        if (inSpam && !inHam)
            scores.spam += inSpam->count;
        else if (inHam && !inSpam)
            scores.ham += inHam->count;
    });
    return scores;
}

AdvertVerdict Classify(const TokenTable &spam, const TokenTable &ham, const QByteArray &bytes)
{
    // A binary file is never shown, so its words need no counting.
    if (!isText(bytes))
        return AdvertVerdict::NotAdvert;
    const AdvertScores scores = scoreAdvert(spam, ham, bytes);
    return scores.spam > scores.ham ? AdvertVerdict::Advert : AdvertVerdict::NotAdvert;
}

AdvertVerdict ClassifyFile(const TokenTable &spam, const TokenTable &ham, const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return AdvertVerdict::Unreadable;
    return Classify(spam, ham, file.readAll());
}
