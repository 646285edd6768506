#pragma once
// The XOSwap service's API version 3: asset searches by network, the rate lists of pairs, orders and
// order states from the ledger. A request that does not name the application in "App-Name" is refused
// with 403; `forcedStatus` answers every request with that status and an error object.

#include "swap_providers/fake_swap_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeXOSwap : public FakeSwapService {
public:
    // The search answer of each network name, whatever the query; an unknown network answers [].
    std::map<QString, QJsonArray> assets;
    // The rate list of each pair id; an unknown pair answers 404.
    std::map<QString, QJsonArray> rates;
    // Orders as the status requests answer them, without their state (from the ledger); new orders
    // are added here.
    std::map<QString, QJsonObject> orders;
    // Where new orders are paid; the paying tests set an address of their peer.
    QString depositAddress = QStringLiteral("bc1qxoswapdeposit");
    std::optional<QString> depositTag;
    // The deposit amount of new orders; the order's own amount when none.
    std::optional<QString> depositAmount;
    std::optional<int> forcedStatus;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
