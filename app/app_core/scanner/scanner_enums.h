#pragma once
// The scanner's enumerations with their raw values on the channels.

#include <QString>

#include <stdexcept>

namespace qv {

enum class CameraFacing { front = 0, back = 1 };
enum class DetectionSpeed { normal = 1 };
enum class TorchState { off = 0, on = 1, autoMode = 2, unavailable = -1 };
enum class MobileScannerAuthorizationState { undetermined = 0, authorized = 1, denied = 2 };
enum class BarcodeFormat {
    unknown = -1,
    all = 0,
    code128 = 1,
    code39 = 2,
    code93 = 4,
    codabar = 8,
    dataMatrix = 16,
    ean13 = 32,
    ean8 = 64,
    itf = 128,
    qrCode = 256,
    upcA = 512,
    upcE = 1024,
    pdf417 = 2048,
    aztec = 4096,
};
enum class MobileScannerErrorCode {
    controllerUninitialized,
    controllerDisposed,
    controllerAlreadyInitialized,
    genericError,
    permissionDenied,
};

// A raw value outside an enumeration's table.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(QString name, QString message)
        : std::invalid_argument(message.toStdString()), name(std::move(name)), message(std::move(message)) {}
    QString name;
    QString message;
};

// Each throws ArgumentError("value", "Invalid raw value.") for a value outside its table.
CameraFacing cameraFacingFromRaw(int raw);
DetectionSpeed detectionSpeedFromRaw(int raw);
TorchState torchStateFromRaw(int raw);
MobileScannerAuthorizationState authorizationStateFromRaw(int raw);
BarcodeFormat barcodeFormatFromRaw(int raw);

inline int rawValue(CameraFacing v) {
    return static_cast<int>(v);
}
inline int rawValue(DetectionSpeed v) {
    return static_cast<int>(v);
}
inline int rawValue(TorchState v) {
    return static_cast<int>(v);
}
inline int rawValue(MobileScannerAuthorizationState v) {
    return static_cast<int>(v);
}
inline int rawValue(BarcodeFormat v) {
    return static_cast<int>(v);
}

// "TorchState.on": the type's name, a full stop and the member's name.
QString toString(CameraFacing v);
QString toString(DetectionSpeed v);
QString toString(TorchState v);
QString toString(MobileScannerAuthorizationState v);
QString toString(BarcodeFormat v);
QString toString(MobileScannerErrorCode v);
// The member's name alone ("genericError").
QString codeName(MobileScannerErrorCode v);

} // namespace qv
