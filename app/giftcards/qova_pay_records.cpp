#include "giftcards/qova_pay_records.h"

#include "core_services/print_v.h"
#include "settings/country.h"
#include "settings/fiat_currency.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace qv {

namespace {

[[noreturn]] void typeError(const QString& key, const char* kind) {
    throw QovaPayTypeError(QStringLiteral("Type error: \"") + key + QStringLiteral("\" is not ") +
                           QString::fromLatin1(kind));
}

void requireObject(const QovaPayJson& json, const char* what) {
    if (!json.value().isObject())
        throw QovaPayTypeError(QStringLiteral("Type error: ") + QString::fromLatin1(what) +
                               QStringLiteral(" is not an object"));
}

QString requiredText(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (!member.value().isString())
        typeError(key, "a text");
    return member.value().toString();
}

std::optional<QString> optionalText(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (member.isAbsent())
        return std::nullopt;
    if (!member.value().isString())
        typeError(key, "a text");
    return member.value().toString();
}

qint64 requiredInteger(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (!member.isInteger())
        typeError(key, "a whole number");
    return qint64(member.value().toDouble());
}

std::optional<qint64> optionalInteger(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (member.isAbsent())
        return std::nullopt;
    if (!member.isInteger())
        typeError(key, "a whole number");
    return qint64(member.value().toDouble());
}

double requiredReal(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (!member.isReal())
        typeError(key, "a real number");
    return member.value().toDouble();
}

std::optional<double> optionalReal(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (member.isAbsent())
        return std::nullopt;
    if (!member.isReal())
        typeError(key, "a real number");
    return member.value().toDouble();
}

std::optional<bool> optionalBool(const QovaPayJson& json, const QString& key) {
    const QovaPayJson member = json[key];
    if (member.isAbsent())
        return std::nullopt;
    if (!member.value().isBool())
        typeError(key, "a flag");
    return member.value().toBool();
}

// A real as its shortest decimal text, always with a fraction or an exponent ("12.0", "0.0005").
QString realText(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

QString failureText(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const QovaException*>(&failure))
        return own->message();
    return QString::fromUtf8(failure.what());
}

// A plain decimal text ("0.00100", "12") without leading or trailing zeros; none for any other text.
std::optional<QString> canonicalDecimal(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch match = decimal.match(text.trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return std::nullopt;
    QString whole = match.captured(1);
    QString fraction = match.captured(2);
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (whole.isEmpty() ? QStringLiteral("0") : whole) +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

const std::vector<std::pair<QovaPayCardType, QString>>& cardTypeNames() {
    static const std::vector<std::pair<QovaPayCardType, QString>> names = {
        {QovaPayCardType::prepaid, QStringLiteral("prepaid")},
        {QovaPayCardType::gift, QStringLiteral("gift")},
        {QovaPayCardType::onDemand, QStringLiteral("on_demand")},
        {QovaPayCardType::custom, QStringLiteral("custom")},
    };
    return names;
}

} // namespace

QString qovaPayCardTypeApiName(QovaPayCardType type) {
    for (const auto& [known, name] : cardTypeNames())
        if (known == type)
            return name;
    return {};
}

QString QovaPayCard::stripHtmlIfNeeded(const QString& text) {
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&[^;]+;"));
    QString stripped = text;
    return stripped.replace(markup, QStringLiteral(" "));
}

std::optional<double> QovaPayCard::toDouble(const QovaPayJson& value) {
    if (value.isAbsent())
        return std::nullopt;
    if (value.value().isDouble())
        return value.value().toDouble();
    bool ok = false;
    const double parsed = value.value().isString() ? value.value().toString().trimmed().toDouble(&ok) : 0.0;
    if (!ok)
        throw QovaPayTypeError(QStringLiteral("Invalid double: ") +
                               (value.value().isString() ? value.value().toString()
                                                         : QStringLiteral("a value of another type")));
    return parsed;
}

std::optional<QovaPayCardType> QovaPayCard::qovaPayCardTypeFromApi(const QString& text) {
    const QString wanted = text.trimmed().toLower();
    for (const auto& [type, name] : cardTypeNames())
        if (name.toLower() == wanted)
            return type;
    return std::nullopt;
}

Denomination Denomination::fromJson(const QovaPayJson& json) {
    requireObject(json, "a denomination");
    Denomination denomination;
    denomination.value = QovaPayCard::toDouble(json[QStringLiteral("value")]).value_or(0.0);
    const QovaPayJson cardId = json[QStringLiteral("card_id")];
    if (cardId.isInteger()) {
        denomination.cardId = qint64(cardId.value().toDouble());
    } else if (!cardId.isAbsent()) {
        // The member's text as a whole number, as the service sometimes writes it.
        const QString text =
            cardId.value().isString()
                ? cardId.value().toString()
                : (cardId.value().isDouble() ? realText(cardId.value().toDouble()) : QString());
        bool ok = false;
        const qint64 parsed = text.toLongLong(&ok);
        if (ok && text.trimmed() == text)
            denomination.cardId = parsed;
    }
    QovaPayCard::toDouble(json[QStringLiteral("usd_value")]);
    return denomination;
}

PrepaidRange PrepaidRange::fromCard(const QovaPayCard& card) {
    const auto number = [](const std::optional<QString>& text) {
        return text ? QovaPayCard::toDouble(QovaPayJson(QJsonValue(*text))).value_or(0.0) : 0.0;
    };
    return PrepaidRange{number(card.minValue), number(card.maxValue), QString::number(card.id)};
}

QovaPayCard QovaPayCard::fromJson(const QovaPayJson& json) {
    requireObject(json, "a card");
    QovaPayCard card;
    card.id = optionalInteger(json, QStringLiteral("id")).value_or(0);
    card.name = stripHtmlIfNeeded(optionalText(json, QStringLiteral("name")).value_or(QString()));
    if (const auto type = optionalText(json, QStringLiteral("type")))
        card.type = qovaPayCardTypeFromApi(*type);
    card.description =
        stripHtmlIfNeeded(optionalText(json, QStringLiteral("description")).value_or(QString()));
    card.termsAndConditions =
        stripHtmlIfNeeded(optionalText(json, QStringLiteral("terms_and_conditions")).value_or(QString()));
    card.howToUse = stripHtmlIfNeeded(optionalText(json, QStringLiteral("how_to_use")).value_or(QString()));
    card.expiryAndValidity = optionalText(json, QStringLiteral("expiry_and_validity"));
    card.cardImageUrl = optionalText(json, QStringLiteral("card_image_url"));
    card.country = optionalText(json, QStringLiteral("country"));
    card.fiatCurrency =
        &FiatCurrency::deserialize(optionalText(json, QStringLiteral("currency_code")).value_or(QString()));
    card.minValueUsd = optionalText(json, QStringLiteral("min_value_usd"));
    card.maxValueUsd = optionalText(json, QStringLiteral("max_value_usd"));
    card.minValue = optionalText(json, QStringLiteral("min_value"));
    card.maxValue = optionalText(json, QStringLiteral("max_value"));

    // A minimum worth less than 10 US dollars becomes the local amount worth 10 dollars.
    const std::optional<double> minimum = toDouble(json[QStringLiteral("min_value")]);
    const std::optional<double> minimumUsd = toDouble(json[QStringLiteral("min_value_usd")]);
    if (minimum && *minimum > 0 && minimumUsd && *minimumUsd > 0 && *minimumUsd < 10)
        card.minValue = QString::number(*minimum / *minimumUsd * 10, 'f', 2);

    const QovaPayJson denominations = json[QStringLiteral("denominations")];
    if (!denominations.isAbsent() && !denominations.value().isArray())
        typeError(QStringLiteral("denominations"), "a list");
    for (qsizetype i = 0; i < denominations.size(); ++i) {
        const QovaPayJson item = denominations.at(i);
        if (item.value().isObject())
            card.denominations.push_back(Denomination::fromJson(item));
    }
    return card;
}

QovaPayCard QovaPayCard::copyWith(std::vector<PrepaidRange> ranges) const {
    QovaPayCard copy = *this;
    copy.prepaidRanges = std::move(ranges);
    return copy;
}

QovaPayVendor QovaPayVendor::fromJson(const QovaPayJson& json) {
    requireObject(json, "a vendor");
    QovaPayVendor vendor;
    vendor.name = QovaPayCard::stripHtmlIfNeeded(requiredText(json, QStringLiteral("name")));
    const QString country = Country::normalizeName(requiredText(json, QStringLiteral("country")));
    try {
        const QovaPayJson cards = json[QStringLiteral("cards")];
        if (!cards.isAbsent() && !cards.value().isArray())
            typeError(QStringLiteral("cards"), "a list");
        std::vector<QovaPayCard> kept;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            QovaPayCard card = QovaPayCard::fromJson(cards.at(i));
            if (Country::normalizeName(card.country.value_or(QString())) == country)
                kept.push_back(std::move(card));
        }
        const bool allPrepaid = std::all_of(kept.begin(), kept.end(), [](const QovaPayCard& card) {
            return card.type == QovaPayCardType::prepaid;
        });
        if (!kept.empty() && allPrepaid) {
            std::vector<PrepaidRange> ranges;
            for (const QovaPayCard& card : kept)
                ranges.push_back(PrepaidRange::fromCard(card));
            std::stable_sort(ranges.begin(), ranges.end(),
                             [](const PrepaidRange& a, const PrepaidRange& b) { return a.min < b.min; });
            vendor.card = kept.front().copyWith(std::move(ranges));
        } else if (!kept.empty()) {
            vendor.card = kept.front();
        }
    } catch (const std::exception& failure) {
        printV(QStringLiteral("Error parsing card for vendor: ") + failureText(failure));
        vendor.card.reset();
    }
    requiredInteger(json, QStringLiteral("id"));
    vendor.available = optionalBool(json, QStringLiteral("available")).value_or(false);
    vendor.qovaWarnings = optionalText(json, QStringLiteral("qova_warnings"));
    return vendor;
}

PaymentUrl PaymentUrl::fromMap(const QovaPayJson& json) {
    PaymentUrl url;
    if (json.isAbsent())
        return url;
    requireObject(json, "\"paymentUrls\"");
    url.bip21 = optionalText(json, QStringLiteral("BIP21"));
    for (const char* key : {"BIP72", "BIP72b", "BIP73", "BOLT11"})
        optionalText(json, QString::fromLatin1(key));
    return url;
}

CryptoPaymentData CryptoPaymentData::fromMap(const QovaPayJson& json) {
    requireObject(json, "a payment");
    CryptoPaymentData data;
    data.price = requiredText(json, QStringLiteral("price"));
    const std::optional<double> amountFrom = optionalReal(json, QStringLiteral("amount_from"));
    data.amountFrom = amountFrom ? realText(*amountFrom) : QString();
    const QovaPayJson urls = json[QStringLiteral("paymentUrls")];
    if (!urls.isAbsent())
        data.paymentUrls = PaymentUrl::fromMap(urls);
    data.address = requiredText(json, QStringLiteral("address"));
    return data;
}

QString paymentDataKey(QovaPayPaymentMethod method) {
    switch (method) {
    case QovaPayPaymentMethod::BTC:
        return QStringLiteral("BTC");
    case QovaPayPaymentMethod::BTC_LN:
        return QStringLiteral("BTC_LN");
    case QovaPayPaymentMethod::XMR:
        return QStringLiteral("XMR");
    case QovaPayPaymentMethod::LTC:
        return QStringLiteral("LTC");
    case QovaPayPaymentMethod::LTC_MWEB:
        return QStringLiteral("LTC_MWEB");
    case QovaPayPaymentMethod::ZEC:
        return QStringLiteral("ZEC_CHAIN");
    }
    return {};
}

const std::optional<CryptoPaymentData>& PaymentData::forMethod(QovaPayPaymentMethod method) const {
    switch (method) {
    case QovaPayPaymentMethod::BTC:
        return btc;
    case QovaPayPaymentMethod::BTC_LN:
        return btcLn;
    case QovaPayPaymentMethod::XMR:
        return xmr;
    case QovaPayPaymentMethod::LTC:
        return ltc;
    case QovaPayPaymentMethod::LTC_MWEB:
        return ltcMweb;
    case QovaPayPaymentMethod::ZEC:
        return zecChain;
    }
    return btc;
}

PaymentData PaymentData::fromMap(const QovaPayJson& json) {
    requireObject(json, "\"payment_data\"");
    PaymentData data;
    const auto read = [&json](QovaPayPaymentMethod method) -> std::optional<CryptoPaymentData> {
        const QovaPayJson member = json[paymentDataKey(method)];
        if (member.isAbsent())
            return std::nullopt;
        return CryptoPaymentData::fromMap(member);
    };
    data.btc = read(QovaPayPaymentMethod::BTC);
    data.btcLn = read(QovaPayPaymentMethod::BTC_LN);
    data.xmr = read(QovaPayPaymentMethod::XMR);
    data.ltc = read(QovaPayPaymentMethod::LTC);
    data.ltcMweb = read(QovaPayPaymentMethod::LTC_MWEB);
    data.zecChain = read(QovaPayPaymentMethod::ZEC);
    data.expirationTime =
        QDateTime::fromMSecsSinceEpoch(requiredInteger(json, QStringLiteral("expiration_time")))
            .toLocalTime();
    requiredInteger(json, QStringLiteral("invoice_time"));
    optionalInteger(json, QStringLiteral("commission"));
    return data;
}

OrderCard orderCardFromMap(const QovaPayJson& json) {
    requireObject(json, "an order card");
    OrderCard card;
    card.name = optionalText(json, QStringLiteral("name"));
    card.cardImageUrl = optionalText(json, QStringLiteral("card_image_url"));
    requiredInteger(json, QStringLiteral("card_id"));
    optionalInteger(json, QStringLiteral("external_id"));
    requiredText(json, QStringLiteral("price"));
    requiredInteger(json, QStringLiteral("quantity"));
    requiredText(json, QStringLiteral("currency_code"));
    return card;
}

QovaPayOrder QovaPayOrder::fromMap(const QovaPayJson& json) {
    requireObject(json, "an order");
    QovaPayOrder order;
    order.orderId = requiredText(json, QStringLiteral("order_id"));
    const QovaPayJson cards = json[QStringLiteral("cards")];
    if (!cards.value().isArray())
        typeError(QStringLiteral("cards"), "a list");
    // The first card line carries the order's amounts; without one the quantity is missing.
    const QovaPayJson first = cards.size() > 0 ? cards.at(0) : QovaPayJson(QJsonValue(QJsonObject()));
    requireObject(first, "an order card");
    order.subtotal = optionalText(first, QStringLiteral("subtotal")).value_or(QString());
    order.quantity = requiredInteger(first, QStringLiteral("quantity"));
    order.currencyCode = optionalText(first, QStringLiteral("currency_code")).value_or(QString());
    for (qsizetype i = 0; i < cards.size(); ++i)
        order.cards.push_back(orderCardFromMap(cards.at(i)));
    order.externalId = optionalText(json, QStringLiteral("external_id"));
    order.status = requiredText(json, QStringLiteral("status"));
    order.paymentData = PaymentData::fromMap(json[QStringLiteral("payment_data")]);
    requiredReal(json, QStringLiteral("amount_usd"));
    optionalText(json, QStringLiteral("vouchers"));
    return order;
}

std::optional<CryptoPaymentData> QovaPayOrder::getPaymentDataFor(std::optional<QovaPayPaymentMethod> method,
                                                                 const QovaPayOrder* order) {
    if (!method || !order)
        return std::nullopt;
    const std::optional<CryptoPaymentData>& data = order->paymentData.forMethod(*method);
    if (!data)
        return std::nullopt;
    const std::optional<QString> link = data->paymentUrls ? data->paymentUrls->bip21 : std::nullopt;
    if (!link || link->isEmpty())
        return data;
    const QUrl uri(*link);
    const QUrlQuery query(uri);
    CryptoPaymentData linked = *data;
    linked.address = uri.path(QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("amount")))
        linked.price = query.queryItemValue(QStringLiteral("amount"), QUrl::FullyDecoded);
    // The link is what is paid; it must name the order's own address and price.
    if (linked.address != data->address)
        return std::nullopt;
    if (linked.price != data->price) {
        const std::optional<QString> linkedPrice = canonicalDecimal(linked.price);
        if (!linkedPrice || linkedPrice != canonicalDecimal(data->price))
            return std::nullopt;
    }
    return linked;
}

} // namespace qv
