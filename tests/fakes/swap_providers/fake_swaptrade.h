#pragma once
// The SwapTrade service: the coin list with each coin's networks, rates, orders and order states from
// the ledger. Every answer is a JSON object with a "success" flag; refusals carry an "errors" list or a
// "message". `forcedStatus` answers every request with that status and a text.

#include "swap_providers/fake_swap_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeSwapTrade : public FakeSwapService {
public:
    // The coin objects of the coin list, as the service writes them.
    QJsonArray coins;
    // The coin list is refused with this message instead.
    std::optional<QString> coinsRefusal;
    // Receive units per deposit unit of every pair of listed coins.
    double rate = 0.5;
    // When set, the rate answer's "price" exactly.
    std::optional<QJsonValue> price;
    // The deposit address of new orders: an address of the test's peer, which the test sets; no order
    // is made without one.
    QString depositAddress;
    std::optional<int> forcedStatus;
    // What a status answer carries besides its state and id; by order id.
    std::map<QString, QJsonObject> orders;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    bool isListed(const QString& coin) const;
    int m_created = 0;
};

} // namespace qv::test
