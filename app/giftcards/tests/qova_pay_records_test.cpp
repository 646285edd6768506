#include "giftcards/qova_pay_records.h"

#include "giftcards/fake_qova_pay.h"
#include "qstring_printer.h"
#include "settings/fiat_currency.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace qv {
namespace {

QovaPayJson parsed(const QString& text) {
    return QovaPayJson::parse(text.toUtf8());
}

TEST(QovaPayRecords, MarkupBecomesOneBlankPerTagOrEntity) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("<b>Bean</b> &amp; Leaf"), QStringLiteral(" Bean    Leaf")},
        {QStringLiteral("Fish &amp;<b>Chips</b>"), QStringLiteral("Fish   Chips ")},
        {QStringLiteral("x&nbsp;y"), QStringLiteral("x y")},
        // No closing bracket or semicolon: not markup.
        {QStringLiteral("a < b"), QStringLiteral("a < b")},
        {QStringLiteral("Tom & Jerry"), QStringLiteral("Tom & Jerry")},
        {QStringLiteral("  plain  "), QStringLiteral("  plain  ")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(QovaPayCard::stripHtmlIfNeeded(text), expected) << text.toStdString();
}

TEST(QovaPayRecords, CardTypeIsTrimmedAndCaseFree) {
    EXPECT_EQ(QovaPayCard::qovaPayCardTypeFromApi(QStringLiteral(" PREPAID ")), QovaPayCardType::prepaid);
    EXPECT_EQ(QovaPayCard::qovaPayCardTypeFromApi(QStringLiteral("Gift")), QovaPayCardType::gift);
    EXPECT_EQ(QovaPayCard::qovaPayCardTypeFromApi(QStringLiteral("voucher")), std::nullopt);
}

TEST(QovaPayRecords, MinimumWorthUnderTenDollarsIsRaised) {
    struct Case {
        const char* members;
        std::optional<QString> minValue;
    };
    const std::vector<Case> cases = {
        {R"("min_value":"5","min_value_usd":"5")", QStringLiteral("10.00")},
        {R"("min_value":"20","min_value_usd":"2.5")", QStringLiteral("80.00")},
        {R"("min_value":"5","min_value_usd":"10")", QStringLiteral("5")},
        {R"("min_value":"5")", QStringLiteral("5")},
        {R"("min_value":"0","min_value_usd":"5")", QStringLiteral("0")},
        {R"("min_value_usd":"5")", std::nullopt},
    };
    for (const Case& c : cases) {
        const QovaPayCard card =
            QovaPayCard::fromJson(parsed(QStringLiteral("{%1}").arg(QString::fromLatin1(c.members))));
        EXPECT_EQ(card.minValue, c.minValue) << c.members;
    }
}

TEST(QovaPayRecords, CardMembersOfAnotherTypeOrUnparsableAmountsFailTheCard) {
    for (const char* members :
         {R"("min_value":"ten")", R"("min_value_usd":"x","min_value":"5")", R"("id":"7")", R"("id":7.5)",
          R"("name":3)", R"("denominations":{})", R"("denominations":[{"value":"many"}])",
          R"("denominations":[{"usd_value":true}])"})
        EXPECT_THROW(QovaPayCard::fromJson(parsed(QStringLiteral("{%1}").arg(QString::fromLatin1(members)))),
                     QovaPayTypeError)
            << members;
}

TEST(QovaPayRecords, CardDefaultsAndCurrency) {
    const QovaPayCard empty =
        QovaPayCard::fromJson(parsed(QStringLiteral(R"({"id":null,"denominations":[1,"x"]})")));
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(empty.name, QString());
    EXPECT_EQ(empty.fiatCurrency, &FiatCurrency::usd());
    EXPECT_TRUE(empty.denominations.empty()); // elements that are no objects are skipped
    const QovaPayCard euro = QovaPayCard::fromJson(parsed(QStringLiteral(R"({"currency_code":"EUR"})")));
    EXPECT_EQ(euro.fiatCurrency->raw(), QStringLiteral("EUR"));
    const QovaPayCard unknown = QovaPayCard::fromJson(parsed(QStringLiteral(R"({"currency_code":"XYZ"})")));
    EXPECT_EQ(unknown.fiatCurrency, &FiatCurrency::usd());
}

