#pragma once
// What the synchronisation tests share: a coroutine run to its end on a test's own io_context, and a
// scratch database on the regression-test network with accounts made as the application makes them.

#include "account/account.h"
#include "scratch_database.h"

#include "zcash_protocol/address.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zenvik::test {

namespace asio = boost::asio;
namespace zp = zcash_protocol;

template <typename T> T run_task(asio::io_context& io, asio::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        failure = e;
        if (!e)
            result = std::move(value);
        done = true;
    });
    io.restart();
    while (!done)
        io.run_one();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline const std::string kSyncPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

struct SyncDatabase : ScratchDatabase {
    zcash_trees::Network network = zcash_trees::Network::regtest(false);

    std::uint32_t phrase_account(const std::string& name, std::uint32_t aindex = 0, std::uint32_t birth = 1,
                                 bool use_internal = true) {
        wire::NewAccount na;
        na.name = name;
        na.restore = true;
        na.key = kSyncPhrase;
        na.aindex = aindex;
        na.birth = birth;
        na.useInternal = use_internal;
        return account::new_account(network, c, na);
    }
    // The account's derived transparent address of that chain and index.
    std::optional<zp::TransparentAddress> taddress(std::uint32_t account, std::uint32_t scope, std::uint32_t dindex) {
        auto s = c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ? AND scope = ? AND "
                           "dindex = ?");
        s.bind_all(account, scope, dindex);
        if (!s.step())
            return std::nullopt;
        return zp::decode_transparent_address(s.text(0), network.network_type());
    }
    // The account's derived address there, or a further one stored as address derivation stores it (the key is
    // not needed here).
    zp::TransparentAddress add_taddress(std::uint32_t account, std::uint32_t scope, std::uint32_t dindex,
                                        std::uint8_t tag) {
        if (auto existing = taddress(account, scope, dindex))
            return *existing;
        zp::TransparentAddress a;
        a.hash.fill(tag);
        c.prepare("INSERT INTO transparent_address_accounts(account, scope, dindex, pk, address) VALUES (?, ?, ?, "
                  "x'02', ?)")
            .bind_all(account, scope, dindex, zp::encode_transparent_address(a, network.network_type()))
            .run();
        return a;
    }
    std::int64_t value_of(const std::string& sql) { return count(sql); }
};

} // namespace zenvik::test
