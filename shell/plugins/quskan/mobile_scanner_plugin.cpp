#include "mobile_scanner_plugin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QtDebug>

namespace qv::quskan {

namespace {

const QString kErrorCode = QStringLiteral("MobileScanner");

// Arguments of the wrong kind read as absent.
std::optional<qint64> intArg(const QVariantMap& args, const char* key) {
    const QVariant v = args.value(QLatin1String(key));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return static_cast<qint64>(v.toDouble());
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolArg(const QVariantMap& args, const char* key) {
    const QVariant v = args.value(QLatin1String(key));
    if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return v.toBool();
    return std::nullopt;
}

double nowSeconds() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

MobileScannerPlugin::MobileScannerPlugin(channels::BinaryMessenger* messenger,
                                         channels::TextureRegistry* registry,
                                         std::unique_ptr<FrameSourceFactory> sources, QObject* parent)
    : QObject(parent), m_methods(kMethodChannel, messenger), m_events(kEventChannel, messenger),
      m_registry(registry), m_sources(std::move(sources)), m_clock(nowSeconds) {
    m_methods.setMethodCallHandler([this](const channels::MethodCall& call, channels::MethodResult result) {
        handle(call, std::move(result));
    });
    m_events.setStreamHandler(this);
}

MobileScannerPlugin::~MobileScannerPlugin() {
    m_methods.setMethodCallHandler({});
    m_events.setStreamHandler(nullptr);
    releaseStarted();
}

std::optional<channels::StreamError>
MobileScannerPlugin::onListen(const QVariant&, std::shared_ptr<channels::EventSink> sink) {
    m_sink = std::move(sink);
    return std::nullopt;
}

std::optional<channels::StreamError> MobileScannerPlugin::onCancel(const QVariant&) {
    m_sink.reset();
    return std::nullopt;
}

void MobileScannerPlugin::handle(const channels::MethodCall& call, channels::MethodResult result) {
    const QString& m = call.method;
    if (m == QLatin1String("state")) {
        // This platform asks no camera permission: access is always granted.
        result.success(1);
    } else if (m == QLatin1String("request")) {
        result.success(true);
    } else if (m == QLatin1String("start")) {
        start(call.arguments.toMap(), std::move(result));
    } else if (m == QLatin1String("stop")) {
        stop();
        result.success();
    } else if (m == QLatin1String("toggleTorch")) {
        toggleTorch();
        result.success();
    } else if (m == QLatin1String("setScale") || m == QLatin1String("resetScale")) {
        result.success();
    } else if (m == QLatin1String("updateScanWindow")) {
        // A rect that is not four numbers leaves the window as it was, like a null one.
        const QVariantList rect = call.arguments.toMap().value(QStringLiteral("rect")).toList();
        bool numbers = rect.size() == 4;
        for (const QVariant& v : rect)
            numbers = numbers && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                                  v.typeId() == QMetaType::LongLong);
        if (numbers) {
            const double left = rect[0].toDouble(), top = rect[1].toDouble();
            m_scanWindow = QRectF(left, top, rect[2].toDouble() - left, rect[3].toDouble() - top);
        }
        result.success();
    } else {
        result.notImplemented();
    }
}

void MobileScannerPlugin::start(const QVariantMap& args, channels::MethodResult result) {
    if (m_source) {
        result.error(kErrorCode, QStringLiteral("Called start() while already started!"));
        return;
    }
    m_textureId = m_registry->registerTexture();

    const bool torch = boolArg(args, "torch").value_or(false);
    const auto facing = intArg(args, "facing");
    const qint64 speed = intArg(args, "speed").value_or(0);
    m_timeoutSeconds = static_cast<double>(intArg(args, "timeout").value_or(0)) / 1000.0;
    m_formats = formatsFromArgument(args.value(QStringLiteral("formats")));
    m_position = facing && *facing == 0 ? CameraPosition::front : CameraPosition::back;
    // Whatever a failed start set up is released, so that a later start is not refused.
    if (speed < 0 || speed > 2) {
        releaseStarted();
        result.error(kErrorCode, QStringLiteral("Unknown detection speed %1.").arg(speed));
        return;
    }
    m_speed = static_cast<DetectionSpeed>(speed);

    m_source = m_sources->find(m_position);
    if (!m_source) {
        releaseStarted();
        result.error(kErrorCode, QStringLiteral("No camera found or failed to open camera!"));
        return;
    }
    connect(m_source.get(), &FrameSource::frameReady, this, &MobileScannerPlugin::onFrame);
    m_source->setMirrored(m_position == CameraPosition::front);
    QString error;
    if (!m_source->start(&error)) {
        releaseStarted();
        result.error(kErrorCode, error);
        return;
    }
    if (torch && m_source->hasTorch() && m_source->isTorchModeSupported(TorchMode::on) &&
        m_source->torchMode() != TorchMode::on)
        m_source->setTorchMode(TorchMode::on);
    connect(m_source.get(), &FrameSource::torchModeChanged, this, [this](int mode) {
        if (m_sink)
            m_sink->success(QVariantMap{{QStringLiteral("name"), QStringLiteral("torchState")},
                                        {QStringLiteral("data"), mode}});
    });

    const QSize size = m_source->frameSize();
    result.success(QVariantMap{
        {QStringLiteral("textureId"), static_cast<qint64>(*m_textureId)},
        {QStringLiteral("size"), QVariantMap{{QStringLiteral("width"), static_cast<double>(size.width())},
                                             {QStringLiteral("height"), static_cast<double>(size.height())}}},
        {QStringLiteral("currentTorchState"),
         m_source->hasTorch() ? static_cast<int>(m_source->torchMode()) : -1},
    });
}

void MobileScannerPlugin::releaseStarted() {
    if (m_source) {
        disconnect(m_source.get(), nullptr, this, nullptr);
        m_source->stop();
        m_source.reset();
    }
    if (m_textureId) {
        m_registry->unregisterTexture(*m_textureId);
        m_textureId.reset();
    }
    std::lock_guard lock(m_shared->mutex);
    m_shared->latest = QImage();
}

void MobileScannerPlugin::stop() {
    if (m_source)
        releaseStarted();
}

void MobileScannerPlugin::toggleTorch() {
    if (!m_source || !m_source->hasTorch())
        return;
    TorchMode target;
    switch (m_source->torchMode()) {
    case TorchMode::off:
        target = TorchMode::on;
        break;
    case TorchMode::on:
        target = TorchMode::off;
        break;
    case TorchMode::autoMode:
    default:
        // Qt cannot tell whether an automatic torch is lit at this moment; it is taken as unlit.
        target = TorchMode::on;
        break;
    }
    if (!m_source->isTorchModeSupported(target) || m_source->torchMode() == target)
        return;
    m_source->setTorchMode(target);
}

void MobileScannerPlugin::onFrame(const QImage& frame) {
    if (!m_textureId)
        return;
    if (frame.isNull()) {
        qWarning("Failed to get image buffer from sample buffer.");
        return;
    }
    const QImage image =
        frame.format() == QImage::Format_ARGB32 ? frame : frame.convertToFormat(QImage::Format_ARGB32);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->latest = image;
    }
    m_registry->publishFrame(*m_textureId,
                             {image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
                              QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                         static_cast<qsizetype>(image.sizeInBytes()))});

