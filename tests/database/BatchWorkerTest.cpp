#include "database/BatchWorker.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace {

BatchWorker::Batch batchOf(int first, int count)
{
    BatchWorker::Batch batch(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        batch[size_t(i)].majorID = first + i;
    return batch;
}

// Batches come back in the order queued, each record stepped once, off the
// caller's thread; taking as they finish or all at the end gives the same.
TEST(BatchWorker, StepsEveryRecordOffTheCallersThreadAndKeepsTheOrder)
{
    for (const bool takeAsTheyFinish : {true, false}) {
        SCOPED_TRACE(takeAsTheyFinish);
        std::atomic<int> onCaller = 0;
        QThread *const caller = QThread::currentThread();
        BatchWorker worker([&](EntryRecord &r) {
            onCaller += QThread::currentThread() == caller;
            r.minorID = r.majorID * 2;
        });
        std::vector<BatchWorker::Batch> done;
        const auto take = [&](bool wait) {
            for (BatchWorker::Batch &b : worker.takeDone(wait))
                done.push_back(std::move(b));
        };
        // More batches than may wait at once: push must not block for good
        // while finished ones are not taken.
        for (int b = 0; b < 12; ++b) {
            worker.push(batchOf(b * 10, b % 3 + 1));
            if (takeAsTheyFinish)
                take(false);
        }
        take(true);
        EXPECT_EQ(onCaller.load(), 0);
        ASSERT_EQ(done.size(), 12u);
        for (int b = 0; b < 12; ++b) {
            ASSERT_EQ(done[size_t(b)].size(), size_t(b % 3 + 1)) << b;
            for (const EntryRecord &r : done[size_t(b)]) {
                EXPECT_EQ(r.majorID / 10, b);
                EXPECT_EQ(r.minorID, r.majorID * 2);
            }
        }
        EXPECT_TRUE(worker.takeDone(true).empty());
    }
}

// Ending the worker finishes what is queued rather than dropping it half done.
TEST(BatchWorker, FinishesQueuedBatchesWhenItEnds)
{
    std::atomic<int> stepped = 0;
    {
        BatchWorker worker([&](EntryRecord &) {
            QThread::msleep(1);
            ++stepped;
        });
        for (int b = 0; b < 4; ++b)
            worker.push(batchOf(0, 5));
    }
    EXPECT_EQ(stepped.load(), 20);
}

} // namespace
