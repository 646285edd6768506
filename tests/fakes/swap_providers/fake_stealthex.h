#pragma once
// The StealthEX service's API version 4: estimates, ranges, exchanges and exchange states from the
// ledger. A request without the expected "Authorization" header is refused with 401; `forcedStatus`
// answers every request with that status and a text body.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeStealthEx : public FakeSwapService {
public:
    QString apiKey;
    // The estimate answer's body, exactly (so that 5 and 5.0 can differ).
    QByteArray estimate =
        R"({"estimated_amount":0.5,"rate":{"id":"rate-9","valid_until":"2026-03-01T12:10:00.000Z"}})";
    QJsonObject range{{QStringLiteral("min_amount"), 0.001},
                      {QStringLiteral("max_amount"), QStringLiteral("3.5")}};
    std::optional<int> forcedStatus;
    // What a status answer carries besides its state; by exchange id.
    std::map<QString, QJsonObject> exchanges;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
