#include "giftcards/fake_qova_pay.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringEncoder>

namespace qv::test {

namespace {

QJsonObject card(int id, const QString& name, const QString& type, const QString& country,
                 const QString& currency, const QString& min, const QString& minUsd, const QString& max) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("description"), QStringLiteral("<p>Spend it online &amp; in stores.</p>")},
        {QStringLiteral("terms_and_conditions"), QStringLiteral("No refunds.")},
        {QStringLiteral("how_to_use"), QStringLiteral("Enter the code at checkout.")},
        {QStringLiteral("card_image_url"), QStringLiteral("https://127.0.0.1/cards/") + QString::number(id)},
        {QStringLiteral("country"), country},
        {QStringLiteral("currency_code"), currency},
        {QStringLiteral("min_value"), min},
        {QStringLiteral("min_value_usd"), minUsd},
        {QStringLiteral("max_value"), max},
        {QStringLiteral("max_value_usd"), max},
        {QStringLiteral("denominations"),
         QJsonArray{QJsonObject{{QStringLiteral("value"), QStringLiteral("25")},
                                {QStringLiteral("usd_value"), 27.5},
                                {QStringLiteral("card_id"), QString::number(id)}}}}};
}

QJsonObject vendor(int id, const QString& name, const QString& country, const QJsonArray& cards) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("country"), country},
                       {QStringLiteral("available"), true},
                       {QStringLiteral("qova_warnings"), QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("cards"), cards}};
}

// A card's picture: a blue PNG of 8 by 5 pixels.
constexpr const char* kCardPicture =
    "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAFCAIAAAD38zoCAAAAEUlEQVR4nGPQqDiBFTHQQQIAo+A4QUWS3wIAAAAASUVORK5CYII=";

QString bearer(const FakeHttpRequest& request) {
    return QString::fromUtf8(request.headers.value("authorization"));
}

} // namespace

std::map<int, QJsonArray> FakeQovaPay::sampleVendorPages() {
    const QString de = QStringLiteral("Germany");
    return {
        {1,
         QJsonArray{
             // A gift card whose name carries markup.
             vendor(101, QStringLiteral("<b>Bean</b> &amp; Leaf"), de,
                    QJsonArray{card(1001, QStringLiteral("Bean &amp; <i>Leaf</i>"), QStringLiteral("gift"),
                                    de, QStringLiteral("EUR"), QStringLiteral("5"), QStringLiteral("5"),
                                    QStringLiteral("200"))}),
             // Three prepaid cards, listed out of order of their minimums.
             vendor(102, QStringLiteral("Lumen Prepaid"), de,
                    QJsonArray{card(1021, QStringLiteral("Lumen 50"), QStringLiteral("prepaid"), de,
                                    QStringLiteral("EUR"), QStringLiteral("50"), QStringLiteral("54"),
                                    QStringLiteral("500")),
                               card(1022, QStringLiteral("Lumen 10"), QStringLiteral("prepaid"), de,
                                    QStringLiteral("EUR"), QStringLiteral("10"), QStringLiteral("11"),
                                    QStringLiteral("100")),
                               card(1023, QStringLiteral("Lumen 25"), QStringLiteral(" PREPAID "), de,
                                    QStringLiteral("EUR"), QStringLiteral("25"), QStringLiteral("27"),
                                    QStringLiteral("250"))}),
             // A prepaid and a gift card of one vendor.
             vendor(103, QStringLiteral("Harbor Mixed"), de,
                    QJsonArray{card(1031, QStringLiteral("Harbor Prepaid"), QStringLiteral("prepaid"), de,
                                    QStringLiteral("EUR"), QStringLiteral("20"), QStringLiteral("22"),
                                    QStringLiteral("300")),
                               card(1032, QStringLiteral("Harbor Gift"), QStringLiteral("gift"), de,
                                    QStringLiteral("EUR"), QStringLiteral("15"), QStringLiteral("16"),
                                    QStringLiteral("150"))}),
         }},
        {2,
         QJsonArray{
             // The service names the country in two ways.
             vendor(201, QStringLiteral("Thames Books"), QStringLiteral("UK"),
                    QJsonArray{card(2011, QStringLiteral("Thames Books"), QStringLiteral("gift"),
                                    QStringLiteral("United Kingdom"), QStringLiteral("GBP"),
                                    QStringLiteral("10"), QStringLiteral("12.7"), QStringLiteral("100"))}),
             // Its only card belongs to another country.
             vendor(202, QStringLiteral("Elsewhere Travel"), de,
                    QJsonArray{card(2021, QStringLiteral("Elsewhere Travel"), QStringLiteral("gift"),
                                    QStringLiteral("France"), QStringLiteral("EUR"), QStringLiteral("10"),
                                    QStringLiteral("11"), QStringLiteral("100"))}),
         }},
    };
}

