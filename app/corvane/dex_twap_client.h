#pragma once
// The TWAP client of one DEX market: its TWAP contract checked against the configured tokens, pool and
// router before anything is signed, and the keeper that runs its schedules. The quote, schedule and
// gas-account operations are not built yet.

#include "corvane/dex_client.h"
#include "corvane/dex_contract.h"
#include "corvane/dex_market.h"

namespace qv {

class DexTwapClient {
public:
    DexTwapClient(DexClient dex, DexMarket market);

    const DexClient& dex() const { return m_dex; }
    DexMarket market() const { return m_market; }
    const DexContract& contract() const { return m_contract; }

    // At one block: kvn, wbnb, pair and router of the contract, the token's TAX_BPS, the USDT market's
    // usdt; answers the keeper in lower case. CorvaneException "Unexpected TWAP configuration.", "KVN tax
    // changed." or "Unexpected USDT route.".
    QCoro::Task<QString> verify();

private:
    DexClient m_dex;
    DexMarket m_market;
    DexContract m_contract;
};

} // namespace qv
