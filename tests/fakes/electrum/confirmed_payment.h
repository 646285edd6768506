#pragma once
// One confirmed payment to an address, served by a FakeElectrumServer: the transaction and the parent it
// spends (a wallet that looks up its inputs finds them), a few blocks under the server's tip, added to the
// address's history, unspent outputs, balance and status; the address's subscribers are told.

#include "electrum/fake_electrum_server.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv::btc {
struct Network;
}

namespace qv::test {

struct ServedPayment {
    QString txid;
    QString scriptHash;
    int height = 0;
};

// The payment confirmed `confirmations` blocks deep (the tip holds at least that many blocks) on the
// network (none: Bitcoin's main network); `salt` tells payments to the same address apart. None when the
// address is not one of the network's.
std::optional<ServedPayment> serveConfirmedPayment(FakeElectrumServer& server, const QString& address,
                                                   qint64 value, std::uint8_t salt = 1,
                                                   int confirmations = 10,
                                                   const btc::Network* network = nullptr);

} // namespace qv::test
