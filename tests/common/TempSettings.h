#pragma once

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

// Points the per-user settings store at a fresh temporary folder for one test.
class TempSettings
{
public:
    TempSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }
    QString folder() const { return m_dir.path(); }
    // The raw store, for arranging values as an earlier run left them.
    static std::unique_ptr<QSettings> raw()
    {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvolend"),
                                           QString());
    }

private:
    QTemporaryDir m_dir;
};
