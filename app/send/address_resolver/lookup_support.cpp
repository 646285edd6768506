#include "send/address_resolver/lookup_support.h"

#include "core/qova_exception.h"

#include <QJsonDocument>

#include <algorithm>

namespace qv {

const std::vector<CryptoCurrency::Ptr>& commonLookupCurrencies() {
    namespace cr = currency_raw;
    static const std::vector<CryptoCurrency::Ptr> list = [] {
        std::vector<CryptoCurrency::Ptr> out;
        for (int raw : {cr::xmr,       cr::btc, cr::ltc, cr::bch,   cr::trx,  cr::xno,  cr::sol, cr::eth,
                        cr::maticpoly, cr::xrp, cr::ada, cr::zaddr, cr::zec,  cr::dash, cr::xlm, cr::ton,
                        cr::kas,       cr::dcr, cr::wow, cr::zano,  cr::doge, cr::btcln})
            out.push_back(CryptoCurrency::deserialize(raw));
        return out;
    }();
    return list;
}

namespace lookup {

CryptoCurrency::Ptr currency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

bool contains(const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency::Ptr& currency) {
    const CryptoCurrencyPtrEqual same;
    return std::any_of(list.begin(), list.end(),
                       [&](const CryptoCurrency::Ptr& c) { return same(c, currency); });
}

QJsonObject jsonObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("invalid JSON: ") + error.errorString());
    if (!document.isObject())
        throw FormatException(QStringLiteral("JSON answer is no object"));
    return document.object();
}

QUrl join(const QString& origin, const QString& encodedPathAndQuery) {
    QString base = origin;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl::fromEncoded((base + encodedPathAndQuery).toUtf8(), QUrl::StrictMode);
}

ParsedAddress record(AddressSource source, CurrencyAddressMap addresses, QString name,
                     QString profileImageUrl, QString profileName) {
    ParsedAddress out;
    out.addresses = std::move(addresses);
    out.source = source;
    out.name = std::move(name);
    out.profileImageUrl = std::move(profileImageUrl);
    out.profileName = std::move(profileName);
    return out;
}

std::vector<ParsedAddress> single(AddressSource source, CurrencyAddressMap addresses, QString name,
                                  QString profileImageUrl, QString profileName) {
    std::vector<ParsedAddress> out;
    out.push_back(record(source, std::move(addresses), std::move(name), std::move(profileImageUrl),
                         std::move(profileName)));
    return out;
}

CurrencyAddressMap only(const CryptoCurrency::Ptr& currency, const QString& address) {
    CurrencyAddressMap out;
    out.emplace(currency, address);
    return out;
}

} // namespace lookup

} // namespace qv