TEST(QovaPayRecords, DenominationCardIdFromNumberOrWholeNumberText) {
    struct Case {
        const char* json;
        std::optional<qint64> cardId;
        double value;
    };
    const std::vector<Case> cases = {
        {R"({"value":25,"card_id":12})", 12, 25},  {R"({"value":"25.5","card_id":"12"})", 12, 25.5},
        {R"({"card_id":"12a"})", std::nullopt, 0}, {R"({"card_id":12.5})", std::nullopt, 0},
        {R"({"value":null})", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const Denomination d = Denomination::fromJson(parsed(QString::fromLatin1(c.json)));
        EXPECT_EQ(d.cardId, c.cardId) << c.json;
        EXPECT_DOUBLE_EQ(d.value, c.value) << c.json;
    }
}

class QovaPayVendorReading : public ::testing::Test {
protected:
    QovaPayVendor vendorOf(int page, int index) {
        return QovaPayVendor::fromJson(QovaPayJson(pages.at(page).at(index)));
    }
    std::map<int, QJsonArray> pages = test::FakeQovaPay::sampleVendorPages();
};

TEST_F(QovaPayVendorReading, NamesLoseTheirMarkup) {
    const QovaPayVendor vendor = vendorOf(1, 0);
    EXPECT_EQ(vendor.name, QStringLiteral(" Bean    Leaf"));
    ASSERT_TRUE(vendor.card);
    EXPECT_EQ(vendor.card->name, QStringLiteral("Bean    Leaf "));
    EXPECT_EQ(vendor.card->minValue, QStringLiteral("10.00"));
    EXPECT_TRUE(vendor.card->prepaidRanges.empty());
    EXPECT_TRUE(vendor.available);
}

TEST_F(QovaPayVendorReading, PrepaidCardsBecomeRangesInOrderOfTheirMinimums) {
    const QovaPayVendor vendor = vendorOf(1, 1);
    ASSERT_TRUE(vendor.card);
    EXPECT_EQ(vendor.card->id, 1021); // the first card, with every card's range
    ASSERT_EQ(vendor.card->prepaidRanges.size(), 3u);
    const std::vector<std::pair<double, QString>> expected = {
        {10, QStringLiteral("1022")}, {25, QStringLiteral("1023")}, {50, QStringLiteral("1021")}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(vendor.card->prepaidRanges[i].min, expected[i].first);
        EXPECT_EQ(vendor.card->prepaidRanges[i].cardId, expected[i].second);
    }
    EXPECT_DOUBLE_EQ(vendor.card->prepaidRanges[0].max, 100);
    // A prepaid card beside a gift card: the first card as it is.
    const QovaPayVendor mixed = vendorOf(1, 2);
    ASSERT_TRUE(mixed.card);
    EXPECT_EQ(mixed.card->id, 1031);
    EXPECT_TRUE(mixed.card->prepaidRanges.empty());
}

TEST_F(QovaPayVendorReading, CardsAreChosenByTheNormalisedCountry) {
    const QovaPayVendor uk = vendorOf(2, 0); // "UK" and "United Kingdom"
    ASSERT_TRUE(uk.card);
    EXPECT_EQ(uk.card->id, 2011);
    EXPECT_FALSE(vendorOf(2, 1).card); // its only card is of France
}

TEST_F(QovaPayVendorReading, UnreadableCardsLeaveTheVendorWithoutACard) {
    QJsonObject vendor = pages.at(1).at(1).toObject();
    QJsonArray cards = vendor.value(QStringLiteral("cards")).toArray();
    QJsonObject broken = cards.at(2).toObject();
    broken.insert(QStringLiteral("max_value"), QStringLiteral("lots")); // ranges need every maximum
    cards.replace(2, broken);
    vendor.insert(QStringLiteral("cards"), cards);
    const QovaPayVendor read = QovaPayVendor::fromJson(QovaPayJson(vendor));
    EXPECT_EQ(read.name, QStringLiteral("Lumen Prepaid"));
    EXPECT_FALSE(read.card);

    vendor.insert(QStringLiteral("cards"), QStringLiteral("none"));
    EXPECT_FALSE(QovaPayVendor::fromJson(QovaPayJson(vendor)).card);
    // The vendor's own members are required.
    for (const char* key : {"name", "country", "id"}) {
        QJsonObject missing = pages.at(1).at(0).toObject();
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(QovaPayVendor::fromJson(QovaPayJson(missing)), QovaPayTypeError) << key;
    }
}

// An order answer; each "@name" is replaced by the case's literal.
QString orderText(const QString& amountUsd, const QString& quantity, const QString& amountFrom,
                  const QString& expiration, const QString& cards = {}) {
    const QString line =
        QStringLiteral(
            R"({"card_id":1001,"external_id":null,"name":"Bean","card_image_url":null,"price":"25",)"
            R"("subtotal":"25.00","quantity":%1,"currency_code":"EUR"})")
            .arg(quantity);
    return QStringLiteral(
               R"({"order_id":"QP-1","external_id":null,"status":"new","vouchers":null,"amount_usd":%1,)"
               R"("cards":%2,"payment_data":{"expiration_time":%3,"invoice_time":1767225600000,)"
               R"("commission":null,"BTC":{"price":"0.00021000","amount_from":%4,"paymentUrls":null,)"
               R"("address":"bcrt1qexample"},"LTC_MWEB":{"price":"0.5","amount_from":null,)"
               R"("address":"ltcmweb1example"},"ZEC_CHAIN":{"price":"0.7","amount_from":1.5e1,)"
               R"("paymentUrls":{"BIP21":null},"address":"t1example"}}})")
        .arg(amountUsd, cards.isEmpty() ? QLatin1Char('[') + line + QLatin1Char(']') : cards, expiration,
             amountFrom);
}

TEST(QovaPayOrderReading, RealsAndWholeNumbersAreToldApart) {
    struct Case {
        QString amountUsd, quantity, amountFrom, expiration;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"13.5", "1", "12.5", "1767226500000", true},
        {"13.0", "2", "12.0", "1767226500000", true},
        {"1.35e1", "1", "null", "1767226500000", true},
        {"13", "1", "12.5", "1767226500000", false},     // amount_usd must be a real
        {"13.5", "1", "12", "1767226500000", false},     // so must amount_from
        {"13.5", "1.0", "12.5", "1767226500000", false}, // the quantity a whole number
        {"13.5", "1", "12.5", "1767226500000.0", false},
        {"13.5", "1", "\"12.5\"", "1767226500000", false},
        {"\"13.5\"", "1", "12.5", "1767226500000", false},
    };
    for (const Case& c : cases) {
        const QovaPayJson json = parsed(orderText(c.amountUsd, c.quantity, c.amountFrom, c.expiration));
        if (c.reads)
            EXPECT_NO_THROW(QovaPayOrder::fromMap(json))
                << c.amountUsd.toStdString() << " " << c.quantity.toStdString();
        else
            EXPECT_THROW(QovaPayOrder::fromMap(json), QovaPayTypeError)
                << c.amountUsd.toStdString() << " " << c.quantity.toStdString() << " "
                << c.amountFrom.toStdString();
    }
}

