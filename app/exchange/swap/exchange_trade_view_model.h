#pragma once
// The state behind the page of a freshly created trade: the trade (the trades store's current one), kept
// current by asking its provider every 20 seconds and saving what it learns, the deposit's payment URI and
// QR image, the fiat texts, and the deposit transaction built through the send view model once the
// current wallet is found able to pay it.
//
// Runs on the UI thread. Refreshes and the deposit build interleave at their awaits; each writes into the
// trade as it is when its answer arrives, so neither undoes the other.

#include "exchange/exchange_provider.h"
#include "exchange/exchange_view_model_interface.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class DetailRefreshTimer;
class FiatConversionStore;
class Output;
class TradesStore;

struct ExchangeTradeViewModelCollaborators {
    // The wallet current when the page opened; the deposit is paid from it.
    std::shared_ptr<WalletBase> wallet;
    // Its `trade` must hold the trade the page shows.
    std::shared_ptr<TradesStore> tradesStore;
    std::shared_ptr<SendViewModel> sendViewModel;
    std::shared_ptr<FeesViewModel> feesViewModel;
    std::shared_ptr<FiatConversionStore> fiatConversionStore;
    // Makes the trade's provider client from its description; none: the trade is never refreshed.
    std::shared_ptr<ExchangeProviderClients> providers;
    // The 20-second refresh; null: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
};

class ExchangeTradeViewModel : public ExchangeTradeViewModelInterface {
public:
    // Throws QovaException when the trades store holds no trade. Prepares the send view model's output for
    // the deposit and starts the refresh: once at once, then every 20 seconds until cancelTimer or
    // destruction.
    explicit ExchangeTradeViewModel(ExchangeTradeViewModelCollaborators collaborators);
    ~ExchangeTradeViewModel() override;
    ExchangeTradeViewModel(const ExchangeTradeViewModel&) = delete;
    ExchangeTradeViewModel& operator=(const ExchangeTradeViewModel&) = delete;

    // ---- the interface ----
    SendViewModel* sendViewModel() const override { return m_c.sendViewModel.get(); }
    QCoro::Task<> confirmSending() override;
    QString pendingTransactionFeeFiatAmountFormatted() const override;
    std::optional<QString> paymentUri() const override;

    // Asks the provider once and saves the merged answer; any failure ends the refresh quietly.
    QCoro::Task<> _updateTrade();
    // None when the wallet can pay the trade's deposit, else the reason.
    static std::optional<QString> checkIfCanSend(const Trade& trade, const WalletBase& wallet);
    bool isSendable() const;
    // The EIP-681 request of an EVM deposit; none for a token that neither the wallet nor the swap token
    // list knows.
    std::optional<QString> _createERC681URI(const CryptoCurrency::Ptr& currency, const QString& address,
                                            const QString& amount) const;
    // The image in the centre of the deposit QR code, by the wallet's type.
    QString qrImage() const;
    static QString qrImageFor(WalletType type);

    // "<fiat amount> <fiat code>"; every text is empty while fiat is off, and the send and receive texts
    // are empty while their currency has no price.
    QString sendAmountFiatFormatted() const;
    QString getReceiveAmountFiatFormatted(const QString& receiveAmount) const;
    QString pendingTransactionFiatAmountValueFormatted() const;
    bool isFiatDisabled() const;
    const FiatCurrency* fiat() const;

    const std::shared_ptr<ExchangeProvider>& provider() const { return m_provider; }
    const std::shared_ptr<Output>& output() const { return m_output; }
    // The page that owns the view model stops the refresh when it closes; one under way still saves.
    void cancelTimer();
    bool timerActive() const;
    // Refreshes and builds started and not yet ended (tests wait for 0).
    int pendingWork() const { return m_pendingWork; }

    // One "name: value" line each: the trade, the two pending-transaction fiat texts, isFiatDisabled,
    // sendAmountFiatFormatted and qrImage.
    QString toString() const;

private:
    // The refreshed or changed trade saved, made the store's current trade and shown.
    void publish(Trade updated);
    std::optional<double> priceOf(const CryptoCurrency::Ptr& currency) const;
    QString withFiatCode(const QString& amount) const;

    ExchangeTradeViewModelCollaborators m_c;
    std::shared_ptr<ExchangeProvider> m_provider;
    std::shared_ptr<Output> m_output;
    std::unique_ptr<DetailRefreshTimer> m_timer;
    int m_pendingWork = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
