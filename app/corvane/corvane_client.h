#pragma once
// The one way the product's chain features talk to BNB Smart Chain: prepared contract calls, JSON-RPC
// under a time limit, the latest block after the chain check, reads at one block, the pre-flight with its
// network fee, and the wait for a sent transaction's receipt. A client lives for one visit.

#include "corvane/corvane_call.h"
#include "corvane/corvane_codec.h"
#include "corvane/corvane_session.h"
#include "corvane/corvane_snapshot.h"
#include "corvane/corvane_timing.h"

#include <QCoroTask>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

class CorvaneClient {
public:
    CorvaneClient(std::shared_ptr<CorvaneSession> session, CorvaneTiming timing = CorvaneTiming::system());

    CorvaneSession& session() const { return *m_session; }
    const CorvaneCodec& codec() const { return m_codec; }
    // The lowest block this client still accepts as the latest one: the block of the last receipt seen.
    const BigInt& blockNumber() const { return m_blockNumber; }

    // `to` empty: the programme contract. Encoding failures pass up from the codec.
    CorvaneCall call(const QString& function, const QVariantList& arguments, const QString& description,
                     const QString& to = {}, std::optional<qint64> deadline = std::nullopt) const;
    // The session's check, the node call within 30 s (TimeoutException), and the check again.
    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params = {});
    // CorvaneException "Select BNB Smart Chain (BSC)." or the catching-up message.
    QCoro::Task<ChainBlock> block();
    // eth_call at the block tag and the codec's decoding; `to` empty: the programme contract.
    QCoro::Task<QVariant> read(QString function, QVariantList arguments, QString blockTag, QString to = {});
    // Retired contracts, chain, deadline, the call itself, gas with a fifth more, price and balance.
    QCoro::Task<CorvanePreview> simulate(CorvaneCall call);
    // Polls at once and every 3 s until the end time; clears the pending record on any receipt, and at the
    // end time when the node knows no such transaction.
    QCoro::Task<void> waitForReceipt(QString hash,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(180));

    // The programme. Each operation reads at one fresh block; a preparing one checks what it can on chain
    // and answers a described call without sending anything. Failures are CorvaneExceptions with the
    // user's text, or those of the block, the reads and the amount parser as they come.
    // The wallet's whole programme state with the page (from 0) of 10 deposit positions.
    QCoro::Task<CorvaneSnapshot> snapshot(int page);
    // A sponsor address, a referral link of the product's web host ("invite", else "ref"), or empty for
    // the default sponsor.
    QCoro::Task<CorvaneCall> enroll(QString text);
    // The USDT approval still missing (a reset first, then the exact amount), else the deposit itself.
    QCoro::Task<CorvaneCall> deposit(QString text, int plan);
    QCoro::Task<WithdrawalQuote> withdrawalQuote(QString text, bool inToken);
    QCoro::Task<CorvaneCall> withdraw(WithdrawalQuote quote);
    QCoro::Task<CorvaneCall> claimBnb();
    // harvest(), or harvestLots batches and then harvestGrant(), each only when it reaches the minimum
    // payout; may be empty.
    QCoro::Task<QList<CorvaneCall>> planClaims();
    // Whether a call of planClaims still reaches the minimum payout at a fresh block.
    QCoro::Task<bool> stillClaimable(CorvaneCall call);
    QCoro::Task<CorvaneCall> activateGrant(int kind);
    // `action` "enter" or "withdraw".
    QCoro::Task<CorvaneCall> frlpAction(qint64 id, QString action);
    QCoro::Task<CorvaneCall> redeem(qint64 id);

    // The referral network below the wallet, read one value after another at `block`.
    // At most 10 direct referrals of `address` from `offset`, with rank, volumes and both grants.
    QCoro::Task<QList<QVariantMap>> referrals(QString address, ChainBlock block, qint64 offset);
    // The addresses from the wallet down to `target`; none when `target` is not below the wallet.
    QCoro::Task<std::optional<QStringList>> referralPath(QString target, ChainBlock block);
    // The deposit positions page × 10 to page × 10 + 9 of `address` that exist.
    QCoro::Task<QList<QVariantMap>> referralLots(QString address, ChainBlock block, qint64 page);

private:
    // "Register this wallet first." or "This Corvane account is suspended.".
    QCoro::Task<void> _eligible(ChainBlock block);
    // The latest block, once the wallet is eligible at it: where every programme write starts.
    QCoro::Task<ChainBlock> eligibleBlock();
    // The V2 router's output of the path tokenIn, wrapped native, tokenOut named by the USDT vault.
    QCoro::Task<BigInt> _marketQuote(ChainBlock block, BigInt amountIn, QString tokenIn, QString tokenOut);
    // The sum of the wallet's lotYieldDue over the ids from `from` up to, not including, `to`.
    QCoro::Task<BigInt> _positionDue(ChainBlock block, qint64 from, qint64 to);
    QCoro::Task<BigInt> readNumber(QString function, QVariantList arguments, QString blockTag,
                                   QString to = {});
    QCoro::Task<QString> readAddress(QString function, QVariantList arguments, QString blockTag,
                                     QString to = {});

    // The programme contract; a build without one refuses with the first check's text, before any request.
    static QString programme();

    std::shared_ptr<CorvaneSession> m_session;
    CorvaneTiming m_timing;
    CorvaneCodec m_codec;
    BigInt m_blockNumber = 0;
};

// CorvaneException when the call targets a retired contract, directly or as the spender of an approval.
void rejectRetiredCorvaneCall(const CorvaneCall& call);

} // namespace qv
