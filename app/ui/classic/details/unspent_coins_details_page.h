#pragma once
// "/unspent_coins_details": one coin of coin control with its note, the freeze switch and, for the
// Bitcoin family, its explorer link.

#include "send/coin_control/unspent_coins_details_view_model.h"
#include "ui/classic/details/observed_details_page.h"

#include <memory>

namespace qv {

class UnspentCoinsDetailsPage : public details::ObservedDetailsPage {
    Q_OBJECT
public:
    explicit UnspentCoinsDetailsPage(std::shared_ptr<UnspentCoinsDetailsViewModel> viewModel,
                                     QWidget* parent = nullptr);
};

} // namespace qv
