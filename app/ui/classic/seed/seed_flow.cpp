#include "ui/classic/seed/seed_flow.h"

#include "ui/classic/auth/page_navigation.h"

#include <QPointer>
#include <QTimer>

namespace qv {

void popToFirstRoute(QWidget* context) {
    const QPointer<Navigator> navigator = navigatorOf(context);
    if (!navigator)
        return;
    // The pages above the first are deleted by the pop, so it never runs inside one of their handlers.
    QTimer::singleShot(0, navigator, [navigator] {
        if (navigator)
            navigator->popUntil([](const PageRoute&) { return false; });
    });
}

void openWalletAfterSeedFlow(QWidget* context, WalletType) {
    popToFirstRoute(context);
}

} // namespace qv
