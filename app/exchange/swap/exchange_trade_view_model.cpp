#include "exchange/swap/exchange_trade_view_model.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/fiat_conversion_store.h"
#include "assets/token_utilities.h"
#include "core/qova_exception.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "dashboard/detail_refresh_timer.h"
#include "dashboard/history_stores.h"
#include "exchange/exchange_provider_logger.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"

#include <cmath>

namespace qv {

namespace {

using P = ExchangeProviderDescription;

CryptoCurrency::Ptr tableCurrency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// The native currencies whose wallets also pay deposits of their network's tokens, in the order they are
// tried.
const std::vector<CryptoCurrency::Ptr>& tokenNetworkNatives() {
    using namespace currency_raw;
    static const std::vector<CryptoCurrency::Ptr> natives = {
        tableCurrency(eth), tableCurrency(maticpoly), tableCurrency(baseth), tableCurrency(arbeth),
        tableCurrency(trx), tableCurrency(sol),       tableCurrency(bnb),    tableCurrency(robeth)};
    return natives;
}

bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return CryptoCurrencyPtrEqual{}(a, b);
}

bool isNativeOf(const CryptoCurrency& currency, WalletType type) {
    try {
        return walletTypeToCryptoCurrency(type)->titleAndTagEqual(currency);
    } catch (const std::exception&) {
        return false;
    }
}

// The wallet's own object of the trade's currency where it holds one (a token object carries its
// contract), else the trade's.
CryptoCurrency::Ptr walletObjectOf(const CryptoCurrency::Ptr& currency, const WalletBase& wallet) {
    CryptoCurrency::Ptr byTitle;
    for (const CryptoCurrency::Ptr& held : wallet.balance.keys()) {
        if (sameCurrency(held, currency))
            return held;
        if (!byTitle && held && held->titleAndTagEqual(*currency))
            byTitle = held;
    }
    return byTitle ? byTitle : currency;
}

bool knownPrice(const std::optional<double>& price) {
    return price && std::isfinite(*price) && *price > 0;
}

} // namespace

ExchangeTradeViewModel::ExchangeTradeViewModel(ExchangeTradeViewModelCollaborators collaborators)
    : m_c(std::move(collaborators)) {
    const std::shared_ptr<const Trade> current =
        m_c.tradesStore ? reactive::untracked([&] { return m_c.tradesStore->trade.get(); }) : nullptr;
    if (!current)
        throw QovaException(QStringLiteral("The trade page has no trade"));
    reactive::runInAction([&] { trade.set(*current); });

    if (m_c.providers) {
        try {
            m_provider = m_c.providers->clientFor(current->provider());
        } catch (const std::exception& e) {
            // A description this build does not know: the trade is shown, never refreshed.
            printV(QStringLiteral("Trade ") + current->id + QStringLiteral(" has no provider client: ") +
                   QString::fromUtf8(e.what()));
        }
    }

    if (SendViewModel* send = m_c.sendViewModel.get()) {
        send->clearOutputs();
        m_output = send->outputs[0];
        reactive::runInAction([&] { m_output->address.set(current->inputAddress.value_or(QString())); });
        m_output->setCryptoAmount(current->amount);
        if (current->isSendAll.value_or(false))
            reactive::runInAction([&] { m_output->sendAll.set(true); });
    }

    if (m_provider) {
        m_timer = std::make_unique<DetailRefreshTimer>(m_c.scheduler, [this] { (void)_updateTrade(); });
        (void)_updateTrade();
    }
}

ExchangeTradeViewModel::~ExchangeTradeViewModel() {
    *m_alive = false;
    cancelTimer();
}

void ExchangeTradeViewModel::cancelTimer() {
    if (m_timer)
        m_timer->cancel();
}

bool ExchangeTradeViewModel::timerActive() const {
    return m_timer && m_timer->isActive();
}

void ExchangeTradeViewModel::publish(Trade updated) {
    updated.save();
    if (m_c.tradesStore)
        reactive::runInAction([&] { m_c.tradesStore->setTrade(updated); });
    reactive::runInAction([&] { trade.set(std::move(updated)); });
}

QCoro::Task<> ExchangeTradeViewModel::_updateTrade() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<ExchangeProvider> client = m_provider;
    const QString id = reactive::untracked([&] { return trade.get().id; });
    if (!client)
        co_return;
    ++m_pendingWork;
    try {
        const Trade fresh = co_await client->findTradeById(id);
        if (*alive) {
            // Merged into the trade as it is now: a deposit's transaction id saved meanwhile stays.
            Trade merged = reactive::untracked([&] { return trade.get(); });
            merged.mergeFindTradeByIdResult(fresh);
            publish(std::move(merged));
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Trade ") + id + QStringLiteral(" refresh failed: ") +
               QString::fromUtf8(e.what()));
    }
    if (*alive)
        --m_pendingWork;
}

