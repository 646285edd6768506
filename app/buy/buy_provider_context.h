#pragma once
// What every buy and sell provider object is made with: the wallet that was current when the registry
// made it, the device view model of a hardware wallet, where its service is, and the ways out to the
// browser and to the page that launched it.

#include "buy/buy_launch_ui.h"
#include "buy/ramp_endpoints.h"
#include "core/link_opener.h"

#include <memory>

namespace qv {

class HardwareWalletViewModel;
class SettingsStore;
class WalletBase;

struct BuyProviderContext {
    std::shared_ptr<WalletBase> wallet;
    // Given for a hardware wallet only; used by the providers that have the wallet sign.
    std::shared_ptr<HardwareWalletViewModel> hardwareWalletViewModel;
    RampEndpoints endpoints = RampEndpoints::current();
    // None: nothing opens, and a launch fails as it does when the browser cannot be opened.
    std::shared_ptr<LinkOpener> linkOpener;
    std::shared_ptr<BuyLaunchUi> ui;
    // The language and fiat currency some services are told.
    std::shared_ptr<const SettingsStore> settings;
};

} // namespace qv
