#pragma once
// The camera barcode-scanner plug-in: answers "dev.brenholt.quskan/scanner/method", streams
// barcodes and torch changes on "dev.brenholt.quskan/scanner/event", and publishes every frame to
// the texture registry. Frames are analysed on a worker, one at a time at the pace of the detection
// speed and timeout, always the newest frame.

#include "barcode_analyzer.h"
#include "frame_source.h"

#include "channels/event_channel.h"
#include "channels/method_channel.h"
#include "channels/texture_registry.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qv::quskan {

inline const QString kMethodChannel = QStringLiteral("dev.brenholt.quskan/scanner/method");
inline const QString kEventChannel = QStringLiteral("dev.brenholt.quskan/scanner/event");

enum class DetectionSpeed { noDuplicates = 0, normal = 1, unrestricted = 2 };

class MobileScannerPlugin : public QObject, public channels::StreamHandler {
    Q_OBJECT
public:
    MobileScannerPlugin(channels::BinaryMessenger* messenger, channels::TextureRegistry* registry,
                        std::unique_ptr<FrameSourceFactory> sources, QObject* parent = nullptr);
    ~MobileScannerPlugin() override;

    std::optional<channels::StreamError> onListen(const QVariant& arguments,
                                                  std::shared_ptr<channels::EventSink> sink) override;
    std::optional<channels::StreamError> onCancel(const QVariant& arguments) override;

    // For tests: analyses started so far, and whether a texture is held.
    int analysesStarted() const { return m_analysesStarted; }
    std::optional<std::int64_t> textureId() const { return m_textureId; }
    // The time pacing is decided by, in seconds since 1970; tests step a clock of their own.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    void handle(const channels::MethodCall& call, channels::MethodResult result);
    void start(const QVariantMap& args, channels::MethodResult result);
    void stop();
    void releaseStarted();
    void toggleTorch();
    void onFrame(const QImage& frame);
    void deliver(const QList<DetectedBarcode>& barcodes, const QSize& imageSize);
    void sendError(const QString& message);

    // Shared with the analysis workers, which hold it rather than the plug-in.
    struct Shared {
        std::mutex mutex;
        QImage latest;
        std::atomic<bool> busy{false};
    };

    channels::MethodChannel m_methods;
    channels::EventChannel m_events;
    channels::TextureRegistry* m_registry;
    std::unique_ptr<FrameSourceFactory> m_sources;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::shared_ptr<channels::EventSink> m_sink;

    std::unique_ptr<FrameSource> m_source;
    std::optional<std::int64_t> m_textureId;
    std::optional<QRectF> m_scanWindow;
    DetectionSpeed m_speed = DetectionSpeed::noDuplicates;
    double m_timeoutSeconds = 0;
    FormatCodes m_formats;
    CameraPosition m_position = CameraPosition::back;
    double m_nextScanTime = 0;
    std::function<double()> m_clock;
    int m_analysesStarted = 0;
};

} // namespace qv::quskan