std::optional<QString> ExchangeTradeViewModel::checkIfCanSend(const Trade& t, const WalletBase& wallet) {
    if (!t.from)
        return QStringLiteral("Trade from currency is null");
    const CryptoCurrency& from = *t.from;
    const CryptoCurrency::Ptr walletCurrency = wallet.currency();
    if (walletCurrency && from.titleAndTagEqual(*walletCurrency))
        return std::nullopt;
    if (from.titleAndTagEqual(*tableCurrency(currency_raw::btcln)) &&
        sameCurrency(walletCurrency, tableCurrency(currency_raw::btc)))
        return std::nullopt;
    const QString fromTag = from.tag().value_or(QString()).toUpper();
    const QString fromTitle = from.title().toUpper();
    for (const CryptoCurrency::Ptr& native : tokenNetworkNatives()) {
        if (!sameCurrency(walletCurrency, native))
            continue;
        const QString network = native->tag().value_or(native->title()).toUpper();
        if (fromTag == network || fromTitle == network)
            return std::nullopt;
    }
    return QStringLiteral("Wallet currency ") + (walletCurrency ? walletCurrency->title() : QString()) +
           QStringLiteral(" does not match trade from currency ") + from.title() +
           QStringLiteral(" or is not a supported token for this wallet.");
}

bool ExchangeTradeViewModel::isSendable() const {
    return m_c.wallet && !checkIfCanSend(trade.get(), *m_c.wallet);
}

QCoro::Task<> ExchangeTradeViewModel::confirmSending() {
    const std::shared_ptr<bool> alive = m_alive;
    SendViewModel* send = m_c.sendViewModel.get();
    if (!send)
        co_return;
    const Trade current = reactive::untracked([&] { return trade.get(); });
    const std::optional<QString> error = m_c.wallet ? checkIfCanSend(current, *m_c.wallet)
                                                    : std::optional<QString>(QStringLiteral("No wallet"));
    if (error) {
        const auto title = [](const CryptoCurrency::Ptr& c) { return c ? c->title() : QString(); };
        const auto tag = [](const CryptoCurrency::Ptr& c) {
            return c ? c->tag().value_or(QString()) : QString();
        };
        const CryptoCurrency::Ptr walletCurrency = m_c.wallet ? m_c.wallet->currency() : nullptr;
        const QString walletName =
            m_c.wallet && m_c.wallet->walletInfo() ? m_c.wallet->walletInfo()->name : QString();
        const ExchangeProviderDescription* description = nullptr;
        try {
            description = &current.provider();
        } catch (const std::exception&) {
            description = nullptr;
        }
        ExchangeProviderLogger::logError(*error, QStringLiteral("_checkIfCanSend"), description,
                                         {{QStringLiteral("tradeId"), current.id},
                                          {QStringLiteral("tradeFrom"), title(current.from)},
                                          {QStringLiteral("tradeFromTag"), tag(current.from)},
                                          {QStringLiteral("tradeTo"), title(current.to)},
                                          {QStringLiteral("tradeToTag"), tag(current.to)},
                                          {QStringLiteral("walletName"), walletName},
                                          {QStringLiteral("walletCurrency"), title(walletCurrency)},
                                          {QStringLiteral("walletCurrencyTag"), tag(walletCurrency)}});
        reactive::runInAction([&] { send->state.set(ExecutionState::failure(*error)); });
        co_return;
    }

    // The send view model is kept alive by this build, whatever happens to the page meanwhile.
    const std::shared_ptr<SendViewModel> keep = m_c.sendViewModel;
    reactive::runInAction(
        [&] { send->selectedCryptoCurrency.set(walletObjectOf(current.from, *m_c.wallet)); });
    ++m_pendingWork;
    std::shared_ptr<PendingTransaction> pending;
    try {
        pending = co_await send->createTransaction(m_provider, current);
    } catch (...) {
        if (*alive)
            --m_pendingWork;
        throw;
    }
    if (!*alive)
        co_return;
    --m_pendingWork;
    if (pending && current.providerRaw == P::swapsXyz().raw()) {
        Trade updated = reactive::untracked([&] { return trade.get(); });
        QString hash = pending->evmTxHashFromRawHex().value_or(QString());
        if (hash.isEmpty())
            hash = pending->id();
        updated.txId = hash;
        try {
            publish(std::move(updated));
        } catch (const std::exception& e) {
            printV(QStringLiteral("Trade ") + current.id + QStringLiteral(" transaction id not saved: ") +
                   QString::fromUtf8(e.what()));
        }
    }
}

