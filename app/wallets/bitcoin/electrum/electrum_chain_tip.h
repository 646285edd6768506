#pragma once
// The highest block height the engine has learned from its Electrum server.

#include <QCoroTask>

#include <optional>

namespace qv {

class ElectrumClient;

class ElectrumChainTip {
public:
    explicit ElectrumChainTip(ElectrumClient& client) : m_client(client) {}

    // Asks the server and keeps the higher of its answer and the known tip; 0 when none is known.
    QCoro::Task<qint64> getUpdatedChainTip();
    // The known tip, or one server query when none is known yet; 0 when that fails too.
    QCoro::Task<qint64> getCurrentChainTip();

    std::optional<qint64> currentChainTip;

private:
    ElectrumClient& m_client;
};

} // namespace qv
