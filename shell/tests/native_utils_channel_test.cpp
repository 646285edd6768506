#include "native_utils_channel.h"

#include <QMainWindow>

#include "run_task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

namespace qv::shell {
namespace {

using channels::LocalMessenger;
using channels::MethodChannel;

class NativeUtilsChannelTest : public ::testing::Test {
protected:
    QVariant call(const QString& method, const QVariant& args) {
        return test::runTask(client.invokeMethod(method, args));
    }

    LocalMessenger messenger;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    std::unique_ptr<MethodChannel> host = registerNativeUtils(&messenger, window.get());
    MethodChannel client{"com.qova_wallet/native_utils", &messenger};
};

TEST_F(NativeUtilsChannelTest, SecRandomAnswers) {
    struct Case {
        const char* name;
        QVariant args;
        int expectedLength; // -1: null
    };
    const Case cases[] = {
        {"33 bytes", QVariantMap{{"count", 33}}, 33},
        {"64-bit count", QVariantMap{{"count", qint64(16)}}, 16},
        {"zero", QVariantMap{{"count", 0}}, 0},
        {"count as text", QVariantMap{{"count", "33"}}, -1},
        {"count as real", QVariantMap{{"count", 33.0}}, -1},
        {"no count", QVariantMap{}, -1},
        {"no arguments", QVariant(), -1},
        {"not a map", QVariantList{33}, -1},
        {"negative", QVariantMap{{"count", -1}}, -1},
    };
    for (const auto& c : cases) {
        const QVariant reply = call("sec_random", c.args);
        if (c.expectedLength < 0) {
            EXPECT_TRUE(reply.isNull()) << c.name;
        } else {
            ASSERT_EQ(reply.typeId(), QMetaType::QByteArray) << c.name;
            EXPECT_EQ(reply.toByteArray().size(), c.expectedLength) << c.name;
        }
    }
    EXPECT_NE(call("sec_random", QVariantMap{{"count", 32}}), call("sec_random", QVariantMap{{"count", 32}}));
}

TEST_F(NativeUtilsChannelTest, SetMinWindowSizeAcceptsNumbersOnly) {
    struct Case {
        const char* name;
        QVariant args;
        bool accepted;
    };
    const Case cases[] = {
        {"width only", QVariantMap{{"width", 500}}, false},
        {"text", QVariantMap{{"width", "500"}, {"height", 700}}, false},
        {"no arguments", QVariant(), false},
        {"integers", QVariantMap{{"width", 500}, {"height", 700}}, true},
        {"reals", QVariantMap{{"width", 510.0}, {"height", 720.4}}, true},
    };
    QSize expected = window->minimumSize();
    for (const auto& c : cases) {
        EXPECT_EQ(call("setMinWindowSize", c.args), QVariant(c.accepted)) << c.name;
        if (c.accepted) {
            const QVariantMap m = c.args.toMap();
            expected = QSize(qRound(m["width"].toDouble()), qRound(m["height"].toDouble()));
            // Applied on the loop after the answer.
            EXPECT_TRUE(test::waitUntil([&] { return window->minimumSize() == expected; })) << c.name;
        } else {
            // A refused size would have been queued with the answer, before a marker posted now.
            ASSERT_TRUE(test::drainPostedEvents()) << c.name;
        }
        EXPECT_EQ(window->minimumSize(), expected) << c.name;
    }
}

TEST_F(NativeUtilsChannelTest, WindowGoneAnswersFalse) {
    window.reset();
    EXPECT_EQ(call("setMinWindowSize", QVariantMap{{"width", 500}, {"height", 700}}), QVariant(false));
}

TEST_F(NativeUtilsChannelTest, UnknownMethodIsNotImplemented) {
    EXPECT_THROW(call("getPlatformVersion", QVariant()), channels::MissingPluginException);
}

} // namespace
} // namespace qv::shell
