#pragma once
// The one way the product's chain features talk to BNB Smart Chain: prepared contract calls, JSON-RPC
// under a time limit, the latest block after the chain check, reads at one block, the pre-flight with its
// network fee, and the wait for a sent transaction's receipt. A client lives for one visit.

#include "corvane/corvane_call.h"
#include "corvane/corvane_codec.h"
#include "corvane/corvane_session.h"
#include "corvane/corvane_timing.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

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

private:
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
