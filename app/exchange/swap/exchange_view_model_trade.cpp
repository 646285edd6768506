// The trade-creation half of the swap view model: the request built from the pair, amounts and
// addresses, offered to the ranked providers one after another until one makes a trade that passes our
// own checks; that trade is stored and handed to the trades store. Also the TOTP rule and the user's own
// wallets offered as addresses.

#include "exchange/swap/exchange_view_model.h"

#include "core/number_text.h"
#include "core/qova_exception.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "dashboard/history_stores.h"
#include "exchange/exchange_provider_logger.h"
#include "proxies/proxy_globals.h"
#include "send/contacts/contact_list_view_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {
namespace {

const QString kNotCreatedTitle = QStringLiteral("Trade not created");
const QString kNoProviderCanSwap = QStringLiteral("None of the selected providers can make this swap");

// Equality as the left-hand currency defines it (tokens compare by contract, mint or title).
bool sameCurrency(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return a == b || (a && b && a->isSameCurrency(*b));
}

const CryptoCurrency::Ptr& lightningCurrency() {
    static const CryptoCurrency::Ptr ln = CryptoCurrency::deserialize(currency_raw::btcln);
    return ln;
}

bool isCurrency(const CryptoCurrency::Ptr& currency, int raw) {
    return sameCurrency(currency, CryptoCurrency::deserialize(raw));
}

QString titleOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->title() : QString();
}
QString titleOf(const ExchangeProviderPtr& provider) {
    return provider ? provider->title() : QString();
}

QVariant amountData(const std::optional<Money>& amount) {
    return amount ? QVariant(amount->toString()) : QVariant();
}

bool isSwapsXyz(const ExchangeProvider& provider) {
    return &provider.description() == &ExchangeProviderDescription::swapsXyz();
}
bool isJupiter(const ExchangeProvider& provider) {
    return &provider.description() == &ExchangeProviderDescription::jupiter();
}

// A real number of a decimal text; none when it is no finite number.
std::optional<double> realOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool sameNumber(const QString& a, const std::optional<QString>& b) {
    const std::optional<double> x = realOf(a);
    const std::optional<double> y = b ? realOf(*b) : std::nullopt;
    return x && y && *x == *y;
}

// An address as the services clean it up before they use it: surrounding blanks and the Bitcoin Cash
// scheme dropped; a hexadecimal account address in any letter case is the same account.
QString comparableAddress(QString address) {
    address = address.trimmed();
    const QString cashScheme = QStringLiteral("bitcoincash:");
    if (address.startsWith(cashScheme, Qt::CaseInsensitive))
        address = address.mid(cashScheme.size());
    static const QRegularExpression hexAccount(QStringLiteral("^0[xX][0-9a-fA-F]{40}$"));
    if (hexAccount.match(address).hasMatch())
        address = address.toLower();
    return address;
}

// The Swaps.XYZ rule for a deposit currency that no wallet type holds: the current wallet's own coin
// must be the native coin of the currency's network. The refusal text, or none when it may be swapped.
std::optional<QString> swapsXyzWalletRefusal(const CryptoCurrency::Ptr& from, const WalletBase& wallet) {
    if (!from)
        return QStringLiteral("From currency is null");
    const std::optional<WalletType> type = cryptoCurrencyOrTokenToWalletType(*from);
    if (type && *type != WalletType::none && *type != WalletType::wownero)
        return std::nullopt;
    static const std::vector<std::pair<QString, int>> nativeByTag = {
        {QStringLiteral("ETH"), currency_raw::eth},     {QStringLiteral("POL"), currency_raw::maticpoly},
        {QStringLiteral("BASE"), currency_raw::baseth}, {QStringLiteral("TRX"), currency_raw::trx},
        {QStringLiteral("SOL"), currency_raw::sol},     {QStringLiteral("ARB"), currency_raw::arbeth},
        {QStringLiteral("BSC"), currency_raw::bnb}};
    const QString tag = from->tag().value_or(QString());
    const CryptoCurrency::Ptr walletCurrency = wallet.currency();
    for (const auto& [networkTag, raw] : nativeByTag) {
        if (networkTag == tag && walletCurrency &&
            walletCurrency.get() == CryptoCurrency::deserialize(raw).get())
            return std::nullopt;
    }
    return QStringLiteral("This token isn’t supported on the current wallet/network for Swaps.xyz. Switch to "
                          "a supported wallet or asset");
}

