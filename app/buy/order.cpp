#include "buy/order.h"

#include "core/amount_text.h"
#include "core/box_fields.h"
#include "core/qova_exception.h"

#include <QTimeZone>

namespace qv {

using namespace boxfields;

const OrderSourceDescription& OrderSourceDescription::buy() {
    static const OrderSourceDescription item{0, QStringLiteral("Buy")};
    return item;
}
const OrderSourceDescription& OrderSourceDescription::order() {
    static const OrderSourceDescription item{1, QStringLiteral("Order")};
    return item;
}
const OrderSourceDescription& OrderSourceDescription::deserialize(int raw) {
    if (raw == 0)
        return buy();
    if (raw == 1)
        return order();
    throw DeserializeException(QStringLiteral("Invalid OrderSourceDescription raw value: %1").arg(raw));
}

const OrderProviderDescription& OrderProviderDescription::qovaPay() {
    static const OrderProviderDescription item{0, QStringLiteral("Qova Pay"),
                                               QStringLiteral("assets/images/qova_pay_icon.png")};
    return item;
}
const OrderProviderDescription& OrderProviderDescription::deserialize(int raw) {
    if (raw == 0)
        return qovaPay();
    throw DeserializeException(QStringLiteral("Invalid OrderProviderDescription %1").arg(raw));
}

const BuyProviderDescription& BuyProviderDescription::wyre() {
    static const BuyProviderDescription item{0, QStringLiteral("Wyre")};
    return item;
}
const BuyProviderDescription& BuyProviderDescription::moonPay() {
    static const BuyProviderDescription item{1, QStringLiteral("MoonPay")};
    return item;
}
const BuyProviderDescription& BuyProviderDescription::deserialize(int raw) {
    if (raw == 0)
        return wyre();
    if (raw == 1)
        return moonPay();
    throw DeserializeException(
        QStringLiteral("Incorrect token %1  for BuyProviderDescription deserialize").arg(raw));
}

const BuyProviderDescription* Order::buyProvider() const {
    if (sourceNumber() != OrderSourceDescription::buy().raw)
        return nullptr;
    if (providerRaw == 0 || providerRaw == 1)
        return &BuyProviderDescription::deserialize(providerRaw);
    return nullptr;
}

const OrderProviderDescription* Order::orderProvider() const {
    if (sourceNumber() != OrderSourceDescription::order().raw || providerRaw != 0)
        return nullptr;
    return &OrderProviderDescription::qovaPay();
}

QString Order::providerTitle() const {
    if (const BuyProviderDescription* provider = buyProvider())
        return provider->title;
    if (const OrderProviderDescription* provider = orderProvider())
        return provider->title;
    return QString();
}

QString Order::amountFormatted() const {
    return formatAmount(amount) + QLatin1Char(' ') + sourceCurrency.value_or(QString());
}

Order OrderAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    Order o;
    o.id = textOr(f, 0);
    o.transferId = textOr(f, 1);
    o.sourceCurrency = optionalText(f, 2);
    o.destinationCurrency = optionalText(f, 3);
    o.stateRaw = textOr(f, 4);
    o.createdAt = QDateTime::fromMSecsSinceEpoch(
                      required(f, 5, "Order", "createdAt").toDateTime().msSinceEpoch, QTimeZone::utc())
                      .toLocalTime();
    o.amount = textOr(f, 6);
    o.address = textOr(f, 7);
    o.walletId = textOr(f, 8);
    o.providerRaw = int(intOr(f, 9, 0));
    o.receiveAmount = textOr(f, 10);
    o.sourceRaw = int(intOr(f, 11, 0));
    o.quantity = textOr(f, 12);
    return o;
}

void OrderAdapter::write(qvbox::BinaryWriter& writer, const Order& o) const {
    qvbox::writeFields(writer, {{0, text(o.id)},
                                {1, text(o.transferId)},
                                {2, text(o.sourceCurrency)},
                                {3, text(o.destinationCurrency)},
                                {4, text(o.stateRaw)},
                                {5, dateTime(o.createdAt)},
                                {6, text(o.amount)},
                                {7, text(o.address)},
                                {8, text(o.walletId)},
                                {9, qvbox::Value(std::int64_t(o.providerRaw))},
                                {10, text(o.receiveAmount)},
                                {11, o.sourceRaw ? qvbox::Value(std::int64_t(*o.sourceRaw)) : qvbox::Value()},
                                {12, text(o.quantity)}});
}

} // namespace qv
