#include "archive/LibzipArchive.h"

#include "archive/ZipDirectoryParser.h"

#include <QFile>

#include <cstring>

void LibzipArchive::setError(zip_error_t *error) { m_error = QString::fromUtf8(zip_error_strerror(error)); }

bool LibzipArchive::openReadOnly(const QString &path)
{
    m_zip.reset();
    m_error.clear();
    int code = 0;
    m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        setError(&error);
        zip_error_fini(&error);
        return false;
    }
    return true;
}

bool LibzipArchive::close()
{
    if (!m_zip)
        return true;
    if (zip_close(m_zip.get()) != 0) {
        setError(zip_get_error(m_zip.get()));
        m_zip.reset(); // discards
        return false;
    }
    m_zip.release(); // zip_close freed it
    return true;
}

qint64 LibzipArchive::entryCount() const { return m_zip ? qint64(zip_get_num_entries(m_zip.get(), 0)) : -1; }

QString LibzipArchive::entryName(quint64 index) const
{
    if (!m_zip)
        return QString();
    const char *raw = zip_get_name(m_zip.get(), index, ZIP_FL_ENC_RAW);
    if (!raw)
        return QString();
    // libzip hands back the stored bytes untouched under the strict rule only
    // when the entry declares UTF-8 (bit 11 or a Unicode path field it
    // accepted) or the bytes are plain ASCII; anything it would convert is
    // CP437, decoded here with our own table rather than libzip's. (A name
    // declared UTF-8 whose only control characters are tab, CR or LF looks
    // like plain ASCII to libzip and is read as CP437.)
    const char *strict = zip_get_name(m_zip.get(), index, ZIP_FL_ENC_STRICT);
    const QByteArrayView bytes(raw, qsizetype(std::strlen(raw)));
    bool declaredUtf8 = false;
    if (strict && std::strcmp(strict, raw) == 0) {
        for (const char c : bytes) {
            const uchar b = uchar(c);
            if (b >= 0x80 || (b < 0x20 && b != '\t' && b != '\r' && b != '\n')) {
                declaredUtf8 = true;
                break;
            }
        }
    }
    if (declaredUtf8)
        return QString::fromUtf8(bytes);
    return ZipDirectoryParser::decodeCp437(bytes);
}

bool LibzipArchive::stat(quint64 index, zip_stat_t &st) const
{
    zip_stat_init(&st);
    return m_zip && zip_stat_index(m_zip.get(), index, ZIP_FL_ENC_RAW, &st) == 0;
}

std::optional<quint64> LibzipArchive::locate(const QString &name) const
{
    const qint64 count = entryCount();
    for (qint64 i = 0; i < count; ++i)
        if (entryName(quint64(i)) == name)
            return quint64(i);
    return std::nullopt;
}

LibzipArchive::File LibzipArchive::openEntry(quint64 index)
{
    if (!m_zip)
        return File();
    File file(zip_fopen_index(m_zip.get(), index, 0));
    if (!file)
        setError(zip_get_error(m_zip.get()));
    return file;
}
