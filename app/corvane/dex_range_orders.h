#pragma once
// Range sell orders: an amount of KVN split into 2 to 20 ordinary limit sells of the WBNB market whose
// net prices step evenly from a lower to an upper price. The ladder builder, the reader of saved and
// listed orders, the level-by-level submission loop, the saved batch with its JSON form, and the client
// bits beside the limit-order client: the backend's switch, the on-chain cancel and whether an order is
// finished. A saved batch carries every signature and acceptance reached, so an interrupted delivery
// continues without signing or posting a level twice.

#include "corvane/corvane_call.h"
#include "corvane/dex_client.h"
#include "corvane/dex_contract.h"
#include "corvane/dex_typed.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qvprefs {
class Preferences;
}

namespace qv {

// The storage prefix's ".salt" entry: the highest order salt used so far, one native integer that limit
// and range orders share. None when nothing is saved; a value of another type fails.
std::optional<unsigned long long> dexSavedSalt(const qvprefs::Preferences& preferences, const QString& prefix);
// CorvaneException "Could not save order sequence." when the store refuses or the salt is not below 2^63.
void dexSaveSalt(qvprefs::Preferences& preferences, const QString& prefix, unsigned long long salt);

// 2^63 - 1: the highest salt a range order may carry.
inline constexpr unsigned long long rangeMaxSalt = 9223372036854775807ULL;

struct RangeOrderPart {
    DexOrder order;
    std::optional<QString> signature; // "0x" and 130 hex digits once signed
    bool accepted = false;            // the backend holds it
    bool closed = false;              // abandoned unsigned, or found finished on chain

    // "order" (the order's message), "signature" (text or null), "accepted", "closed".
    DexJson json() const;
};

struct RangeOrderBatch {
    QString maker;
    int fee = 0; // the WBNB market's execution fee when the batch was built, basis points
    QList<RangeOrderPart> parts; // lowest price first
    bool stopping = false;       // being cancelled: never submitted again

    // "version" 1, "maker", "contract" (lower case), "fee", "stopping", "parts", in this order.
    DexJson json() const;
    // The same, as the preferences store keeps it.
    QJsonObject object() const;
    // CorvaneException "Saved range belongs to another wallet or contract." or "Invalid saved Range
    // signature or sequence.", or the order reader's failures.
    static RangeOrderBatch load(const QJsonObject& object, const QString& maker);
};

// A thin object over the limit-order client, made wherever it is needed; it holds nothing of its own.
class DexRangeOrdersClient {
public:
    explicit DexRangeOrdersClient(DexClient dex) : m_dex(std::move(dex)) {}

    // The backend's configuration: true only for "rangeOrdersEnabled" true in "wallet-limit-orders" mode;
    // CorvaneException "Unexpected Range sell configuration." for another chain, token or contract.
    QCoro::Task<bool> enabled() const;
    // The WBNB market's order contract with cancelOrder, cancelled and filled.
    DexContract contract() const;
    // The on-chain cancel of one order; CorvaneException "Wrong order owner." for another maker.
    CorvaneCall cancel(const DexOrder& order) const;
    // Expired, invalidated by the salt floor, cancelled or wholly filled, read at one fresh block.
    QCoro::Task<bool> closed(DexOrder order) const;

private:
    DexClient m_dex;
};

// A sell order of the WBNB market for `maker` from a saved or listed order; CorvaneException "Invalid
// saved Range order." (or the integer reader's failure for a text that is not a number).
DexOrder rangeOrderFrom(const QJsonObject& entry, const QString& maker);

// The ladder, lowest price first; prices are net WBNB per KVN with 18 decimals, amounts in wei.
// CorvaneException "Invalid range: ..." for bounds, "Each level must meet the market minimum. ..." for a
// level below `minimum`.
QList<DexOrder> buildRangeOrders(int levels, qint64 expiry, const BigInt& lower, const QString& maker,
                                 const BigInt& minimum, qint64 now, const BigInt& firstSalt,
                                 const BigInt& total, const BigInt& upper);

struct RangeSubmitSteps {
    std::function<QCoro::Task<void>()> check;                         // page gone or wallet changed fails
    std::function<QCoro::Task<bool>(DexOrder order)> known;           // the backend already holds it
    std::function<QCoro::Task<void>(DexOrder order, QString signature)> postOrder;
    std::function<QCoro::Task<void>()> store;                         // saves the batch
    std::function<QCoro::Task<QString>(DexOrder order)> signOrder;
};

// Submits the open levels in order, storing after each signature and each acceptance; the first failure
// ends it. CorvaneException "This range is being cancelled." for a stopping batch.
QCoro::Task<void> submitRangeOrders(RangeOrderBatch& batch, RangeSubmitSteps steps);

} // namespace qv