QString ExchangeTradeViewModel::pendingTransactionFeeFiatAmountFormatted() const {
    return m_c.sendViewModel ? m_c.sendViewModel->pendingTransactionFeeFiatAmountFormatted.get() : QString();
}

QString ExchangeTradeViewModel::pendingTransactionFiatAmountValueFormatted() const {
    return m_c.sendViewModel ? m_c.sendViewModel->pendingTransactionFiatAmountFormatted.get() : QString();
}

std::optional<QString> ExchangeTradeViewModel::paymentUri() const {
    const Trade& t = trade.get();
    if (!t.inputAddress || t.inputAddress->isEmpty() || !t.from)
        return std::nullopt;
    // A router trade's input address is the router's or the user's own: nothing is paid to it from outside.
    if (t.providerRaw == P::swapsXyz().raw() || t.providerRaw == P::jupiter().raw())
        return std::nullopt;
    const QString& address = *t.inputAddress;
    const QString& amount = t.amount;
    const std::optional<WalletType> type = cryptoCurrencyOrTokenToWalletType(*t.from);
    if (!type)
        return ExternalAddressURI(address, amount).toString();
    switch (*type) {
    case WalletType::monero:
    case WalletType::wownero:
        return MoneroURI(address, amount).toString();
    case WalletType::bitcoin:
        return BitcoinURI(address, amount, QString()).toString();
    case WalletType::litecoin:
        return LitecoinURI(address, amount).toString();
    case WalletType::nano:
        return NanoURI(address, amount).toString();
    case WalletType::bitcoinCash:
        return BitcoinCashURI(address, amount).toString();
    case WalletType::solana:
        return SolanaURI(address, amount,
                         isNativeOf(*t.from, WalletType::solana)
                             ? std::nullopt
                             : TokenUtilities::findSolanaTokenMint(*t.from))
            .toString();
    case WalletType::tron:
        return TronURI(address, amount,
                       isNativeOf(*t.from, WalletType::tron) ? std::nullopt
                                                             : TokenUtilities::findTronTokenContract(*t.from))
            .toString();
    case WalletType::zano:
        return ZanoURI(address, amount).toString();
    case WalletType::decred:
        return DecredURI(address, amount).toString();
    case WalletType::dogecoin:
        return DogeURI(address, amount).toString();
    case WalletType::zcash:
        return ZcashURI(address, amount).toString();
    case WalletType::none:
    case WalletType::haven:
    case WalletType::banano:
        return std::nullopt;
    case WalletType::ethereum:
    case WalletType::polygon:
    case WalletType::base:
    case WalletType::arbitrum:
    case WalletType::bsc:
    case WalletType::robinhood:
        return _createERC681URI(t.from, address, amount);
    }
    return std::nullopt;
}

std::optional<QString> ExchangeTradeViewModel::_createERC681URI(const CryptoCurrency::Ptr& currency,
                                                                const QString& address,
                                                                const QString& amount) const {
    if (!currency)
        return std::nullopt;
    const int chainId = TokenUtilities::getChainId(*currency);
    if (TokenUtilities::isNativeToken(*currency))
        return ERC681URI(address, amount, chainId, std::nullopt, 18).toString();
    std::shared_ptr<const Erc20Token> token;
    if (m_c.wallet)
        token = TokenUtilities::findErc20Token(currency, *m_c.wallet);
    if (!token)
        token = TokenUtilities::findErc20TokenForSwap(currency);
    if (!token)
        return std::nullopt;
    // The transfer's base units, so that a payer need not know the token's decimals.
    const std::optional<QString> units =
        amount.isEmpty() ? std::nullopt : ERC681URI::expandDecimal(amount, token->decimal());
    return ERC681URI(address, amount, chainId, token->contractAddress(), token->decimal(), units).toString();
}

QString ExchangeTradeViewModel::qrImage() const {
    return m_c.wallet ? qrImageFor(m_c.wallet->type()) : qrImageFor(WalletType::none);
}

