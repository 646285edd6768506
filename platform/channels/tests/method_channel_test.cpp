#include "channels/method_channel.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>

#include "run_task.h"

#include <gtest/gtest.h>

using namespace qv::channels;

namespace {

using qv::test::runTask;

class MethodChannelTest : public ::testing::Test {
protected:
    LocalMessenger messenger;
};

TEST_F(MethodChannelTest, CallReachesHandlerAndReplies) {
    MethodChannel host("demo", &messenger);
    QString seenMethod;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        seenMethod = call.method;
        result.success(call.arguments.toMap().value("n").toLongLong() * 2);
    });
    MethodChannel client("demo", &messenger);
    EXPECT_EQ(runTask(client.invokeMethod("double", QVariantMap{{"n", 21}})).toLongLong(), 42);
    EXPECT_EQ(seenMethod, "double");
}

TEST_F(MethodChannelTest, ReplyIsAsynchronous) {
    MethodChannel host("demo", &messenger);
    bool handled = false;
    host.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        handled = true;
        result.success();
    });
    MethodChannel client("demo", &messenger);
    auto task = client.invokeMethod("x");
    EXPECT_FALSE(handled); // the handler runs later, on the event loop
    runTask(std::move(task));
    EXPECT_TRUE(handled);
}

TEST_F(MethodChannelTest, ErrorsAndMissingHandlers) {
    MethodChannel host("demo", &messenger);
    host.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == "fail")
            result.error("BAD", "it failed", 3);
        else if (call.method == "drop")
            return; // dropped without an answer
        else
            result.notImplemented();
    });
    MethodChannel client("demo", &messenger);
    try {
        runTask(client.invokeMethod("fail"));
        FAIL() << "expected a PlatformException";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, "BAD");
        EXPECT_EQ(e.message, "it failed");
        EXPECT_EQ(e.details.toInt(), 3);
    }
    EXPECT_THROW(runTask(client.invokeMethod("other")), MissingPluginException);
    EXPECT_THROW(runTask(client.invokeMethod("drop")), MissingPluginException);

    MethodChannel nobody("nobody", &messenger);
    EXPECT_THROW(runTask(nobody.invokeMethod("x")), MissingPluginException);

    host.setMethodCallHandler({});
    EXPECT_THROW(runTask(client.invokeMethod("fail")), MissingPluginException);
}

TEST_F(MethodChannelTest, ChannelsDoNotSeeEachOthersCalls) {
    MethodChannel a("a", &messenger);
    MethodChannel b("b", &messenger);
    int callsA = 0;
    int callsB = 0;
    a.setMethodCallHandler([&](const MethodCall&, MethodResult r) { ++callsA, r.success("a"); });
    b.setMethodCallHandler([&](const MethodCall&, MethodResult r) { ++callsB, r.success("b"); });
    MethodChannel client("b", &messenger);
    EXPECT_EQ(runTask(client.invokeMethod("m")).toString(), "b");
    EXPECT_EQ(callsA, 0);
    EXPECT_EQ(callsB, 1);
}

TEST_F(MethodChannelTest, LateReplyIsDelivered) {
    MethodChannel host("slow", &messenger);
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) {
        auto shared = std::make_shared<MethodResult>(std::move(result));
        QTimer::singleShot(20, [shared] { shared->success(true); });
    });
    MethodChannel client("slow", &messenger);
    EXPECT_TRUE(runTask(client.invokeMethod("m")).toBool());
}

} // namespace
