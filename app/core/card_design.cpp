#include "card_design.h"

#include <algorithm>
#include <map>

namespace qv {
namespace {

namespace cr = currency_raw;

CardGradient vertical(std::vector<Argb> colors) {
    return {std::move(colors), GradientAlignment::topCenter, GradientAlignment::bottomCenter};
}

const CardGradient kFallbackGradient = vertical({0xFF4EBEFF, 0xFF1D78FF});

// Every currency that offers a special design shows the branded one.
const int kSpecialDesignCurrencies[] = {
    cr::xmr, cr::btc,       cr::eth, cr::ltc,  cr::btcln,  cr::trx,    cr::sol, cr::bch, cr::wow,   cr::doge,
    cr::xno, cr::maticpoly, cr::dcr, cr::zano, cr::baseth, cr::arbeth, cr::zec, cr::bnb, cr::robeth};

const std::map<int, QString>& iconDesignStems() {
    static const std::map<int, QString> stems = {
        {cr::xmr, "monero"},       {cr::btc, "bitcoin"},       {cr::eth, "ethereum"},
        {cr::ltc, "litecoin"},     {cr::btcln, "lightning"},   {cr::trx, "tron"},
        {cr::sol, "solana"},       {cr::maticpoly, "polygon"}, {cr::baseth, "base"},
        {cr::bch, "bitcoin_cash"}, {cr::wow, "wownero"},       {cr::doge, "dogecoin"},
        {cr::xno, "nano"},         {cr::zano, "zano"},         {cr::arbeth, "arbitrum"},
        {cr::zec, "zcash"},        {cr::dcr, "decred"},        {cr::bnb, "bnb"},
        {cr::robeth, "robinhood"},
    };
    return stems;
}

struct CurrencyIconNames {
    QString symbol;
    QString cardIcon;
    std::optional<QString> outline;
    std::optional<QString> chain;
    std::optional<QString> ogIcon;
};

const std::map<int, CurrencyIconNames>& currencyIconNames() {
    static const std::map<int, CurrencyIconNames> names = {
        {cr::arbeth, {"arb", "arbitrum", {}, {}, {}}},
        {cr::baseth, {"base", "base", {}, QStringLiteral("base_icon"), {}}},
        {cr::robeth, {"rob", "robinhood", {}, {}, {}}},
        {cr::bch, {"bch", "bitcoin_cash", {}, QStringLiteral("bitcoin-cash"), {}}},
        {cr::btc, {"btc", "bitcoin", QStringLiteral("BTC"), {}, {}}},
        {cr::bnb, {"bnb", "bnb", {}, {}, {}}},
        {cr::dcr, {"dcr", "decred", {}, {}, {}}},
        {cr::doge, {"doge", "dogecoin", {}, {}, {}}},
        {cr::eth, {"eth", "ethereum", {}, {}, {}}},
        {cr::btcln, {"ln", "lightning", {}, {}, {}}},
        {cr::ltc, {"ltc", "litecoin", {}, {}, {}}},
        {cr::xmr, {"xmr", "monero", {}, {}, QStringLiteral("assets/images/xmr-og.webp")}},
        {cr::xno, {"xno", "nano", {}, {}, {}}},
        {cr::maticpoly, {"pol", "polygon", {}, {}, {}}},
        {cr::sol, {"sol", "solana", {}, {}, {}}},
        {cr::trx, {"trx", "tron", {}, {}, QStringLiteral("assets/new-ui/card_icons/og_icons/tron-og.svg")}},
        {cr::zano, {"zano", "zano", {}, {}, {}}},
        {cr::zec, {"zec", "zcash", {}, {}, {}}},
    };
    return names;
}

int rawOf(const CryptoCurrency::Ptr& currency) {
    return currency ? currency->raw() : -1;
}

} // namespace

CardColorCombination CardColorCombination::dark() {
    return {0xC8000000, 0x73000000, 0xC8FFFFFF};
}
CardColorCombination CardColorCombination::light() {
    return {0xC8FFFFFF, 0x8AFFFFFF, 0xC8000000};
}
CardColorCombination CardColorCombination::night() {
    return {0xC8FFFFFF, 0x8AFFFFFF, 0xC8FFFFFF};
}
CardColorCombination CardColorCombination::branded() {
    return {0xFFEFFFFB, 0xFFB2E5DC, 0xFF00DAC6};
}

CardDesign CardDesign::withIcon(const CardIconPath& icon) const {
    CardDesign out = *this;
    out.imagePath = icon.assetPath;
    out.iconKeepsColors = icon.keepsColors;
    return out;
}

CardDesign CardDesign::withGradient(const CardGradient& newGradient) const {
    CardDesign out = *this;
    out.gradient = newGradient;
    if (const auto colors = preferredColorCombination(newGradient))
        out.colorCombination = *colors;
    return out;
}

CardDesign CardDesign::withGradientAndColorCombination(const CardGradient& newGradient,
                                                       const CardColorCombination& colors) const {
    CardDesign out = *this;
    out.gradient = newGradient;
    out.colorCombination = colors;
    return out;
}

CardDesign CardDesign::withIconStyleIndex(int index, const CryptoCurrency::Ptr& currency) const {
    const QList<CardIconPath> styles = iconPathsForWalletType(currency);
    if (index < 0 || index >= styles.size())
        return *this;
    return withIcon(styles.at(index));
}

CardDesign CardDesign::brandedDesign() {
    return {
        {{0xFF0E1A22, 0xFF07514F, 0xFF008577}, GradientAlignment::topLeft, GradientAlignment::bottomRight},
        QStringLiteral("assets/new-ui/balance_card_backgrounds/corvane.svg"),
        CardDesignBackgroundTypes::svgFull,
        CardColorCombination::branded(),
        false};
}

CardDesign CardDesign::gradientOnlyDesign() {
    return {vertical({0xFF4EBEFF, 0xFF1D78FF}), QStringLiteral("assets/new-ui/blank.svg"),
            CardDesignBackgroundTypes::gradientOnly, CardColorCombination::dark(), false};
}

const std::vector<CardGradient>& CardDesign::presetGradients() {
    static const std::vector<CardGradient> presets = {
        vertical({0xFFFF7C02, 0xFFFF5602}), vertical({0xFFFFD000, 0xFFFFAA00}),
        vertical({0xFF5AA438, 0xFF5AA438}), vertical({0xFF4EBEFF, 0xFF1D78FF}),
        vertical({0xFF9E30FF, 0xFF7100BD}), vertical({0xFFFF6CD3, 0xFFF200A9}),
        vertical({0xFFFF2222, 0xFFA10000}), vertical({0xFFE0E8FF, 0xFF6D8ADE}),
        vertical({0xFFE9CA74, 0xFF886A14}), vertical({0xFF2A2A2A, 0xFF000000}),
    };
    return presets;
}

const std::vector<std::pair<CardGradient, CardColorCombination>>& CardDesign::preferredColorCombinations() {
    static const std::vector<std::pair<CardGradient, CardColorCombination>> table = [] {
        using C = CardColorCombination;
        const std::vector<CardColorCombination> sets = {C::dark(),  C::dark(), C::light(), C::dark(),
                                                        C::light(), C::dark(), C::light(), C::dark(),
                                                        C::dark(),  C::night()};
        std::vector<std::pair<CardGradient, CardColorCombination>> out;
        for (std::size_t i = 0; i < sets.size(); ++i)
            out.emplace_back(presetGradients().at(i), sets.at(i));
        return out;
    }();
    return table;
}

std::optional<CardColorCombination> CardDesign::preferredColorCombination(const CardGradient& gradient) {
    for (const auto& [preset, colors] : preferredColorCombinations()) {
        if (preset == gradient)
            return colors;
    }
    return std::nullopt;
}

bool CardDesign::hasSpecialDesign(const CryptoCurrency::Ptr& currency) {
    const int raw = rawOf(currency);
    return raw >= 0 && std::find(std::begin(kSpecialDesignCurrencies), std::end(kSpecialDesignCurrencies),
                                 raw) != std::end(kSpecialDesignCurrencies);
}

CardDesign CardDesign::forCurrencySpecial(const CryptoCurrency::Ptr& currency) {
    (void)currency; // every special design is the branded one
    return brandedDesign();
}

CardDesign CardDesign::forCurrencyIcon(const CryptoCurrency::Ptr& currency) {
    const auto it = iconDesignStems().find(rawOf(currency));
    if (it == iconDesignStems().end())
        return brandedDesign();
    return {vertical({0xFF000000}), QStringLiteral("assets/new-ui/balance_card_icons/") + it->second + ".svg",
            CardDesignBackgroundTypes::svgIcon, CardColorCombination::dark(), false};
}

QList<CardIconPath> CardDesign::iconPathsForWalletType(const CryptoCurrency::Ptr& currency) {
    const auto it = currencyIconNames().find(rawOf(currency));
    if (it == currencyIconNames().end())
        return {};
    const CurrencyIconNames& n = it->second;
    return {
        {QStringLiteral("assets/new-ui/card_icons/symbol_icons/") + n.symbol + "-symbol.svg", false},
        {QStringLiteral("assets/new-ui/card_icons/outline_icons/") + n.outline.value_or(n.symbol) +
             "-outline.svg",
         false},
        {QStringLiteral("assets/new-ui/balance_card_icons/") + n.cardIcon + ".svg", false},
        {QStringLiteral("assets/new-ui/card_icons/chain_icons/") + n.chain.value_or(n.cardIcon) + ".svg",
         true},
        {n.ogIcon.value_or(QStringLiteral("assets/new-ui/card_icons/og_icons/") + n.symbol + "-og.svg"),
         true},
        {QStringLiteral("assets/new-ui/balance_card_icons/qova-card-icon.svg"), false},
    };
}

CardGradient CardDesign::gradientForStoredIndex(int index, const CryptoCurrency::Ptr& currency) {
    if (index >= 0 && index < int(presetGradients().size()))
        return presetGradients().at(std::size_t(index));
    if (index == 10 && hasSpecialDesign(currency))
        return forCurrencySpecial(currency).gradient;
    return kFallbackGradient;
}

} // namespace qv
