#include "transaction_priority.h"

namespace qv {

const MoneroTransactionPriority& MoneroTransactionPriority::automatic() {
    static const MoneroTransactionPriority item(0, QStringLiteral("Automatic"));
    return item;
}
const MoneroTransactionPriority& MoneroTransactionPriority::slow() {
    static const MoneroTransactionPriority item(1, QStringLiteral("Slow"));
    return item;
}
const MoneroTransactionPriority& MoneroTransactionPriority::medium() {
    static const MoneroTransactionPriority item(2, QStringLiteral("Medium"));
    return item;
}
const MoneroTransactionPriority& MoneroTransactionPriority::fast() {
    static const MoneroTransactionPriority item(3, QStringLiteral("Fast"));
    return item;
}
const MoneroTransactionPriority& MoneroTransactionPriority::fastest() {
    static const MoneroTransactionPriority item(4, QStringLiteral("Fastest"));
    return item;
}
QList<const MoneroTransactionPriority*> MoneroTransactionPriority::all() {
    return {&automatic(), &slow(), &medium(), &fast(), &fastest()};
}
const MoneroTransactionPriority& MoneroTransactionPriority::deserialize(int raw) {
    for (const auto* item : all()) {
        if (item->raw() == raw)
            return *item;
    }
    return medium();
}

const EVMChainTransactionPriority& EVMChainTransactionPriority::slow() {
    static const EVMChainTransactionPriority item(0, QStringLiteral("Slow"), 1);
    return item;
}
const EVMChainTransactionPriority& EVMChainTransactionPriority::medium() {
    static const EVMChainTransactionPriority item(1, QStringLiteral("Medium"), 2);
    return item;
}
const EVMChainTransactionPriority& EVMChainTransactionPriority::fast() {
    static const EVMChainTransactionPriority item(2, QStringLiteral("Fast"), 4);
    return item;
}
QList<const EVMChainTransactionPriority*> EVMChainTransactionPriority::all() {
    return {&slow(), &medium(), &fast()};
}
const EVMChainTransactionPriority& EVMChainTransactionPriority::deserialize(int raw) {
    for (const auto* item : all()) {
        if (item->raw() == raw)
            return *item;
    }
    return medium();
}

namespace {

template <class T> const T& byRaw(const QList<const T*>& items, int raw, const T& fallback) {
    for (const T* item : items) {
        if (item->raw() == raw)
            return *item;
    }
    return fallback;
}

} // namespace

const BitcoinTransactionPriority& BitcoinTransactionPriority::slow() {
    static const BitcoinTransactionPriority item(0, QStringLiteral("Slow"), QStringLiteral("Slow ~24hrs+"),
                                                 QStringLiteral("2 sat/byte"), QStringLiteral("~ 24 h"));
    return item;
}
const BitcoinTransactionPriority& BitcoinTransactionPriority::medium() {
    static const BitcoinTransactionPriority item(1, QStringLiteral("Medium"), {},
                                                 QStringLiteral("3 sat/byte"), QStringLiteral("~ 1 h"));
    return item;
}
const BitcoinTransactionPriority& BitcoinTransactionPriority::fast() {
    static const BitcoinTransactionPriority item(2, QStringLiteral("Fast"), {}, QStringLiteral("4 sat/byte"),
                                                 QStringLiteral("~ 30 min"));
    return item;
}
const BitcoinTransactionPriority& BitcoinTransactionPriority::custom() {
    static const BitcoinTransactionPriority item(3, QStringLiteral("Custom"));
    return item;
}
QList<const BitcoinTransactionPriority*> BitcoinTransactionPriority::all() {
    return {&slow(), &medium(), &fast(), &custom()};
}
const BitcoinTransactionPriority& BitcoinTransactionPriority::deserialize(int raw) {
    return byRaw(all(), raw, medium());
}
QString BitcoinTransactionPriority::labelWithRate(int rate, std::optional<int> customRate) const {
    const int shown = isCustom() ? customRate.value_or(0) : rate;
    return QStringLiteral("%1 (%2 %3/byte)").arg(toString()).arg(shown).arg(rateUnit());
}

const LitecoinTransactionPriority& LitecoinTransactionPriority::slow() {
    static const LitecoinTransactionPriority item(0, QStringLiteral("Slow"));
    return item;
}
const LitecoinTransactionPriority& LitecoinTransactionPriority::medium() {
    static const LitecoinTransactionPriority item(1, QStringLiteral("Medium"));
    return item;
}
const LitecoinTransactionPriority& LitecoinTransactionPriority::fast() {
    static const LitecoinTransactionPriority item(2, QStringLiteral("Fast"));
    return item;
}
QList<const LitecoinTransactionPriority*> LitecoinTransactionPriority::all() {
    return {&slow(), &medium(), &fast()};
}
const LitecoinTransactionPriority& LitecoinTransactionPriority::deserialize(int raw) {
    return byRaw(all(), raw, medium());
}

const DogecoinTransactionPriority& DogecoinTransactionPriority::slow() {
    static const DogecoinTransactionPriority item(0, QStringLiteral("Slow"));
    return item;
}
const DogecoinTransactionPriority& DogecoinTransactionPriority::medium() {
    static const DogecoinTransactionPriority item(1, QStringLiteral("Medium"));
    return item;
}
const DogecoinTransactionPriority& DogecoinTransactionPriority::fast() {
    static const DogecoinTransactionPriority item(2, QStringLiteral("Fast"));
    return item;
}
QList<const DogecoinTransactionPriority*> DogecoinTransactionPriority::all() {
    return {&slow(), &medium(), &fast()};
}
const DogecoinTransactionPriority& DogecoinTransactionPriority::deserialize(int raw) {
    return byRaw(all(), raw, medium());
}

const BitcoinCashTransactionPriority& BitcoinCashTransactionPriority::slow() {
    static const BitcoinCashTransactionPriority item(0, QStringLiteral("Slow"));
    return item;
}
const BitcoinCashTransactionPriority& BitcoinCashTransactionPriority::medium() {
    static const BitcoinCashTransactionPriority item(1, QStringLiteral("Medium"));
    return item;
}
const BitcoinCashTransactionPriority& BitcoinCashTransactionPriority::fast() {
    static const BitcoinCashTransactionPriority item(2, QStringLiteral("Fast"));
    return item;
}
QList<const BitcoinCashTransactionPriority*> BitcoinCashTransactionPriority::all() {
    return {&slow(), &medium(), &fast()};
}
const BitcoinCashTransactionPriority& BitcoinCashTransactionPriority::deserialize(int raw) {
    return byRaw(all(), raw, medium());
}

} // namespace qv
