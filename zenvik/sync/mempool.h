#pragma once
// The mempool watcher: each unconfirmed transaction is trial-decrypted with every account's viewing keys
// and matched against the accounts' unspent nullifiers, transparent outpoints and addresses; one that
// touches an account is posted with its per-account amounts and the notes it brings. Each new chain tip
// is posted as its height.

// The records' codecs come before the sink that writes them.
#include "bridge_ops.h"
#include "db/sqlite.h"
#include "net/lwd_server.h"
#include "sync/cancel.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zenvik::sync {

// What the watcher knows of the database's accounts, read again at every new tip.
class MempoolAccounts {
public:
    MempoolAccounts(const zcash_trees::Network& network, db::Connection& c);
    ~MempoolAccounts();
    MempoolAccounts(MempoolAccounts&&) noexcept;
    MempoolAccounts& operator=(MempoolAccounts&&) noexcept;

    // Nothing when the transaction touches no account. `height`: the height it would be mined at.
    std::optional<wire::MempoolTx> match(const zcash_protocol::Transaction& tx, std::uint32_t height) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// Watches until `cancel` fires (or its senders are gone) or the server fails; a failure is posted as the
// stream's error. `poll` is the pause after a mempool stream that ended while the tip stayed the same.
using ServerOpener = std::function<boost::asio::awaitable<std::unique_ptr<net::LwdServer>>()>;
using ConnectionOpener = std::function<std::shared_ptr<db::Connection>()>;
boost::asio::awaitable<void> watch_mempool(zcash_trees::Network network, ConnectionOpener connection,
                                           ServerOpener open, bridge::Sink<wire::MempoolMsg> sink,
                                           CancelReceiver cancel, std::chrono::milliseconds poll);

} // namespace zenvik::sync
