#pragma once
// The look of a balance card: gradient, picture, colours. Plain values without any drawing code;
// colours are 32-bit ARGB (alpha first), drawn by the card widgets.

#include "crypto_currency.h"
#include "wallet_enums.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv {

class BalanceCardStyleSettings;

using Argb = quint32;

enum class GradientAlignment { topLeft, topCenter, bottomCenter, bottomRight };

// A linear gradient with clamped tiling.
struct CardGradient {
    std::vector<Argb> colors;
    GradientAlignment begin = GradientAlignment::topCenter;
    GradientAlignment end = GradientAlignment::bottomCenter;
    bool operator==(const CardGradient&) const = default;
};

struct CardColorCombination {
    Argb primaryColor = 0;   // balance, account name, button texts
    Argb secondaryColor = 0; // ticker, button icons, menu icon
    Argb accentColor = 0;    // button backgrounds (drawn at alpha 75 of 255)
    bool operator==(const CardColorCombination&) const = default;

    static CardColorCombination dark();
    static CardColorCombination light();
    static CardColorCombination night();
    static CardColorCombination branded();
};

struct CardIconPath {
    QString assetPath;
    bool keepsColors = false; // drawn fully opaque; else at 33 % opacity
    bool operator==(const CardIconPath&) const = default;
};

struct CardDesign {
    CardGradient gradient;
    QString imagePath;
    CardDesignBackgroundTypes backgroundType = CardDesignBackgroundTypes::svgFull;
    CardColorCombination colorCombination;
    bool iconKeepsColors = false;
    bool operator==(const CardDesign&) const = default;

    CardDesign withIcon(const CardIconPath& icon) const;
    CardDesign withGradient(const CardGradient& gradient) const;
    CardDesign withGradientAndColorCombination(const CardGradient& gradient,
                                               const CardColorCombination& colors) const;
    // Unchanged when the currency has no icon styles or the index is outside them.
    CardDesign withIconStyleIndex(int index, const CryptoCurrency::Ptr& currency) const;

    static CardDesign brandedDesign();
    static CardDesign gradientOnlyDesign();
    // The ten preset gradients; the index is the stored gradientIndex.
    static const std::vector<CardGradient>& presetGradients();
    // Each preset gradient with its colour set (exactly the ten presets).
    static const std::vector<std::pair<CardGradient, CardColorCombination>>& preferredColorCombinations();
    static std::optional<CardColorCombination> preferredColorCombination(const CardGradient& gradient);

    // The currency's special design, else the branded one.
    static CardDesign forCurrencySpecial(const CryptoCurrency::Ptr& currency);
    // The currency's icon design, else the branded one.
    static CardDesign forCurrencyIcon(const CryptoCurrency::Ptr& currency);
    static bool hasSpecialDesign(const CryptoCurrency::Ptr& currency);
    // The six icon styles of a currency; empty for a currency without icon names.
    static QList<CardIconPath> iconPathsForWalletType(const CryptoCurrency::Ptr& currency);
    // 0 to 9 a preset, 10 the special design's gradient, anything else the fallback blue gradient.
    static CardGradient gradientForStoredIndex(int index, const CryptoCurrency::Ptr& currency);
    // The design of a stored row (null: no row) for a card of this currency.
    static CardDesign fromStyleSettings(const BalanceCardStyleSettings* settings,
                                        const CryptoCurrency::Ptr& currency);
};

} // namespace qv
