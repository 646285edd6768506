#include "sync/sweep.h"

#include "db/keys.h"
#include "key/key.h"
#include "sync/transparent.h"

#include "zcash_protocol/address.h"

// See net/proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::sync {

namespace {

std::string format_zec(std::uint64_t zats) {
    std::string frac = std::to_string(zats % 100000000);
    frac.insert(0, 8 - frac.size(), '0');
    return std::to_string(zats / 100000000) + "." + frac;
}

// The external address of the index: the stored row, else derived from the account's key and stored.
std::optional<std::string> address_at(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                                      std::uint32_t index) {
    auto s = c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ? AND scope = 0 AND "
                       "dindex = ?");
    s.bind_all(account, index);
    if (s.step())
        return s.text(0);
    const auto keys = db::select_account_transparent(c, account, index);
    if (!keys.xvk)
        return std::nullopt;
    const auto d = account::derive_transparent_address(*keys.xvk, 0, index);
    std::optional<db::Blob> secret;
    if (keys.xsk) {
        const auto k = account::derive_transparent_sk(*keys.xsk, 0, index);
        secret = db::Blob(k.begin(), k.end());
    }
    const auto text = zcash_protocol::encode_transparent_address(d.address, network.network_type());
    db::store_account_transparent_addr(c, account, 0, index, secret, d.pk, text, false);
    return text;
}

} // namespace

boost::asio::awaitable<void> scan_transparent(zcash_trees::Network network, ConnectionOpener connection,
                                              ServerOpener open, std::uint32_t account, std::uint32_t height,
                                              std::uint32_t bound, Lines lines, CancelReceiver cancel) {
    auto opening = open();
    const auto server = co_await std::move(opening);
    std::uint32_t birth = 1;
    {
        auto c = connection();
        auto s = c->prepare("SELECT birth FROM accounts WHERE id_account = ?");
        s.bind(1, account);
        if (s.step())
            birth = std::max<std::uint32_t>(1, s.u32(0));
    }
    std::uint64_t total = 0;
    for (std::uint32_t index = 0; index <= bound; ++index) {
        if (cancel.fired())
            co_return;
        std::optional<std::string> address;
        {
            auto c = connection();
            address = db::in_transaction(*c, [&] { return address_at(network, *c, account, index); });
        }
        if (!address) {
            lines("No transparent key for index " + std::to_string(index));
            co_return;
        }
        if (!lines("Scanning " + *address + " (index " + std::to_string(index) + ")"))
            co_return;
        auto history = server->taddress_txs(network, *address, birth, height);
        auto stream = co_await std::move(history);
        std::vector<net::TransactionItem> items;
        for (;;) {
            if (cancel.fired())
                co_return;
            auto next = stream.next();
            auto item = co_await std::move(next);
            if (!item)
                break;
            items.push_back(std::move(*item));
        }
        if (items.empty())
            continue;
        const auto count = items.size();
        auto c = connection();
        const auto found =
            db::in_transaction(*c, [&] { return store_transparent(network, *c, account, std::move(items)); });
        total += found.received;
        if (!lines("Found " + std::to_string(count) + " transactions at index " + std::to_string(index) + ", " +
                   format_zec(found.received) + " ZEC received"))
            co_return;
    }
    lines("Scan complete: " + format_zec(total) + " ZEC found");
}

} // namespace zenvik::sync
