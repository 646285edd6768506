#pragma once
// What the receive and addresses pages show for the current wallet: the shown address, the wallet's
// address rows with their headers, the controls the wallet allows, and the request the QR code carries
// (the coin or token asked for, the amount typed in coin or fiat, the payment URI, Lightning, payjoin).
//
// A typed fiat amount is kept as typed and converted with the price of the requested coin in that
// fiat currency, only once that price is known; of two price fetches only the newest one counts.

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core_services/payment_uri.h"
#include "lifecycle/wallet_change_listener_view_model.h"
#include "settings/fiat_currency.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// One address row of the receive and addresses pages.
struct WalletAddressListItem {
    // Turns base units into the row's amount text.
    using AmountFormat = std::function<QString(qint64)>;

    std::optional<int> id;
    QString address;
    std::optional<QString> name;
    std::optional<int> txCount;
    // The amount as the engine wrote it, or in base units, written out only when shown: a list of
    // thousands of addresses shows a few rows at a time.
    std::optional<QString> balance;
    std::optional<qint64> balanceUnits;
    std::shared_ptr<const AmountFormat> balanceFormat;
    bool isHidden = false;
    bool isLegacyDerivation = false;
    std::optional<QString> derivationPath;

    // The label when there is one, else the address.
    QString text() const { return name && !name->isEmpty() ? *name : address; }
    QString balanceText() const {
        if (balance)
            return *balance;
        return balanceUnits && balanceFormat ? (*balanceFormat)(*balanceUnits) : QString();
    }
    // The formatter does not count: two lists of the same rows are equal.
    bool operator==(const WalletAddressListItem& o) const {
        return id == o.id && address == o.address && name == o.name && txCount == o.txCount &&
               balance == o.balance && balanceUnits == o.balanceUnits && isHidden == o.isHidden &&
               isLegacyDerivation == o.isLegacyDerivation && derivationPath == o.derivationPath;
    }
};

// A row of the address list: one of the three headers, or an address.
struct ListItem {
    enum class Kind { hiddenHeader, accountHeader, addressHeader, address };
    Kind kind = Kind::address;
    std::shared_ptr<WalletAddressListItem> item; // set for Kind::address
    bool operator==(const ListItem& other) const {
        return kind == other.kind && (item == other.item || (item && other.item && *item == *other.item));
    }
};

// The currency in which an amount is typed: a coin or token, or a fiat currency.
struct ReceiveCurrency {
    CryptoCurrency::Ptr crypto;
    const FiatCurrency* fiat = nullptr;
    bool isFiat() const { return fiat != nullptr; }
    bool operator==(const ReceiveCurrency& other) const;
};

class WalletAddressListViewModel : public WalletChangeListenerViewModel {
public:
    // Without a price source a fiat currency other than the settings' one never gets a rate.
    WalletAddressListViewModel(std::shared_ptr<AppStore> appStore,
                               std::shared_ptr<FiatConversionStore> fiatStore,
                               std::shared_ptr<FiatPriceSource> priceSource = nullptr);
    ~WalletAddressListViewModel() override;

    // ---- addresses ----
    reactive::Observable<bool> hasAccounts;
    reactive::Observable<QString> receivePageOption;
    reactive::Observable<bool> isRotatingAddress{false};
    // Bumped after every change this view model makes to the wallet's addresses.
    reactive::Observable<int> addressRevision{0};

    reactive::Computed<WalletType> type;
    reactive::Computed<bool> isElectrumWallet;
    reactive::Computed<bool> isBalanceAvailable;
    reactive::Computed<bool> isReceivedAvailable;
    reactive::Computed<WalletAddressListItem> address;
    reactive::Computed<std::vector<ListItem>> addressList;
    reactive::Computed<std::vector<ListItem>> items;
    reactive::Computed<bool> isSilentPayments;
    reactive::Computed<bool> isZCashTransparent;
    reactive::Computed<bool> hasAddressList;
    reactive::Computed<bool> hasAddressRotation;
    reactive::Computed<QString> accountLabel;
    reactive::Computed<QString> walletTypeName;
    reactive::Computed<bool> isBitcoinViewOnly;
    reactive::Computed<bool> isAutoGenerateSubaddressEnabled;
    reactive::Computed<bool> showAddManualAddresses;

