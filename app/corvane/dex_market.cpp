#include "corvane/dex_market.h"

#include "corvane/corvane_config.h"

namespace qv {

QString dexMarketSymbol(DexMarket market) {
    return market == DexMarket::usdt ? QStringLiteral("USDT") : QStringLiteral("WBNB");
}

QString dexMarketQuoteToken(DexMarket market) {
    const CorvaneConfig& config = CorvaneConfig::current();
    return market == DexMarket::usdt ? config.usdtToken : config.wbnbToken;
}

QString dexMarketCode(DexMarket market) {
    return market == DexMarket::usdt ? QStringLiteral("kvn-usdt") : QStringLiteral("kvn-wbnb");
}

QString dexMarketContract(DexMarket market) {
    const CorvaneConfig& config = CorvaneConfig::current();
    return (market == DexMarket::usdt ? config.usdtOrderContract : config.wbnbOrderContract).toLower();
}

int dexMarketHops(DexMarket market) {
    return market == DexMarket::usdt ? 2 : 1;
}

std::optional<DexMarket> dexMarketForContract(const QString& address) {
    if (address.isEmpty())
        return std::nullopt;
    for (DexMarket market : dexMarkets)
        if (dexMarketContract(market) == address.toLower())
            return market;
    return std::nullopt;
}

std::optional<DexMarket> dexMarketForCode(const QString& code) {
    for (DexMarket market : dexMarkets)
        if (dexMarketCode(market) == code)
            return market;
    return std::nullopt;
}

} // namespace qv
