#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// One value of the store as cached by CRegistry.
struct CRegEntry
{
    enum class Type { Text, Number, Bytes, MultiText };
    QString name;
    Type type = Type::Text;
    QString text;
    quint32 number = 0;
    QByteArray bytes;
    QStringList list;

    // Numbers in decimal, bytes taken as characters, multi-text joined with terminators.
    QString asText() const;
};

// The per-user store of text settings ("Software\Tarvolend"): opened for one
// read or write, every value cached at once, names looked up
// case-insensitively. Backed by QSettings (an INI file under
// $XDG_CONFIG_HOME on Linux, the registry on Windows).
class CRegistry
{
public:
    static constexpr int kMaxNameLength = 519;
    static constexpr int kMaxDataBytes = 2048;

    CRegistry();
    ~CRegistry();

    // Without create, fails when the key does not exist (first run).
    bool open(bool create);
    bool isOpen() const { return m_settings != nullptr; }

    // Looking up a name that is not cached creates an empty text entry.
    CRegEntry &operator[](const QString &name);
    // Assigning text writes it to the store at once.
    void setText(const QString &name, const QString &text);

private:
    std::unique_ptr<QSettings> m_settings;
    QHash<QString, CRegEntry> m_cache; // keyed by lower-cased name
};

// The store's settings object: organisation "Tarvolend", user scope.
std::unique_ptr<QSettings> openSettingsStore();
