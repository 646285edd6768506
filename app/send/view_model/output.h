#pragma once
// One recipient of a send: the address as typed and as resolved, the amount in coins and in fiat kept
// in step at the current price, the send-all flag, the note and memo, and the fee estimate of sending
// it, recomputed whenever the wallet reports itself synced.

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/money.h"
#include "core/wallet_base.h"
#include "forms/parsed_address.h"
#include "proxies/send_output.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class ContactBase;

class Output : public std::enable_shared_from_this<Output> {
public:
    // The currency the send sends at the moment of the call; read on every use, never cached.
    using CurrencyHandler = std::function<CryptoCurrency::Ptr()>;

    Output(std::shared_ptr<WalletBase> wallet, std::shared_ptr<AppStore> appStore,
           std::shared_ptr<FiatConversionStore> fiatConversionStore, CurrencyHandler cryptoCurrencyHandler);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    reactive::Observable<std::shared_ptr<WalletBase>> _wallet;
    reactive::Observable<bool> isFiatEntry{false};
    reactive::Observable<QString> fiatAmount;
    reactive::Observable<QString> cryptoAmount;
    reactive::Observable<std::optional<QString>> displayName;
    reactive::Observable<QString> cryptoFullBalance;
    reactive::Observable<QString> address;
    reactive::Observable<QString> note;
    reactive::Observable<QString> memo;
    reactive::Observable<bool> sendAll{false};
    reactive::Observable<ParsedAddress> parsedAddress;
    reactive::Observable<QString> extractedAddress;
    // Written by the Bitcoin proxy after a silent-payment build.
    reactive::Observable<std::optional<QString>> stealthAddress;
    reactive::Observable<Money> estimatedFee;

    // Identifies the output in lists; never changes.
    const QString key;

    reactive::Computed<Money> cryptoAmountMoney;
    reactive::Computed<QString> displayCryptoAmount;
    reactive::Computed<bool> isParsedAddress;
    reactive::Computed<QString> estimatedFeeFiatAmount;

    // The send currency now.
    CryptoCurrency::Ptr outputCurrency() const { return m_currencyHandler(); }
    // Whether the price of the amount's currency is known (observed): without it the fiat amount is
    // unknown, not zero.
    bool hasFiatPrice() const;

    // Typing the send-all word ("ALL") keeps sendAll; any other text clears it.
    void setCryptoAmount(const QString& text);
    void setFiatAmount(const QString& text);
    void setSendAll(const QString& fullBalance);
    void _updateFiatAmount();
    void _updateCryptoAmount();
    void resetParsedAddress();
    void loadContact(const ContactBase& contact);
    void applyAddressLookupResult(const ParsedAddress& parsed);
    void updateWallet(std::shared_ptr<WalletBase> wallet);
    // Every failure is logged and keeps the previous estimate.
    QCoro::Task<void> calculateEstimatedFee();

    QString roundedCryptoAmount(int digits) const;
    QString roundedFiatAmount() const;
    // The BIP-353 name and proof when the address came from a BIP-353 name; else empty.
    QMap<QString, QString> extra() const;

    // A new output over the same wallet, stores and callback with the amounts, note, memo and stealth
    // address copied, and the given fiat text and parsed address.
    std::shared_ptr<Output> copyWithParsedAddress(const QString& fiatAmountText,
                                                  const ParsedAddress& parsed) const;

    // What the proxies read of this output; it keeps the output alive.
    std::shared_ptr<SendOutput> sendOutput();
    // The output behind a view that sendOutput made; null for any other.
    static std::shared_ptr<Output> fromSendOutput(const std::shared_ptr<SendOutput>& view);

    // One "name: value" line per field, for logs.
    QString toString() const;

    // The currency whose fee an output of this wallet estimates: the wallet's own for EVM wallets,
    // else the send currency.
    CryptoCurrency::Ptr feeCurrency(const std::shared_ptr<WalletBase>& wallet) const;

private:
    std::optional<double> priceOf(const CryptoCurrency::Ptr& currency) const;

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<FiatConversionStore> m_fiat;
    CurrencyHandler m_currencyHandler;
    reactive::Disposer m_feeReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
