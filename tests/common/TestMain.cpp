// Every test executable starts here: DOS times are local times, so the zone
// and locale are pinned, widgets run offscreen, and the settings store points
// at a throw-away folder so no test touches the real user's settings. Each
// test gets a per-user data folder of its own, so the repair journal and the
// desktop trash of one test never land in the user's folder, nor show up as
// "Undo" in the next test (programs the test starts inherit it).
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <memory>

namespace {
class DataHomeSandbox : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path()));
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        qunsetenv("XDG_DATA_HOME");
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DataHomeSandbox);
    return RUN_ALL_TESTS();
}
