#pragma once
// The send page's coin control: the coin-control page in selection mode, in a sheet over the window
// that only its own controls close (no drag, no tap outside). The coins' details open inside the sheet.

#include "ui/classic/routing/navigator.h"

#include <memory>

class QWidget;

namespace qv {
class UnspentCoinsListViewModel;
}

namespace qv::newui {

class ModalSheet;

// `routes` makes the routes the page opens; null when the context is not shown.
ModalSheet* openCoinControlSheet(QWidget* context, std::shared_ptr<UnspentCoinsListViewModel> coins,
                                 RouteGenerator routes);

} // namespace qv::newui
