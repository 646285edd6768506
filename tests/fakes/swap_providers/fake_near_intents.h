#pragma once
// The NEAR Intents one-click API: the token list, dry and real quotes, and deposit states from the
// ledger. A real quote hands out `depositAddress` (and `depositMemo` for a memo deposit) and is then
// known to the status request; `forcedStatus` answers every request with that status and an error.

#include "swap_providers/fake_swap_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeNearIntents : public FakeSwapService {
public:
    QJsonArray tokens;
    // The quote's status: only 201 is an answer to the client.
    int quoteStatus = 201;
    // The formatted amounts every quote carries; absent when null.
    QJsonValue amountInFormatted = QStringLiteral("1.15");
    QJsonValue amountOutFormatted = QStringLiteral("0.023");
    // Where real quotes are paid; the paying tests set an address of their peer.
    QString depositAddress = QStringLiteral("bc1qnearintentsdeposit");
    QString depositMemo = QStringLiteral("4011");
    // Status answers besides their state, by deposit address; real quotes are added here.
    std::map<QString, QJsonObject> statuses;
    std::optional<int> forcedStatus;

protected:
    Answer answer(const FakeHttpRequest& request) override;
};

} // namespace qv::test
