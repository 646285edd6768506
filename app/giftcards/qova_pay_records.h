#pragma once
// What the gift-card service sends, as plain values: vendors with their card, denominations and prepaid
// ranges, orders with their cards and per-coin payment data, and a signed-in user's credentials. The
// readers fail with QovaPayTypeError on a required member that is missing or of another type.

#include "buy/order_provider_adapter.h"
#include "giftcards/qova_pay_exceptions.h"
#include "giftcards/qova_pay_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

class FiatCurrency;

enum class QovaPayCardType { prepaid, gift, onDemand, custom };
// The name under which the service sends the type.
QString qovaPayCardTypeApiName(QovaPayCardType type);

// A fixed face value of a card.
struct Denomination {
    double value = 0;
    std::optional<qint64> cardId;

    static Denomination fromJson(const QovaPayJson& json);
};

struct QovaPayCard;

// The amount range of one prepaid card.
struct PrepaidRange {
    double min = 0;
    double max = 0;
    QString cardId;

    static PrepaidRange fromCard(const QovaPayCard& card);
};

struct QovaPayCard {
    qint64 id = 0;
    QString name;
    std::optional<QovaPayCardType> type;
    QString description;
    QString termsAndConditions;
    QString howToUse;
    std::optional<QString> expiryAndValidity;
    std::optional<QString> cardImageUrl;
    // The country's name as the service writes it.
    std::optional<QString> country;
    const FiatCurrency* fiatCurrency = nullptr;
    std::optional<QString> minValueUsd;
    std::optional<QString> maxValueUsd;
    // Raised to the local amount worth 10 US dollars when the service's minimum is worth less.
    std::optional<QString> minValue;
    std::optional<QString> maxValue;
    std::vector<Denomination> denominations;
    std::vector<PrepaidRange> prepaidRanges;

    static QovaPayCard fromJson(const QovaPayJson& json);
    QovaPayCard copyWith(std::vector<PrepaidRange> ranges) const;

    // Each tag and each character entity becomes one blank; nothing else changes.
    static QString stripHtmlIfNeeded(const QString& text);
    // Absent stays absent; a number as it is; anything else as text parsed, QovaPayTypeError when it
    // does not parse.
    static std::optional<double> toDouble(const QovaPayJson& value);
    // Trimmed and compared in lower case with the service's names.
    static std::optional<QovaPayCardType> qovaPayCardTypeFromApi(const QString& text);
};

struct QovaPayVendor {
    QString name;
    bool available = false;
    std::optional<QString> qovaWarnings;
    // The card of the vendor's own country; none when no card is of it or the cards cannot be read.
    std::optional<QovaPayCard> card;

    static QovaPayVendor fromJson(const QovaPayJson& json);
};

struct PaymentUrl {
    std::optional<QString> bip21;

    // Null or absent gives no link.
    static PaymentUrl fromMap(const QovaPayJson& json);
};

struct CryptoPaymentData {
    // The amount to pay in that currency.
    QString price;
    QString amountFrom;
    std::optional<PaymentUrl> paymentUrls;
    QString address;

    static CryptoPaymentData fromMap(const QovaPayJson& json);
};

enum class QovaPayPaymentMethod { BTC, BTC_LN, XMR, LTC, LTC_MWEB, ZEC };
// The member of the payment data that the method pays from ("ZEC_CHAIN" for ZEC).
QString paymentDataKey(QovaPayPaymentMethod method);

struct PaymentData {
    std::optional<CryptoPaymentData> btc;
    std::optional<CryptoPaymentData> btcLn;
    std::optional<CryptoPaymentData> xmr;
    std::optional<CryptoPaymentData> ltc;
    std::optional<CryptoPaymentData> ltcMweb;
    std::optional<CryptoPaymentData> zecChain;
    QDateTime expirationTime;

    const std::optional<CryptoPaymentData>& forMethod(QovaPayPaymentMethod method) const;
    static PaymentData fromMap(const QovaPayJson& json);
};

OrderCard orderCardFromMap(const QovaPayJson& json);

struct QovaPayOrder {
    QString orderId;
    std::vector<OrderCard> cards;
    std::optional<QString> externalId;
    QString subtotal;
    qint64 quantity = 0;
    QString status;
    QString currencyCode;
    PaymentData paymentData;

    static QovaPayOrder fromMap(const QovaPayJson& json);
    // The data to pay the order with by that method. A BIP-21 link in it names the address and amount
    // paid; a link that disagrees with the data's own address or price makes the data unpayable (none),
    // so that a payment never goes where the order does not say.
    static std::optional<CryptoPaymentData> getPaymentDataFor(std::optional<QovaPayPaymentMethod> method,
                                                              const QovaPayOrder* order);
};

struct QovaPayUserCredentials {
    QString email;
    QString token;
};

} // namespace qv
