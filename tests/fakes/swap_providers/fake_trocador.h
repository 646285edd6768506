#pragma once
// The Trocador aggregator's API: partners, coin limits, quotes from several partners, trades opened
// with one partner and their states from the ledger. Every request but the partner list needs the
// "API-Key" header (the partner list the "api_key" parameter), else 401; `forcedStatus` answers every
// request with that status and an error object.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace qv::test {

class FakeTrocador : public FakeSwapService {
public:
    QString apiKey;
    // A path the API sits under ("/api"), taken off every request's path.
    QString base;
    // The partner-list answer, exactly (so that 5 and 5.0 can differ).
    QByteArray exchanges = R"({"list":[{"name":"Godex","rating":"B","insurance":0.02,"enabledmarkup":true,)"
                           R"("eta":15.0},{"name":"Exch","rating":"A","insurance":null,"eta":null},)"
                           R"({"name":"Quantex","rating":"D"},{"name":"NeroSwap"},)"
                           R"({"name":"Swapter","rating":"A","eta":7.5}]})";
    // The "/coin" answer, exactly.
    QByteArray coin = R"([{"ticker":"btc","network":"Mainnet","minimum":0.0001,"maximum":20.5}])";
    // The partners that quote each rate, in order.
    QStringList quoteProviders{QStringLiteral("Exch"), QStringLiteral("Godex"), QStringLiteral("Swapter")};
    // The "trade_id" of the next rate answers.
    QString rateTradeId = QStringLiteral("rate-1");
    // Units received per unit sent.
    double rate = 0.25;
    std::optional<int> forcedStatus;
    QString depositAddress = QStringLiteral("bc1qtrocadordeposit");
    // What a trade answer carries besides its id and state; by trade id. New trades are added here.
    std::map<QString, QJsonObject> trades;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
