#pragma once
// The steps the providers' launches share: a hardware wallet's device set up first (connected on the
// device page when it is not), the hosted page handed to the browser, and the one-button alert of a
// failed launch.

#include "buy/buy_provider_context.h"

#include <QCoroTask>
#include <QString>

class QUrl;
class QWidget;

namespace qv {

// Whether the launch may go on. A wallet without a device at once; a hardware wallet whose device is
// connected once the device view model has been set up for it; otherwise the device page opens, and
// the launch goes on only when a device is connected after it closed (and set up). A failure of the
// set-up reaches the caller.
QCoro::Task<bool> readyHardwareWallet(BuyProviderContext context, QWidget* page);

// Hands the page to the platform's browser; fails with BuySellLaunchException "Could not launch URL" when
// the address is not valid, there is no browser or it could not open it.
void openHostedPage(const BuyProviderContext& context, const QUrl& url);

// "Provider currently unavailable.: <why>" headed with the provider's title; ends when it was closed.
QCoro::Task<> showLaunchFailure(BuyProviderContext context, QWidget* page, QString providerTitle,
                                QString why);

} // namespace qv