void FakeQovaPay::servePictures() {
    for (auto& [page, vendors] : vendorPages) {
        QJsonArray changed;
        for (const QJsonValue& v : vendors) {
            QJsonObject vendor = v.toObject();
            QJsonArray cards;
            for (const QJsonValue& c : vendor.value(QStringLiteral("cards")).toArray()) {
                QJsonObject card = c.toObject();
                const QString id = QString::number(card.value(QStringLiteral("id")).toInt());
                card.insert(QStringLiteral("card_image_url"), url() + QStringLiteral("/cards/") + id);
                cards.append(card);
            }
            vendor.insert(QStringLiteral("cards"), cards);
            changed.append(vendor);
        }
        vendors = changed;
    }
}

FakeRampService::Answer FakeQovaPay::answerJson(const Answer& a) const {
    if (!latin1)
        return a;
    QStringEncoder encoder(QStringEncoder::Latin1);
    return {a.status, QByteArray(encoder.encode(QString::fromUtf8(a.body))),
            "application/json; charset=iso-8859-1"};
}

FakeRampService::Answer FakeQovaPay::answer(const FakeHttpRequest& request) {
    const QByteArray path = pathOf(request);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = body.value(QStringLiteral("email")).toString();
    const Answer refused =
        answer(401, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Invalid token.")}});
    // The request parser drops a trailing blank, so an empty key arrives as "Api-Key".
    const bool keyed = bearer(request) == (QStringLiteral("Api-Key ") + apiKey).trimmed();
    const bool tokened = bearer(request) == QStringLiteral("Token ") + issuedToken;

    if (path == "/api/marketplace/vendors" && request.method == "GET") {
        if (vendorsAnswer)
            return *vendorsAnswer;
        if (!keyed)
            return refused;
        const QUrlQuery query = queryOf(request);
        const auto page = vendorPages.find(query.queryItemValue(QStringLiteral("page")).toInt());
        if (page == vendorPages.end())
            return answerJson(
                answer(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Invalid page.")}}));
        const QString search = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded)
                                   .replace(QLatin1Char('+'), QLatin1Char(' '));
        QJsonArray results;
        for (const QJsonValue& v : page->second) {
            if (search.isEmpty() ||
                v.toObject().value(QStringLiteral("name")).toString().contains(search, Qt::CaseInsensitive))
                results.append(v);
        }
        return answerJson(answer(200, QJsonObject{{QStringLiteral("count"), results.size()},
                                                  {QStringLiteral("results"), results}}));
    }
    if (path.startsWith("/cards/") && request.method == "GET")
        return {200, QByteArray::fromBase64(kCardPicture), "image/png"};
    if (path == "/api/accounts/auth" && request.method == "POST") {
        if (signInAnswer)
            return *signInAnswer;
        if (!keyed)
            return refused;
        return answerJson(answer(
            200,
            QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), email.toLower()}}}}));
    }
    if (path == "/api/accounts/auth/verify" && request.method == "POST") {
        if (verifyAnswer)
            return *verifyAnswer;
        if (!keyed)
            return refused;
        if (body.value(QStringLiteral("otp")).toString() != code)
            return answerJson(
                answer(200, QJsonObject{{QStringLiteral("error"), QStringLiteral("Invalid code.")}}));
        return answerJson(answer(
            200,
            QJsonObject{{QStringLiteral("token"), issuedToken},
                        {QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), email.toLower()}}}}));
    }
    if (path == "/api/accounts/logout" && request.method == "POST")
        return answer(keyed ? logoutStatus : 401, QJsonObject{});
    if (path == "/api/orders/order" && request.method == "POST") {
        if (orderFailure)
            return *orderFailure;
        if (!tokened)
            return refused;
        return createOrder(request);
    }
    if (path.startsWith("/api/orders/order/") && request.method == "GET") {
        if (orderFailure)
            return *orderFailure;
        if (!tokened)
            return refused;
        const auto found = orders.find(QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(18))));
        if (found == orders.end())
            return answer(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found.")}});
        return answerJson({200, orderText(found->second.body, found->second.status)});
    }
    return answer(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found.")}});
}

