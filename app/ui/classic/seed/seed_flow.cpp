#include "ui/classic/seed/seed_flow.h"

#include "ui/classic/auth/page_navigation.h"

namespace qv {

void popToFirstRoute(QWidget* context) {
    changeNavigatorLater(
        context, [](Navigator& navigator) { navigator.popUntil([](const PageRoute&) { return false; }); });
}

void openWalletAfterSeedFlow(QWidget* context, WalletType) {
    popToFirstRoute(context);
}

} // namespace qv