    const double now = m_clock();
    const bool due =
        m_speed == DetectionSpeed::unrestricted || (now > m_nextScanTime && !m_shared->busy.load());
    if (!due)
        return;
    m_nextScanTime = now + m_timeoutSeconds;
    m_shared->busy = true;
    ++m_analysesStarted;

    QThreadPool::globalInstance()->start(
        [shared = m_shared, formats = m_formats, plugin = QPointer<MobileScannerPlugin>(this)] {
            // Cleared however the analysis ends, also when the scanner was stopped meanwhile and there is
            // no frame left: a flag left set would stop detection for good.
            struct ClearBusy {
                Shared* s;
                ~ClearBusy() { s->busy = false; }
            } clear{shared.get()};
            QImage frame;
            {
                std::lock_guard lock(shared->mutex);
                frame = shared->latest;
            }
            if (frame.isNull())
                return;
            QList<DetectedBarcode> found;
            QString failure;
            try {
                found = analyzeFrame(frame, formats);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            const QSize size = frame.size();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [plugin, found, failure, size] {
                    if (!plugin)
                        return;
                    if (!failure.isEmpty())
                        plugin->sendError(failure);
                    else
                        plugin->deliver(found, size);
                },
                Qt::QueuedConnection);
        });
}

void MobileScannerPlugin::deliver(const QList<DetectedBarcode>& barcodes, const QSize& imageSize) {
    for (const DetectedBarcode& b : barcodes) {
        if (m_scanWindow && !imageSize.isEmpty()) {
            const QRectF window(m_scanWindow->x() * imageSize.width(), m_scanWindow->y() * imageSize.height(),
                                m_scanWindow->width() * imageSize.width(),
                                m_scanWindow->height() * imageSize.height());
            if (!window.contains(b.bounds))
                continue;
        }
        if (!m_sink)
            continue;
        m_sink->success(QVariantMap{
            {QStringLiteral("name"), QStringLiteral("barcode")},
            {QStringLiteral("data"), QVariantList{QVariantMap{{QStringLiteral("payload"), b.payload},
                                                              {QStringLiteral("symbology"), b.symbology}}}},
        });
    }
}

void MobileScannerPlugin::sendError(const QString& message) {
    if (m_sink)
        m_sink->error(kErrorCode, message);
}

} // namespace qv::quskan
