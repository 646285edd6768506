#pragma once
// "/anon_pay_details_page": an anonymous-payment invoice, its status asked every 20 seconds while the
// page is open.

#include "dashboard/anonpay_details_view_model.h"
#include "ui/classic/details/observed_details_page.h"

#include <memory>

namespace qv {

// The rows of the invoice and payjoin pages; the raw status drives the payjoin page's status mark.
details::RenderedRow sessionDetailsRow(const DetailRow& row, bool withRawStatus);

class AnonpayDetailsPage : public details::ObservedDetailsPage {
    Q_OBJECT
public:
    explicit AnonpayDetailsPage(std::shared_ptr<AnonpayDetailsViewModel> viewModel,
                                QWidget* parent = nullptr);
};

} // namespace qv
