// The single-instance hand-over of incoming links: a second start's link reaches the first one's App
// channel over an owner-only socket; a socket left behind by an ended instance is taken over.
#include "link_hand_over.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv::shell {
namespace {

// Runs the event loop until `done` or five seconds pass; true when `done`.
template <typename Done> bool waitFor(Done done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct App {
    channels::LocalMessenger messenger;
    QStringList links;
    App() {
        messenger.setMessageHandler(QStringLiteral("com.qovawallet/incoming_links"),
                                    [this](const QByteArray& message, channels::BinaryReply reply) {
                                        links.append(QString::fromUtf8(message));
                                        reply(QByteArray("1"));
                                    });
    }
};

// A second start hands over from another thread, as its own process would, while this one runs its loop.
bool handOverFromAnotherThread(const QString& path, const QString& link) {
    bool handed = false;
    std::unique_ptr<QThread> thread(QThread::create([&] { handed = handOverLink(path, link); }));
    thread->start();
    waitFor([&] { return thread->isFinished(); });
    thread->wait();
    return handed;
}

TEST(LinkHandOver, TheLinkArgumentIsTheFirstOfOurScheme) {
    EXPECT_EQ(
        linkArgument({"prog", "--x", "https://a", "qovawallet://trezor_connect?id=1", "qovawallet://b"}),
        std::optional<QString>("qovawallet://trezor_connect?id=1"));
    EXPECT_EQ(linkArgument({"qovawallet://program-name-only"}), std::nullopt);
}

TEST(LinkHandOver, ASecondStartsLinkReachesTheRunningInstance) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("incoming_links.socket"));
    EXPECT_FALSE(handOverLink(path, QStringLiteral("qovawallet://nobody"))) << "no instance runs yet";
    App app;
    LinkReceiver receiver(&app.messenger);
    ASSERT_TRUE(receiver.listen(path));
    EXPECT_FALSE(QFileInfo(path).permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    // The first instance keeps the socket.
    App second;
    LinkReceiver other(&second.messenger);
    EXPECT_FALSE(other.listen(path));

    const QString link = QStringLiteral("qovawallet://trezor_connect?id=17&response=%7B%22a%22%3A1%7D");
    ASSERT_TRUE(handOverFromAnotherThread(path, link));
    ASSERT_TRUE(waitFor([&] { return !app.links.isEmpty(); }));
    EXPECT_EQ(app.links, QStringList{link});
    EXPECT_TRUE(second.links.isEmpty());
}

// Counts the sends that found no handler, as App still starting answers them.
struct StartingMessenger : channels::BinaryMessenger {
    channels::LocalMessenger inner;
    int unanswered = 0;
    void send(const QString& channel, const QByteArray& message, channels::BinaryReply reply) override {
        inner.send(channel, message, [this, reply](std::optional<QByteArray> answer) {
            if (!answer)
                ++unanswered;
            reply(std::move(answer));
        });
    }
    void setMessageHandler(const QString& channel, channels::BinaryMessageHandler handler) override {
        inner.setMessageHandler(channel, std::move(handler));
    }
};

TEST(LinkHandOver, LinksWaitForAppsHandlerAndOtherTextIsIgnored) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("incoming_links.socket"));
    StartingMessenger messenger;
    LinkReceiver receiver(&messenger);
    ASSERT_TRUE(receiver.listen(path));
    ASSERT_TRUE(handOverFromAnotherThread(path, QStringLiteral("not a link")));
    ASSERT_TRUE(handOverFromAnotherThread(path, QStringLiteral("qovawallet://trezor_connect?id=2")));
    QStringList links;
    // App registers its handler only after the link found none.
    ASSERT_TRUE(waitFor([&] { return messenger.unanswered > 0; }));
    messenger.setMessageHandler(QStringLiteral("com.qovawallet/incoming_links"),
                                [&](const QByteArray& message, channels::BinaryReply reply) {
                                    links.append(QString::fromUtf8(message));
                                    reply(QByteArray("1"));
                                });
    ASSERT_TRUE(waitFor([&] { return !links.isEmpty(); }));
    EXPECT_EQ(links, QStringList{"qovawallet://trezor_connect?id=2"});
}

TEST(LinkHandOver, ASocketLeftByAnEndedInstanceIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("incoming_links.socket"));
    // A bound socket file nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
    App app;
    LinkReceiver receiver(&app.messenger);
    ASSERT_TRUE(receiver.listen(path));
    ASSERT_TRUE(handOverFromAnotherThread(path, QStringLiteral("qovawallet://trezor_connect?id=3")));
    ASSERT_TRUE(waitFor([&] { return !app.links.isEmpty(); }));
}

} // namespace
} // namespace qv::shell
