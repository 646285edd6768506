#pragma once
// What a provider's launch needs of the page that started it: the theme, a one-button alert headed
// with the provider's name, and the device-connection page of a hardware wallet. The window's buy and
// sell module registers the real one; tests record.

#include "core_services/hardware/connect_device_params.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace qv {

struct BuyLaunchUi {
    std::function<bool(QWidget* context)> isDarkTheme;
    // Ends when the user closed the alert.
    std::function<QCoro::Task<>(QWidget* context, QString title, QString message)> showAlert;
    // Pushes "/device/connect"; ends when the page closed.
    std::function<QCoro::Task<>(QWidget* context, ConnectDevicePageParams params)> connectDevice;
    // Closes the device page given to its connect callback, once the device has been set up there.
    std::function<void(QObject* devicePage)> closePage;
};

} // namespace qv
