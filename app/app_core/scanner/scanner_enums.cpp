#include "app_core/scanner/scanner_enums.h"

#include <array>
#include <utility>

namespace qv {

namespace {

template <class E, std::size_t N> E fromRaw(const std::array<std::pair<E, const char*>, N>& table, int raw) {
    for (const auto& [v, name] : table)
        if (static_cast<int>(v) == raw)
            return v;
    throw ArgumentError(QStringLiteral("value"), QStringLiteral("Invalid raw value."));
}

template <class E, std::size_t N>
QString nameOf(const char* type, const std::array<std::pair<E, const char*>, N>& table, E value) {
    for (const auto& [v, name] : table)
        if (v == value)
            return QString::fromLatin1(type) + QLatin1Char('.') + QString::fromLatin1(name);
    return QString::fromLatin1(type);
}

constexpr std::array<std::pair<CameraFacing, const char*>, 2> kFacing{
    {{CameraFacing::front, "front"}, {CameraFacing::back, "back"}}};
constexpr std::array<std::pair<DetectionSpeed, const char*>, 1> kSpeed{{{DetectionSpeed::normal, "normal"}}};
constexpr std::array<std::pair<TorchState, const char*>, 4> kTorch{
    {{TorchState::off, "off"},
     {TorchState::on, "on"},
     {TorchState::autoMode, "auto"},
     {TorchState::unavailable, "unavailable"}}};
constexpr std::array<std::pair<MobileScannerAuthorizationState, const char*>, 3> kAuthorization{
    {{MobileScannerAuthorizationState::undetermined, "undetermined"},
     {MobileScannerAuthorizationState::authorized, "authorized"},
     {MobileScannerAuthorizationState::denied, "denied"}}};
constexpr std::array<std::pair<BarcodeFormat, const char*>, 15> kFormat{{
    {BarcodeFormat::unknown, "unknown"},
    {BarcodeFormat::all, "all"},
    {BarcodeFormat::code128, "code128"},
    {BarcodeFormat::code39, "code39"},
    {BarcodeFormat::code93, "code93"},
    {BarcodeFormat::codabar, "codabar"},
    {BarcodeFormat::dataMatrix, "dataMatrix"},
    {BarcodeFormat::ean13, "ean13"},
    {BarcodeFormat::ean8, "ean8"},
    {BarcodeFormat::itf, "itf"},
    {BarcodeFormat::qrCode, "qrCode"},
    {BarcodeFormat::upcA, "upcA"},
    {BarcodeFormat::upcE, "upcE"},
    {BarcodeFormat::pdf417, "pdf417"},
    {BarcodeFormat::aztec, "aztec"},
}};
constexpr std::array<std::pair<MobileScannerErrorCode, const char*>, 5> kErrorCode{{
    {MobileScannerErrorCode::controllerUninitialized, "controllerUninitialized"},
    {MobileScannerErrorCode::controllerDisposed, "controllerDisposed"},
    {MobileScannerErrorCode::controllerAlreadyInitialized, "controllerAlreadyInitialized"},
    {MobileScannerErrorCode::genericError, "genericError"},
    {MobileScannerErrorCode::permissionDenied, "permissionDenied"},
}};

} // namespace

CameraFacing cameraFacingFromRaw(int raw) {
    return fromRaw(kFacing, raw);
}
DetectionSpeed detectionSpeedFromRaw(int raw) {
    return fromRaw(kSpeed, raw);
}
TorchState torchStateFromRaw(int raw) {
    return fromRaw(kTorch, raw);
}
MobileScannerAuthorizationState authorizationStateFromRaw(int raw) {
    return fromRaw(kAuthorization, raw);
}
BarcodeFormat barcodeFormatFromRaw(int raw) {
    return fromRaw(kFormat, raw);
}

QString toString(CameraFacing v) {
    return nameOf("CameraFacing", kFacing, v);
}
QString toString(DetectionSpeed v) {
    return nameOf("DetectionSpeed", kSpeed, v);
}
QString toString(TorchState v) {
    return nameOf("TorchState", kTorch, v);
}
QString toString(MobileScannerAuthorizationState v) {
    return nameOf("MobileScannerAuthorizationState", kAuthorization, v);
}
QString toString(BarcodeFormat v) {
    return nameOf("BarcodeFormat", kFormat, v);
}
QString toString(MobileScannerErrorCode v) {
    return nameOf("MobileScannerErrorCode", kErrorCode, v);
}

QString codeName(MobileScannerErrorCode v) {
    for (const auto& [c, name] : kErrorCode)
        if (c == v)
            return QString::fromLatin1(name);
    return {};
}

} // namespace qv
