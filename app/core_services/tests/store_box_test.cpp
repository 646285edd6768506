#include "core_services/store_box.h"

#include "wait_until.h"

#include <boxstore/box.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qv {
namespace {

class StoreBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Writes the values on a thread of its own, which the watchers hear through this thread's loop.
    void writeElsewhere(std::vector<std::int64_t> keys) {
        std::thread writer([this, keys] {
            for (std::int64_t key : keys)
                box->put(key, qvbox::Value("v"));
        });
        writer.join();
    }

    QTemporaryDir dir;
    qvbox::BoxStore store{dir.path().toStdString()};
    std::shared_ptr<qvbox::Box> box = store.openBox("rows");
    StoreBox watched{box};
};

TEST_F(StoreBoxTest, AChangeFromAnotherThreadIsHeardOnTheWatchingThreadAndNotAfterTheEnd) {
    std::vector<std::int64_t> heard;
    reactive::Disposer watch = watched.watch([&](const BoxEvent& e) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        heard.push_back(std::get<std::int64_t>(e.key));
    });
    writeElsewhere({1, 2});
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::int64_t>{1, 2}));

    // Queued before the end, not delivered after it.
    writeElsewhere({3});
    watch.dispose();
    EXPECT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(StoreBoxTest, AWatcherThatEndsItsOwnWatchWhileHearingAChangeHearsNoMore) {
    int heard = 0;
    reactive::Disposer watch;
    watch = watched.watch([&](const BoxEvent&) {
        ++heard;
        // Ended from inside the call delivered to its context: the context must outlive that call.
        watch.dispose();
    });
    writeElsewhere({1, 2, 3});
    ASSERT_TRUE(test::waitUntil([&] { return heard > 0; }));
    EXPECT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(heard, 1);

    // The same end on the writing thread itself.
    int direct = 0;
    reactive::Disposer own;
    own = watched.watch([&](const BoxEvent&) {
        ++direct;
        own.dispose();
    });
    box->put(std::int64_t(4), qvbox::Value("v"));
    box->put(std::int64_t(5), qvbox::Value("v"));
    EXPECT_EQ(direct, 1);
}

} // namespace
} // namespace qv
