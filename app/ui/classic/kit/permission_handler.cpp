#include "ui/classic/kit/permission_handler.h"

#include "app_core/scanner/mobile_scanner_platform.h"
#include "app_core/scanner/scanner_enums.h"
#include "core_services/native_utils.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/ui_utils.h"

#include "channels/method_channel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qv::kit::PermissionHandler {

namespace {

// The plug-in's raw camera status, or none when it could not be read.
QCoro::Task<std::optional<int>> cameraStatus(channels::MethodChannel& methods) {
    try {
        const QVariant answer = co_await methods.invokeMethod(QStringLiteral("state"));
        bool ok = false;
        const int raw = answer.toInt(&ok);
        co_return ok ? std::optional<int>(raw) : std::nullopt;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Camera permission status unreadable: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> requestCamera(channels::MethodChannel& methods) {
    try {
        const QVariant answer = co_await methods.invokeMethod(QStringLiteral("request"));
        co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Camera permission request failed: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
}

} // namespace

QCoro::Task<bool> checkPermission(QWidget* context, channels::BinaryMessenger* messenger) {
    QPointer<QWidget> page(context);
    channels::BinaryMessenger* channel = messenger ? messenger : appMessenger();
    if (!channel) {
        // Without the shell there is no camera plug-in to ask, nor a camera to open.
        printV(QStringLiteral("Camera permission: no messenger to the scanner plug-in"));
        co_return false;
    }
    channels::MethodChannel methods(kScannerMethodChannel, channel);
    const std::optional<int> status = co_await cameraStatus(methods);
    const int authorized = static_cast<int>(MobileScannerAuthorizationState::authorized);
    const int undetermined = static_cast<int>(MobileScannerAuthorizationState::undetermined);
    const int denied = static_cast<int>(MobileScannerAuthorizationState::denied);
    // An unreadable status counts as not decided: the request below decides it.
    const int raw = status.value_or(undetermined);
    if (raw == authorized)
        co_return true;
    if (raw != undetermined && raw != denied)
        co_return false;
    const bool granted = co_await requestCamera(methods);
    if (granted)
        co_return true;
    if (page)
        showBar(page, S::current().camera_permission_is_required());
    co_return false;
}

} // namespace qv::kit::PermissionHandler
