#include "channels/event_channel.h"
#include "channels/texture_registry.h"

#include "wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace qv::channels;

namespace {

// Records what App asked and keeps the sink so the test can push events.
class RecordingHandler : public StreamHandler {
public:
    std::optional<StreamError> onListen(const QVariant&, std::shared_ptr<EventSink> s) override {
        ++listens;
        sink = std::move(s);
        return refuse ? std::optional<StreamError>(StreamError{"NOPE", "refused", {}}) : std::nullopt;
    }
    std::optional<StreamError> onCancel(const QVariant&) override {
        ++cancels;
        return std::nullopt;
    }
    std::shared_ptr<EventSink> sink;
    int listens = 0;
    int cancels = 0;
    bool refuse = false;
};

void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(EventChannel, BroadcastListenEventsErrorsAndCancel) {
    LocalMessenger messenger;
    RecordingHandler handler;
    EventChannel plugin("demo/event", &messenger);
    plugin.setStreamHandler(&handler);

    EventChannel app("demo/event", &messenger);
    QVariantList seenA, seenB;
    QStringList errors;
    auto a = app.subscribe([&](const QVariant& v) { seenA << v; },
                           [&](const PlatformException& e) { errors << e.code + ":" + e.message; });
    auto b = app.subscribe([&](const QVariant& v) { seenB << v; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return handler.sink != nullptr; }));
    EXPECT_EQ(handler.listens, 1); // one listen for the whole broadcast

    handler.sink->success(QVariantMap{{"name", "barcode"}});
    handler.sink->error("MobileScanner", "boom");
    ASSERT_TRUE(qv::test::waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(seenA.size(), 1);
    EXPECT_EQ(seenB.size(), 1);
    EXPECT_EQ(seenA[0].toMap().value("name").toString(), "barcode");
    EXPECT_EQ(errors, QStringList{"MobileScanner:boom"});

    a->cancel();
    drain();
    EXPECT_EQ(handler.cancels, 0); // b still listens
    b.reset();
    ASSERT_TRUE(qv::test::waitUntil([&] { return handler.cancels == 1; }));
    EXPECT_FALSE(handler.sink->isActive());
    handler.sink->success(1); // after cancel: dropped
    drain();
    EXPECT_EQ(seenA.size(), 1);
}

TEST(EventChannel, RefusedListenIsAnErrorAndEndOfStreamIsDone) {
    LocalMessenger messenger;
    RecordingHandler handler;
    handler.refuse = true;
    EventChannel plugin("demo/event", &messenger);
    plugin.setStreamHandler(&handler);
    EventChannel app("demo/event", &messenger);
    QString code;
    auto refused = app.subscribe({}, [&](const PlatformException& e) { code = e.code; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return !code.isEmpty(); }));
    EXPECT_EQ(code, "NOPE");
    refused.reset();

    handler.refuse = false;
    bool done = false;
    auto s = app.subscribe({}, {}, [&] { done = true; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return handler.listens == 2; }));
    handler.sink->endOfStream();
    ASSERT_TRUE(qv::test::waitUntil([&] { return done; }));
    EXPECT_FALSE(handler.sink->isActive());
}

TEST(TextureRegistry, NewestFrameAndListeners) {
    LocalTextureRegistry registry;
    const auto id = registry.registerTexture();
    EXPECT_NE(registry.registerTexture(), id);
    EXPECT_FALSE(registry.currentFrame(id));
    std::vector<std::int64_t> told;
    const int handle = registry.addFrameListener([&](std::int64_t t) { told.push_back(t); });
    registry.publishFrame(id, {2, 1, 8, QByteArray(8, 'a')});
    registry.publishFrame(id, {2, 1, 8, QByteArray(8, 'b')});
    ASSERT_TRUE(registry.currentFrame(id));
    EXPECT_EQ(registry.currentFrame(id)->pixels, QByteArray(8, 'b'));
    EXPECT_EQ(told, (std::vector<std::int64_t>{id, id}));
    registry.removeFrameListener(handle);
    registry.unregisterTexture(id);
    registry.publishFrame(id, {2, 1, 8, QByteArray(8, 'c')}); // ignored
    EXPECT_FALSE(registry.isRegistered(id));
    EXPECT_FALSE(registry.currentFrame(id));
    EXPECT_EQ(told.size(), 2u);
}
