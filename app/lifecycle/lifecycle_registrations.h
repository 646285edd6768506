#pragma once
// What the wallet lifecycle registers: the loading and creation services, wallet groups, and the view
// models of creating and restoring a wallet.

#include "app_core/app_reactions.h"
#include "app_core/registry_setup.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_restore_view_model.h"

#include <memory>
#include <optional>

namespace qv {

// The second lookup parameter of WalletRestoreViewModel (the first is its WalletType).
struct WalletRestoreArguments {
    std::optional<RestoredWallet> restoredWallet;
    std::optional<HardwareWalletType> hardwareWalletType;
};

// The dialogs of the recovery pass; the windowed application installs its own before start-up.
void setCorruptedSeedsPresenter(std::shared_ptr<CorruptedSeedsPresenter> presenter);

// The services of every wallet type that a proxy of this build serves, over the registry's boxes.
WalletServiceFactory registryWalletServices(RegistrySetup& setup);

// What the app-wide reactions ask of the lifecycle: to load the current wallet, and whether it needs its
// hardware device connected first. Each call looks the services up in the registry, which is filled
// after the reactions' environment is installed.
void setLifecycleReactions(AppReactionEnvironment& environment);

AppModule lifecycleModule();

} // namespace qv
