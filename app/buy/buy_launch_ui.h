#pragma once
// What a provider's launch needs of the page that started it: the theme, a one-button alert headed
// with the provider's name, and the device-connection page of a hardware wallet. The window's buy and
// sell module registers the real one; tests record.

#include "core_services/hardware/connect_device_params.h"

#include <QCoroTask>
#include <QString>

#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace qv {

// The page theme's colours that a hosted page is asked to take, as ARGB values; a scheme without the
// last two leaves them none.
struct BuyPageColors {
    quint32 primary = 0;
    quint32 surface = 0;
    quint32 onSurface = 0;
    std::optional<quint32> onSurfaceVariant;
    std::optional<quint32> surfaceContainer;
};

struct BuyLaunchUi {
    std::function<bool(QWidget* context)> isDarkTheme;
    // Ends when the user closed the alert.
    std::function<QCoro::Task<>(QWidget* context, QString title, QString message)> showAlert;
    // Pushes "/device/connect"; ends when the page closed.
    std::function<QCoro::Task<>(QWidget* context, ConnectDevicePageParams params)> connectDevice;
    // The colour scheme of the page's theme.
    std::function<BuyPageColors(QWidget* context)> pageColors;
    // Closes the device page given to its connect callback, once the device has been set up there.
    std::function<void(QObject* devicePage)> closePage;
};

} // namespace qv
