#include "app_core/scanner/mobile_scanner_controller.h"

namespace qv {

namespace {

MobileScannerException disposedError() {
    return MobileScannerException(
        MobileScannerErrorCode::controllerDisposed,
        MobileScannerErrorDetails{
            std::nullopt,
            QStringLiteral("The MobileScannerController was used after it has been disposed."),
            {}});
}

} // namespace

MobileScannerState MobileScannerState::copyWith(Changes c) const {
    MobileScannerState s = *this;
    if (c.availableCameras)
        s.availableCameras = *c.availableCameras;
    if (c.cameraDirection)
        s.cameraDirection = *c.cameraDirection;
    s.error = std::move(c.error);
    if (c.isInitialized)
        s.isInitialized = *c.isInitialized;
    if (c.isRunning)
        s.isRunning = *c.isRunning;
    if (c.size)
        s.size = *c.size;
    if (c.torchState)
        s.torchState = *c.torchState;
    if (c.zoomScale)
        s.zoomScale = *c.zoomScale;
    return s;
}

std::shared_ptr<MobileScannerController>
MobileScannerController::create(std::shared_ptr<MobileScannerPlatform> platform) {
    return std::shared_ptr<MobileScannerController>(new MobileScannerController(std::move(platform)));
}

int MobileScannerController::addListener(std::function<void()> listener) {
    const int handle = m_nextListener++;
    m_listeners.emplace(handle, std::move(listener));
    return handle;
}

void MobileScannerController::removeListener(int handle) {
    m_listeners.erase(handle);
}

void MobileScannerController::setValue(MobileScannerState state) {
    m_value = std::move(state);
    std::vector<int> handles;
    for (const auto& [h, l] : m_listeners)
        handles.push_back(h);
    for (const int h : handles)
        if (auto it = m_listeners.find(h); it != m_listeners.end())
            it->second();
}

void MobileScannerController::throwIfNotInitialized() const {
    if (m_disposed)
        throw disposedError();
    if (!m_value.isInitialized)
        throw MobileScannerException(
            MobileScannerErrorCode::controllerUninitialized,
            MobileScannerErrorDetails{
                std::nullopt, QStringLiteral("The MobileScannerController has not been initialized."), {}});
}

void MobileScannerController::cancelSubscriptions() {
    m_barcodeSubscription.reset();
    m_torchSubscription.reset();
    m_zoomSubscription.reset();
}

QCoro::Task<> MobileScannerController::start(CameraFacing cameraDirection) {
    const auto self = shared_from_this();
    if (m_disposed)
        throw disposedError();
    if ((m_value.error && m_value.error->errorCode == MobileScannerErrorCode::permissionDenied) ||
        m_value.isRunning)
        co_return;

    const std::weak_ptr<MobileScannerController> weak = self;
    m_barcodeSubscription = m_platform->barcodesStream([weak](const BarcodeCapture& capture) {
        if (const auto c = weak.lock(); c && !c->m_barcodes.isClosed())
            c->m_barcodes.add(capture);
    });
    m_torchSubscription = m_platform->torchStateStream([weak](TorchState torch) {
        if (const auto c = weak.lock()) {
            MobileScannerState::Changes changes;
            changes.torchState = torch;
            c->setValue(c->m_value.copyWith(std::move(changes)));
        }
    });
    m_zoomSubscription = m_platform->zoomScaleStateStream([weak](double zoom) {
        if (const auto c = weak.lock()) {
            MobileScannerState::Changes changes;
            changes.zoomScale = zoom;
            c->setValue(c->m_value.copyWith(std::move(changes)));
        }
    });

    StartOptions options;
    options.cameraDirection = cameraDirection;
    options.detectionSpeed = DetectionSpeed::normal;
    options.detectionTimeoutMs = kDetectionTimeoutMs;
    try {
        const MobileScannerViewAttributes attributes = co_await m_platform->start(options);
        if (m_disposed)
            co_return;
        MobileScannerState::Changes running;
        running.availableCameras = attributes.numberOfCameras;
        running.cameraDirection = cameraDirection;
        running.isInitialized = true;
        running.isRunning = true;
        running.size = attributes.size;
        running.torchState = attributes.currentTorchMode;
        setValue(m_value.copyWith(std::move(running)));
    } catch (const MobileScannerException& e) {
        if (m_disposed)
            co_return;
        MobileScannerState::Changes failed;
        failed.cameraDirection = CameraFacing::back;
        failed.error = e;
        failed.isInitialized = true;
        failed.isRunning = false;
        failed.size = QSizeF();
        failed.torchState = TorchState::unavailable;
        failed.zoomScale = 1.0;
        setValue(m_value.copyWith(std::move(failed)));
    }
}

QCoro::Task<> MobileScannerController::stop() {
    const auto self = shared_from_this();
    if (!m_value.isInitialized || !m_value.isRunning || m_disposed)
        co_return;
    cancelSubscriptions();
    const TorchState torch =
        m_value.torchState == TorchState::unavailable ? TorchState::unavailable : TorchState::off;
    MobileScannerState::Changes stopped;
    stopped.isRunning = false;
    stopped.torchState = torch;
    setValue(m_value.copyWith(std::move(stopped)));
    co_await m_platform->stop();
}

QCoro::Task<> MobileScannerController::toggleTorch() {
    const auto self = shared_from_this();
    throwIfNotInitialized();
    if (!m_value.isRunning || m_value.torchState == TorchState::unavailable)
        co_return;
    co_await m_platform->toggleTorch();
}

QCoro::Task<> MobileScannerController::switchCamera() {
    const auto self = shared_from_this();
    throwIfNotInitialized();
    if (m_value.availableCameras && *m_value.availableCameras <= 1)
        co_return;
    co_await stop();
    const CameraFacing other =
        m_value.cameraDirection == CameraFacing::front ? CameraFacing::back : CameraFacing::front;
    co_await start(other);
}

QCoro::Task<> MobileScannerController::dispose() {
    const auto self = shared_from_this();
    if (m_disposed)
        co_return;
    m_disposed = true;
    m_barcodes.close();
    m_listeners.clear();
    cancelSubscriptions();
    co_await m_platform->dispose();
}

} // namespace qv
