#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

// Every test of an executable that includes this gets a per-user data folder
// of its own: the repair journal (and the desktop trash) of one test never
// lands in the real user's folder, nor shows up as "Undo" in the next test.
class DataHomeSandbox : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        m_old = qgetenv("XDG_DATA_HOME");
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path()));
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (m_had)
            qputenv("XDG_DATA_HOME", m_old);
        else
            qunsetenv("XDG_DATA_HOME");
        m_dir.reset();
    }

    // Installs one sandbox per executable, however many files include this.
    static bool install()
    {
        static const bool installed = [] {
            ::testing::UnitTest::GetInstance()->listeners().Append(new DataHomeSandbox);
            return true;
        }();
        return installed;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_had = false;
    QByteArray m_old;
};

[[maybe_unused]] inline const bool kDataHomeSandboxInstalled = DataHomeSandbox::install();
