#pragma once
// How a followed currency's price moved over the charted range, and the four orders in which the charts
// page sorts the followed currencies.

#include "core/crypto_currency.h"
#include "core/money.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace qv {

class PriceChangeDirection {
public:
    static const PriceChangeDirection& up();
    static const PriceChangeDirection& down();

    const QString& sign() const { return m_sign; }
    // 0xAARRGGBB, for a dark or a light theme.
    std::uint32_t color(bool darkTheme) const { return darkTheme ? m_dark : m_light; }

    PriceChangeDirection(const PriceChangeDirection&) = delete;
    PriceChangeDirection& operator=(const PriceChangeDirection&) = delete;

private:
    PriceChangeDirection(QString sign, std::uint32_t light, std::uint32_t dark)
        : m_sign(std::move(sign)), m_light(light), m_dark(dark) {}
    QString m_sign;
    std::uint32_t m_light;
    std::uint32_t m_dark;
};

struct PriceChangeData {
    const PriceChangeDirection* direction = &PriceChangeDirection::up();
    Money amount;
    // Two decimals, without sign.
    QString percentage;

    // Negative, zero or positive as this signed change is below, equal to or above the other's.
    int compareTo(const PriceChangeData& other) const;
    double signedPercentage() const;
};

// A missing price counts as zero; `zeroOf` gives the currency of that zero.
PriceChangeData priceChangeBetween(const std::optional<Money>& first, const std::optional<Money>& last,
                                   const CryptoCurrency::Ptr& zeroOf);

class PriceDataSortCriterium {
public:
    enum class Kind { marketcap, gains, losses, alphabetical };

    static const PriceDataSortCriterium& marketcap();
    static const PriceDataSortCriterium& gains();
    static const PriceDataSortCriterium& losses();
    static const PriceDataSortCriterium& alphabetical();
    // In the order the sort menu offers them.
    static const QList<const PriceDataSortCriterium*>& values();

    Kind kind() const { return m_kind; }
    // The localisation key of the menu text and its English text.
    const char* textKey() const;
    QString text() const;
    QString iconPath() const;

    int comparator(const PriceChangeData& changeA, const PriceChangeData& changeB, const CryptoCurrency& a,
                   const CryptoCurrency& b) const;

    PriceDataSortCriterium(const PriceDataSortCriterium&) = delete;
    PriceDataSortCriterium& operator=(const PriceDataSortCriterium&) = delete;

private:
    explicit PriceDataSortCriterium(Kind kind) : m_kind(kind) {}
    Kind m_kind;
};

// The currencies by market capitalisation, largest first.
const std::vector<CryptoCurrency::Ptr>& marketcapOrder();

} // namespace qv
