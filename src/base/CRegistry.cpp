/*
 * Keeps a per-user settings store cached in memory. open reads each top-level key into a hash
 * keyed by the lower-cased name and types each entry by its QVariant type. operator[] creates
 * entries for names it has not seen. setText updates the cache and also writes to the store, but
 * only once open has succeeded.
 */
#include "base/CRegistry.h"

#include <QFileInfo>
#include <QSettings>

std::unique_ptr<QSettings> openSettingsStore()
{
    // The store uses native format and user scope, with an empty application name.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvolend"),
                                       QString());
}

QString CRegEntry::asText() const
{
    // A MultiText entry is joined with NUL characters plus one more at the end: {"a","b"} gives
    // "a\0b\0".
    switch (type) {
    case Type::Text:
        return text;
    case Type::Number:
        return QString::number(number);
    case Type::Bytes:
        return QString::fromLatin1(bytes);
    case Type::MultiText:
        return list.join(QChar(0)) + QChar(0);
    }
    // Any value outside the listed types falls back to the text.
    return text;
}

CRegistry::CRegistry() = default;
CRegistry::~CRegistry() = default;

bool CRegistry::open(bool create)
{
    auto settings = openSettingsStore();
    // On a file-backed store the key exists once the file does.
    const bool exists = QFileInfo::exists(settings->fileName()) || !settings->allKeys().isEmpty();
    if (!exists && !create)
        return false;
    // The cache is cleared only after the existence check passes, so a failed open keeps the
    // earlier cache.
    m_cache.clear();
    // Only top-level keys are read; groups are skipped.
    const QStringList keys = settings->childKeys();
    for (const QString &name : keys) {
        // Names longer than 519 characters are dropped entirely.
        if (name.size() > kMaxNameLength)
            continue;
        const QVariant value = settings->value(name);
        CRegEntry entry;
        entry.name = name;
        if (value.typeId() == QMetaType::QByteArray) {
            entry.type = CRegEntry::Type::Bytes;
            entry.bytes = value.toByteArray();
            // Bytes over the limit keep their entry, but it is empty.
            if (entry.bytes.size() > kMaxDataBytes)
                entry.bytes.clear();
        } else if (value.typeId() == QMetaType::QStringList) {
            entry.type = CRegEntry::Type::MultiText;
            entry.list = value.toStringList();
        } else {
            // Any other type reads as Text; 1,023 characters pass ((1023+1)*2 = 2048), while 1,024
            // are cleared.
            entry.text = value.toString();
            // Text is stored as UTF-16 with a terminator: longer than 2048
            // bytes does not fit the read buffer and reads as empty.
            if ((entry.text.size() + 1) * 2 > kMaxDataBytes)
                entry.text.clear();
        }
        // Names that differ only in case share one key, and the later one wins.
        m_cache.insert(name.toLower(), entry);
    }
    // The store is kept only on success, which is what isOpen reports.
    m_settings = std::move(settings);
    return true;
}

CRegEntry &CRegistry::operator[](const QString &name)
{
    // A new entry keeps the name's spelling as first given; lookups ignore case.
    auto it = m_cache.find(name.toLower());
    if (it == m_cache.end()) {
        CRegEntry entry;
        entry.name = name;
        it = m_cache.insert(name.toLower(), entry);
    }
    return *it;
}

void CRegistry::setText(const QString &name, const QString &text)
{
    CRegEntry &entry = (*this)[name];
    entry.type = CRegEntry::Type::Text;
    entry.text = text;
    // The value is written under the cached spelling of the name, not the argument's; before open
    // only the cache changes.
    if (m_settings)
        m_settings->setValue(entry.name, text);
}
