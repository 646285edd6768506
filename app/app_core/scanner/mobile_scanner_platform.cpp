#include "app_core/scanner/mobile_scanner_platform.h"

#include "app_core/exception_handler.h"
#include "core_services/native_utils.h"

namespace qv {

namespace {

std::shared_ptr<MobileScannerPlatform>& platformSlot() {
    static std::shared_ptr<MobileScannerPlatform> slot;
    return slot;
}

MobileScannerException genericError(const channels::PlatformException& e) {
    return MobileScannerException(MobileScannerErrorCode::genericError,
                                  MobileScannerErrorDetails{e.code, e.message, e.details});
}

MobileScannerException genericError(const QString& message) {
    return MobileScannerException(MobileScannerErrorCode::genericError,
                                  MobileScannerErrorDetails{std::nullopt, message, {}});
}

} // namespace

std::shared_ptr<MobileScannerPlatform> MobileScannerPlatform::instance() {
    auto& slot = platformSlot();
    if (!slot)
        slot = std::make_shared<MethodChannelMobileScanner>(appMessenger());
    return slot;
}

void MobileScannerPlatform::setInstance(std::shared_ptr<MobileScannerPlatform> platform) {
    platformSlot() = std::move(platform);
}

MethodChannelMobileScanner::MethodChannelMobileScanner(channels::BinaryMessenger* messenger)
    : m_methods(kScannerMethodChannel, messenger),
      m_events(std::make_shared<channels::EventChannel>(kScannerEventChannel, messenger)) {}

QCoro::Task<> MethodChannelMobileScanner::requestPermission() {
    int state = 0;
    try {
        const QVariant answer = co_await m_methods.invokeMethod(QStringLiteral("state"));
        state = answer.isNull() ? 0 : answer.toInt();
    } catch (const channels::PlatformException& e) {
        throw genericError(e);
    }
    if (authorizationStateFromRaw(state) == MobileScannerAuthorizationState::authorized)
        co_return;
    bool granted = false;
    try {
        const QVariant answer = co_await m_methods.invokeMethod(QStringLiteral("request"));
        granted = answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (const channels::PlatformException& e) {
        throw genericError(e);
    }
    if (!granted)
        throw MobileScannerException(MobileScannerErrorCode::permissionDenied);
}

QCoro::Task<MobileScannerViewAttributes> MethodChannelMobileScanner::start(StartOptions options) {
    if (m_textureId)
        throw MobileScannerException(
            MobileScannerErrorCode::controllerAlreadyInitialized,
            MobileScannerErrorDetails{
                std::nullopt,
                QStringLiteral("The scanner was already started. Call stop() before calling start() again."),
                {}});
    co_await requestPermission();

    QVariant answer;
    try {
        answer = co_await m_methods.invokeMethod(QStringLiteral("start"), options.toMap());
    } catch (const channels::PlatformException& e) {
        throw genericError(e);
    }
    if (answer.isNull() || answer.typeId() != QMetaType::QVariantMap)
        throw genericError(QStringLiteral("The start method did not return a view configuration."));
    const QVariantMap map = answer.toMap();
    const QVariant texture = map.value(QStringLiteral("textureId"));
    if (texture.isNull())
        throw genericError(QStringLiteral("The start method did not return a texture id."));
    m_textureId = texture.toLongLong();

    MobileScannerViewAttributes attributes;
    const QVariant cameras = map.value(QStringLiteral("numberOfCameras"));
    if (!cameras.isNull())
        attributes.numberOfCameras = cameras.toInt();
    const QVariant torch = map.value(QStringLiteral("currentTorchState"));
    attributes.currentTorchMode = torch.isNull() ? TorchState::unavailable : torchStateFromRaw(torch.toInt());
    const QVariantMap size = map.value(QStringLiteral("size")).toMap();
    const QVariant width = size.value(QStringLiteral("width"));
    const QVariant height = size.value(QStringLiteral("height"));
    if (!width.isNull() && !height.isNull())
        attributes.size = QSizeF(width.toDouble(), height.toDouble());
    co_return attributes;
}

QCoro::Task<> MethodChannelMobileScanner::stop() {
    if (!m_textureId)
        co_return;
    m_textureId.reset();
    co_await m_methods.invokeMethod(QStringLiteral("stop"));
}

QCoro::Task<> MethodChannelMobileScanner::toggleTorch() {
    co_await m_methods.invokeMethod(QStringLiteral("toggleTorch"));
}

QCoro::Task<> MethodChannelMobileScanner::dispose() {
    co_await stop();
}

std::optional<BarcodeCapture> MethodChannelMobileScanner::toBarcodeCapture(const QVariantMap& event) {
    const QVariant data = event.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    BarcodeCapture capture;
    for (const QVariant& item : data.toList()) {
        const QVariantMap m = item.toMap();
        Barcode barcode;
        const QVariant payload = m.value(QStringLiteral("payload"));
        if (!payload.isNull())
            barcode.rawValue = payload.toString();
        const QVariant symbology = m.value(QStringLiteral("symbology"));
        barcode.format =
            symbology.isNull() ? BarcodeFormat::unknown : barcodeFormatFromRaw(symbology.toInt());
        capture.barcodes << barcode;
    }
    return capture;
}

std::shared_ptr<StreamSubscription>
MethodChannelMobileScanner::events(const QString& name, std::function<void(const QVariant&)> onData,
                                   OnError onError) {
    // Unhandled conversion failures go where any uncaught error goes.
    OnError errors = onError ? onError : [](std::exception_ptr e) { ExceptionHandler::report(e); };
    auto subscription = m_events->subscribe(
        [name, onData = std::move(onData), errors](const QVariant& event) {
            const QVariantMap map = event.toMap();
            if (map.value(QStringLiteral("name")).toString() != name)
                return;
            try {
                onData(map);
            } catch (...) {
                errors(std::current_exception());
            }
        },
        [errors](const channels::PlatformException& e) { errors(std::make_exception_ptr(e)); });
    return std::make_shared<StreamSubscription>([subscription]() mutable { subscription.reset(); });
}

std::shared_ptr<StreamSubscription>
MethodChannelMobileScanner::barcodesStream(std::function<void(const BarcodeCapture&)> onData,
                                           OnError onError) {
    return events(
        QStringLiteral("barcode"),
        [onData = std::move(onData)](const QVariant& event) {
            if (const auto capture = toBarcodeCapture(event.toMap()))
                onData(*capture);
        },
        std::move(onError));
}

std::shared_ptr<StreamSubscription>
MethodChannelMobileScanner::torchStateStream(std::function<void(TorchState)> onData, OnError onError) {
    return events(
        QStringLiteral("torchState"),
        [onData = std::move(onData)](const QVariant& event) {
            const QVariant data = event.toMap().value(QStringLiteral("data"));
            onData(torchStateFromRaw(data.isNull() ? 0 : data.toInt()));
        },
        std::move(onError));
}

std::shared_ptr<StreamSubscription>
MethodChannelMobileScanner::zoomScaleStateStream(std::function<void(double)> onData, OnError onError) {
    return events(
        QStringLiteral("zoomScaleState"),
        [onData = std::move(onData)](const QVariant& event) {
            const QVariant data = event.toMap().value(QStringLiteral("data"));
            onData(data.isNull() ? 0.0 : data.toDouble());
        },
        std::move(onError));
}

} // namespace qv
