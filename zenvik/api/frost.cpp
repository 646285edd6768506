// The key-generation set-up operations of the bridge: each takes one pooled connection for its run.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "db/sqlite.h"
#include "frost/accounts.h"
#include "frost/dkg.h"
#include "frost/publish.h"
#include "frost/session.h"
#include "frost/sign_driver.h"
#include "frost/signing.h"
#include "net/lwd_server.h"
#include "pay/plan.h"

namespace zenvik::api::frost {

namespace engine = zenvik::frost;
using zenvik::coin::get_connection;

boost::asio::awaitable<void> set_dkg_params(std::string name, std::uint8_t id, std::uint8_t n, std::uint8_t t,
                                            std::uint32_t funding_account, Coin c) {
    auto conn = get_connection(c);
    auto open = zenvik::coin::client(c);
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto tip = server->latest_height();
    const std::uint32_t height = co_await std::move(tip);
    engine::set_dkg_params(*conn, name, id, n, t, funding_account, engine::dkg_birth_height(height));
}

void init_dkg(Coin c) {
    auto conn = get_connection(c);
    const std::uint32_t account = engine::get_funding_account(*conn);
    const engine::DKGParams params = engine::get_dkg_params(*conn, account);
    engine::get_mailbox_account(zenvik::coin::network(c), *conn, account, params.birth_height, params.id);
}

bool has_dkg_params(Coin c) {
    auto conn = get_connection(c);
    return engine::has_dkg_params(*conn);
}

void set_dkg_address(std::uint8_t id, std::string address, Coin c) {
    auto conn = get_connection(c);
    engine::set_dkg_address(*conn, id, address);
}

std::vector<std::string> get_dkg_addresses(Coin c) {
    auto conn = get_connection(c);
    return engine::get_dkg_addresses(*conn);
}

bool has_dkg_addresses(Coin c) {
    auto conn = get_connection(c);
    return engine::has_dkg_addresses(*conn);
}

void cancel_dkg(Coin c) {
    auto conn = get_connection(c);
    const std::uint32_t account = engine::get_funding_account(*conn);
    // Every step is a delete: done together, a failure leaves the key generation as it was.
    zenvik::db::in_transaction(*conn, [&] { engine::cancel_dkg(*conn, account); });
}

// Errors before the key generation itself (the connection, the server, the funding account) are the
// operation's; the key generation's own go to the stream.
boost::asio::awaitable<void> do_dkg(Sink<DKGStatus> sink, Coin c) {
    auto conn = get_connection(c);
    auto open = zenvik::coin::client(c);
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto tip = server->latest_height();
    const std::uint32_t height = co_await std::move(tip);
    const std::uint32_t funding = engine::get_funding_account(*conn);
    const zcash_trees::Network network = zenvik::coin::network(c);
    net::LwdServer& client = *server;
    const engine::PublisherFactory publisher = [&](std::uint32_t account) -> engine::Publisher {
        return [&, account](zenvik::db::Connection& tx, const engine::Recipients& messages) {
            return engine::publish(network, tx, client, account, height, messages);
        };
    };
    std::optional<engine::DkgProgress> progress;
    std::string failure;
    try {
        progress = co_await engine::do_dkg_impl(network, *conn, publisher, funding, height);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        sink.add_error(failure);
        co_return;
    }
    if (!progress)
        co_return;
    DKGStatus status;
    switch (progress->kind) {
    case engine::DkgProgress::Kind::WaitingForRound1:
        status.value = DKGStatus::waitingForRound1{};
        break;
    case engine::DkgProgress::Kind::WaitingForRound2:
        status.value = DKGStatus::waitingForRound2{};
        break;
    case engine::DkgProgress::Kind::SharedAddress:
        status.value = DKGStatus::sharedAddress{progress->address};
        break;
    }
    sink.add(status);
}

namespace {

SigningStatus wire_status(const engine::SignStatus& s) {
    using K = engine::SignStatus::Kind;
    SigningStatus out;
    switch (s.kind) {
    case K::SendingCommitments:
        out.value = SigningStatus::sendingCommitments{};
        break;
    case K::WaitingForCommitments:
        out.value = SigningStatus::waitingForCommitments{};
        break;
    case K::SendingSigningPackages:
        out.value = SigningStatus::sendingSigningPackages{};
        break;
    case K::WaitingForSigningPackages:
        out.value = SigningStatus::waitingForSigningPackages{};
        break;
    case K::SendingSignatureShares:
        out.value = SigningStatus::sendingSignatureShares{};
        break;
    case K::SignatureSharesSent:
        out.value = SigningStatus::signatureSharesSent{};
        break;
    case K::WaitingForSignatureShares:
        out.value = SigningStatus::waitingForSignatureShares{};
        break;
    case K::SignaturesComplete:
        out.value = SigningStatus::signaturesComplete{};
        break;
    case K::SendingTransaction:
        out.value = SigningStatus::sendingTransaction{};
        break;
    case K::TransactionSent:
        out.value = SigningStatus::transactionSent{s.text};
        break;
    }
    return out;
}

} // namespace

// As the key generation: the connection, the server and its tip are the operation's errors, the signing
// run's go to the stream. A status the application no longer listens for is dropped.
boost::asio::awaitable<void> do_sign(Sink<SigningStatus> sink, Coin c) {
    auto conn = get_connection(c);
    auto open = zenvik::coin::client(c);
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto tip = server->latest_height();
    const std::uint32_t height = co_await std::move(tip);
    const zcash_trees::Network network = zenvik::coin::network(c);
    net::LwdServer& client = *server;
    engine::SignPeers peers;
    peers.publish_with = [&](std::uint32_t account) -> engine::Publisher {
        return [&, account](zenvik::db::Connection& tx, const engine::Recipients& messages) {
            return engine::publish(network, tx, client, account, height, messages);
        };
    };
    peers.broadcast = [&](engine::Bytes raw) {
        return zenvik::pay::send(*conn, client, height, std::move(raw));
    };
    std::string failure;
    try {
        co_await engine::do_sign_impl(network, *conn, peers, height,
                                      [&](const engine::SignStatus& s) { sink.add(wire_status(s)); });
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty())
        sink.add_error(failure);
}

FrostSignParams frost_sign_params_default() {
    return FrostSignParams{0, 0, 0};
}

void init_sign(std::uint8_t coordinator, std::uint32_t funding_account, PcztPackage pczt, Coin c) {
    auto conn = get_connection(c);
    engine::init_sign(*conn, c.account, coordinator, funding_account, pczt);
}

bool is_signing_in_progress(Coin c) {
    auto conn = get_connection(c);
    return engine::is_signing_in_progress(*conn);
}

void reset_sign(Coin c) {
    auto conn = get_connection(c);
    zenvik::db::in_transaction(*conn, [&] { engine::delete_frost_state(*conn); });
}

} // namespace zenvik::api::frost
