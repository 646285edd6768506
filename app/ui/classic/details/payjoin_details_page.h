#pragma once
// "/transaction_info/payjoin": one payjoin session, following its stored record while the page is open.

#include "dashboard/payjoin_details_view_model.h"
#include "ui/classic/details/observed_details_page.h"

#include <memory>

namespace qv {

class PayjoinDetailsPage : public details::ObservedDetailsPage {
    Q_OBJECT
public:
    explicit PayjoinDetailsPage(std::shared_ptr<PayjoinDetailsViewModel> viewModel,
                                QWidget* parent = nullptr);
};

} // namespace qv