TEST(QovaPayOrderReading, FieldsComeFromTheFirstCardLine) {
    const QovaPayOrder order = QovaPayOrder::fromMap(parsed(orderText("13.5", "3", "12.0", "1767226500000")));
    EXPECT_EQ(order.orderId, QStringLiteral("QP-1"));
    EXPECT_EQ(order.quantity, 3);
    EXPECT_EQ(order.subtotal, QStringLiteral("25.00"));
    EXPECT_EQ(order.currencyCode, QStringLiteral("EUR"));
    EXPECT_EQ(order.status, QStringLiteral("new"));
    EXPECT_FALSE(order.externalId);
    ASSERT_EQ(order.cards.size(), 1u);
    EXPECT_EQ(order.cards[0].name, QStringLiteral("Bean"));
    EXPECT_FALSE(order.cards[0].cardImageUrl);
    EXPECT_EQ(order.paymentData.expirationTime.toMSecsSinceEpoch(), 1767226500000);
    ASSERT_TRUE(order.paymentData.btc);
    EXPECT_EQ(order.paymentData.btc->amountFrom, QStringLiteral("12.0"));
    EXPECT_FALSE(order.paymentData.btc->paymentUrls);
    EXPECT_EQ(order.paymentData.ltcMweb->amountFrom, QString());
    EXPECT_EQ(order.paymentData.zecChain->amountFrom, QStringLiteral("15.0"));
    EXPECT_FALSE(order.paymentData.xmr);
    // Without a card line the quantity is missing.
    EXPECT_THROW(QovaPayOrder::fromMap(parsed(orderText("13.5", "1", "1.5", "1767226500000", "[]"))),
                 QovaPayTypeError);
}