FakeRampService::Answer FakeQovaPay::createOrder(const FakeHttpRequest& request) {
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
    const QString id = QStringLiteral("QP-") + QString::number(m_nextOrder++);
    const QString price = asked.value(QStringLiteral("price")).toString();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QJsonObject payment{{QStringLiteral("expiration_time"), now + 15 * 60 * 1000},
                        {QStringLiteral("invoice_time"), now},
                        {QStringLiteral("commission"), QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("BTC_LN"), QJsonValue(QJsonValue::Null)}};
    for (const auto& [currency, address] : paymentAddresses) {
        const QString amount =
            paymentPrices.count(currency) ? paymentPrices.at(currency) : QStringLiteral("1.0");
        const QString scheme = currency == QLatin1String("BTC")   ? QStringLiteral("bitcoin:")
                               : currency == QLatin1String("LTC") ? QStringLiteral("litecoin:")
                                                                  : QString();
        QJsonValue urls(QJsonValue::Null);
        if (!scheme.isEmpty())
            urls = QJsonObject{{QStringLiteral("BIP21"),
                                scheme + address + QStringLiteral("?amount=") + linkAmount.value_or(amount)},
                               {QStringLiteral("BIP72"), QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("BIP72b"), QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("BIP73"), QJsonValue(QJsonValue::Null)},
                               {QStringLiteral("BOLT11"), QJsonValue(QJsonValue::Null)}};
        payment.insert(currency, QJsonObject{{QStringLiteral("price"), amount},
                                             {QStringLiteral("amount_from"), QStringLiteral("12.50")},
                                             {QStringLiteral("paymentUrls"), urls},
                                             {QStringLiteral("address"), address}});
    }
    const QJsonObject line{{QStringLiteral("card_id"), asked.value(QStringLiteral("card_id"))},
                           {QStringLiteral("external_id"), QJsonValue(QJsonValue::Null)},
                           {QStringLiteral("name"), QStringLiteral("Bean & Leaf")},
                           {QStringLiteral("card_image_url"), url() + QStringLiteral("/cards/1001")},
                           {QStringLiteral("price"), price},
                           {QStringLiteral("subtotal"), price},
                           {QStringLiteral("quantity"), asked.value(QStringLiteral("quantity"))},
                           {QStringLiteral("currency_code"), QStringLiteral("EUR")}};
    const QJsonObject order{{QStringLiteral("order_id"), id},
                            {QStringLiteral("external_id"), QStringLiteral("ext-") + id},
                            {QStringLiteral("cards"), QJsonArray{line}},
                            {QStringLiteral("amount_usd"), QStringLiteral("13.50")},
                            {QStringLiteral("vouchers"), QJsonValue(QJsonValue::Null)},
                            {QStringLiteral("payment_data"), payment}};
    orders[id] = StoredOrder{QStringLiteral("new"), order};
    return answerJson({201, orderText(order, QStringLiteral("new"))});
}

QByteArray FakeQovaPay::orderText(const QJsonObject& body, const QString& status) {
    QJsonObject answered = body;
    answered.insert(QStringLiteral("status"), status);
    // The service writes these as reals: a JSON writer would drop the fraction of a whole value.
    static const QRegularExpression reals(
        QStringLiteral("\"(amount_usd|amount_from)\":\"(-?[0-9]+\\.[0-9]+)\""));
    return QString::fromUtf8(json(answered)).replace(reals, QStringLiteral("\"\\1\":\\2")).toUtf8();
}

} // namespace qv::test
