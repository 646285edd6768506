#pragma once
// "/order_details": a buy or gift-card order with its picture card, refreshed by its view model every
// 20 seconds while the page is open; an expired gift-card session is said at once.

#include "dashboard/order_details_view_model.h"
#include "ui/classic/details/observed_details_page.h"
#include "ui/classic/kit/web_image.h"

#include <memory>

namespace qv {

class OrderDetailsPage : public details::ObservedDetailsPage {
    Q_OBJECT
public:
    OrderDetailsPage(std::shared_ptr<OrderDetailsViewModel> viewModel, kit::WebImageLoaderPtr imageLoader,
                     QWidget* parent = nullptr);
    ~OrderDetailsPage() override;

protected:
    void popWidget() override;

private:
    void showExpired();

    std::shared_ptr<OrderDetailsViewModel> m_viewModel;
    reactive::Disposer m_expiredReaction;
    bool m_popped = false;
};

} // namespace qv
