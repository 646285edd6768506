#pragma once
// The LetsExchange service: info and reverted info, transaction and reverted transaction, and
// transaction states from the ledger. A request without the expected "Authorization" header is refused
// with 401; `forcedStatus` answers every request with that status and a text body.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeLetsExchange : public FakeSwapService {
public:
    QString apiKey;
    // The info answer; "amount" is what a deposit or (reverted) receive amount of 1 gives.
    QJsonObject info{{QStringLiteral("min_amount"), QStringLiteral("0.01")},
                     {QStringLiteral("max_amount"), QStringLiteral("5")},
                     {QStringLiteral("amount"), QStringLiteral("150")},
                     {QStringLiteral("rate_id"), QStringLiteral("rate-42")}};
    std::optional<int> forcedStatus;
    // What a status answer carries besides its state; by transaction id.
    std::map<QString, QJsonObject> transactions;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