    const std::vector<ListItem>& headerRows() const { return m_headers; }
    // The headers and a fresh computation of the rows, past the cached list.
    std::vector<ListItem> forceRecomputeItems();
    QCoro::Task<void> setAddressType(ReceivePageOption option);
    QString setAddress(const WalletAddressListItem& item);
    QCoro::Task<void> toggleHideAddress(std::shared_ptr<WalletAddressListItem> item);
    // Shows the address the creation returned. A second call while one runs does nothing.
    QCoro::Task<void> rotateAddress();
    QCoro::Task<void> dismissInfobox();
    // The new address, or none when the wallet type makes none.
    static QCoro::Task<std::optional<QString>> createNewAddress(std::shared_ptr<WalletBase> wallet);

    // ---- the request ----
    reactive::Observable<CryptoCurrency::Ptr> tokenCurrency;
    reactive::Observable<ReceiveCurrency> selectedCurrency;
    // Canonical coin text of the requested coin; empty for no amount.
    reactive::Observable<QString> amount;
    // The fiat text as typed while a fiat currency is selected.
    reactive::Observable<QString> fiatInput;
    reactive::Observable<std::shared_ptr<PaymentURI>> lightningRequest;
    // The price of the price coin in the selected fiat currency when that is not the settings' one.
    reactive::Observable<std::optional<double>> fetchedRate;

    reactive::Computed<CryptoCurrency::Ptr> requestedCoin;
    reactive::Computed<CryptoCurrency::Ptr> priceCoin;
    reactive::Computed<bool> isLightning;
    reactive::Computed<QString> cryptoCurrencySymbol;
    reactive::Computed<QString> displayAmount;
    reactive::Computed<bool> useSatoshi;
    reactive::Computed<QString> selectedCurrencySymbol;
    reactive::Computed<int> selectedCurrencyDecimals;
    reactive::Computed<const FiatCurrency*> fiatCurrency;
    reactive::Computed<bool> isFiatDisabled;
    reactive::Computed<QString> fiatAmount;
    reactive::Computed<QString> selectedCurrencyFiatAmount;
    reactive::Computed<QString> uri;
    reactive::Computed<QString> payjoinEndpoint;
    reactive::Computed<bool> isPayjoinUnavailable;
    reactive::Computed<bool> hasTokensList;
    reactive::Computed<std::optional<int>> selectedChainId;
    reactive::Computed<QString> qrImage;
    reactive::Computed<QString> monoImage;

    std::vector<CryptoCurrency::Ptr> tokenCurrencies() const;
    std::vector<ReceiveCurrency> currencies() const;
    int selectedCurrencyIndex() const;
    int tokenCurrencyIndex() const;
    bool hasPayjoin() const;

    void setTokenCurrency(const CryptoCurrency::Ptr& currency);
    void selectCurrency(const ReceiveCurrency& currency);
    // Text as typed: fiat, satoshi or coin, by the selected currency.
    void changeAmount(const QString& text);
    // Why a typed amount cannot be requested, or none (an empty text clears the amount): the amount
    // checks' message, with the coin's supply as the maximum where its rules fix one.
    std::optional<QString> amountError(const QString& text) const;

protected:
    void onWalletChange(const std::shared_ptr<WalletBase>& wallet) override;

private:
    void init();
    // The given rows, then the wallet's address rows.
    std::vector<ListItem> computeAddressList(const std::vector<ListItem>& before);
    void convertFiat();
    QCoro::Task<void> fetchRate(const FiatCurrency* fiat, int sequence);
    QCoro::Task<void> requestLightning(QString canonical);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<FiatConversionStore> m_fiatStore;
    std::shared_ptr<FiatPriceSource> m_priceSource;
    std::vector<ListItem> m_headers;
    int m_rateSequence = 0;
    int m_lightningSequence = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The Lightning Bitcoin entry of the currency table.
CryptoCurrency::Ptr lightningBitcoin();

} // namespace qv
