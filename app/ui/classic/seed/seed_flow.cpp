#include "ui/classic/seed/seed_flow.h"

#include "proxies/proxy_globals.h"
#include "ui/classic/auth/page_navigation.h"

namespace qv {

void popToFirstRoute(QWidget* context) {
    changeNavigatorLater(
        context, [](Navigator& navigator) { navigator.popUntil([](const PageRoute&) { return false; }); });
}

bool offersLightningSetUp(WalletType type) {
    Bitcoin* proxy = bitcoin();
    return type == WalletType::bitcoin && proxy && proxy->isLightningAvailable();
}

void openWalletAfterSeedFlow(QWidget* context, WalletType type) {
    if (!offersLightningSetUp(type)) {
        popToFirstRoute(context);
        return;
    }
    // Everything above the first route gives way to the Lightning user name's set-up step.
    changeNavigatorLater(context, [](Navigator& navigator) {
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/lightning_username_page"), true,
                                          [&navigator](const PageRoute&) { return navigator.depth() <= 1; });
    });
}

} // namespace qv
