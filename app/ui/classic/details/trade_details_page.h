#pragma once
// "/trade_details": one swap made through an exchange provider, refreshed by its view model every 20
// seconds while the page is open. Captions here have no ":" and copying says "Copied to Clipboard".

#include "dashboard/trade_details_view_model.h"
#include "ui/classic/details/observed_details_page.h"

#include <memory>

namespace qv {

class TradeDetailsPage : public details::ObservedDetailsPage {
    Q_OBJECT
public:
    explicit TradeDetailsPage(std::shared_ptr<TradeDetailsViewModel> viewModel, QWidget* parent = nullptr);

private:
    std::shared_ptr<TradeDetailsViewModel> m_viewModel;
};

// The tracking row: its caption over the link text, which copies, and a launch icon, which opens.
class TrackTradeRow : public QFrame {
    Q_OBJECT
public:
    TrackTradeRow(const TrackTradeListItem& row, QWidget* parent = nullptr);
};

} // namespace qv