bool hidesRefundAddress(WalletType type) {
    return type == WalletType::monero || type == WalletType::wownero || type == WalletType::zcash ||
           isElectrumWalletType(type);
}

} // namespace

void ExchangeViewModel::createTrade() {
    start(createTradeAsync(), "createTrade");
}

QCoro::Task<> ExchangeViewModel::createTradeAsync() {
    if (tradeState.get().kind == ExchangeTradeStateKind::tradeIsCreating)
        co_return;
    // The page may close while a provider answers: nothing of this object is touched after that.
    const std::shared_ptr<bool> alive = m_alive;
    reactive::runInAction([&] { tradeState.set({ExchangeTradeStateKind::tradeIsCreating, {}, {}}); });
    std::optional<QString> failure;
    try {
        failure = co_await _createTradeSteps();
    } catch (...) {
        if (*alive && tradeState.get().kind == ExchangeTradeStateKind::tradeIsCreating)
            _failTradeCreation(kNoProviderCanSwap);
        throw;
    }
    if (!*alive)
        co_return;
    if (failure)
        _failTradeCreation(*failure);
    else if (tradeState.get().kind == ExchangeTradeStateKind::tradeIsCreating)
        _failTradeCreation(kNoProviderCanSwap);
}

void ExchangeViewModel::_failTradeCreation(const QString& error) {
    reactive::runInAction([&] {
        tradeState.set({ExchangeTradeStateKind::tradeIsCreatedFailure, kNotCreatedTitle, error});
    });
}

QCoro::Task<std::optional<QString>> ExchangeViewModel::_createTradeSteps() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<WalletBase> current = wallet();
    if (!current)
        co_return kNoProviderCanSwap;

    // The amounts: both present and positive.
    {
        const Money deposit = _depositAmount.get().value_or(Money::zero(depositCurrency.get()));
        const Money receive = _receiveAmount.get().value_or(Money::zero(receiveCurrency.get()));
        if (deposit.sign() <= 0 || receive.sign() <= 0) {
            const ExchangeProviderPtr named =
                forcedProvider.get() ? forcedProvider.get() : bestRateProvider.get();
            ExchangeProviderLogger::logError(
                QStringLiteral("Invalid swap amount: deposit=") + deposit.toString() +
                    QStringLiteral(" receive=") + receive.toString(),
                QStringLiteral("createTrade"), named ? &named->description() : nullptr,
                {{QStringLiteral("from"), titleOf(depositCurrency.get())},
                 {QStringLiteral("to"), titleOf(receiveCurrency.get())},
                 {QStringLiteral("fromAmount"), amountData(_depositAmount.get())},
                 {QStringLiteral("toAmount"), amountData(_receiveAmount.get())},
                 {QStringLiteral("isFixedRateMode"), isFixedRateMode.get()},
                 {QStringLiteral("forcedProvider"), titleOf(forcedProvider.get())},
                 {QStringLiteral("bestRateProvider"), titleOf(bestRateProvider.get())}});
            if (deposit.sign() <= 0)
                co_return deposit.toString() + QStringLiteral(" is not a valid amount for depositAmount");
            co_return receive.toString() + QStringLiteral(" is not a valid amount for receiveAmount");
        }
    }

    // Send-all: the whole balance after fees must still reach the providers' minimum.
    if (isSendAllEnabled.get()) {
        co_await calculateDepositAllAmount();
        if (!*alive)
            co_return kNoProviderCanSwap;
        const std::optional<Money> all = _depositAmount.get();
        const std::optional<double> amount = all ? realOf(all->toString()) : std::nullopt;
        const std::optional<double> min = limits.get().min;
        if (amount && min && *amount < *min)
            co_return QStringLiteral(
                "Your balance after fees would be less than the minimum amount needed for "
                "the exchange (") +
                shortestNumberText(*min) + QStringLiteral(")");
    }

    // An own Lightning wallet pays and receives through a fresh invoice.
    if (current->type() == WalletType::bitcoin && bitcoin()) {
        const QString exchangeAddress = current->walletAddresses().addressForExchange();
        if (sameCurrency(depositCurrency.get(), lightningCurrency()) &&
            depositAddress.get() == exchangeAddress) {
            const std::optional<QString> invoice = co_await bitcoin()->getLightningInvoice(*current, 0);
            if (!*alive)
                co_return kNoProviderCanSwap;
            if (invoice)
                reactive::runInAction([&] { depositAddress.set(*invoice); });
        }
        if (sameCurrency(receiveCurrency.get(), lightningCurrency()) &&
            receiveAddress.get() == exchangeAddress) {
            const std::optional<QString> invoice = co_await bitcoin()->getLightningInvoice(*current, 0);
            if (!*alive)
                co_return kNoProviderCanSwap;
            if (invoice)
                reactive::runInAction([&] { receiveAddress.set(*invoice); });
        }
    }

    if (forcedProvider.get() && _excludeProviderForReceiveExtraId(*forcedProvider.get()))
        co_return kNoProviderCanSwap;

    std::vector<std::pair<double, ExchangeProviderPtr>> candidates = _tradeCandidates();
    if (candidates.empty()) {
        co_await runBestRate();
        if (!*alive)
            co_return kNoProviderCanSwap;
        candidates = _tradeCandidates();
    }
    if (candidates.empty()) {
        ExchangeProviderLogger::logError(QStringLiteral("No providers available for ") +
                                             titleOf(depositCurrency.get()) + QStringLiteral("->") +
                                             titleOf(receiveCurrency.get()),
                                         QStringLiteral("createTrade"), nullptr,
                                         {{QStringLiteral("from"), titleOf(depositCurrency.get())},
                                          {QStringLiteral("to"), titleOf(receiveCurrency.get())},
                                          {QStringLiteral("fromAmount"), amountData(_depositAmount.get())},
                                          {QStringLiteral("toAmount"), amountData(_receiveAmount.get())}});
        co_return kNoProviderCanSwap;
    }

    co_await _useOwnReceiveAddress(current);
    if (!*alive)
        co_return kNoProviderCanSwap;

    for (const auto& [rate, candidate] : candidates) {
        const bool stored = co_await _tryCandidate(current, rate, candidate);
        if (!*alive || stored)
            co_return std::nullopt;
    }
    co_return kNoProviderCanSwap;
}

