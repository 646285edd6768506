#include "core_services/native_utils.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <QCoroTimer>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace qv {
namespace {

std::atomic<channels::BinaryMessenger*> g_messenger{nullptr};
std::atomic<channels::TextureRegistry*> g_textures{nullptr};

channels::MethodChannel nativeUtils() {
    channels::BinaryMessenger* messenger = appMessenger();
    if (messenger == nullptr)
        throw channels::MissingPluginException(QStringLiteral("No messenger for ") + nativeUtilsChannelName);
    return channels::MethodChannel(nativeUtilsChannelName, messenger);
}

const QVariantMap defaultMinimumSize{{QStringLiteral("width"), 500}, {QStringLiteral("height"), 700}};

// A precise timer: the default coarse one may fire up to 5% before the interval is up.
QCoro::Task<> waitAtLeast(std::chrono::milliseconds interval) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(interval);
    co_await timer;
}

} // namespace

void setAppMessenger(channels::BinaryMessenger* messenger) {
    g_messenger = messenger;
}
channels::BinaryMessenger* appMessenger() {
    return g_messenger;
}

void setAppTextureRegistry(channels::TextureRegistry* registry) {
    g_textures = registry;
}
channels::TextureRegistry* appTextureRegistry() {
    return g_textures;
}

QCoro::Task<> setDefaultMinimumWindowSize() {
    using namespace std::chrono_literals;
    co_await waitAtLeast(200ms);
    bool retry = false;
    QString firstError;
    try {
        const QVariant reply =
            co_await nativeUtils().invokeMethod(QStringLiteral("setMinWindowSize"), defaultMinimumSize);
        if (reply != QVariant(true))
            printV("Failed to set minimum window size.");
    } catch (const channels::PlatformException& e) {
        printV(QStringLiteral("Failed to set minimum window size: '%1'.").arg(e.message));
    } catch (const channels::MissingPluginException& e) {
        retry = true;
        firstError = QString::fromUtf8(e.what());
    }
    if (!retry)
        co_return;

    printV(QStringLiteral("Native utils plugin not available yet: '%1'. Retrying...").arg(firstError));
    co_await waitAtLeast(500ms);
    try {
        const QVariant reply =
            co_await nativeUtils().invokeMethod(QStringLiteral("setMinWindowSize"), defaultMinimumSize);
        if (reply != QVariant(true))
            printV("Failed to set minimum window size on retry.");
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to set minimum window size after retry: '%1'.")
                   .arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<QByteArray> secRandom(int count) {
    if (count < 0)
        throw QovaException(QStringLiteral("Secure random: negative byte count"));
    // Built outside the co_await: GCC 12 miscompiles initializer lists inside one.
    QVariantMap arguments;
    arguments.insert(QStringLiteral("count"), count);
    QVariant reply;
    try {
        reply = co_await nativeUtils().invokeMethod(QStringLiteral("sec_random"), arguments);
    } catch (const channels::PlatformException& e) {
        throw QovaException(QStringLiteral("Secure random source failed: ") + e.message);
    }
    if (reply.typeId() != QMetaType::QByteArray)
        throw QovaException(QStringLiteral("Secure random source returned no bytes"));
    QByteArray bytes = reply.toByteArray();
    if (bytes.size() != count)
        throw QovaException(
            QStringLiteral("Secure random source returned %1 of %2 bytes").arg(bytes.size()).arg(count));
    co_return bytes;
}

QCoro::Task<std::optional<int>> keychainReadStatusNative(const QString& key) {
    Q_UNUSED(key);
    co_return std::nullopt;
}

} // namespace qv
