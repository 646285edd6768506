#pragma once
// The sheet of a created trade: what is sent and received, from which wallet, to which address, through
// which provider and under which swap id; a deposit from an external wallet leads on to the deposit
// instructions. Closing the sheet also leaves the swap page.

#include "exchange/exchange_view_model_interface.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace qv::newui {

struct SwapDetailRow {
    QString section;
    QString id;
    QString title;
    QString value;
    // A trade id too long for the row goes on a line of its own below it.
    QString below;
};

// The rows of the details list, in order.
std::vector<SwapDetailRow> swapDetailRows(const ExchangeViewModelInterface& viewModel,
                                          const ExchangeTradeViewModelInterface& tradeViewModel,
                                          const QString& receiveAmount);

class SwapTransactionDetails : public QWidget {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    SwapTransactionDetails(std::shared_ptr<ExchangeViewModelInterface> viewModel,
                           std::shared_ptr<ExchangeTradeViewModelInterface> tradeViewModel,
                           QString receiveAmount, std::function<void()> close, QWidget* parent = nullptr);

private:
    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    std::shared_ptr<ExchangeTradeViewModelInterface> m_trade;
};

// Opens the sheet over the context; `closed` runs once it has gone, whichever way. False, and nothing
// runs, when it could not be shown.
bool openSwapConfirmSheet(QWidget* context, std::shared_ptr<ExchangeViewModelInterface> viewModel,
                          std::shared_ptr<ExchangeTradeViewModelInterface> tradeViewModel,
                          QString receiveAmount, std::function<void()> closed);

} // namespace qv::newui