QString ExchangeTradeViewModel::qrImageFor(WalletType type) {
    switch (type) {
    case WalletType::monero:
        return QStringLiteral("assets/images/xmr_chain_qr.svg");
    case WalletType::none:
    case WalletType::haven:
    case WalletType::banano:
        return QStringLiteral("assets/new-ui/crypto_full_icons/kvn.svg");
    case WalletType::bitcoin:
        return QStringLiteral("assets/images/btc_chain_qr.svg");
    case WalletType::litecoin:
        return QStringLiteral("assets/images/ltc_chain_qr.svg");
    case WalletType::ethereum:
        return QStringLiteral("assets/images/eth_chain_qr.svg");
    case WalletType::nano:
        return QStringLiteral("assets/images/xno_chain_qr.svg");
    case WalletType::bitcoinCash:
        return QStringLiteral("assets/images/bch_chain_qr.svg");
    case WalletType::polygon:
        return QStringLiteral("assets/images/pol_chain_qr.svg");
    case WalletType::solana:
        return QStringLiteral("assets/images/sol_chain_qr.svg");
    case WalletType::tron:
        return QStringLiteral("assets/images/trx_chain_qr.svg");
    case WalletType::wownero:
        return QStringLiteral("assets/images/wow_chain_qr.svg");
    case WalletType::zano:
        return QStringLiteral("assets/images/zano_chain_qr.svg");
    case WalletType::decred:
        return QStringLiteral("assets/images/dcr_chain_qr.svg");
    case WalletType::dogecoin:
        return QStringLiteral("assets/images/doge_chain_qr.svg");
    case WalletType::base:
        return QStringLiteral("assets/images/base_chain_QR.svg");
    case WalletType::arbitrum:
        return QStringLiteral("assets/images/arbitrum_chain_QR.svg");
    case WalletType::zcash:
        return QStringLiteral("assets/images/zec_icon_qr.svg");
    case WalletType::bsc:
        return QStringLiteral("assets/images/bnb_chain_QR.svg");
    case WalletType::robinhood:
        return QStringLiteral("assets/images/robinhood_chain_QR.svg");
    }
    return QStringLiteral("assets/new-ui/crypto_full_icons/kvn.svg");
}

bool ExchangeTradeViewModel::isFiatDisabled() const {
    return m_c.feesViewModel && m_c.feesViewModel->isFiatDisabled();
}

const FiatCurrency* ExchangeTradeViewModel::fiat() const {
    return m_c.feesViewModel ? m_c.feesViewModel->fiatCurrency.get() : nullptr;
}

std::optional<double> ExchangeTradeViewModel::priceOf(const CryptoCurrency::Ptr& currency) const {
    if (!currency || !m_c.fiatConversionStore)
        return std::nullopt;
    const std::optional<double> price = m_c.fiatConversionStore->prices.get(currency);
    return knownPrice(price) ? price : std::nullopt;
}

QString ExchangeTradeViewModel::withFiatCode(const QString& amount) const {
    const FiatCurrency* code = fiat();
    return amount + QLatin1Char(' ') + (code ? code->title() : QString());
}

QString ExchangeTradeViewModel::sendAmountFiatFormatted() const {
    if (isFiatDisabled())
        return QString();
    const Trade& t = trade.get();
    const std::optional<double> price = priceOf(t.from);
    if (!price)
        return QString();
    if (t.amount.isEmpty())
        return withFiatCode(QStringLiteral("0.00"));
    return withFiatCode(calculateFiatAmount(price, t.amount));
}

QString ExchangeTradeViewModel::getReceiveAmountFiatFormatted(const QString& receiveAmount) const {
    if (isFiatDisabled())
        return QString();
    const std::optional<double> price = priceOf(trade.get().to);
    if (!price)
        return QString();
    if (receiveAmount.isEmpty())
        return withFiatCode(QStringLiteral("0.00"));
    return withFiatCode(calculateFiatAmount(price, receiveAmount));
}

QString ExchangeTradeViewModel::toString() const {
    const Trade& t = trade.get();
    QStringList lines;
    lines << QStringLiteral("trade: ") + t.id + QStringLiteral(" (") + t.stateRaw + QLatin1Char(')');
    lines << QStringLiteral("pendingTransactionFiatAmountValueFormatted: ") +
                 pendingTransactionFiatAmountValueFormatted();
    lines << QStringLiteral("pendingTransactionFeeFiatAmountFormatted: ") +
                 pendingTransactionFeeFiatAmountFormatted();
    lines << QStringLiteral("isFiatDisabled: ") +
                 (isFiatDisabled() ? QStringLiteral("true") : QStringLiteral("false"));
    lines << QStringLiteral("sendAmountFiatFormatted: ") + sendAmountFiatFormatted();
    lines << QStringLiteral("qrImage: ") + qrImage();
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv
