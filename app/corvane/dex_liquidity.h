#pragma once
// Liquidity in the KVN/WBNB pair through the product's zap: the wallet's LP position read at one block
// once the zap's tokens, pair and router and the KVN tax are the configured ones; deposits of KVN, BNB or
// both with a minimum taken from a dry run of the deposit itself; withdrawals with minima after the
// KVN tax; the approvals the zap needs; and the pool-ratio arithmetic the page fills its fields with.

#include "corvane/dex_contract.h"

#include <memory>
#include <optional>
#include <utility>

namespace qv {

// One wallet's share of the pair, read at one block. All amounts in base units.
struct DexLpPosition {
    BigInt kvnReserve;
    BigInt bnbReserve;
    BigInt lpSupply;
    BigInt lpBalance;

    // The wallet's part of each reserve, truncated; 0 while the pair has no supply.
    BigInt ownedKvn() const;
    BigInt ownedBnb() const;
    // What a full withdrawal yields in KVN after the 3 % tax.
    BigInt netKvn() const;
};

class DexLiquidityClient {
public:
    explicit DexLiquidityClient(std::shared_ptr<CorvaneClient> client);

    const std::shared_ptr<CorvaneClient>& client() const { return m_client; }
    const DexContract& zap() const { return m_zap; }

    // CorvaneException "Unexpected liquidity contract." or "KVN tax changed." before anything is read.
    QCoro::Task<DexLpPosition> position();
    // `slippage` in hundredths of a percent.
    QCoro::Task<CorvaneCall> add(BigInt kvnIn, BigInt bnbIn, int slippage);
    QCoro::Task<CorvaneCall> remove(BigInt lp, int slippage);
    // The approval the zap still needs for KVN, or for LP tokens when `removing`; none when it suffices.
    QCoro::Task<std::optional<CorvaneCall>> approval(BigInt amount, bool removing = false);

private:
    std::shared_ptr<CorvaneClient> m_client;
    DexContract m_zap;
    DexContract m_pair;
};

// (minimum KVN, minimum BNB) of withdrawing `lp` of the position: its share of each reserve, the KVN
// after the tax, both less the slippage.
std::pair<BigInt, BigInt> lpWithdrawalMinimum(const DexLpPosition& position, const BigInt& lp, int slippage);
// The other asset's amount at the pool ratio: the BNB matching KVN after its tax (rounded up), or the
// KVN whose part after the tax matches the BNB.
BigInt lpCounterpart(const BigInt& amount, bool kvnSide, const DexLpPosition& position);
// (KVN, BNB): the largest pair at the pool ratio both balances cover, driven by the KVN side or the BNB
// side.
std::pair<BigInt, BigInt> lpMaxPair(const BigInt& kvnBalance, const BigInt& bnbBalance, bool kvnSide,
                                    const DexLpPosition& position);

} // namespace qv
