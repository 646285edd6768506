#pragma once
// The two markets of the product's DEX, KVN against USDT and against WBNB, in the order they are searched
// and listed everywhere. Their tokens and order contracts are build settings.

#include <QString>

#include <array>
#include <optional>

namespace qv {

enum class DexMarket { usdt, wbnb };

inline constexpr std::array<DexMarket, 2> dexMarkets{DexMarket::usdt, DexMarket::wbnb};

// The quote token's symbol: "USDT", "WBNB".
QString dexMarketSymbol(DexMarket market);
// The token buy orders pay and sell orders receive.
QString dexMarketQuoteToken(DexMarket market);
// Towards the backend and in preference keys: "kvn-usdt", "kvn-wbnb".
QString dexMarketCode(DexMarket market);
// The market's order contract in lower case: the verifying contract of its typed data and the spender of
// its approvals.
QString dexMarketContract(DexMarket market);
// Pool hops of the market's route, each costing the pool fee in an order's minimum.
int dexMarketHops(DexMarket market);

// The first market, USDT before WBNB, whose order contract is the address (any letter case).
std::optional<DexMarket> dexMarketForContract(const QString& address);
std::optional<DexMarket> dexMarketForCode(const QString& code);

} // namespace qv
