// The payment operations of the bridge on the current account: planning, the displayable plan, signing,
// extraction and broadcasting.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "pay/plan.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::api::pay {

namespace pay = zenvik::pay;
using zenvik::coin::get_connection;

boost::asio::awaitable<PcztPackage> prepare(std::vector<Recipient> recipients, PaymentOptions options,
                                            Coin c) {
    const auto network = zenvik::coin::network(c);
    const std::uint32_t account = c.account;
    auto open = zenvik::coin::client(c);
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto conn = get_connection(c);
    auto plan =
        pay::plan_transaction(network, *conn, *server, account, std::move(recipients), std::move(options));
    co_return co_await std::move(plan);
}

TxPlan to_plan(PcztPackage package, Coin) {
    return pay::to_plan(package);
}

PcztPackage sign_transaction(PcztPackage package, Coin c) {
    auto conn = get_connection(c);
    return pay::sign_transaction(zenvik::coin::network(c), *conn, c.account, package);
}

Bytes extract_transaction(PcztPackage package) {
    return pay::extract_transaction(package);
}

boost::asio::awaitable<std::string> broadcast_transaction(std::uint32_t height, Bytes tx, Coin c) {
    auto conn = get_connection(c);
    auto open = zenvik::coin::client(std::move(c));
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto sent = pay::send(*conn, *server, height, std::move(tx));
    co_return co_await std::move(sent);
}

} // namespace zenvik::api::pay
