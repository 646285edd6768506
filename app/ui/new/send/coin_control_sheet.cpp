#include "ui/new/send/coin_control_sheet.h"

#include "send/coin_control/unspent_coins_list_view_model.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/receive/coin_control_page.h"

#include <QPointer>

namespace qv::newui {

ModalSheet* openCoinControlSheet(QWidget* context, std::shared_ptr<UnspentCoinsListViewModel> coins,
                                 RouteGenerator routes) {
    if (!context || !coins)
        return nullptr;
    QWidget* window = context->window();
    ModalSheet* sheet = showModalSheet(
        window,
        [&](ModalSheet& s) -> QWidget* {
            QPointer<ModalSheet> self(&s);
            auto page = std::make_shared<QPointer<NewCoinControlPage>>();
            auto* stack = new ModalNavigator(
                [coins, page](QWidget* parent) {
                    auto* made = new NewCoinControlPage(coins, true, parent);
                    *page = made;
                    return made;
                },
                std::move(routes), ModalHeightModes::fullScreen,
                // Back leaves only once the coins' saves have ended: a refused page closes itself later.
                [self, page] {
                    if (!self)
                        return;
                    if (*page && !(*page)->isClosing() && !(*page)->requestLeave())
                        return;
                    self->close();
                });
            stack->setObjectName(QStringLiteral("coin_control_sheet"));
            return stack;
        },
        false);
    if (sheet)
        sheet->setDragDismissible(false);
    return sheet;
}

} // namespace qv::newui
