#pragma once
// The SideShift service's API version 2 under "/api": permissions, pairs, quotes, shifts and shift
// states from the ledger. `forcedStatus` answers every request with that status and an error object.

#include "swap_providers/fake_swap_service.h"

#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeSideShift : public FakeSwapService {
public:
    struct Pair {
        std::optional<QString> min, max;
        QString rate;
    };
    // By "coin-network/coin-network".
    std::map<QString, Pair> pairs;
    bool createShift = true;
    std::optional<int> forcedStatus;
    // What a shift status answer carries besides its state; by shift id.
    std::map<QString, QJsonObject> shifts;
    QString depositAddress = QStringLiteral("bc1qsideshiftdeposit");

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_created = 0;
};

} // namespace qv::test
