#pragma once
// What remains of the legacy range positions: one position read by its NFT id at one block and checked
// against the wallet, the product's pool and the contracts' configuration; the calls that close it (the
// NFT approval to the exit contract, then the withdrawal) or switch its automatic withdrawal off; and the
// NFT id an earlier version's position-creating transaction minted, read from its receipt.

#include "corvane/dex_client.h"
#include "corvane/dex_contract.h"

#include <QMap>

namespace qv {

struct RangeSnapshot {
    ChainBlock block;
    BigInt sqrtPrice; // Q64.96, from the pool manager's getSlot0
};

struct RangePosition {
    BigInt id;
    BigInt liquidity;
    BigInt kvnAmount; // what the liquidity holds now, base units; earned fees not included
    BigInt bnbAmount;
    RangeSnapshot snapshot;
    int lower = 0;
    int upper = 0;
    // The exit contract's instruction: owner (lower-case text, the zero address when it is neither zero nor
    // the wallet), liquidity, minBnb, executionFee, expiry.
    QVariantList instructions;
    QString approved; // getApproved, lower case

    qint64 expiry() const;
    bool registered() const;
    // Registered, unexpired at the snapshot's block, for the current liquidity, and the NFT approved to
    // the exit contract.
    bool automatic() const;
    // The KVN side's share of the position's value at the current price, 0 to 1, four places truncated.
    double kvnShare() const;
};

class DexRangeClient {
public:
    explicit DexRangeClient(DexClient dex);

    const DexClient& dex() const { return m_dex; }

    // The read of the contract registered for the address.
    QCoro::Task<QVariant> read(QString address, QString function, QVariantList arguments, QString block) const;
    // Seven reads at one block with the pool key and contract configuration checks: CorvaneException
    // "Unexpected range pool.", "Unexpected range contract configuration." or "Range pool is not
    // initialized.".
    QCoro::Task<RangeSnapshot> snapshot() const;
    // CorvaneException "This NFT is not owned by this wallet.", "Unexpected range pool.", "Unsupported
    // range." or the math's failures.
    QCoro::Task<RangePosition> position(BigInt id) const;
    // The NFT approval while the exit contract is not approved, then the withdrawal with minima 1 % below
    // the current amounts; "Position is too small or large for withdrawal.".
    QCoro::Task<CorvaneCall> withdrawStep(BigInt id) const;
    std::optional<CorvaneCall> nftApproval(const RangePosition& position) const;
    // "Auto-withdraw is already off." for a position that is not registered.
    QCoro::Task<CorvaneCall> cancel(BigInt id) const;
    // The NFT id that exactly one mint log of the receipt gives the wallet: "Unexpected Range position
    // receipt." or "Position confirmed. Import its NFT ID from the transaction receipt.".
    BigInt mintedId(const QJsonObject& receipt) const;

private:
    const DexContract& contract(const QString& address) const;

    DexClient m_dex;
    QMap<QString, DexContract> m_contracts; // by lower-case address
};

// "0x" and the hex of a byte string (an address too), the text of anything else; lower case.
QString rangeHex(const QVariant& value);
// The six entries of a pool key against the configured key; "Unexpected range pool.".
void rangeCheckKey(const QVariant& key);
// An NFT id typed by the user: "Enter a valid NFT ID." or "Invalid NFT ID.".
BigInt rangeId(const QString& text);

} // namespace qv
