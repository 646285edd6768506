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
    for (const auto* item : all()) {
        if (item->raw() == raw)
            return *item;
    }
    return medium();
}

} // namespace qv
