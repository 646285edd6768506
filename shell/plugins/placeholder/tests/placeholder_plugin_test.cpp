#include "placeholder_plugin.h"

#include "run_task.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace qv::placeholder {
namespace {

using channels::LocalMessenger;
using channels::MethodChannel;

TEST(PlaceholderPlugins, BothChannelsAnswerThePlatformVersionAndNothingElse) {
    LocalMessenger messenger;
    BixletPlugin bixlet(&messenger);
    QvMwebPlugin mweb(&messenger);
    for (const char* name : {"bixlet", "qv_mweb"}) {
        MethodChannel client(QString::fromLatin1(name), &messenger);
        const QVariant version = test::runTask(client.invokeMethod(QStringLiteral("getPlatformVersion")));
#if defined(Q_OS_MACOS)
        EXPECT_TRUE(version.toString().startsWith(QStringLiteral("macOS "))) << name;
#else
        // A Linux desktop says what it is, never macOS.
        EXPECT_EQ(version.toString(), QSysInfo::prettyProductName()) << name;
        EXPECT_FALSE(version.toString().startsWith(QStringLiteral("macOS"))) << name;
#endif
        EXPECT_THROW(test::runTask(client.invokeMethod(QStringLiteral("sec_random"))),
                     channels::MissingPluginException)
            << name;
    }
}

// Records which channel each call reached.
class RecordingMessenger : public channels::BinaryMessenger {
public:
    LocalMessenger inner;
    QStringList reached;
    void send(const QString& channel, const QByteArray& message, channels::BinaryReply reply) override {
        inner.send(channel, message, std::move(reply));
    }
    void setMessageHandler(const QString& channel, channels::BinaryMessageHandler handler) override {
        if (!handler) {
            inner.setMessageHandler(channel, {});
            return;
        }
        inner.setMessageHandler(
            channel, [this, channel, handler](const QByteArray& message, channels::BinaryReply reply) {
                reached.append(channel);
                handler(message, std::move(reply));
            });
    }
};

TEST(PlaceholderPlugins, ACallOnOneChannelNeverReachesTheOther) {
    RecordingMessenger messenger;
    BixletPlugin bixlet(&messenger);
    QvMwebPlugin mweb(&messenger);
    MethodChannel client(QStringLiteral("qv_mweb"), &messenger.inner);
    (void)test::runTask(client.invokeMethod(QStringLiteral("getPlatformVersion")));
    EXPECT_EQ(messenger.reached, QStringList{QStringLiteral("qv_mweb")});
}

} // namespace
} // namespace qv::placeholder
