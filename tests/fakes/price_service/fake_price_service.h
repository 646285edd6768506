#pragma once
// The price service's "/v3/rates": a series from "start" to "end" at "interval" (price = seconds / 1000),
// optionally with one point off the grid; a latest-price question (no "start") is answered with
// `latestPrice`; or one of the faulty answers. Every request is recorded.

#include "http/fake_http_server.h"

#include <QList>

namespace qv::test {

class FakePriceService : public FakeHttpServer {
public:
    enum class Answer {
        series,
        serverError,
        notJson,
        priceNotANumber,
        keyNotAnInteger,
        noResults,
        resultsNotAnObject,
        severalPrices, // the latest price, then a later and a smaller one
        oversized,     // a valid answer padded past any price answer's size
    };
    Answer answer = Answer::series;
    bool addOffGridPoint = false;
    // The service has no prices before this second.
    qint64 historyFrom = 0;
    double latestPrice = 151.2;
    QList<FakeHttpRequest> requests;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) override;
};

} // namespace qv::test
