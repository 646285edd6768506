#pragma once
// The Exolix service's API version 2: rates (with the 422 of an amount below the minimum),
// transactions and transaction states from the ledger. Rate and creation requests must carry the
// expected "apiToken" (query or body), or they are refused with 401.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeExolix : public FakeSwapService {
public:
    QString apiKey;
    QJsonObject rate{{QStringLiteral("rate"), 0.05},
                     {QStringLiteral("minAmount"), QStringLiteral("0.01")},
                     {QStringLiteral("maxAmount"), 12}};
    // Rate requests whose amount is below this are answered 422 with it as "minAmount".
    std::optional<QString> minimum;
    // Answer every rate request below the minimum, whatever the amount.
    bool alwaysBelowMinimum = false;
    std::optional<int> forcedStatus;
    std::map<QString, QJsonObject> transactions;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
