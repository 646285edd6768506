#pragma once
// The ChangeNOW service's API version 2: ranges, estimates, exchanges and exchange states from the
// ledger. A request without the expected "x-changenow-api-key" header is refused with 401. Every
// estimate carries a new quote id ("rate-1", "rate-2", ...), and a fixed-rate exchange is refused
// unless it names the latest one. `forcedStatus` answers every request with that status and a text.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeChangeNow : public FakeSwapService {
public:
    QString apiKey;
    QJsonObject range{{QStringLiteral("minAmount"), 0.002},
                      {QStringLiteral("maxAmount"), QStringLiteral("12.5")}};
    // Receive units per deposit unit of the estimates and of floating exchanges.
    double rate = 0.5;
    // When set, the estimate answer's body exactly (its quote id included, if any).
    std::optional<QByteArray> estimate;
    // The deposit address of new exchanges: an address of the test's peer, which the test sets; no
    // exchange is made without one.
    QString depositAddress;
    std::optional<int> forcedStatus;
    // What a status answer carries besides its state; by exchange id.
    std::map<QString, QJsonObject> exchanges;

    // The quote id of the latest estimate; empty before the first.
    QString latestRateId() const;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_quoted = 0;
    int m_created = 0;
};

} // namespace qv::test
