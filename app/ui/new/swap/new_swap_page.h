#pragma once
// The swap page of the newer interface: two amount boxes around one exchange view model, the limit
// pill, the provider preview (or the footer of a swap from send) and the swap button, which checks the
// form and both addresses, waits for a synced wallet, authenticates and asks for the trade. A created
// trade opens the confirmation sheet. The page keeps the boxes' fields and the view model in step.

#include "core_services/hardware/connect_device_params.h"
#include "dashboard/currency_picker_rules.h"
#include "exchange/exchange_view_model_interface.h"
#include "send/pay_routing/any_pay_service.h"
#include "send/payment_requests/payment_request.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace qv {
class AddressResolverService;
class HardwareWalletViewModel;
class TrocadorProvidersViewModel;
class WalletSwitcherViewModel;
namespace kit {
class LoadingPrimaryButton;
}
} // namespace qv

namespace qv::newui {

class ModalTopBar;
class SwapAmountBox;
class SwapSectionHeader;

struct NewSwapPageArgs {
    std::shared_ptr<ExchangeViewModelInterface> exchangeViewModel;
    // The authentication step with the two-factor condition; `done` gets whether it succeeded.
    std::function<void(bool twoFactor, std::function<void(bool)> done)> authenticate;
    std::shared_ptr<AddressResolverService> addressResolverService;
    std::optional<PaymentRequest> paymentRequest;
    std::shared_ptr<WalletSwitcherViewModel> walletSwitcherViewModel;
    // The current wallet's balances by currency (a swap from send only).
    std::optional<CurrencyPickerBalanceMap> depositBalanceByAsset;
    std::optional<SwapFromSendArgs> fromSend;
    CryptoCurrency::Ptr initialCurrency;
    // A new view model of the trade just created.
    std::function<std::shared_ptr<ExchangeTradeViewModelInterface>()> newTradeViewModel;
    // Every delay of the page runs on it.
    reactive::Scheduler* scheduler = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> scan;
    // Shows a sub-page (options, providers) over the page; `closed` runs when it has gone.
    std::function<void(QWidget* page, std::function<void()> closed)> pushPage;
    // A new view model of the Trocador partners, for their page.
    std::function<std::shared_ptr<TrocadorProvidersViewModel>()> newTrocadorViewModel;
    // Closes the sub-page on top (their back arrows, a pick on the provider selector).
    std::function<void()> popPage;
    // Leaves the page.
    std::function<void()> close;
    // The device of a hardware wallet paying the deposit, and the page that connects one.
    std::shared_ptr<HardwareWalletViewModel> hardwareWallet;
    std::function<QCoro::Task<>(ConnectDevicePageParams)> connectDevice;
};

class NewSwapPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReceiveAmountDelay{500};
    static constexpr std::chrono::milliseconds kFiatDelay{200};
    static constexpr std::chrono::milliseconds kFeeAlertDelay{1000};
    static constexpr std::chrono::milliseconds kFiatRefreshDelay{3000};

    explicit NewSwapPage(NewSwapPageArgs args, QWidget* parent = nullptr);
    ~NewSwapPage() override;

    ExchangeViewModelInterface& viewModel() const { return *m_vm; }
    SwapAmountBox* depositBox() const { return m_depositBox; }
    SwapAmountBox* receiveBox() const { return m_receiveBox; }
    kit::LoadingPrimaryButton* swapButton() const { return m_swapButton; }
    bool isSwapFromSend() const { return m_args.fromSend.has_value(); }

    bool swapButtonDisabled() const;
    bool shouldWaitTillSynced() const;
    // The swap button's press.
    void pressSwap();
    // The paste buttons' action.
    QCoro::Task<> pasteAddress(bool isReceive);
    QCoro::Task<QString> fetchParsedAddress(QString text, CryptoCurrency::Ptr currency);
    // The message that stopped the last start of a swap, empty when none did.
    QString formError() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString title() const;
    void retranslate();
    void build();
    void start();
    void wire();
    void intake();
    void startSwap();
    void onCurrencyChange(bool isDeposit);
    void onWalletNameChange(bool isDeposit);
    void onTradeState(const ExchangeTradeState& state);
    void showFeeAlert();
    void openOptions();
    void openProviderSelector();
    void openProviderPicker();
    void after(std::chrono::milliseconds delay, std::function<void()> task);
    void debounce(int& generation, std::chrono::milliseconds delay, std::function<void()> task);
    std::optional<QString> amountError(bool isReceive, const QString& text) const;
    void showFormError(const QString& text);

    NewSwapPageArgs m_args;
    std::shared_ptr<ExchangeViewModelInterface> m_vm;
    SwapAmountBox* m_depositBox = nullptr;
    SwapAmountBox* m_receiveBox = nullptr;
    kit::LoadingPrimaryButton* m_swapButton = nullptr;
    ModalTopBar* m_topBar = nullptr;
    SwapSectionHeader* m_fromHeader = nullptr;
    SwapSectionHeader* m_toHeader = nullptr;
    QLabel* m_formError = nullptr;
    QWidget* m_syncing = nullptr;
    QLabel* m_fixedRate = nullptr;
    bool m_started = false;
    int m_receiveDebounce = 0;
    int m_depositDebounce = 0;
    std::vector<reactive::Disposer> m_reactions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::newui
