// The account operations of the bridge: each takes one pooled connection for its whole run.

#include "account/account.h"
#include "backup/account_io.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "db/queries.h"
#include "db/schema.h"
#include "io/crypt.h"
#include "ledger/ledger.h"

#include <cstdio>

namespace zenvik::api::account {

namespace acc = zenvik::account;
using zenvik::coin::get_connection;
using zenvik::coin::network;

void dummy_export(SigningEvent) {}

// The export is the account's document sealed under the passphrase; the engine writes no file.
Bytes export_account(std::uint32_t account, std::string passphrase, Coin c) {
    auto conn = get_connection(c);
    auto document = zenvik::io::export_account(*conn, account);
    try {
        auto sealed = zenvik::io::encrypt(passphrase, document);
        qvcommon::secureWipe(document.data(), document.size());
        return Bytes(sealed.begin(), sealed.end());
    } catch (const zenvik::io::CryptError& e) {
        qvcommon::secureWipe(document.data(), document.size());
        throw zenvik::bridge::EngineError(e.what());
    }
}

std::optional<std::string> generate_next_change_address(Coin c) {
    auto conn = get_connection(c);
    return acc::generate_next_change_address(network(c), *conn, c.account);
}

std::uint32_t generate_next_dindex(Coin c) {
    auto conn = get_connection(c);
    return acc::generate_next_dindex(network(c), *conn, c.account);
}

Addresses get_account_addresses(std::uint32_t account, std::uint8_t pools, Coin c) {
    auto conn = get_connection(c);
    return acc::get_addresses(network(c), *conn, account, pools);
}

std::optional<std::string> get_account_fingerprint(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    return acc::get_account_fingerprint(*conn, account);
}

std::optional<FrostParams> get_account_frost_params(Coin c) {
    auto conn = get_connection(c);
    auto s = conn->prepare("SELECT id, n, t FROM dkg_params WHERE account = ?");
    s.bind(1, c.account);
    if (!s.step())
        return std::nullopt;
    FrostParams p;
    p.id = s.u8(0);
    p.n = s.u8(1);
    p.t = s.u8(2);
    return p;
}

std::uint8_t get_account_pools(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    return acc::get_account_pools(*conn, account);
}

std::optional<Seed> get_account_seed(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    return acc::get_account_seed(*conn, account);
}

std::string get_account_ufvk(std::uint32_t account, std::uint8_t pools, Coin c) {
    auto conn = get_connection(c);
    return acc::get_account_ufvk(network(c), *conn, account, pools);
}

Addresses get_addresses(std::uint8_t pools, Coin c) {
    auto conn = get_connection(c);
    return acc::get_addresses(network(c), *conn, c.account, pools);
}

std::string get_exported_data(std::uint8_t kind, Coin c) {
    auto conn = get_connection(c);
    return zenvik::db::export_data(*conn, c.account, kind);
}

bool has_transparent_pub_key(Coin c) {
    auto conn = get_connection(c);
    return acc::has_transparent_pub_key(*conn, c.account);
}

// A wrong passphrase, or data that is no sealed export, fails before the database is touched.
void import_account(std::string passphrase, Bytes data, Coin c) {
    auto conn = get_connection(c);
    qvcommon::SecureBytes document;
    try {
        document = zenvik::io::decrypt(passphrase, data);
    } catch (const zenvik::io::CryptError& e) {
        throw zenvik::bridge::EngineError(e.what());
    }
    zenvik::io::import_account(*conn, document);
    // The export carries no Sapling address; without this the new account's addresses would fail to read
    // until the database is next opened.
    zenvik::db::migrate_sapling_addresses(network(c), *conn);
}

std::vector<std::string> list_owned_addresses(Coin c) {
    auto conn = get_connection(c);
    return acc::list_owned_addresses(network(c), *conn, c.account);
}

std::uint32_t new_account(NewAccount na, Coin c) {
    auto conn = get_connection(c);
    return acc::new_account(network(c), *conn, na);
}

void print_keys(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    const auto text = acc::print_keys_text(network(c), *conn, account);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

Receivers receivers_default() {
    return Receivers{};
}

Receivers receivers_from_ua(std::string ua, Coin c) {
    return acc::receivers_from_ua(network(c), ua);
}

std::string show_ledger_sapling_address(Coin c) {
    auto conn = get_connection(c);
    const auto device = zenvik::ledger::get_ledger(*conn, c.account);
    return device->show_sapling_address(network(c), *conn, c.account);
}

std::string show_ledger_transparent_address(Coin c) {
    auto conn = get_connection(c);
    const auto device = zenvik::ledger::get_ledger(*conn, c.account);
    return device->show_transparent_address(network(c), *conn, c.account);
}

void sign_ledger_transaction(Sink<std::string> sink, PcztPackage package, Coin c) {
    auto conn = get_connection(c);
    const auto device = zenvik::ledger::get_ledger(*conn, c.account);
    device->sign_ledger_transaction(sink, package, c);
}

std::string ua_from_ufvk(std::string ufvk, std::optional<std::uint32_t> dindex, Coin c) {
    return acc::ua_from_ufvk(network(c), ufvk, dindex);
}

} // namespace zenvik::api::account
