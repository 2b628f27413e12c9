#pragma once

#include "archive/ZipReader.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class Prompter;

// Files that say nothing about a ZIP's completeness (adverts, loaders,
// descriptors), kept in TLignore.ini beside the program.
class IgnoreList
{
public:
    static constexpr quint32 kAnyCrc = 0xFFFFFFFFu;
    static constexpr int kMaxRows = 400;

    struct Row
    {
        QString fileName;
        QString extension;
        QString crcText;
    };

    // path is the full path of TLignore.ini.
    explicit IgnoreList(QString path = QString()) : m_path(std::move(path)) {}
    void setPath(const QString &path) { m_path = path; }
    const QString &path() const { return m_path; }

    // Reads the file; on failure shows the "Failed to open" warning and keeps
    // the list as it was. Returns whether the file was read. When path() does
    // not exist, a file of the same name in another letter case (TLIgnore.ini)
    // is read instead and becomes path().
    bool loadIgnoreList(Prompter &prompter);
    // Parses text as the file's content (already decoded).
    void loadFromText(const QString &text, Prompter &prompter);

    // Adds one row as the user wrote it. false when the table is full.
    bool addIgnoreRow(const QString &fileName, const QString &extension, const QString &crcText, Prompter &prompter);
    // 0, or -1 when ignoreFileText holds no "min_filesize = " line.
    int rebuildIgnoreText();
    // false after showing the "Failed to write" warning.
    bool writeIgnoreFile(Prompter &prompter) const;

    bool isIgnored(const QString &baseName, const QString &extension, quint32 crc, quint32 size) const;
    // isIgnored for the ZIP reader; the list must outlive the predicate.
    IgnorePredicate predicate() const;

    // Replaces the rows (the Scoring Options dialog's OK).
    void clearRows() { m_rows.clear(); }

    qint32 minFileSize = -1;   // -1: size rule off
    bool ignoreEnabled = true; // the main window's "Use Ignore List" box
    QString ignoreFileText;
    const std::vector<Row> &ignoreRows() const { return m_rows; }
    const std::map<QString, quint32> &ignoreByName() const { return m_byName; }
    const std::map<QString, quint32> &ignoreByExtension() const { return m_byExtension; }
    const std::map<QString, quint32> &ignoreByBaseName() const { return m_byBaseName; }

    static const QString kFailedToOpen;
    static const QString kFailedToWrite;
    static const QString kDangerousEntry;

private:
    QString m_path;
    std::vector<Row> m_rows;
    std::map<QString, quint32> m_byName;
    std::map<QString, quint32> m_byExtension;
    std::map<QString, quint32> m_byBaseName;
};
