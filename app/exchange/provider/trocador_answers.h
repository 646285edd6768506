#pragma once
// The Trocador aggregator's answers read into plain values, and its ticker and network names. Nothing
// here touches the network: an answer that cannot be used throws ServerResponseException.

#include "core/crypto_currency.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The exact texts of the numbers of a JSON text, by their path ("/list/0/eta"): the aggregator's whole
// numbers and reals differ where the parsed values cannot tell 5 from 5.0. The text must be valid JSON.
using JsonNumberTokens = QHash<QString, QByteArray>;
JsonNumberTokens jsonNumberTokens(const QByteArray& json);

// A member's value as text: the given default for a missing or null one, a text as it is, a whole
// number as written, a real in its shortest form ("5.0"), anything else in its JSON form. `token` is
// the number's text as the answer wrote it.
QString trocadorSafeString(const QJsonObject& object, const QString& key, const QString& fallback = {},
                           const std::optional<QByteArray>& token = std::nullopt);
// A value's text form read as a real; 0 when it does not read as a finite number.
double trocadorNumber(const QString& textForm);

// One partner exchange of the aggregator.
struct TrocadorPartners {
    QString name;                           // empty when the answer gives none
    QString rating = QStringLiteral("N/A"); // the letter grade; "N/A" when the answer gives none

    // "insurance" and "eta" must be reals (a whole number is refused) or null, "enabledmarkup" a
    // boolean or null; `tokens` are the partner object's number texts by member name.
    static TrocadorPartners fromJson(const QJsonObject& object, const QHash<QString, QByteArray>& tokens);
};
// The "/exchanges" answer: the partners without those rated "D", ordered by rating text.
QList<TrocadorPartners> trocadorPartnerList(const QByteArray& body);

struct TrocadorCoinLimits {
    std::optional<double> min;
    std::optional<double> max;
};
// The "/coin" answer: none when its maximum is 0. An empty list fails with "No data".
std::optional<TrocadorCoinLimits> trocadorCoinLimits(const QByteArray& body);

struct TrocadorRateAnswer {
    double amountFrom = 0;
    double amountTo = 0;
    QString tradeId;
    bool hasQuotes = false; // "quotes" is an object
    QStringList providers;  // each quote's "provider", in order; empty for a null one
    QJsonObject json;
};
TrocadorRateAnswer trocadorRateAnswer(const QByteArray& body);

// The "/new_trade" answer of a created trade, each member's text (empty when missing).
struct TrocadorNewTrade {
    QString tradeId, addressProvider, refundAddress, status, addressUser, date, password, idProvider,
        provider, amountFrom, amountTo, addressProviderMemo;
    QJsonObject json; // without the password
};
TrocadorNewTrade trocadorNewTrade(const QByteArray& body);
// The message of a refused "/new_trade": the error, a line break, then the explanation.
QString trocadorTradeRefusal(const QByteArray& body);

// The "/trade" answer: the first trade of the list.
struct TrocadorTradeStatus {
    QString tradeId;
    CryptoCurrency::Ptr from;
    CryptoCurrency::Ptr to;
    std::optional<QString> addressUser, refundAddress, addressProvider, password, idProvider, provider,
        extraId, date;
    QString amountFrom; // "0" when missing
    QString status;
};
TrocadorTradeStatus trocadorTradeStatus(const QByteArray& body);

// The aggregator's ticker and network of a currency, and its network name back as a currency tag.
QString trocadorTicker(const CryptoCurrency& currency);
QString trocadorNetwork(const CryptoCurrency& currency);
QString trocadorTagOfNetwork(const QString& network);
// The currency of a ticker and network of the aggregator, or null.
CryptoCurrency::Ptr trocadorCurrency(const QString& ticker, const QString& network);

} // namespace qv
