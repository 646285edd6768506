#pragma once
// The SimpleSwap service's API version 1: estimates, ranges, exchange creation and exchanges with their
// states from the ledger. Every request must carry the expected "api_key" first, or it is refused with
// 401. `forcedStatus` answers every request with that status and a message object.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeSimpleSwap : public FakeSwapService {
public:
    QString apiKey;
    // By "code_from/code_to": the estimate text, or none for the JSON null.
    std::map<QString, std::optional<QString>> estimates;
    QJsonObject ranges{{QStringLiteral("min"), QStringLiteral("0.1")},
                       {QStringLiteral("max"), QStringLiteral("10")}};
    std::optional<int> forcedStatus;
    // What an exchange answer carries besides its state; by exchange id.
    std::map<QString, QJsonObject> exchanges;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
