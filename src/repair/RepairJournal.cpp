#include "repair/RepairJournal.h"

#include "base/Settings.h"

namespace {
// Records nothing yet: the journal's store comes next.
class UnrecordedRun : public JournalRun
{
public:
    int recordMove(const QString &, const QString &) override { return ++m_last; }
    int recordRewrite(const QString &) override { return ++m_last; }
    int recordCreate(const QString &) override { return ++m_last; }
    int recordRemove(const QString &) override { return ++m_last; }
    void done(int) override {}
    void failed(int) override {}

private:
    int m_last = 0;
};
} // namespace

RepairJournal::RepairJournal(QString folder, qint64 storeLimitBytes)
    : m_folder(std::move(folder)), m_storeLimit(storeLimitBytes)
{
}

RepairJournal::~RepairJournal() = default;

QString RepairJournal::defaultFolder() { return perUserDataFolder() + QStringLiteral("/journal"); }

std::unique_ptr<JournalRun> RepairJournal::beginRun(const QString &) { return std::make_unique<UnrecordedRun>(); }
