#include "buy/order.h"

#include "core/qova_exception.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

qvbox::Bytes body(const Order& order) {
    qvbox::BinaryWriter writer;
    OrderAdapter().write(writer, order);
    return writer.take();
}
Order read(const qvbox::Bytes& bytes) {
    qvbox::BinaryReader reader(qvcommon::ByteView(bytes.data(), bytes.size()));
    return OrderAdapter().read(reader);
}

Order giftCard() {
    Order o;
    o.id = QStringLiteral("ord-1");
    o.transferId = QStringLiteral("ext-9");
    o.sourceCurrency = QStringLiteral("BTC");
    o.destinationCurrency = QStringLiteral("USD");
    o.stateRaw = QStringLiteral("paid");
    o.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123);
    o.amount = QStringLiteral("0.0005");
    o.address = QStringLiteral("bc1qpay");
    o.walletId = QStringLiteral("bitcoin_main");
    o.providerRaw = OrderProviderDescription::qovaPay().raw;
    o.sourceRaw = OrderSourceDescription::order().raw;
    o.receiveAmount = QStringLiteral("25");
    o.quantity = QStringLiteral("1");
    return o;
}

TEST(OrderTest, WritesAndReadsBackEveryField) {
    const Order original = giftCard();
    const qvbox::Bytes bytes = body(original);
    EXPECT_EQ(bytes[0], 13);
    const Order back = read(bytes);
    EXPECT_EQ(back.id, original.id);
    EXPECT_EQ(back.transferId, original.transferId);
    EXPECT_EQ(back.sourceCurrency, original.sourceCurrency);
    EXPECT_EQ(back.destinationCurrency, original.destinationCurrency);
    EXPECT_EQ(back.stateRaw, original.stateRaw);
    EXPECT_EQ(back.createdAt, original.createdAt);
    EXPECT_EQ(back.amount, original.amount);
    EXPECT_EQ(back.address, original.address);
    EXPECT_EQ(back.walletId, original.walletId);
    EXPECT_EQ(back.providerRaw, original.providerRaw);
    EXPECT_EQ(back.receiveAmount, original.receiveAmount);
    EXPECT_EQ(back.sourceRaw, original.sourceRaw);
    EXPECT_EQ(back.quantity, original.quantity);
    EXPECT_EQ(back.amountFormatted(), QStringLiteral("0.0005 BTC"));
    EXPECT_EQ(back.providerTitle(), QStringLiteral("Qova Pay"));
    EXPECT_EQ(back.buyProvider(), nullptr);
}

TEST(OrderTest, OldRecordsReadWithTheirDefaultsAndUnknownFieldsIgnored) {
    qvbox::BinaryWriter writer;
    qvbox::writeFields(writer, {{0, qvbox::Value("w1")},
                                {5, qvbox::Value(qvbox::DateTime{1000})},
                                {6, qvbox::Value("12")},
                                {2, qvbox::Value("XMR")},
                                {77, qvbox::Value("from a later version")}});
    const Order old = read(writer.bytes());
    EXPECT_EQ(old.sourceNumber(), 0); // no field 11: a buy order
    ASSERT_NE(old.buyProvider(), nullptr);
    EXPECT_EQ(old.buyProvider()->title, QStringLiteral("Wyre"));
    EXPECT_EQ(old.orderProvider(), nullptr);
    EXPECT_EQ(old.receiveAmount, std::optional<QString>(QString())); // absent becomes empty
    EXPECT_EQ(old.quantity, std::optional<QString>(QString()));
    EXPECT_EQ(old.amountFormatted(), QStringLiteral("12.00 XMR"));

    Order noCurrency = old;
    noCurrency.sourceCurrency.reset();
    noCurrency.amount = QStringLiteral("12.");
    EXPECT_EQ(noCurrency.amountFormatted(), QStringLiteral("12.00 "));
}

TEST(OrderTest, DamagedRecordsFail) {
    const qvbox::Bytes bytes = body(giftCard());
    const qvbox::Bytes truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
    try {
        (void)read(truncated);
        ADD_FAILURE();
    } catch (const qvbox::RangeError& e) {
        EXPECT_STREQ(e.what(), "Not enough bytes available.");
    }
    qvbox::BinaryWriter noTime;
    qvbox::writeFields(noTime, {{0, qvbox::Value("w1")}});
    EXPECT_THROW((void)read(noTime.bytes()), qvbox::FormatError);
    qvbox::BinaryWriter textTime;
    qvbox::writeFields(textTime, {{5, qvbox::Value("yesterday")}});
    EXPECT_THROW((void)read(textTime.bytes()), qvbox::BoxError);
}

TEST(OrderTest, DescriptionsByNumber) {
    EXPECT_EQ(&OrderSourceDescription::deserialize(1), &OrderSourceDescription::order());
    EXPECT_EQ(BuyProviderDescription::deserialize(1).title, QStringLiteral("MoonPay"));
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const DeserializeException& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([] { (void)OrderSourceDescription::deserialize(2); }),
              QStringLiteral("Invalid OrderSourceDescription raw value: 2"));
    EXPECT_EQ(message([] { (void)OrderProviderDescription::deserialize(3); }),
              QStringLiteral("Invalid OrderProviderDescription 3"));
    EXPECT_EQ(message([] { (void)BuyProviderDescription::deserialize(5); }),
              QStringLiteral("Incorrect token 5  for BuyProviderDescription deserialize"));
    // An unknown provider number names no provider instead of failing the row.
    Order strange = giftCard();
    strange.providerRaw = 4;
    EXPECT_EQ(strange.providerTitle(), QString());
}

} // namespace
} // namespace qv
