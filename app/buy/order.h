#pragma once
// A purchase made through an outside service from within the application: a gift-card order or an
// old Wyre purchase, one record of the encrypted box "Orders" (type 8).

#include "exchange/trade_state.h"

#include <boxstore/codec.h>

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

class OrderSourceDescription {
public:
    int raw;
    QString title;

    static const OrderSourceDescription& buy();   // 0 "Buy"
    static const OrderSourceDescription& order(); // 1 "Order"
    // DeserializeException "Invalid OrderSourceDescription raw value: <raw>" for any other number.
    static const OrderSourceDescription& deserialize(int raw);
};

class OrderProviderDescription {
public:
    int raw;
    QString title;
    QString image;

    static const OrderProviderDescription& qovaPay(); // 0, the gift-card service
    // DeserializeException "Invalid OrderProviderDescription <raw>" for any other number.
    static const OrderProviderDescription& deserialize(int raw);
};

class BuyProviderDescription {
public:
    int raw;
    QString title;

    static const BuyProviderDescription& wyre();    // 0
    static const BuyProviderDescription& moonPay(); // 1
    // DeserializeException "Incorrect token <raw>  for BuyProviderDescription deserialize" otherwise.
    static const BuyProviderDescription& deserialize(int raw);
};

struct Order {
    static constexpr std::uint32_t typeId = 8;
    static constexpr const char* boxName = "Orders";

    QString id;                                 // 0: the service's id
    QString transferId;                         // 1
    std::optional<QString> sourceCurrency;      // 2
    std::optional<QString> destinationCurrency; // 3
    QString stateRaw;                           // 4
    QDateTime createdAt;                        // 5
    QString amount;                             // 6
    QString address;                            // 7
    QString walletId;                           // 8: the WalletInfo id
    int providerRaw = 0;                        // 9: by the source, a buy or an order provider
    std::optional<QString> receiveAmount;       // 10
    std::optional<int> sourceRaw;               // 11: none reads as Buy
    std::optional<QString> quantity;            // 12

    TradeState state() const { return TradeState::deserialize(stateRaw); }
    // The source's raw number, 0 (Buy) when none is stored.
    int sourceNumber() const { return sourceRaw.value_or(OrderSourceDescription::buy().raw); }
    // Null unless the source is Buy (Order) and the number names a provider.
    const BuyProviderDescription* buyProvider() const;
    const OrderProviderDescription* orderProvider() const;
    QString providerTitle() const;
    // The amount completed to two decimals where it has none, a blank and the paid currency's code.
    QString amountFormatted() const;
};

// Fields 10 and 12 read back as empty texts when absent; field 5 must be a date-time.
class OrderAdapter : public qvbox::Adapter<Order> {
public:
    std::uint32_t typeId() const override { return Order::typeId; }
    Order read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const Order& record) const override;
};

} // namespace qv
