#include "send/view_model/output.h"

#include "core/amount_text.h"
#include "core/sync_status.h"
#include "core/transaction_priority.h"
#include "core/tron_token.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "forms/contact_base.h"
#include "proxies/proxy_globals.h"

#include <QUuid>

#include <cmath>

namespace qv {

namespace {

bool isLightning(const CryptoCurrency::Ptr& currency) {
    static const CryptoCurrency::Ptr lightning = CryptoCurrency::deserialize(currency_raw::btcln);
    return currency && CryptoCurrencyPtrEqual{}(currency, lightning);
}

// The six coins of the EVM chains themselves; a token's transfer is priced as a contract call.
bool isEvmNativeCoin(const CryptoCurrency::Ptr& currency) {
    namespace cr = currency_raw;
    for (const int raw : {cr::eth, cr::maticpoly, cr::baseth, cr::arbeth, cr::bnb, cr::robeth}) {
        if (currency && CryptoCurrencyPtrEqual{}(currency, CryptoCurrency::deserialize(raw)))
            return true;
    }
    return false;
}

CryptoCurrency::Ptr bitcoinCurrency() {
    return CryptoCurrency::deserialize(currency_raw::btc);
}

// Prices of Lightning amounts are Bitcoin's.
CryptoCurrency::Ptr priceCurrencyFor(const CryptoCurrency::Ptr& currency) {
    return isLightning(currency) ? bitcoinCurrency() : currency;
}

class OutputSendView final : public SendOutput {
public:
    explicit OutputSendView(std::shared_ptr<Output> output) : m_output(std::move(output)) {}
    QString address() const override { return m_output->address.get(); }
    QString extractedAddress() const override { return m_output->extractedAddress.get(); }
    bool sendAll() const override { return m_output->sendAll.get(); }
    std::optional<QString> memo() const override { return m_output->memo.get(); }
    std::optional<QString> note() const override { return m_output->note.get(); }
    std::optional<QString> stealthAddress() const override { return m_output->stealthAddress.get(); }
    void setStealthAddress(std::optional<QString> value) override {
        reactive::runInAction([&] { m_output->stealthAddress.set(std::move(value)); });
    }
    Money cryptoAmountMoney() const override { return m_output->cryptoAmountMoney.get(); }
    bool isParsedAddress() const override { return m_output->isParsedAddress.get(); }
    QMap<QString, QString> extra() const override { return m_output->extra(); }
    const std::shared_ptr<Output>& output() const { return m_output; }

private:
    std::shared_ptr<Output> m_output;
};

QString optionalText(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}

} // namespace

Output::Output(std::shared_ptr<WalletBase> wallet, std::shared_ptr<AppStore> appStore,
               std::shared_ptr<FiatConversionStore> fiatConversionStore,
               CurrencyHandler cryptoCurrencyHandler)
    : _wallet(std::move(wallet)), estimatedFee(Money::zero(bitcoinCurrency())),
      key(QUuid::createUuid().toString(QUuid::WithoutBraces)), cryptoAmountMoney([this] {
          const CryptoCurrency::Ptr currency = outputCurrency();
          const QString text = cryptoAmount.get();
          if (text.isEmpty() || !currency)
              return Money::zero(currency ? currency : bitcoinCurrency());
          try {
              return currency->parseAmount(smartAmountSanitizer(text));
          } catch (const std::exception&) {
              return Money::zero(currency);
          }
      }),
      displayCryptoAmount([this] {
          const auto proxy = m_appStore->amountParsingProxy.get();
          const Money amount = cryptoAmountMoney.get();
          return proxy ? proxy->asDisplayString(amount) : amount.toString();
      }),
      isParsedAddress([this] {
          const ParsedAddress& parsed = parsedAddress.get();
          return parsed.source != AddressSource::notParsed && !parsed.name.isEmpty();
      }),
      estimatedFeeFiatAmount([this] {
          try {
              const auto wallet = _wallet.get();
              if (!wallet)
                  return QStringLiteral("0.00");
              (void)wallet->syncStatus.get();
              const CryptoCurrency::Ptr currency = outputCurrency();
              const WalletType type = wallet->type();
              const bool walletPriced = isEvmWalletType(type) || type == WalletType::solana ||
                                        type == WalletType::tron || isLightning(currency);
              const CryptoCurrency::Ptr priceCurrency = walletPriced ? wallet->currency() : currency;
              const Money fee = estimatedFee.get();
              bool ok = false;
              const double amount =
                  fee.toStringWithPrecision(fee.decimals(), std::nullopt, true).toDouble(&ok);
              const std::optional<double> price = priceOf(priceCurrency);
              if (!ok)
                  return QStringLiteral("0.00");
              return calculateFiatAmountRaw(price, amount);
          } catch (const std::exception&) {
              return unknownValueText();
          }
      }),
      m_appStore(std::move(appStore)), m_fiat(std::move(fiatConversionStore)),
      m_currencyHandler(std::move(cryptoCurrencyHandler)) {
    reactive::runInAction([&] { estimatedFee.set(Money::zero(feeCurrency(_wallet.get()))); });
    // Fee estimates need the wallet's view of the chain, so they are worked out once it is synced.
    m_feeReaction = reactive::autorun(
        [this] {
            const auto wallet = _wallet.get();
            if (!wallet || !isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
                return;
            // A Bitcoin-family estimate is made of the wallet's rates, which its server sends after the
            // sync: rates that arrive make a new estimate.
            if (isElectrumWalletType(wallet->type()) && bitcoin())
                (void)bitcoin()->getFeeRate(*wallet, BitcoinTransactionPriority::fast());
            reactive::untracked([&] { [[maybe_unused]] auto run = calculateEstimatedFee(); });
        },
        {"Output.estimatedFee"});
}

Output::~Output() {
    *m_alive = false;
}

CryptoCurrency::Ptr Output::feeCurrency(const std::shared_ptr<WalletBase>& wallet) const {
    if (wallet && isEvmWalletType(wallet->type()))
        return wallet->currency();
    const CryptoCurrency::Ptr currency = outputCurrency();
    return currency ? currency : (wallet ? wallet->currency() : bitcoinCurrency());
}

bool Output::hasFiatPrice() const {
    const std::optional<double> price = priceOf(priceCurrencyFor(outputCurrency()));
    return price && std::isfinite(*price) && *price > 0;
}

std::optional<double> Output::priceOf(const CryptoCurrency::Ptr& currency) const {
    if (!currency)
        return std::nullopt;
    return m_fiat->prices.get(currency);
}

void Output::setCryptoAmount(const QString& text) {
    reactive::runInAction([&] {
        if (text.toUpper() != QStringLiteral("ALL"))
            sendAll.set(false);
        cryptoAmount.set(text);
        _updateFiatAmount();
    });
}

void Output::setFiatAmount(const QString& text) {
    reactive::runInAction([&] {
        fiatAmount.set(text);
        _updateCryptoAmount();
    });
}

void Output::setSendAll(const QString& fullBalance) {
    reactive::runInAction([&] {
        const auto proxy = m_appStore->amountParsingProxy.get();
        const CryptoCurrency::Ptr currency = outputCurrency();
        cryptoFullBalance.set(proxy ? proxy->getCanonicalCryptoAmount(fullBalance, currency) : fullBalance);
        sendAll.set(true);
        _updateFiatAmount();
    });
}

void Output::_updateFiatAmount() {
    reactive::runInAction([&] {
        try {
            QString source = sendAll.get() ? cryptoFullBalance.get() : cryptoAmount.get();
            source.replace(QLatin1Char(','), QLatin1Char('.'));
            const std::optional<double> price = priceOf(priceCurrencyFor(outputCurrency()));
            if (!price)
                throw std::runtime_error("no price");
            QString fiat = calculateFiatAmount(price, source);
            // A value nobody knows (a price of zero is none) leaves the field empty for the user's own.
            if (isUnknownValueText(fiat))
                fiat.clear();
            if (fiat != fiatAmount.get())
                fiatAmount.set(fiat);
        } catch (const std::exception&) {
            fiatAmount.set(QString());
        }
    });
}

void Output::_updateCryptoAmount() {
    reactive::runInAction([&] {
        const CryptoCurrency::Ptr currency = priceCurrencyFor(outputCurrency());
        try {
            const std::optional<double> price = priceOf(currency);
            if (!price || !std::isfinite(*price) || *price <= 0) {
                printV(QStringLiteral("_updateCryptoAmount: invalid fiat rate ") +
                       (price ? QString::number(*price) : QStringLiteral("null")) + QStringLiteral(" for ") +
                       (currency ? currency->title() : QString()));
                cryptoAmount.set(QString());
                return;
            }
            QString typed = fiatAmount.get();
            typed.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double fiat = typed.toDouble(&ok);
            if (!ok)
                throw std::invalid_argument("the fiat amount is not a number");
            const double quotient = fiat / *price;
            if (!std::isfinite(quotient)) {
                cryptoAmount.set(QString());
                return;
            }
            const int decimals = std::min(outputCurrency()->decimals(), 20);
            const QString crypto = QString::number(quotient, 'f', decimals);
            if (crypto != cryptoAmount.get())
                cryptoAmount.set(crypto);
        } catch (const std::exception& error) {
            printV(QStringLiteral("_updateCryptoAmount: ") + QString::fromUtf8(error.what()));
            cryptoAmount.set(QString());
        }
    });
}

void Output::resetParsedAddress() {
    reactive::runInAction([&] {
        displayName.set(std::nullopt);
        extractedAddress.set(QString());
        note.set(QString());
        parsedAddress.set(ParsedAddress{});
    });
}

void Output::loadContact(const ContactBase& contact) {
    reactive::runInAction([&] {
        address.set(contact.address());
        ParsedAddress parsed;
        if (const CryptoCurrency::Ptr currency = outputCurrency())
            parsed.addresses.emplace(currency, contact.address());
        parsed.source = AddressSource::contact;
        parsed.name = contact.name();
        parsed.profileName = contact.name();
        applyAddressLookupResult(parsed);
    });
}

void Output::applyAddressLookupResult(const ParsedAddress& parsed) {
    reactive::runInAction([&] {
        parsedAddress.set(parsed);
        extractedAddress.set(parsed.addressFor(outputCurrency()).value_or(QString()));
        note.set(QString());
        displayName.set(parsed.profileName.isEmpty() ? parsed.name : parsed.profileName);
    });
}

void Output::updateWallet(std::shared_ptr<WalletBase> wallet) {
    reactive::runInAction([&] {
        estimatedFee.set(Money::zero(feeCurrency(wallet)));
        _wallet.set(std::move(wallet));
    });
}

QCoro::Task<void> Output::calculateEstimatedFee() {
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const auto wallet = _wallet.get();
        if (!wallet)
            co_return;
        const WalletType type = wallet->type();
        const SettingsStore& settings = *m_appStore->settingsStore;
        const std::optional<int> chainId = isEvmWalletType(type) ? wallet->chainId() : std::nullopt;
        const TransactionPriority* priority = settings.getPriority(type, chainId);
        // An EVM wallet's estimates are refreshed for the priority first; the priority is read again
        // after, as it may have changed while the node answered.
        if (isEvmWalletType(type) && evm()) {
            QCoro::Task<void> refresh = evm()->updateEstimatedFeesParams(*wallet, priority);
            co_await refresh;
            if (!*alive)
                co_return;
            priority = settings.getPriority(type, chainId);
        }
        if (!*alive)
            co_return;
        const CryptoCurrency::Ptr currency = outputCurrency();
        qint64 base = 0;
        if (priority) {
            const Money amount = cryptoAmountMoney.get();
            base = wallet->calculateEstimatedFee(*priority, static_cast<qint64>(amount.amount()));
        }
        std::optional<Money> fee;
        switch (type) {
        case WalletType::monero:
        case WalletType::litecoin:
        case WalletType::bitcoinCash:
        case WalletType::wownero:
        case WalletType::zano:
        case WalletType::decred:
        case WalletType::dogecoin:
            fee = Money(base, walletTypeToCryptoCurrency(type));
            break;
        case WalletType::bitcoin:
            if (isLightning(currency)) {
                fee = Money(10, currency);
            } else {
                const TransactionPriority* stored = settings.getPriority(WalletType::bitcoin);
                const auto* bitcoinPriority = dynamic_cast<const BitcoinTransactionPriority*>(stored);
                if (bitcoinPriority && bitcoinPriority->isCustom() && bitcoin())
                    fee = Money(bitcoin()->getEstimatedFeeWithFeeRate(
                                    *wallet, static_cast<int>(settings.customBitcoinFeeRate.get()),
                                    static_cast<qint64>(cryptoAmountMoney.get().amount())),
                                currency);
                else
                    fee = Money(base, currency);
            }
            break;
        case WalletType::zcash:
            fee = Money(base, currency);
            break;
        case WalletType::solana:
            if (solana())
                fee = solana()->estimatedFee(*wallet).value_or(
                    Money::zero(walletTypeToCryptoCurrency(WalletType::solana)));
            break;
        case WalletType::tron:
            if (tron()) {
                // A token's transfer is a contract call, priced apart from a plain TRX transfer.
                const bool token = dynamic_cast<const TronToken*>(currency.get()) != nullptr;
                const std::optional<Money> estimate =
                    token ? tron()->trc20EstimatedFee(*wallet) : tron()->nativeTxEstimatedFee(*wallet);
                fee = estimate.value_or(Money::zero(walletTypeToCryptoCurrency(WalletType::tron)));
            }
            break;
        case WalletType::ethereum:
        case WalletType::polygon:
        case WalletType::base:
        case WalletType::arbitrum:
        case WalletType::bsc:
        case WalletType::robinhood:
            if (evm()) {
                const std::optional<QString> wei = isEvmNativeCoin(currency)
                                                       ? evm()->nativeTxEstimatedFee(*wallet)
                                                       : evm()->erc20TxEstimatedFee(*wallet);
                const QString digits = wei && !wei->isEmpty() ? *wei : QStringLiteral("0");
                fee = Money(BigInt(digits.toStdString()), wallet->currency());
            }
            break;
        default:
            // Haven, Nano, Banano and none keep their estimate.
            break;
        }
        if (fee && *alive)
            reactive::runInAction([&] { estimatedFee.set(*fee); });
    } catch (const std::exception& error) {
        printV(QStringLiteral("calculateEstimatedFee: ") + QString::fromUtf8(error.what()));
    }
}

QString Output::roundedCryptoAmount(int digits) const {
    return withMaxDecimals(displayCryptoAmount.get(), digits);
}

QString Output::roundedFiatAmount() const {
    const QString fiat = fiatAmount.get();
    const int dot = fiat.lastIndexOf(QLatin1Char('.'));
    if (fiat.size() - dot - 1 <= 6)
        return fiat;
    QString plain = fiat;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return QStringLiteral("0.0");
    return QString::number(value, 'g', 6);
}

QMap<QString, QString> Output::extra() const {
    const ParsedAddress& parsed = parsedAddress.get();
    if (parsed.source != AddressSource::bip353)
        return {};
    return {{QStringLiteral("bip353_name"), parsed.name},
            {QStringLiteral("bip353_proof"), parsed.bip353Proof}};
}

std::shared_ptr<Output> Output::copyWithParsedAddress(const QString& fiatAmountText,
                                                      const ParsedAddress& parsed) const {
    auto copy = std::make_shared<Output>(_wallet.get(), m_appStore, m_fiat, m_currencyHandler);
    reactive::runInAction([&] {
        copy->cryptoAmount.set(cryptoAmount.get());
        copy->cryptoFullBalance.set(cryptoFullBalance.get());
        copy->note.set(note.get());
        copy->sendAll.set(sendAll.get());
        copy->memo.set(memo.get());
        copy->stealthAddress.set(stealthAddress.get());
        copy->parsedAddress.set(parsed);
        copy->fiatAmount.set(fiatAmountText);
    });
    return copy;
}

std::shared_ptr<SendOutput> Output::sendOutput() {
    return std::make_shared<OutputSendView>(shared_from_this());
}

std::shared_ptr<Output> Output::fromSendOutput(const std::shared_ptr<SendOutput>& view) {
    const auto* own = dynamic_cast<const OutputSendView*>(view.get());
    return own ? own->output() : nullptr;
}

QString Output::toString() const {
    const auto line = [](const char* name, const QString& value) {
        return QString::fromLatin1(name) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const ParsedAddress& parsed = parsedAddress.get();
    return line("isFiatEntry", flag(isFiatEntry.get())) + line("fiatAmount", fiatAmount.get()) +
           line("cryptoAmount", cryptoAmount.get()) + line("displayName", optionalText(displayName.get())) +
           line("cryptoFullBalance", cryptoFullBalance.get()) + line("address", address.get()) +
           line("note", note.get()) + line("memo", memo.get()) + line("sendAll", flag(sendAll.get())) +
           line("parsedAddress", addressSourceText(parsed.source) + QLatin1Char(' ') + parsed.name) +
           line("extractedAddress", extractedAddress.get()) +
           line("stealthAddress", optionalText(stealthAddress.get())) +
           line("estimatedFee", estimatedFee.get().toString()) +
           line("displayCryptoAmount", displayCryptoAmount.get()) +
           line("isParsedAddress", flag(isParsedAddress.get())) +
           line("cryptoAmountMoney", cryptoAmountMoney.get().toString()) +
           line("estimatedFeeFiatAmount", estimatedFeeFiatAmount.get());
}

} // namespace qv
