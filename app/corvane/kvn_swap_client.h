#pragma once
// Buying and selling the product's token KVN against USDT or WBNB through the V2 router. Before any quote
// it checks at the quoted block that the token's market is the one the application expects (router,
// pair, 3 % transfer tax, 18 decimals); a quote allows for the tax, a 1 % tolerance rounded up and a
// two-minute deadline; approvals are exact (a smaller allowance is reset first). Sending is the page's.

#include "corvane/corvane_call.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

class CorvaneClient;

struct KvnSwapQuote {
    bool buy = false; // pay the quote token, receive KVN
    BigInt amountIn;
    BigInt expectedOut; // the router's quote after the token's tax
    BigInt minimumOut;  // 99 % of it, rounded up
    qint64 deadline = 0;
    QString maker;
    QString quoteToken;

    // The router path: the quote token, WBNB for USDT, and KVN, in the direction of the swap.
    QStringList path() const;
};

class KvnSwapClient {
public:
    static constexpr int kTaxBps = 300;
    static constexpr int kToleranceBps = 100;
    static constexpr qint64 kDeadlineSeconds = 120;

    // std::invalid_argument "Unsupported swap token" unless it is the USDT or the WBNB token.
    KvnSwapClient(std::shared_ptr<CorvaneClient> client, QString quoteToken);

    const std::shared_ptr<CorvaneClient>& client() const { return m_client; }
    const QString& quoteToken() const { return m_quoteToken; }
    // "USDT" or "WBNB"; the paid and received symbols of a direction.
    QString quoteSymbol() const;
    QString paidSymbol(bool buy) const;
    QString receivedSymbol(bool buy) const;

    // The maker's balance of the paid token at the block's number (the latest block when none).
    QCoro::Task<BigInt> balance(bool buy, std::optional<ChainBlock> block = std::nullopt);
    QCoro::Task<KvnSwapQuote> quote(QString amountText, bool buy);
    // The approval to send before the swap; none when the allowance covers the amount.
    QCoro::Task<std::optional<CorvaneCall>> approval(KvnSwapQuote quote);
    QCoro::Task<CorvaneCall> swap(KvnSwapQuote quote);

private:
    QCoro::Task<void> market(ChainBlock block);
    QCoro::Task<ChainBlock> validate(KvnSwapQuote quote);
    QString paidToken(bool buy) const;

    std::shared_ptr<CorvaneClient> m_client;
    QString m_quoteToken;
};

} // namespace qv
