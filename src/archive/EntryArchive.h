#pragma once

#include "archive/EntryStream.h"
#include "archive/ZipDirectoryParser.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A ZIP opened for reading entry data, at a cost bounded by the archive: the
// directory is read once and indexed by name; an archive whose entries' data
// overlap, or whose entries declare more content than kBudgetFloor +
// kBudgetRatio times the archive's size, is refused whole; and each entry is
// read through an EntryStream, which never decodes past the declared size.
class EntryArchive
{
public:
    static constexpr quint64 kBudgetFloor = quint64(64) << 20;
    static constexpr quint64 kBudgetRatio = 100;

    // False when the file is not a regular file, cannot be read, is not a ZIP
    // or is refused; refusal() then says why.
    bool open(const QString &zipPath);
    bool isOpen() const { return m_file.isOpen(); }
    const QString &refusal() const { return m_refusal; }

    // Every central directory record, in directory order.
    const std::vector<CentralRecord> &records() const { return m_parser.records(); }
    // The sum of the sizes the records declare (saturating).
    quint64 declaredTotal() const { return m_declared; }

    // Which record of a name held more than once.
    enum class Repeated {
        Last,  // as a listing keeps it
        First, // as a lookup in directory order finds it
    };
    // The record named name, backslashes or slashes between folders alike;
    // names are case-sensitive.
    std::optional<qsizetype> find(const QString &name, Repeated which) const;
    // The distinct names (backslash separators), sorted.
    QStringList names() const;

    // The content of record index, not yet opened; valid while this archive is.
    std::unique_ptr<EntryStream> stream(qsizetype index);

    // Listings and DATs name entries with backslashes; archives mostly store '/'.
    static QString listingName(QString name);

private:
    bool refuse(const QString &reason);

    QFile m_file;
    ZipDirectoryParser m_parser;
    QString m_refusal;
    quint64 m_declared = 0;
    struct Named
    {
        qsizetype first = 0;
        qsizetype last = 0;
    };
    QHash<QString, Named> m_byName;
};
