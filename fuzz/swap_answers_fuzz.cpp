// What the swap services answer, from hostile bytes: the first byte picks a service, the rest is its answer,
// read by every reader of that service's client (limits, rates, quotes, new trades, trade states, refusal
// texts), in fixed and floating mode and for a plain and a tagged pair. Only the readers' own errors may come
// out; every trade read carries its service's number, and a new one its deposit address.
//
// A service's readers are one function below and one line of `kReaders`; new lines go at the end, so that
// the seeds under fuzz/seeds/fuzz_swap_answers keep their first bytes.

#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "exchange/provider/chainflip_answers.h"
#include "exchange/provider/changenow_answers.h"
#include "exchange/provider/exolix_answers.h"
#include "exchange/provider/jupiter_answers.h"
#include "exchange/provider/letsexchange_answers.h"
#include "exchange/provider/near_intents_answers.h"
#include "exchange/provider/sideshift_answers.h"
#include "exchange/provider/simpleswap_answers.h"
#include "exchange/provider/stealthex_answers.h"
#include "exchange/provider/swapsxyz_answers.h"
#include "exchange/provider/swaptrade_answers.h"
#include "exchange/provider/thorchain_answers.h"
#include "exchange/provider/trocador_answers.h"
#include "exchange/provider/xoswap_answers.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>

