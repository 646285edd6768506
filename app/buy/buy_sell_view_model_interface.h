#pragma once
// What the buy and sell pages read and call of a purchase or sale through an outside provider, as
// interfaces: the view model (currencies, amounts, payment methods, quotes, launching) and the provider,
// quote and payment-method records. The pages keep none of it. Observable values are fields; computed
// values and actions are virtual, and a computed value read inside a reaction is followed.

#include "buy/payment_type.h"
#include "buy/trade_pair.h"
#include "core/crypto_currency.h"
#include "core/money.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

class FiatCurrency;
class BuyQuote;

enum class BuySellPageMode { buy, sell };

// One way of paying a provider. `title` and the icons are derived from the type's table entry, falling
// back to what the provider gave; `make` derives them.
struct PaymentMethod {
    QString title;
    PaymentType paymentType = PaymentType::unknown;
    QString lightIconPath;
    QString darkIconPath;
    // The all-methods, debit-card and bank-transfer icons take the text colour.
    bool isMonochrome = false;
    QString givenTitle;
    QString givenIconPath;
    // The provider's own id of the method, sent back with a quote request.
    std::optional<QString> customPaymentMethodType;
    bool operator==(const PaymentMethod&) const = default;

    static PaymentMethod make(PaymentType type, QString givenTitle, QString givenIconPath,
                              std::optional<QString> customPaymentMethodType = std::nullopt);
    // The entry the lists start with.
    static PaymentMethod all();
    // A provider's id (any case) to the type; none for an absent or unlisted id.
    static std::optional<PaymentType> getPaymentTypeId(const std::optional<QString>& id);
};

// A buy or sell provider: its texts, the pairs it serves, its payment methods and quotes, and the launch
// of its hosted page. The defaults serve nothing.
class BuyProvider {
public:
    using Quotes = std::vector<std::shared_ptr<BuyQuote>>;

    virtual ~BuyProvider() = default;
    virtual QString title() const = 0;
    virtual QString lightIcon() const = 0;
    virtual QString darkIcon() const = 0;
    // Whether its quotes come from several underlying ramps (they are titled by the ramp).
    virtual bool aggregatesRamps() const { return false; }
    virtual QString toString() const { return title(); }
    virtual const SupportedPairs& pairs() const;

    // `fiatCurrency` is the fiat code ("EUR").
    virtual QCoro::Task<std::vector<PaymentMethod>> getAvailablePaymentTypes(QString fiatCurrency,
                                                                             CryptoCurrency::Ptr cryptoCurrency,
                                                                             bool isBuyAction);
    // `amount` is fiat when buying, crypto when selling; none when the provider has no quote. Every
    // quote returned has both its currencies set.
    virtual QCoro::Task<std::optional<Quotes>> fetchQuote(CryptoCurrency::Ptr cryptoCurrency,
                                                          const FiatCurrency* fiatCurrency, double amount,
                                                          bool isBuyAction, std::optional<PaymentType> paymentType,
                                                          std::optional<QString> customPaymentMethodType);
    // Opens the provider's flow for the quote; `context` is the page (theme, dialogs, navigation).
    virtual QCoro::Task<> launchProvider(QWidget* context, QString address, bool isBuyAction,
                                         std::shared_ptr<BuyQuote> quote, double amount);
};

struct QuoteLimits {
    std::optional<double> min;
    std::optional<double> max;
};

// One offer of a provider for the pair and amount.
class Quote {
public:
    virtual ~Quote() = default;
    virtual double rate() const = 0;
    virtual std::optional<QString> rampName() const = 0;
    virtual std::shared_ptr<BuyProvider> provider() const = 0;
    virtual QString lightIconPath() const = 0;
    virtual QString darkIconPath() const = 0;
    // The recommendations' texts, best rate first.
    virtual QStringList badges() const = 0;
    virtual PaymentType paymentType() const = 0;
    virtual std::optional<QString> customPaymentMethodType() const = 0;
    virtual QuoteLimits limits() const = 0;
    // "1 BTC = 65,000.50 USD"; empty when the rate is not positive.
    virtual QString topLeftSubTitle() const = 0;
};


enum class BuySellStateKind { initial, loading, loaded, failed };

struct BuySellQuoteState {
    BuySellStateKind kind = BuySellStateKind::initial;
    QString message; // of a failure
    bool operator==(const BuySellQuoteState&) const = default;
};

class BuySellViewModelInterface {
public:
    virtual ~BuySellViewModelInterface() = default;

    // ---- observable values ----
    reactive::Observable<const FiatCurrency*> fiatCurrency{nullptr};
    reactive::Observable<CryptoCurrency::Ptr> cryptoCurrency;
    reactive::Observable<QString> fiatAmount;
    reactive::Observable<QString> cryptoAmount;
    reactive::Observable<BuySellStateKind> paymentMethodState{BuySellStateKind::initial};
    reactive::Observable<std::vector<PaymentMethod>> paymentMethods;
    // Set by the pages too.
    reactive::Observable<std::optional<PaymentMethod>> selectedPaymentMethod;
    reactive::Observable<BuySellQuoteState> buySellQuotState;
    reactive::Observable<std::vector<std::shared_ptr<Quote>>> sortedRecommendedQuotes;
    reactive::Observable<std::vector<std::shared_ptr<Quote>>> sortedQuotes;
    reactive::Observable<std::shared_ptr<Quote>> selectedQuote;

    // ---- computed values ----
    virtual BuySellPageMode pageMode() const = 0;
    virtual std::vector<CryptoCurrency::Ptr> cryptoCurrencies() const = 0;
    virtual std::vector<CryptoCurrency::Ptr> activeWalletCurrencies() const = 0;
    virtual bool hasMultipleCurrencies() const = 0;
    // The five presets of the fiat currency.
    virtual QStringList defaultAmounts() const = 0;
    virtual std::optional<QString> maxFiatAmount() const = 0;
    virtual std::optional<Money> amountForQuote(const Quote& quote) const = 0;
    virtual std::optional<Money> fiatAmountForQuote(const Quote& quote) const = 0;
    // The symbol a currency is shown with (a token's own symbol).
    virtual QString cryptoSymbol(const CryptoCurrency& currency) const = 0;

    // ---- actions ----
    virtual QCoro::Task<> changeFiatAmount(QString amount) = 0;
    virtual void setCryptoAmountFromFiat(const QString& amount) = 0;
    virtual void changeCryptoCurrency(CryptoCurrency::Ptr currency) = 0;
    virtual void changeFiatCurrency(const FiatCurrency* currency) = 0;
    virtual QCoro::Task<> calculateBestRate() = 0;
    virtual void changeOption(std::shared_ptr<Quote> quote) = 0;
    virtual void changeOption(const PaymentMethod& method) = 0;
    // Hands the selected quote's provider the context; a failure ends in the failed quote state.
    virtual QCoro::Task<> launchTrade(QWidget* context) = 0;
};

} // namespace qv
