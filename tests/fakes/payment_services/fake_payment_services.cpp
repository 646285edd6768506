#include "payment_services/fake_payment_services.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace qv::test {
namespace {

// Bech32 of a URL with the "lnurl" prefix, written here rather than taken from the code under test.
QString bech32Lnurl(const QByteArray& text) {
    static const char* charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    std::vector<int> data;
    int accumulator = 0, bits = 0;
    for (const char byte : text) {
        accumulator = ((accumulator << 8) | quint8(byte)) & 0xFFFF;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            data.push_back((accumulator >> bits) & 31);
        }
    }
    if (bits > 0)
        data.push_back((accumulator << (5 - bits)) & 31);
    const QByteArray hrp = "lnurl";
    std::vector<int> values;
    for (const char c : hrp)
        values.push_back(quint8(c) >> 5);
    values.push_back(0);
    for (const char c : hrp)
        values.push_back(quint8(c) & 31);
    values.insert(values.end(), data.begin(), data.end());
    values.insert(values.end(), 6, 0);
    const quint32 generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    quint32 check = 1;
    for (const int v : values) {
        const quint32 top = check >> 25;
        check = ((check & 0x1ffffff) << 5) ^ quint32(v);
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1)
                check ^= generator[i];
    }
    check ^= 1;
    QString out = QString::fromLatin1(hrp) + QLatin1Char('1');
    for (const int v : data)
        out += QLatin1Char(charset[v]);
    for (int i = 0; i < 6; ++i)
        out += QLatin1Char(charset[(check >> (5 * (5 - i))) & 31]);
    return out;
}

PaymentServiceRequest recorded(const FakeHttpRequest& request) {
    const QUrl url(QStringLiteral("http://x") + QString::fromUtf8(request.target));
    PaymentServiceRequest out;
    out.method = request.method;
    out.path = url.path();
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        out.query.insert(key, value);
    out.host = request.headers.value("host");
    return out;
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QString FakeOpenCryptoPayMerchant::lnurl() const {
    return bech32Lnurl(
               (QStringLiteral("https://") + m_host + QStringLiteral("/lnurlp/") + paymentId).toUtf8())
        .toUpper();
}

QString FakeOpenCryptoPayMerchant::webLink() const {
    return QStringLiteral("https://") + m_host + QStringLiteral("/pl/?lightning=") + lnurl();
}

QString FakeOpenCryptoPayMerchant::callback() const {
    return QStringLiteral("https://") + m_host + QStringLiteral("/cb/") + paymentId;
}

void FakeOpenCryptoPayMerchant::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const PaymentServiceRequest seen = recorded(request);
    requests.append(seen);
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        if (seen.path.startsWith(it.key())) {
            respond(it.value().first, "application/json", it.value().second);
            return;
        }
    }
    if (seen.path.startsWith(QLatin1String("/lnurlp/"))) {
        QJsonObject quote{{QStringLiteral("id"), quoteId}, {QStringLiteral("expiration"), expiration}};
        QJsonObject answer{{QStringLiteral("callback"), callback()},
                           {QStringLiteral("transferAmounts"), transferAmounts},
                           {QStringLiteral("quote"), quote}};
        if (displayName)
            answer.insert(QStringLiteral("displayName"), *displayName);
        respond(200, "application/json", json(answer));
    } else if (seen.path.startsWith(QLatin1String("/cb/"))) {
        const QString key = seen.query.value(QStringLiteral("method")) + QLatin1Char('/') +
                            seen.query.value(QStringLiteral("asset"));
        if (!paymentUris.contains(key)) {
            respond(404, "application/json",
                    json({{QStringLiteral("message"), QStringLiteral("unknown asset")}}));
            return;
        }
        respond(200, "application/json",
                json({{QStringLiteral("expiryDate"), expiration},
                      {QStringLiteral("uri"), paymentUris.value(key)}}));
    } else if (seen.path.startsWith(QLatin1String("/tx/"))) {
        respond(200, "application/json", json({{QStringLiteral("txId"), merchantTxId}}));
    } else if (seen.path.startsWith(QLatin1String("/cancel/")) && seen.method == "DELETE") {
        respond(200, "application/json", "{}");
    } else {
        respond(404, "text/plain", "not found");
    }
}

void FakeLnurlPayService::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const PaymentServiceRequest seen = recorded(request);
    requests.append(seen);
    if (seen.path.startsWith(QLatin1String("/.well-known/lnurlp/"))) {
        if (wellKnownOverride) {
            respond(wellKnownOverride->first, "application/json", wellKnownOverride->second);
            return;
        }
        const QString name = seen.path.mid(QStringLiteral("/.well-known/lnurlp/").size());
        QJsonObject answer{
            {QStringLiteral("callback"),
             QStringLiteral("https://") + m_host + QStringLiteral("/lnurlp/cb/") + name + callbackQuery},
            {QStringLiteral("maxSendable"), 100000000000.0},
            {QStringLiteral("minSendable"), 1000},
            {QStringLiteral("tag"), QStringLiteral("payRequest")},
            {QStringLiteral("metadata"),
             QStringLiteral("[[\"text/plain\",\"Pay ") + name + QStringLiteral("\"]]")}};
        for (const QString& key : removedKeys)
            answer.remove(key);
        for (auto it = replacedKeys.constBegin(); it != replacedKeys.constEnd(); ++it)
            answer.insert(it.key(), it.value());
        respond(200, "application/json", json(answer));
    } else if (seen.path.startsWith(QLatin1String("/lnurlp/cb/"))) {
        if (callbackOverride) {
            respond(callbackOverride->first, "application/json", callbackOverride->second);
            return;
        }
        respond(200, "application/json",
                json({{QStringLiteral("pr"), invoice}, {QStringLiteral("routes"), QJsonArray()}}));
    } else {
        respond(404, "text/plain", "not found");
    }
}

} // namespace qv::test
