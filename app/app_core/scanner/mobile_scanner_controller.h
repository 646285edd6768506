#pragma once
// Drives the camera scanner for one scan page: starts and stops the camera, passes barcode captures
// on, and keeps the scanner's state in one value that the view rebuilds on.

#include "app_core/scanner/mobile_scanner_platform.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

struct MobileScannerState {
    std::optional<int> availableCameras;
    CameraFacing cameraDirection = CameraFacing::back;
    std::optional<MobileScannerException> error;
    bool isInitialized = false;
    bool isRunning = false;
    QSizeF size;
    TorchState torchState = TorchState::unavailable;
    double zoomScale = 1.0;

    // Every part not given is kept, except the error: a copy without one has none.
    struct Changes {
        std::optional<std::optional<int>> availableCameras;
        std::optional<CameraFacing> cameraDirection;
        std::optional<MobileScannerException> error;
        std::optional<bool> isInitialized;
        std::optional<bool> isRunning;
        std::optional<QSizeF> size;
        std::optional<TorchState> torchState;
        std::optional<double> zoomScale;
    };
    MobileScannerState copyWith(Changes changes) const;
};

// Owned through a shared pointer: its coroutines keep it alive across their awaits and test the
// disposed flag after each one.
class MobileScannerController : public std::enable_shared_from_this<MobileScannerController> {
public:
    static std::shared_ptr<MobileScannerController>
    create(std::shared_ptr<MobileScannerPlatform> platform = MobileScannerPlatform::instance());

    const MobileScannerState& value() const { return m_value; }
    // Told after every new state.
    int addListener(std::function<void()> listener);
    void removeListener(int handle);

    // Captures while the controller is open.
    BroadcastStream<BarcodeCapture>& barcodes() { return m_barcodes; }
    MobileScannerPlatform& platform() const { return *m_platform; }
    bool isDisposed() const { return m_disposed; }

    QCoro::Task<> start(CameraFacing cameraDirection = CameraFacing::back);
    QCoro::Task<> stop();
    QCoro::Task<> toggleTorch();
    QCoro::Task<> switchCamera();
    QCoro::Task<> dispose();

    // The fixed settings of the scan page.
    static constexpr int kDetectionTimeoutMs = 250;

private:
    explicit MobileScannerController(std::shared_ptr<MobileScannerPlatform> platform)
        : m_platform(std::move(platform)) {}
    void setValue(MobileScannerState state);
    void throwIfNotInitialized() const;
    void cancelSubscriptions();

    std::shared_ptr<MobileScannerPlatform> m_platform;
    MobileScannerState m_value;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
    BroadcastStream<BarcodeCapture> m_barcodes;
    bool m_disposed = false;
    std::shared_ptr<StreamSubscription> m_barcodeSubscription;
    std::shared_ptr<StreamSubscription> m_torchSubscription;
    std::shared_ptr<StreamSubscription> m_zoomSubscription;
};

} // namespace qv
