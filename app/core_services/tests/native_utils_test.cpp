#include "core_services/native_utils.h"

#include "core/qova_exception.h"

#include <QElapsedTimer>
#include <QTimer>

#include "run_task.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using channels::LocalMessenger;
using channels::MethodCall;
using channels::MethodChannel;
using channels::MethodResult;

// Stands in for the shell's side of the channel with a scripted answer.
class NativeUtilsTest : public ::testing::Test {
protected:
    void SetUp() override { setAppMessenger(&messenger); }
    void TearDown() override { setAppMessenger(nullptr); }

    void answer(std::function<void(const MethodCall&, MethodResult&)> fn) {
        host.setMethodCallHandler([this, fn](const MethodCall& call, MethodResult result) {
            calls.append(call);
            fn(call, result);
        });
    }

    LocalMessenger messenger;
    MethodChannel host{nativeUtilsChannelName, &messenger};
    QList<MethodCall> calls;
};

TEST_F(NativeUtilsTest, SecRandomReturnsExactlyTheBytesAsked) {
    answer([](const MethodCall& call, MethodResult& r) {
        r.success(QByteArray(int(call.arguments.toMap().value("count").toLongLong()), '\x07'));
    });
    const QByteArray bytes = test::runTask(secRandom(32));
    EXPECT_EQ(bytes, QByteArray(32, '\x07'));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, "sec_random");
    EXPECT_EQ(calls[0].arguments.toMap().value("count").toLongLong(), 32);
}

TEST_F(NativeUtilsTest, SecRandomNeverGivesAShortOrEmptyResult) {
    const std::function<void(const MethodCall&, MethodResult&)> failures[] = {
        [](const MethodCall&, MethodResult& r) { r.success(QVariant()); },
        [](const MethodCall&, MethodResult& r) { r.success(QByteArray(31, '\x01')); },
        [](const MethodCall&, MethodResult& r) { r.success(QByteArray()); },
        [](const MethodCall&, MethodResult& r) { r.error("RNG", "generator failed"); },
    };
    for (const auto& failure : failures) {
        answer(failure);
        EXPECT_THROW(test::runTask(secRandom(32)), QovaException);
    }
    host.setMethodCallHandler({});
    EXPECT_THROW(test::runTask(secRandom(32)), channels::MissingPluginException);
}

TEST_F(NativeUtilsTest, MinimumWindowSizeAsksOnceAfterAShortWait) {
    answer([](const MethodCall&, MethodResult& r) { r.success(true); });
    QElapsedTimer timer;
    timer.start();
    test::runTask(setDefaultMinimumWindowSize());
    EXPECT_GE(timer.elapsed(), 200);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, "setMinWindowSize");
    const QVariantMap args = calls[0].arguments.toMap();
    EXPECT_EQ(args.value("width").toInt(), 500);
    EXPECT_EQ(args.value("height").toInt(), 700);
}

TEST_F(NativeUtilsTest, MinimumWindowSizeRetriesOnceWhenTheShellIsNotReady) {
    // First call finds no handler; the handler appears before the retry.
    host.setMethodCallHandler({});
    QTimer::singleShot(400, &messenger,
                       [this] { answer([](const MethodCall&, MethodResult& r) { r.success(true); }); });
    test::runTask(setDefaultMinimumWindowSize());
    EXPECT_EQ(calls.size(), 1);

    // Never ready: the second failure is swallowed, no third attempt.
    calls.clear();
    host.setMethodCallHandler({});
    EXPECT_NO_THROW(test::runTask(setDefaultMinimumWindowSize()));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NativeUtilsTest, MinimumWindowSizeRefusalIsOnlyLogged) {
    int count = 0;
    answer([&](const MethodCall&, MethodResult& r) {
        ++count;
        if (count == 1)
            r.success(false);
        else
            r.error("E", "refused");
    });
    EXPECT_NO_THROW(test::runTask(setDefaultMinimumWindowSize()));
    EXPECT_NO_THROW(test::runTask(setDefaultMinimumWindowSize()));
    EXPECT_EQ(count, 2); // neither a refusal nor an error is retried
}

TEST_F(NativeUtilsTest, KeychainStatusIsNeverAvailable) {
    EXPECT_FALSE(test::runTask(keychainReadStatusNative("pin")).has_value());
}

} // namespace
} // namespace qv