namespace {

using qv::ExchangeProviderDescription;
using qv::NewTradeAnswer;
using qv::Trade;
using qv::TradeRequest;

// A reader's failure is the reader's own error; anything else escapes and is a finding.
template <class Read> void attempt(Read&& read) {
    try {
        read();
    } catch (const qv::QovaException&) {
    }
}

void checkTrade(const Trade& trade, const ExchangeProviderDescription& provider) {
    if (trade.providerRaw != provider.raw())
        std::abort();
}

void checkNew(const NewTradeAnswer& made, const ExchangeProviderDescription& provider) {
    checkTrade(made.trade, provider);
    if (!made.trade.inputAddress)
        std::abort();
}

TradeRequest request(int from, int to) {
    TradeRequest r;
    r.fromCurrency = qv::CryptoCurrency::deserialize(from);
    r.toCurrency = qv::CryptoCurrency::deserialize(to);
    r.toAddress = QStringLiteral("receive-address");
    r.refundAddress = QStringLiteral("refund-address");
    r.fromAmount = QStringLiteral("1.5");
    r.toAmount = QStringLiteral("0.25");
    r.toAddressExtraId = QStringLiteral("7");
    return r;
}

// A plain pair and one of two tagged tokens: the readers that keep the request's own tagged currency
// take another way for it.
const TradeRequest& pair(bool tagged) {
    using namespace qv::currency_raw;
    static const TradeRequest plain = request(btc, xmr);
    static const TradeRequest tokens = request(usdttrc20, usdcpoly);
    return tagged ? tokens : plain;
}

const QString kId = QStringLiteral("0xabc123");

void sideShift(const QByteArray& body) {
    namespace s = qv::sideshift;
    const auto& provider = ExchangeProviderDescription::sideShift();
    (void)s::errorMessage(body);
    attempt([&] { (void)s::readPermissions(body); });
    attempt([&] { (void)s::readRate(qv::answerObject(body)); });
    attempt([&] { (void)s::readQuoteId(body); });
    attempt([&] { checkTrade(s::readShift(body, kId), provider); });
    for (bool flag : {false, true}) {
        attempt([&] { (void)s::readLimits(body, flag); });
        attempt([&] { checkNew(s::readNewShift(body, pair(flag), flag), provider); });
    }
}

void simpleSwap(const QByteArray& body) {
    namespace s = qv::simpleswap;
    const auto& provider = ExchangeProviderDescription::simpleSwap();
    (void)s::messageOf(body);
    attempt([&] { (void)s::readLimits(body); });
    attempt([&] { (void)s::readEstimate(body, 1.5); });
    attempt([&] { checkTrade(s::readExchange(body, kId), provider); });
    for (bool flag : {false, true})
        attempt([&] { checkNew(s::readNewExchange(body, pair(flag), flag), provider); });
}

void exolix(const QByteArray& body) {
    namespace s = qv::exolix;
    const auto& provider = ExchangeProviderDescription::exolix();
    (void)s::readRefusal(body, QStringLiteral("refused"));
    (void)s::readNotFoundDescription(body);
    attempt([&] { (void)s::readLimits(body); });
    attempt([&] { (void)s::readRetryAmount(body); });
    attempt([&] {
        const QJsonObject answer = qv::answerObject(body);
        (void)s::readRate(answer);
        (void)s::messageOr(answer, QString());
    });
    attempt([&] { checkTrade(s::readTransaction(body, kId), provider); });
    for (bool flag : {false, true})
        attempt([&] { checkNew(s::readNewTransaction(body, pair(flag), flag), provider); });
}

void thorChain(const QByteArray& body) {
    namespace s = qv::thorchain;
    const auto& provider = ExchangeProviderDescription::thorChain();
    (void)s::quoteRefusal(body);
    attempt([&] {
        const QJsonObject quote = qv::answerObject(body);
        attempt([&] { (void)s::readLimits(quote); });
        attempt([&] { (void)s::readRate(quote, 1.5); });
        for (bool flag : {false, true})
            attempt([&] { checkNew(s::readNewTrade(quote, pair(flag), flag), provider); });
    });
    attempt([&] { checkTrade(s::readStatus(body, kId), provider); });
}

void letsExchange(const QByteArray& body) {
    namespace s = qv::letsexchange;
    const auto& provider = ExchangeProviderDescription::letsExchange();
    attempt([&] {
        const QJsonObject info = qv::answerObject(body);
        attempt([&] { (void)s::readLimits(info); });
        attempt([&] { (void)s::readInfoAmount(info); });
        attempt([&] { (void)s::readRateId(info); });
    });
    attempt([&] { checkTrade(s::readTransaction(body, kId), provider); });
    for (bool flag : {false, true})
        attempt([&] { checkNew(s::readNewTransaction(body, pair(flag), flag), provider); });
}

void stealthEx(const QByteArray& body) {
    namespace s = qv::stealthex;
    const auto& provider = ExchangeProviderDescription::stealthEx();
    (void)s::readEstimate(body);
    attempt([&] { (void)s::readRange(body); });
    attempt([&] { checkTrade(s::readExchange(body), provider); });
    const std::optional<QDateTime> validUntil = QDateTime::currentDateTime();
    for (bool flag : {false, true})
        attempt([&] { checkNew(s::readNewExchange(body, pair(flag), flag, validUntil, flag), provider); });
}

void changeNow(const QByteArray& body) {
    namespace s = qv::changenow;
    const auto& provider = ExchangeProviderDescription::changeNow();
    attempt([&] { (void)s::readErrorText(body); });
    attempt([&] { (void)s::readMessage(body); });
    attempt([&] { (void)s::readRange(body); });
    attempt([&] { (void)s::readEstimate(body); });
    attempt([&] { checkTrade(s::readExchange(body, kId), provider); });
    for (bool flag : {false, true})
        attempt([&] { checkNew(s::readNewExchange(body, pair(flag), flag), provider); });
}

void swapTrade(const QByteArray& body) {
    namespace s = qv::swaptrade;
    const auto& provider = ExchangeProviderDescription::swapTrade();
    attempt([&] {
        const QJsonObject answer = qv::answerObject(body);
        (void)s::isSuccess(answer);
        (void)s::errorMessage(answer);
        attempt([&] {
            const s::Coins coins = s::readCoins(answer);
            (void)s::rangeOf(coins.coins, QStringLiteral("BTC"));
        });
        attempt([&] { (void)s::readPrice(answer); });
        attempt([&] { checkTrade(s::readOrder(answer), provider); });
        for (bool flag : {false, true})
            attempt([&] { checkNew(s::readNewOrder(answer, pair(flag), flag), provider); });
    });
}

void chainflip(const QByteArray& body) {
    namespace s = qv::chainflip;
    const auto& provider = ExchangeProviderDescription::chainflip();
    (void)s::answerCounts(200, body);
    (void)s::unexpectedResponse(200, QStringLiteral("https://broker/assets"), body);
    attempt([&] { (void)s::minimalAmountNative(body, QStringLiteral("btc.btc")); });
    attempt([&] { (void)s::bestQuote(body); });
    attempt([&] { checkTrade(s::readStatus(body, kId), provider); });
    // The same bytes as an amount the user typed and as base units the broker wrote.
    const QString text = QString::fromUtf8(body);
    for (const int raw : {qv::currency_raw::btc, qv::currency_raw::eth}) {
        const qv::CryptoCurrency& currency = *qv::CryptoCurrency::deserialize(raw);
        attempt([&] { (void)s::amountToNative(currency, text); });
        attempt([&] { (void)s::amountFromNative(text, currency); });
    }
    for (bool flag : {false, true})
        attempt([&] { checkNew(s::readNewTrade(body, pair(flag), flag), provider); });
}

void trocador(const QByteArray& body) {
    attempt([&] { (void)qv::trocadorPartnerList(body); });
    attempt([&] { (void)qv::trocadorCoinLimits(body); });
    attempt([&] { (void)qv::trocadorRateAnswer(body); });
    attempt([&] { (void)qv::trocadorNewTrade(body); });
    attempt([&] { (void)qv::trocadorTradeRefusal(body); });
    attempt([&] { (void)qv::trocadorTradeStatus(body); });
}

// A transaction that passes the check spends at most what was asked, of the asked asset.
void swapsXyz(const QByteArray& body) {
    namespace s = qv::swapsxyz;
    attempt([&] { (void)s::parseChainList(body); });
    s::TokenCache cache;
    s::cacheTokensFromPaths(cache, 1, body);
    (void)s::tokenAddress(cache, 1, QStringLiteral("USDC"));
    for (bool flag : {false, true})
        attempt([&] {
            (void)s::limitsFromPaths(body, flag, 1, QStringLiteral("ETH"), s::kNativeTokenAddress,
                                     QStringLiteral("USDC"), QStringLiteral("ETH"));
        });
    attempt([&] { (void)s::firstPathSupportsExactOut(body); });
    attempt([&] { (void)s::exchangeRate(body); });
    attempt([&] { (void)s::registrationConfirmed(body); });
    attempt([&] {
        const s::Status status = s::readStatus(body);
        attempt([&] { (void)s::stripN(status.source.amount); });
        (void)s::parseUnixSeconds(status.source.timestamp);
    });
    attempt([&] {
        const s::Action action = s::readAction(body);
        const QString token = QStringLiteral("0x7e57000000000000000000000000000000000001");
        for (bool native : {false, true}) {
            const qv::BigInt asked = 1500000;
            attempt([&] {
                s::checkActionPays(action, {native, native ? QString() : token, asked});
                if (qv::bigIntFromDecimalDigits(action.sourceTokenAmountRaw) > asked)
                    std::abort();
                if (native && *s::nativeValue(action.value) > asked)
                    std::abort();
                if (action.data && s::selectorOf(*action.data) == s::kTransferSelector &&
                    (native || action.to.toLower() != token))
                    std::abort();
            });
        }
    });
}

void xoSwap(const QByteArray& body) {
    namespace s = qv::xoswap;
    attempt([&] { (void)s::assetIdFromSearch(body, QStringLiteral("USDC")); });
    attempt([&] {
        const std::vector<s::Rate> rates = s::ratesOf(QJsonDocument::fromJson(body).array());
        (void)s::boundsOf(rates);
        (void)s::fixedRate(rates, 9);
        (void)s::floatingRate(rates, 1.5);
    });
    attempt([&] {
        const s::Order order = s::orderOf(body);
        (void)s::currenciesOfPair(order.pairId);
    });
    // Any text as a pair id: the suffix rules never read past it.
    (void)s::currenciesOfPair(QString::fromUtf8(body));
}

void nearIntents(const QByteArray& body) {
    namespace s = qv::nearintents;
    attempt([&] {
        const std::vector<s::Token> tokens = s::tokensOf(body);
        for (const int raw : {qv::currency_raw::btc, qv::currency_raw::eth, qv::currency_raw::usdttrc20})
            (void)s::currencyToNearAssetId(*qv::CryptoCurrency::deserialize(raw), tokens);
        for (const s::Token& token : tokens)
            (void)s::currencyOfAsset(token.assetId, tokens);
    });
    attempt([&] { (void)s::statusOf(body); });
    attempt([&] {
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        (void)s::quoteOf(answer);
        (void)s::formattedReal(answer.value(QStringLiteral("quote")).toObject(),
                               QStringLiteral("amountInFormatted"));
    });
    // The same bytes as an amount text of a request.
    const QString text = QString::fromUtf8(body);
    attempt([&] { (void)s::baseUnitsOf(text, 8); });
    (void)s::normalizeStatusToTradeState(text);
}

void jupiter(const QByteArray& body) {
    attempt([&] {
        const qv::JupiterOrderAnswer order = qv::readJupiterOrder(body);
        if (order.failed() && order.errorText().isEmpty())
            std::abort();
        (void)order.feeInSol();
    });
}

using Reader = void (*)(const QByteArray& body);
// Append only: a reader's index is its seeds' first byte.
const Reader kReaders[] = {
    sideShift,    // 0
    simpleSwap,   // 1
    exolix,       // 2
    thorChain,    // 3
    letsExchange, // 4
    stealthEx,    // 5
    changeNow,    // 6
    swapTrade,    // 7
    chainflip,    // 8
    trocador,     // 9
    swapsXyz,     // 10
    xoSwap,       // 11
    nearIntents,  // 12
    jupiter,      // 13
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    kReaders[data[0] % std::size(kReaders)](body);
    return 0;
}
