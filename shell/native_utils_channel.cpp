#include "native_utils_channel.h"

#include "qvcommon/random.h"

#include <QMainWindow>
#include <QTimer>

namespace qv::shell {
namespace {

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant& v) {
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Largest single request we serve; callers ask for tens of bytes.
constexpr qint64 maxRandomBytes = 1 << 20;

} // namespace

std::optional<QByteArray> secRandom(qint64 count) {
    if (count < 0 || count > maxRandomBytes)
        return std::nullopt;
    QByteArray bytes(qsizetype(count), '\0');
    if (count > 0 && !qvcommon::secureRandomFill(bytes.data(), std::size_t(count)))
        return std::nullopt;
    return bytes;
}

std::unique_ptr<channels::MethodChannel> registerNativeUtils(channels::BinaryMessenger* messenger,
                                                             QMainWindow* window) {
    auto channel =
        std::make_unique<channels::MethodChannel>(QStringLiteral("com.qova_wallet/native_utils"), messenger);
    QPointer<QMainWindow> weakWindow(window);
    channel->setMethodCallHandler([weakWindow](const channels::MethodCall& call,
                                               channels::MethodResult result) {
        if (call.method == QLatin1String("sec_random")) {
            const QVariantMap args = call.arguments.toMap();
            const QVariant count = args.value(QStringLiteral("count"));
            if (call.arguments.typeId() != QMetaType::QVariantMap || !isInteger(count)) {
                result.success(QVariant());
                return;
            }
            const auto bytes = secRandom(count.toLongLong());
            result.success(bytes ? QVariant(*bytes) : QVariant());
        } else if (call.method == QLatin1String("setMinWindowSize")) {
            if (!weakWindow) {
                result.success(false);
                return;
            }
            const QVariantMap args = call.arguments.toMap();
            const QVariant width = args.value(QStringLiteral("width"));
            const QVariant height = args.value(QStringLiteral("height"));
            if (call.arguments.typeId() != QMetaType::QVariantMap || !isNumber(width) || !isNumber(height)) {
                result.success(false);
                return;
            }
            const QSize size(qRound(width.toDouble()), qRound(height.toDouble()));
            // Applied on the main loop after the answer, like a queued main-thread task.
            QTimer::singleShot(0, weakWindow.data(), [weakWindow, size] {
                if (weakWindow)
                    weakWindow->setMinimumSize(size);
            });
            result.success(true);
        } else {
            result.notImplemented();
        }
    });
    return channel;
}

} // namespace qv::shell
