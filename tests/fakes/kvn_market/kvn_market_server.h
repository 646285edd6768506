#pragma once
// The public pair API and pool data API of the product token on 127.0.0.1 over TLS: the pair page and
// the trades are scripted bodies; candles come in pages of "limit" buckets ending at a set time,
// honouring "before_timestamp". Every request is recorded.

#include "http/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv::test {

// Test addresses of the market, in mixed case where the services must compare in lower case.
inline const QString kKvnToken = QStringLiteral("0x00000000000000000000000000000000000C0DE1");
inline const QString kWbnbToken = QStringLiteral("0x00000000000000000000000000000000000B0B01");
inline const QString kKvnPair = QStringLiteral("0x000000000000000000000000000000000000Fa1A");

class KvnMarketServer : public FakeHttpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
    };

    KvnMarketServer();
    // "127.0.0.1:port", as the market-data host setting holds it.
    QString host() const;

    Answer pairs;
    Answer trades;
    // Candle pages: buckets of `candleSeconds` whose last one starts at `lastCandle`, none before
    // `firstCandle`; the bucket ending a page is the newest one at or before "before_timestamp".
    qint64 lastCandle = 0;
    qint64 firstCandle = 0;
    qint64 candleSeconds = 86400;
    // Answered instead of generated pages when set (status 200 unless `candleStatus` says otherwise).
    std::optional<QByteArray> candleBody;
    int candleStatus = 200;
    QString candleToken = kKvnToken;
    // Extra candles put into every page, as [t, o, h, l, c, v].
    QJsonArray extraCandles;

    QList<FakeHttpRequest> requests;
    // Requests whose path ends with this text.
    int countFor(const QString& pathEnd) const;

    // ---- fixtures ----
    static QJsonObject pair(double priceUsd, double liquidityUsd, const QString& base = kKvnToken);
    static QByteArray pairsBody(const QJsonArray& list);
    // One valid trade; `kind` empty: the direction's own kind.
    static QJsonObject trade(const QString& id, bool isBuy, const QString& time, QJsonValue volume = 12.5,
                             QJsonValue price = 0.0123, const QString& kind = {});
    static QByteArray tradesBody(const QJsonArray& list);

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) override;

private:
    QByteArray candlePage(int limit, std::optional<qint64> before) const;
};

} // namespace qv::test
