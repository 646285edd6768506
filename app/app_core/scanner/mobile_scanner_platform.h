#pragma once
// The application's side of the camera scanner plug-in: one process-wide platform object that
// starts and stops the camera over the method channel and turns the event channel's events into
// barcode captures, torch states and zoom scales.

#include "app_core/scanner/broadcast_stream.h"
#include "app_core/scanner/mobile_scanner_exception.h"
#include "app_core/scanner/start_options.h"

#include "channels/event_channel.h"
#include "channels/method_channel.h"

#include <QCoroTask>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>

namespace qv {

inline const QString kScannerMethodChannel = QStringLiteral("dev.brenholt.quskan/scanner/method");
inline const QString kScannerEventChannel = QStringLiteral("dev.brenholt.quskan/scanner/event");

struct Barcode {
    std::optional<QString> rawValue; // the payload text; none when the event carried none
    BarcodeFormat format = BarcodeFormat::unknown;
};

struct BarcodeCapture {
    QList<Barcode> barcodes;
};

struct MobileScannerViewAttributes {
    TorchState currentTorchMode = TorchState::unavailable;
    std::optional<int> numberOfCameras;
    QSizeF size; // zero when unknown
};

class MobileScannerPlatform {
public:
    using OnError = std::function<void(std::exception_ptr)>;
    virtual ~MobileScannerPlatform() = default;

    virtual QCoro::Task<MobileScannerViewAttributes> start(StartOptions options) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> toggleTorch() = 0;
    virtual QCoro::Task<> dispose() = 0;
    // The texture of the running camera, if any.
    virtual std::optional<std::int64_t> textureId() const = 0;

    // A conversion failure (an unknown raw value) arrives as an error; without an error handler it
    // goes to the application's error sink.
    virtual std::shared_ptr<StreamSubscription>
    barcodesStream(std::function<void(const BarcodeCapture&)> onData, OnError onError = {}) = 0;
    virtual std::shared_ptr<StreamSubscription> torchStateStream(std::function<void(TorchState)> onData,
                                                                 OnError onError = {}) = 0;
    virtual std::shared_ptr<StreamSubscription> zoomScaleStateStream(std::function<void(double)> onData,
                                                                     OnError onError = {}) = 0;

    // Created on first use over the shell's messenger; tests install their own.
    static std::shared_ptr<MobileScannerPlatform> instance();
    static void setInstance(std::shared_ptr<MobileScannerPlatform> platform);
};

class MethodChannelMobileScanner : public MobileScannerPlatform {
public:
    explicit MethodChannelMobileScanner(channels::BinaryMessenger* messenger);

    QCoro::Task<MobileScannerViewAttributes> start(StartOptions options) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> toggleTorch() override;
    QCoro::Task<> dispose() override;
    std::optional<std::int64_t> textureId() const override { return m_textureId; }

    std::shared_ptr<StreamSubscription> barcodesStream(std::function<void(const BarcodeCapture&)> onData,
                                                       OnError onError = {}) override;
    std::shared_ptr<StreamSubscription> torchStateStream(std::function<void(TorchState)> onData,
                                                         OnError onError = {}) override;
    std::shared_ptr<StreamSubscription> zoomScaleStateStream(std::function<void(double)> onData,
                                                             OnError onError = {}) override;

    // An event's conversion, as the streams do it; throws ArgumentError for an unknown raw value.
    static std::optional<BarcodeCapture> toBarcodeCapture(const QVariantMap& event);

private:
    QCoro::Task<> requestPermission();
    std::shared_ptr<StreamSubscription> events(const QString& name,
                                               std::function<void(const QVariant&)> onData, OnError onError);

    channels::MethodChannel m_methods;
    std::shared_ptr<channels::EventChannel> m_events;
    std::optional<std::int64_t> m_textureId;
};

} // namespace qv