std::vector<std::pair<double, ExchangeProviderPtr>> ExchangeViewModel::_tradeCandidates() const {
    if (const ExchangeProviderPtr forced = forcedProvider.get())
        return {{forcedProviderRate.get(), forced}};
    const std::vector<ExchangeProviderPtr> selected = selectedProviders.get();
    std::vector<std::pair<double, ExchangeProviderPtr>> kept;
    for (const auto& entry : _sortedAvailableProviders) {
        if (std::find(selected.begin(), selected.end(), entry.second) != selected.end())
            kept.push_back(entry);
    }
    return kept;
}

QCoro::Task<> ExchangeViewModel::_useOwnReceiveAddress(std::shared_ptr<WalletBase> current) {
    const std::shared_ptr<WalletInfo> picked = receiveWalletInfo;
    const auto setReceiveAddress = [this](const QString& address) {
        reactive::runInAction([&] { receiveAddress.set(address); });
    };
    if (picked && picked->type == WalletType::bitcoin) {
        const bool lightning = sameCurrency(receiveCurrency.get(), lightningCurrency());
        const bool onChain = isCurrency(receiveCurrency.get(), currency_raw::btc);
        if (lightning || onChain) {
            const QString wanted = lightning ? QStringLiteral("LN") : QStringLiteral("P2WPKH");
            for (const auto& [address, type] : picked->getAddresses()) {
                if (type.contains(wanted)) {
                    setReceiveAddress(address);
                    break;
                }
            }
        }
    }
    if (picked && picked->type == WalletType::zcash && isCurrency(receiveCurrency.get(), currency_raw::zec)) {
        if (current->type() == WalletType::zcash && current->walletInfo() &&
            current->walletInfo()->name == picked->name) {
            setReceiveAddress(current->walletAddresses().addressForExchange());
        } else {
            for (const auto& [address, type] : picked->getAddresses()) {
                if (type == QStringLiteral("transparent")) {
                    setReceiveAddress(address);
                    break;
                }
            }
        }
    }
    const QString typed = receiveAddress.get();
    if (typed.contains(QLatin1Char('@')) && m_c.resolveLightningAddress) {
        const std::shared_ptr<bool> alive = m_alive;
        const std::optional<QString> invoice = co_await m_c.resolveLightningAddress(typed);
        if (*alive && invoice)
            setReceiveAddress(*invoice);
    }
}

