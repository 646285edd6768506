#include "exchange/exchange_provider_description.h"

#include "core/qova_exception.h"

namespace qv {

namespace {
QString logo(const char* file) {
    return QStringLiteral("assets/new-ui/trade_providers/") + QString::fromLatin1(file);
}
} // namespace

#define QV_PROVIDER(name, raw, title, file, centralized)                                                     \
    const ExchangeProviderDescription& ExchangeProviderDescription::name() {                                 \
        static const ExchangeProviderDescription item(raw, QStringLiteral(title),                            \
                                                      file ? logo(file) : QString(), centralized);           \
        return item;                                                                                         \
    }

QV_PROVIDER(xmrto, 0, "XMR.TO", "xmrto.svg", true)
QV_PROVIDER(changeNow, 1, "ChangeNOW", "changenow.svg", true)
QV_PROVIDER(morphToken, 2, "MorphToken", "morph.svg", true)
QV_PROVIDER(sideShift, 3, "SideShift", "sideshift.svg", true)
QV_PROVIDER(simpleSwap, 4, "SimpleSwap", "simpleswap.svg", true)
QV_PROVIDER(trocador, 5, "Trocador", "trocador.svg", true)
QV_PROVIDER(exolix, 6, "Exolix", "exolix.svg", true)
QV_PROVIDER(all, 7, "All trades", nullptr, true)
QV_PROVIDER(thorChain, 8, "ThorChain", "thorchain.svg", true)
QV_PROVIDER(swapTrade, 9, "SwapTrade", "swaptrade.svg", true)
QV_PROVIDER(letsExchange, 10, "LetsExchange", "letsexchange.svg", true)
QV_PROVIDER(stealthEx, 11, "StealthEx", "stealthex.svg", true)
QV_PROVIDER(chainflip, 12, "Chainflip", "chainflip.svg", false)
QV_PROVIDER(xoSwap, 13, "XOSwap", "xoswap.svg", true)
QV_PROVIDER(swapsXyz, 14, "Swaps.XYZ", "swaps_xyz.svg", true)
QV_PROVIDER(nearIntents, 15, "Near Intents", "near-intents.svg", false)
QV_PROVIDER(jupiter, 16, "Jupiter", "jupiter.svg", false)

#undef QV_PROVIDER

const std::vector<const ExchangeProviderDescription*>& ExchangeProviderDescription::all17() {
    static const std::vector<const ExchangeProviderDescription*> items = {
        &xmrto(),     &changeNow(), &morphToken(), &sideShift(),   &simpleSwap(),   &trocador(),
        &exolix(),    &all(),       &thorChain(),  &swapTrade(),   &letsExchange(), &stealthEx(),
        &chainflip(), &xoSwap(),    &swapsXyz(),   &nearIntents(), &jupiter()};
    return items;
}

const ExchangeProviderDescription& ExchangeProviderDescription::deserialize(int raw) {
    const auto& items = all17();
    if (raw < 0 || raw >= int(items.size()))
        throw DeserializeException(
            QStringLiteral("Unexpected token: %1 for ExchangeProviderDescription deserialize").arg(raw));
    return *items[std::size_t(raw)];
}

} // namespace qv