TEST(QovaPayOrderReading, PaymentDataByMethodAndItsLink) {
    const auto order = [](const QString& link) {
        QString text = orderText("13.5", "1", "12.5", "1767226500000");
        text.replace(QStringLiteral(R"("paymentUrls":null)"),
                     QStringLiteral(R"("paymentUrls":{"BIP21":%1})").arg(link));
        return QovaPayOrder::fromMap(parsed(text));
    };
    const QovaPayOrder plain = order(QStringLiteral("null"));
    EXPECT_EQ(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::LTC_MWEB, &plain)->address,
              QStringLiteral("ltcmweb1example"));
    EXPECT_EQ(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::ZEC, &plain)->address,
              QStringLiteral("t1example"));
    EXPECT_FALSE(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::XMR, &plain));
    EXPECT_FALSE(QovaPayOrder::getPaymentDataFor(std::nullopt, &plain));
    EXPECT_FALSE(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::BTC, nullptr));

    struct Case {
        const char* link;
        std::optional<QString> price; // none: not payable
    };
    const std::vector<Case> cases = {
        {R"("")", QStringLiteral("0.00021000")},
        // The link's amount is what is paid, when it is the order's price.
        {R"("bitcoin:bcrt1qexample?amount=0.00021")", QStringLiteral("0.00021")},
        {R"("bitcoin:bcrt1qexample?label=card")", QStringLiteral("0.00021000")},
        // A link that disagrees with the order is never paid.
        {R"("bitcoin:bcrt1qexample?amount=0.0021")", std::nullopt},
        {R"("bitcoin:bcrt1qother?amount=0.00021")", std::nullopt},
        {R"("bitcoin:bcrt1qexample?amount=lots")", std::nullopt},
    };
    for (const Case& c : cases) {
        const QovaPayOrder o = order(QString::fromLatin1(c.link));
        const std::optional<CryptoPaymentData> data =
            QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::BTC, &o);
        ASSERT_EQ(data.has_value(), c.price.has_value()) << c.link;
        if (data) {
            EXPECT_EQ(data->price, *c.price) << c.link;
            EXPECT_EQ(data->address, QStringLiteral("bcrt1qexample"));
            EXPECT_EQ(data->amountFrom, QStringLiteral("12.5"));
        }
    }
}

} // namespace
} // namespace qv