QCoro::Task<bool> ExchangeViewModel::_tryCandidate(std::shared_ptr<WalletBase> current, double rate,
                                                   ExchangeProviderPtr candidate) {
    ExchangeProvider& provider = *candidate;
    printV(QStringLiteral("createTrade: trying provider=") + provider.title());
    if (isSendAllEnabled.get() && _excludeProviderForSwapAll(provider)) {
        printV(QStringLiteral("Skipping Swaps.xyz or Near Intents for swap all"));
        co_return false;
    }
    if (isFixedRateMode.get() && !provider.supportsFixedRate())
        co_return false;
    if (_excludeProviderForReceiveExtraId(provider))
        co_return false;
    // The routers pay from the wallet itself: a deposit made from outside cannot use them.
    if (isSendFromExternal.get() && (isSwapsXyz(provider) || isJupiter(provider))) {
        printV(isSwapsXyz(provider) ? QStringLiteral("Skipping Swaps.xyz for external send")
                                    : QStringLiteral("Skipping Jupiter for external send"));
        co_return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const bool isAvailable = co_await provider.checkIsAvailable();
    if (!*alive || !isAvailable)
        co_return false;

    reactive::runInAction([&] {
        bestRate.set(rate);
        bestRateProvider.set(candidate);
    });
    if (const std::optional<Money> deposit = _depositAmount.get()) {
        co_await changeDepositAmountAsync(deposit->toString(), true);
        if (!*alive)
            co_return false;
    }

    TradeRequest request;
    request.fromCurrency = depositCurrency.get();
    request.toCurrency = receiveCurrency.get();
    request.fromAmount = _depositAmount.get() ? _depositAmount.get()->toString() : QString();
    request.toAmount = _receiveAmount.get() ? _receiveAmount.get()->toString() : QString();
    request.refundAddress = depositAddress.get();
    request.toAddress = receiveAddress.get();
    request.toAddressExtraId = receiveAddressExtraId.get().trimmed();

    const QVariantMap requestData{{QStringLiteral("from"), titleOf(request.fromCurrency)},
                                  {QStringLiteral("to"), titleOf(request.toCurrency)},
                                  {QStringLiteral("fromAmount"), amountData(_depositAmount.get())},
                                  {QStringLiteral("toAmount"), amountData(_receiveAmount.get())}};

    // The providers' limits speak of the amount the user fixed.
    const QString limitedAmount = isFixedRateMode.get() ? request.toAmount : request.fromAmount;
    if (limitsState.get() != LimitsState::loadedSuccessfully)
        co_return false;
    const std::optional<double> amount = realOf(limitedAmount);
    if (!amount) {
        printV(QStringLiteral("createTrade: ") + provider.title() +
               QStringLiteral(" amount parse failed: \"") + limitedAmount + QStringLiteral("\""));
        co_return false;
    }
    const ExchangeLimits bounds = limits.get();
    if ((bounds.min && *amount < *bounds.min) || (bounds.max && *amount > *bounds.max))
        co_return false;

    // Asked before the provider makes anything, so a refused swap leaves no trade behind at the service.
    if (isSwapsXyz(provider)) {
        if (const std::optional<QString> refusal = swapsXyzWalletRefusal(request.fromCurrency, *current)) {
            ExchangeProviderLogger::logError(*refusal, QStringLiteral("createTrade"), &provider.description(),
                                             requestData);
            co_return false;
        }
    }

    const bool fixed = isFixedRateMode.get();
    const bool sendAll = isSendAllEnabled.get();
    try {
        reactive::runInAction([&] { tradeState.set({ExchangeTradeStateKind::tradeIsCreating, {}, {}}); });
        Trade trade = co_await provider.createTrade(request, fixed, sendAll);
        if (!*alive)
            co_return false;
        if (current->walletInfo())
            trade.walletId = current->walletInfo()->id;
        trade.chainId = isEvmWalletType(current->type()) ? current->chainId() : std::nullopt;
        trade.fromWalletAddress = current->walletAddresses().address();
        if (!trade.from)
            trade.from = request.fromCurrency;
        if (!trade.to)
            trade.to = request.toCurrency;

        const CreateTradeResult checked = isCanCreateTrade(trade, request, fixed);
        if (!checked.canCreate) {
            ExchangeProviderLogger::logError(
                checked.errorMessage.value_or(QStringLiteral("isCanCreateTrade returned false")),
                QStringLiteral("createTrade"), &provider.description(), requestData);
            co_return false;
        }
        // Stored first: the trades store then never holds a trade that is not in the table.
        trade.save();
        m_c.tradesStore->setTrade(trade);
    } catch (...) {
        QVariantMap failed = requestData;
        failed.insert(QStringLiteral("toAddress"), request.toAddress);
        failed.insert(QStringLiteral("refundAddress"), request.refundAddress);
        ExchangeProviderLogger::logError(describeError(std::current_exception()),
                                         QStringLiteral("createTrade"), &provider.description(), failed);
        co_return false;
    }

    // The refund address is ours but should not be offered for receiving any more, now that a trade may
    // pay back to it.
    if (hidesRefundAddress(current->type()) && !request.refundAddress.isEmpty()) {
        WalletAddresses& addresses = current->walletAddresses();
        reactive::runInAction([&] { addresses.hiddenAddresses.add(request.refundAddress); });
        addresses.saveAddressesInBox();
    }
    reactive::runInAction([&] {
        tradeState.set({ExchangeTradeStateKind::tradeIsCreatedSuccessfully, {}, {}});
    });
    co_return true;
}

ExchangeViewModel::CreateTradeResult
ExchangeViewModel::isCanCreateTrade(const Trade& trade, const TradeRequest& request, bool isFixedRate) const {
    if (trade.providerRaw == ExchangeProviderDescription::swapsXyz().raw()) {
        const std::shared_ptr<WalletBase> current = wallet();
        if (!current)
            return {false, QStringLiteral("No current wallet")};
        if (const std::optional<QString> refusal = swapsXyzWalletRefusal(trade.from, *current))
            return {false, refusal};
    }
    // A service's answer is not trusted as given: it must pay where and what the user asked for.
    const QString payout = trade.payoutAddress.value_or(QString());
    if (payout.trimmed().isEmpty() || comparableAddress(payout) != comparableAddress(request.toAddress))
        return {false, QStringLiteral("The trade pays to \"") + payout +
                           QStringLiteral("\", not to the requested \"") + request.toAddress +
                           QStringLiteral("\"")};
    if (!isFixedRate && !sameNumber(request.fromAmount, trade.amount))
        return {false, QStringLiteral("The trade's deposit amount \"") + trade.amount +
                           QStringLiteral("\" is not the requested ") + request.fromAmount};
    if (isFixedRate && !sameNumber(request.toAmount, trade.receiveAmount))
        return {false, QStringLiteral("The trade's receive amount \"") +
                           trade.receiveAmount.value_or(QString()) +
                           QStringLiteral("\" is not the requested ") + request.toAmount};
    return {true, std::nullopt};
}

bool ExchangeViewModel::shouldDisplayTOTP() {
    return checkIfWalletIsAnInternalWallet(receiveAddress.get())
               ? shouldDisplayTOTP2FAForExchangesToInternalWallet()
               : shouldDisplayTOTP2FAForExchangesToExternalWallet();
}

bool ExchangeViewModel::shouldDisplayTOTP2FAForExchangesToInternalWallet() const {
    return m_c.appStore->settingsStore->shouldRequireTOTP2FAForExchangesToInternalWallets.get();
}

bool ExchangeViewModel::shouldDisplayTOTP2FAForExchangesToExternalWallet() const {
    return m_c.appStore->settingsStore->shouldRequireTOTP2FAForExchangesToExternalWallets.get();
}

bool ExchangeViewModel::checkIfWalletIsAnInternalWallet(const QString& address) const {
    for (const WalletContact& contact : walletContactsToShow()) {
        if (contact.address() == address)
            return true;
    }
    return false;
}

namespace {

std::vector<WalletContact> contactsOf(const ContactListViewModel* contacts,
                                      const CryptoCurrency::Ptr& currency) {
    std::vector<WalletContact> kept;
    if (!contacts)
        return kept;
    for (const WalletContact& contact : contacts->walletContacts.values()) {
        if (sameCurrency(contact.type(), currency))
            kept.push_back(contact);
    }
    return kept;
}

} // namespace

std::vector<WalletContact> ExchangeViewModel::walletContactsToShow() const {
    return contactsOf(m_c.contactListViewModel.get(), receiveCurrency.get());
}

std::vector<WalletContact> ExchangeViewModel::refundWalletContactsToShow() const {
    return contactsOf(m_c.contactListViewModel.get(), depositCurrency.get());
}

} // namespace qv
