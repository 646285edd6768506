#include "dashboard/price_change.h"

#include <algorithm>
#include <cmath>

namespace qv {

const PriceChangeDirection& PriceChangeDirection::up() {
    static const PriceChangeDirection direction(QStringLiteral("+"), 0xFF00C317, 0xFF6FC84E);
    return direction;
}

const PriceChangeDirection& PriceChangeDirection::down() {
    static const PriceChangeDirection direction(QStringLiteral("-"), 0xFFF9434C, 0xFFEA696F);
    return direction;
}

double PriceChangeData::signedPercentage() const {
    const double value = percentage.toDouble();
    return direction == &PriceChangeDirection::up() ? value : -value;
}

int PriceChangeData::compareTo(const PriceChangeData& other) const {
    const double a = signedPercentage();
    const double b = other.signedPercentage();
    return a < b ? -1 : (a > b ? 1 : 0);
}

PriceChangeData priceChangeBetween(const std::optional<Money>& first, const std::optional<Money>& last,
                                   const CryptoCurrency::Ptr& zeroOf) {
    const Money from = first.value_or(Money::zero(zeroOf));
    const Money to = last.value_or(Money::zero(last ? last->currency() : from.currency()));
    const double fromValue = from.toString().toDouble();
    const double toValue = to.toString().toDouble();
    const double percent = fromValue == 0 ? 0.0 : std::abs((toValue - fromValue) / fromValue * 100);
    return {to >= from ? &PriceChangeDirection::up() : &PriceChangeDirection::down(), (to - from).abs(),
            QString::number(percent, 'f', 2)};
}

const PriceDataSortCriterium& PriceDataSortCriterium::marketcap() {
    static const PriceDataSortCriterium criterium(Kind::marketcap);
    return criterium;
}
const PriceDataSortCriterium& PriceDataSortCriterium::gains() {
    static const PriceDataSortCriterium criterium(Kind::gains);
    return criterium;
}
const PriceDataSortCriterium& PriceDataSortCriterium::losses() {
    static const PriceDataSortCriterium criterium(Kind::losses);
    return criterium;
}
const PriceDataSortCriterium& PriceDataSortCriterium::alphabetical() {
    static const PriceDataSortCriterium criterium(Kind::alphabetical);
    return criterium;
}

const QList<const PriceDataSortCriterium*>& PriceDataSortCriterium::values() {
    static const QList<const PriceDataSortCriterium*> all{&marketcap(), &gains(), &losses(), &alphabetical()};
    return all;
}

const char* PriceDataSortCriterium::textKey() const {
    switch (m_kind) {
    case Kind::marketcap:
        return "marketcap";
    case Kind::gains:
        return "gains";
    case Kind::losses:
        return "losses";
    case Kind::alphabetical:
        break;
    }
    return "alphabetical";
}

QString PriceDataSortCriterium::text() const {
    switch (m_kind) {
    case Kind::marketcap:
        return QStringLiteral("Marketcap");
    case Kind::gains:
        return QStringLiteral("Gains");
    case Kind::losses:
        return QStringLiteral("Losses");
    case Kind::alphabetical:
        break;
    }
    return QStringLiteral("Alphabetical");
}

QString PriceDataSortCriterium::iconPath() const {
    const QString file =
        m_kind == Kind::alphabetical ? QStringLiteral("alpha") : QString::fromLatin1(textKey());
    return QStringLiteral("assets/new-ui/charts_sort_criteria/") + file + QStringLiteral(".svg");
}

namespace {

// Plain character-code order of the full name (the title when there is none).
int alphabeticalOrder(const CryptoCurrency& a, const CryptoCurrency& b) {
    return QString::compare(a.fullName().value_or(a.title()), b.fullName().value_or(b.title()),
                            Qt::CaseSensitive);
}

int marketcapPosition(const CryptoCurrency& currency) {
    const auto& order = marketcapOrder();
    const auto found = std::find_if(order.begin(), order.end(),
                                    [&](const CryptoCurrency::Ptr& c) { return c.get() == &currency; });
    return found == order.end() ? -1 : int(found - order.begin());
}

} // namespace

int PriceDataSortCriterium::comparator(const PriceChangeData& changeA, const PriceChangeData& changeB,
                                       const CryptoCurrency& a, const CryptoCurrency& b) const {
    switch (m_kind) {
    case Kind::marketcap: {
        const int pa = marketcapPosition(a);
        const int pb = marketcapPosition(b);
        if (pa >= 0 && pb >= 0)
            return pa - pb;
        if (pa >= 0)
            return -1;
        if (pb >= 0)
            return 1;
        return alphabeticalOrder(a, b);
    }
    case Kind::gains:
        return changeB.compareTo(changeA);
    case Kind::losses:
        return changeA.compareTo(changeB);
    case Kind::alphabetical:
        break;
    }
    return alphabeticalOrder(a, b);
}

const std::vector<CryptoCurrency::Ptr>& marketcapOrder() {
    namespace r = currency_raw;
    static const std::vector<CryptoCurrency::Ptr> order = [] {
        // The first eight lead the list as given; the rest follow by capitalisation at the time of writing.
        const int raws[] = {r::btc,  r::eth, r::usdt, r::xrp, r::bnb,   r::sol,   r::usdc,  r::doge,
                            r::trx,  r::ada, r::wbtc, r::ton, r::steth, r::avaxc, r::shib,  r::bch,
                            r::ltc,  r::dai, r::near, r::uni, r::pepe,  r::xlm,   r::xmr,   r::kas,
                            r::hbar, r::arb, r::ldo,  r::zec, r::aave,  r::cro,   r::matic, r::dash};
        std::vector<CryptoCurrency::Ptr> out;
        for (int raw : raws)
            out.push_back(CryptoCurrency::deserialize(raw));
        return out;
    }();
    return order;
}

} // namespace qv
