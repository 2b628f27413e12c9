#include "audit/IgnoreList.h"

#include "base/CodePage.h"
#include "base/Prompter.h"
#include "base/ReplaceFile.h"
#include "base/ScanfNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString IgnoreList::kFailedToOpen =
    QStringLiteral("Failed to open TLIgnore.ini!  Should be in the same path as Tarvolend.exe.");
const QString IgnoreList::kFailedToWrite = QStringLiteral("Failed to write TLIgnore.ini!  Whatcha doin' to me?");
const QString IgnoreList::kDangerousEntry =
    QStringLiteral("Invalid (dangerous) entry in ignore file.\r\nFilename of *.* detected.");

namespace {
const QString kMinFileSizeKey = QStringLiteral("min_filesize = ");
const QString kAny = QStringLiteral("*");

// Lines and fields are trimmed of blanks and tabs only.
QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

// "%d" after skipping the leading characters that occur in "min_filesize = ".
bool parseMinFileSize(QStringView line, qint32 &value)
{
    qsizetype i = 0;
    while (i < line.size() && kMinFileSizeKey.contains(line[i]))
        ++i;
    quint32 parsed = 0;
    if (!ScanfNumber::parseDecimal(line.mid(i), parsed))
        return false;
    value = qint32(parsed);
    return true;
}

// LF CR, CR LF, lone CR and lone LF all end a line.
QString toLfLines(QString text)
{
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\r"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(u'\r', u'\n');
    return text;
}

// The file as it is spelled on disk when the usual spelling is absent: the
// message names it TLIgnore.ini, and a curator who follows it on a
// case-sensitive file system should not be told the file is missing. Empty
// when no spelling exists.
QString otherSpelling(const QString &path)
{
    const QFileInfo info(path);
    // Name filters without QDir::CaseSensitive match any letter case.
    const QStringList found = QDir(info.path()).entryList({info.fileName()}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : info.dir().filePath(found.first());
}

bool crcMatches(const std::map<QString, quint32> &map, const QString &key, quint32 crc)
{
    const auto it = map.find(key);
    return it != map.end() && (it->second == IgnoreList::kAnyCrc || it->second == crc);
}
} // namespace

bool IgnoreList::loadIgnoreList(Prompter &prompter)
{
    // Later writes go to the file that was found, not beside it.
    if (!QFileInfo::exists(m_path)) {
        const QString other = otherSpelling(m_path);
        if (!other.isEmpty())
            m_path = other;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.warning(kFailedToOpen);
        return false;
    }
    loadFromText(CodePage::fromWindows1252(file.readAll()), prompter);
    return true;
}

void IgnoreList::loadFromText(const QString &text, Prompter &prompter)
{
    ignoreFileText = text;
    m_byName.clear();
    m_byExtension.clear();
    m_byBaseName.clear();
    m_rows.clear();

    QString normalised = toLfLines(text);
    normalised.append(u'\n');

    for (QStringView raw : QStringView(normalised).split(u'\n')) {
        const QStringView line = trimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.contains(kMinFileSizeKey)) {
            parseMinFileSize(line, minFileSize);
            continue;
        }
        // filename , [commas] extension , [commas] crc
        QStringView fileName, extension, crcText;
        const qsizetype first = line.indexOf(u',');
        if (first < 0) {
            crcText = line;
        } else {
            fileName = line.left(first);
            QStringView rest = line.mid(first + 1);
            while (rest.startsWith(u','))
                rest = rest.mid(1);
            const qsizetype second = rest.indexOf(u',');
            if (second < 0) {
                crcText = rest;
            } else {
                extension = rest.left(second);
                rest = rest.mid(second + 1);
                while (rest.startsWith(u','))
                    rest = rest.mid(1);
                crcText = rest;
            }
        }
        addIgnoreRow(trimBlanks(fileName).toString(), trimBlanks(extension).toString(), trimBlanks(crcText).toString(),
                     prompter);
    }
}

bool IgnoreList::addIgnoreRow(const QString &fileName, const QString &extension, const QString &crcText,
                              Prompter &prompter)
{
    // The table holds 400 rows; further rows are dropped rather than overrun it.
    if (m_rows.size() >= size_t(kMaxRows))
        return false;
    m_rows.push_back({fileName, extension, crcText});

    const quint32 crc = crcText == kAny ? kAnyCrc : ScanfNumber::parseHex(crcText);
    const bool anyName = fileName == kAny;
    const bool anyExt = extension == kAny;
    if (anyName && anyExt) {
        prompter.warning(kDangerousEntry);
        return true;
    }
    const QString name = fileName.toLower();
    const QString ext = extension.toLower();
    if (!anyName && anyExt)
        m_byBaseName[name] = crc;
    else if (anyName && !anyExt)
        m_byExtension[ext] = crc;
    else
        m_byName[name + u'.' + ext] = crc;
    return true;
}

int IgnoreList::rebuildIgnoreText()
{
    const qsizetype keyPos = ignoreFileText.indexOf(kMinFileSizeKey);
    if (keyPos < 0)
        return -1;
    // Keep everything before the min_filesize line: the user's header and comments.
    const qsizetype lineStart = [&] {
        qsizetype p = keyPos;
        while (p > 0 && ignoreFileText[p - 1] != u'\n' && ignoreFileText[p - 1] != u'\r')
            --p;
        return p;
    }();
    // The file is rewritten with CR LF throughout, the kept header included.
    QString text = toLfLines(ignoreFileText.left(lineStart));
    text.replace(u'\n', QStringLiteral("\r\n"));
    text += kMinFileSizeKey + QString::number(minFileSize) + QStringLiteral("\r\n");
    for (const Row &row : m_rows)
        text += row.fileName + u',' + row.extension + u',' + row.crcText + QStringLiteral("\r\n");
    ignoreFileText = text;
    return 0;
}

bool IgnoreList::writeIgnoreFile(Prompter &prompter) const
{
    // Written beside the old file and renamed over it when whole: a full
    // disk must not cost the user the list.
    ReplaceFile file(m_path);
    if (file.writeAll(CodePage::toWindows1252(ignoreFileText)))
        return true;
    prompter.warning(kFailedToWrite + QStringLiteral("\r\n") + m_path + QStringLiteral(" (") + file.reason() + u')');
    return false;
}

bool IgnoreList::isIgnored(const QString &baseName, const QString &extension, quint32 crc, quint32 size) const
{
    if (!ignoreEnabled)
        return false;
    if (quint32(minFileSize) != 0xFFFFFFFFu && size < quint32(minFileSize))
        return true;
    if (m_byName.empty() && m_byExtension.empty() && m_byBaseName.empty())
        return false;
    const QString base = baseName.toLower();
    const QString ext = extension.toLower();
    return crcMatches(m_byName, base + u'.' + ext, crc) || crcMatches(m_byExtension, ext, crc)
           || crcMatches(m_byBaseName, base, crc);
}

IgnorePredicate IgnoreList::predicate() const
{
    // A list that can ignore nothing gives no predicate, so readers skip the
    // name split and the call for every entry.
    if (!ignoreEnabled
        || (quint32(minFileSize) == 0xFFFFFFFFu && m_byName.empty() && m_byExtension.empty() && m_byBaseName.empty()))
        return {};
    return [this](const QString &base, const QString &ext, quint32 crc, quint32 size) {
        return isIgnored(base, ext, crc, size);
    };
}
