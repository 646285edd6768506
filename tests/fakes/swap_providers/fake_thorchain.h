#pragma once
// A THORChain node's quote and transaction status, and Midgard's THORName lookup, on one server.
// Statuses come from the ledger as the name of the last completed stage.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeThorChain : public FakeSwapService {
public:
    QJsonObject quote{{QStringLiteral("expected_amount_out"), QStringLiteral("150000000")},
                      {QStringLiteral("recommended_min_amount_in"), QStringLiteral("250000")},
                      {QStringLiteral("inbound_address"), QStringLiteral("bc1qvault")},
                      {QStringLiteral("memo"), QStringLiteral("=:ETH.ETH:0xdest:0/1/0:qovawallet:175")}};
    // Quote answers of status 200 carry this text instead, when set.
    std::optional<QByteArray> quoteBody;
    std::optional<int> forcedStatus;
    // The "tx" object of each deposit hash (without "0x"); its stages follow the ledger.
    std::map<QString, QJsonObject> deposits;
    std::map<QString, QJsonObject> thorNames;

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
