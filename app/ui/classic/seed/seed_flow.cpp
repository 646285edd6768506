#include "ui/classic/seed/seed_flow.h"

#include "ui/classic/auth/page_navigation.h"

namespace qv {

void popToFirstRoute(QWidget* context) {
    changeNavigatorLater(
        context, [](Navigator& navigator) { navigator.popUntil([](const PageRoute&) { return false; }); });
}

void openWalletAfterSeedFlow(QWidget* context, WalletType type) {
    if (type != WalletType::bitcoin) {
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
