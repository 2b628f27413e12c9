#pragma once

#include <QString>

#include <zip.h>

#include <memory>
#include <optional>

// The few libzip calls the readers need, with handles that cannot leak.
class LibzipArchive
{
public:
    struct FileCloser
    {
        void operator()(zip_file_t *file) const { zip_fclose(file); }
    };
    using File = std::unique_ptr<zip_file_t, FileCloser>;
    // An archive that was not closed is discarded: read-only, nothing to write back.
    struct Discarder
    {
        void operator()(zip_t *zip) const { zip_discard(zip); }
    };

    LibzipArchive() = default;
    LibzipArchive(const LibzipArchive &) = delete;
    LibzipArchive &operator=(const LibzipArchive &) = delete;
    ~LibzipArchive() = default;

    bool openReadOnly(const QString &path);
    // zip_close's verdict; the handle is gone either way.
    bool close();
    bool isOpen() const { return m_zip != nullptr; }
    const QString &errorString() const { return m_error; }

    qint64 entryCount() const;
    // Decoded as the directory parser decodes: UTF-8 when the entry declares
    // it (flag bit 11 or a valid Unicode path field), else our CP437 table.
    // Empty when libzip has no such entry.
    QString entryName(quint64 index) const;
    bool stat(quint64 index, zip_stat_t &st) const;
    // Exact, case-sensitive match against entryName().
    std::optional<quint64> locate(const QString &name) const;
    File openEntry(quint64 index);

private:
    void setError(zip_error_t *error);

    std::unique_ptr<zip_t, Discarder> m_zip;
    QString m_error;
};
