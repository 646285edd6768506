#pragma once
// The sheet of a created trade: what is sent and received, from which wallet, to which address, through
// which provider and under which swap id, and the payment of the deposit from the current wallet through
// the trade's send view model (a deposit from an external wallet leads on to the deposit instructions
// instead). Once the deposit is committed the committed screen slides in and the sheet closes itself
// 2 s later. Closing the sheet also leaves the swap page.

#include "core_services/hardware/connect_device_params.h"
#include "exchange/exchange_view_model_interface.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QVBoxLayout;
class QVariantAnimation;

namespace qv {
class HardwareWalletViewModel;
}

namespace qv::newui {

class SendConfirmBottomWidget;
class TransactionCommitedScreen;

struct SwapDetailRow {
    QString section;
    QString id;
    QString title;
    QString value;
    // A trade id too long for the row goes on a line of its own below it.
    QString below;
    bool operator==(const SwapDetailRow&) const = default;
};

// What the sheet asks the user to confirm: the deposit alone, a token approval the swap's contract call
// needs first, or that call once its approval was sent.
enum class SwapConfirmStep { single, approval, afterApproval };

// The rows of the details list, in order.
std::vector<SwapDetailRow> swapDetailRows(const ExchangeViewModelInterface& viewModel,
                                          const ExchangeTradeViewModelInterface& tradeViewModel,
                                          const QString& receiveAmount,
                                          SwapConfirmStep step = SwapConfirmStep::single);

struct SwapConfirmArgs {
    std::shared_ptr<ExchangeViewModelInterface> viewModel;
    std::shared_ptr<ExchangeTradeViewModelInterface> tradeViewModel;
    // The receive amount as the page held it when the trade was created.
    QString receiveAmount;
    // Runs the close after the commit; null: a timer of the sheet's own.
    reactive::Scheduler* scheduler = nullptr;
    // The device of a hardware wallet; null: none is ever connected.
    std::shared_ptr<HardwareWalletViewModel> hardwareWallet;
    // Opens "/device/connect" with these parameters; ends when that page has gone.
    std::function<QCoro::Task<>(ConnectDevicePageParams)> connectDevice;
    // Whether the transaction shown is a token approval the swap needs first; null: the send view
    // model's own word.
    std::function<bool()> approvalPending;
    // Commits the transaction shown; null: the send view model's commitTransaction.
    std::function<QCoro::Task<>()> commit;
};

class SwapTransactionDetails : public QWidget {
    Q_OBJECT
public:
    SwapTransactionDetails(const SwapConfirmArgs& args, std::function<void()> close,
                           QWidget* parent = nullptr);
    ~SwapTransactionDetails() override;

    QSize sizeHint() const override;
    // Null for a deposit from an external wallet.
    SendConfirmBottomWidget* bottom() const { return m_bottom; }
    SwapConfirmStep step() const { return m_step; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showRows(const std::vector<SwapDetailRow>& rows);
    QWidget* rowView(const SwapDetailRow& row, bool copied, QWidget* parent) const;

    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    std::shared_ptr<ExchangeTradeViewModelInterface> m_trade;
    reactive::Scheduler* m_scheduler = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_rows = nullptr;
    SendConfirmBottomWidget* m_bottom = nullptr;
    SwapConfirmStep m_step = SwapConfirmStep::single;
    std::vector<reactive::Disposer> m_disposers;
    // Sets the texts the rows do not carry (close label, continue or swipe) from the table again.
    std::function<void()> m_retranslate;
};

class SwapConfirmSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    static constexpr std::chrono::milliseconds kCloseAfterCommit{2000};

    // `close` closes the sheet; the sheet calls it itself 2 s after the commit while it is still shown.
    SwapConfirmSheet(SwapConfirmArgs args, std::function<void()> close, QWidget* parent = nullptr);
    ~SwapConfirmSheet() override;

    // Starts paying the deposit, unless it comes from an external wallet.
    void start();
    SwapTransactionDetails* details() const { return m_details; }
    TransactionCommitedScreen* committedScreen() const { return m_committed; }
    bool isCommitted() const { return m_isCommitted; }
    // 0 while the details are in place, 1 once the committed screen is.
    qreal slide() const { return m_slide; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> beginSend();
    void onCommitted();
    void place();

    SwapConfirmArgs m_args;
    std::function<void()> m_close;
    SwapTransactionDetails* m_details = nullptr;
    TransactionCommitedScreen* m_committed = nullptr;
    QVariantAnimation* m_slider = nullptr;
    qreal m_slide = 0;
    bool m_isCommitted = false;
    reactive::Disposer m_committedReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Opens the sheet over the context; `closed` runs once it has gone, whichever way. False, and nothing
// runs, when it could not be shown. A deposit from this wallet starts being built at once.
bool openSwapConfirmSheet(QWidget* context, SwapConfirmArgs args, std::function<void()> closed);

} // namespace qv::newui
