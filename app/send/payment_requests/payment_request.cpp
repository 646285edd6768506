#include "send/payment_requests/payment_request.h"

#include "core/money.h"
#include "core_services/lnurl.h"
#include "core_services/payment_uri.h"

#include <QUrlQuery>

namespace qv {

namespace {

// Query values as forms write them: "+" is a blank, then percent escapes; the first occurrence counts.
std::optional<QString> queryValue(const QUrlQuery& query, const QString& key) {
    for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (QUrl::fromPercentEncoding(name.toUtf8()) != key)
            continue;
        QString raw = value;
        raw.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(raw.toUtf8());
    }
    return std::nullopt;
}

std::optional<QString> nonEmpty(std::optional<QString> value) {
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// The whole-bitcoin amount of an invoice: "0" without one (or for a fraction of a satoshi).
QString invoiceAmount(const QString& invoice) {
    const std::optional<Money> amount = getBolt11Amount(invoice);
    return amount ? amount->toString() : QStringLiteral("0");
}

} // namespace

std::optional<QUrl> PaymentRequest::parseUri(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

PaymentRequest PaymentRequest::fromUri(const std::optional<QUrl>& uri) {
    PaymentRequest request;
    if (!uri)
        return request;
    const QUrlQuery query(*uri);
    const QString path = uri->path(QUrl::FullyDecoded);
    if (queryValue(query, QStringLiteral("pj")))
        request.pjUri = uri->toString(QUrl::FullyEncoded);
    request.address = queryValue(query, QStringLiteral("address")).value_or(path);
    try {
        request.amount = invoiceAmount(path);
    } catch (const std::exception&) {
        // Not an invoice: the amount comes from the query.
    }
    if (request.amount.isEmpty()) {
        request.amount = queryValue(query, QStringLiteral("tx_amount"))
                             .value_or(queryValue(query, QStringLiteral("amount")).value_or(QString()));
    }
    request.note = queryValue(query, QStringLiteral("tx_description"))
                       .value_or(queryValue(query, QStringLiteral("message")).value_or(QString()));
    request.scheme = uri->scheme().toLower();
    request.callbackUrl = queryValue(query, QStringLiteral("callback"));
    request.callbackMessage = queryValue(query, QStringLiteral("callbackMessage"));

    if (request.scheme == QLatin1String("ethereum")) {
        const ERC681URI erc681 = ERC681URI::fromUri(*uri);
        request.address = erc681.address();
        request.amount = erc681.amount();
        request.contractAddress = nonEmpty(erc681.contractAddress());
        request.rawAmount = erc681.uint256();
        if (path.contains(QLatin1Char('@')))
            request.chainId = erc681.chainId();
    } else if (request.scheme == QLatin1String("tron")) {
        request.contractAddress = nonEmpty(queryValue(query, QStringLiteral("token")));
    } else if (request.scheme == QLatin1String("solana")) {
        request.contractAddress = nonEmpty(queryValue(query, QStringLiteral("spl-token")));
    }
    if (request.scheme == QLatin1String("nano-gpt"))
        request.scheme = queryValue(query, QStringLiteral("type")).value_or(QStringLiteral("nano"));
    return request;
}

PaymentRequest PaymentRequest::fromBolt11(const QString& text) {
    PaymentRequest request;
    request.amount = invoiceAmount(text);
    request.address = text;
    request.scheme = QStringLiteral("lightning");
    return request;
}

PaymentRequest PaymentRequest::fromString(const QString& text) {
    try {
        return fromBolt11(text);
    } catch (const std::exception&) {
        // Not an invoice.
    }
    if (const std::optional<QUrl> uri = parseUri(text))
        return fromUri(uri);
    PaymentRequest request;
    request.address = text;
    return request;
}

PaymentRequest PaymentRequest::copyWith(const QString& newAmount, const QString& newNote) const {
    PaymentRequest copy = *this;
    copy.amount = newAmount;
    copy.note = newNote;
    return copy;
}

} // namespace qv
