#pragma once
// An account's life from its creation, its addresses and the read side of its keys. Each function works on
// the connection its caller lends, inside the caller's transaction unless it names its own.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "key/key.h"

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::db {
void store_account_seed(Connection& c, std::uint32_t account, const std::string& phrase,
                        const std::string& passphrase, const Blob& fingerprint, std::uint32_t aindex);
void store_account_hw(Connection& c, std::uint32_t account, std::uint8_t hw, std::uint32_t aindex);
} // namespace zenvik::db

namespace zenvik::account {

// The whole account in one transaction: rows, keys, first addresses and synced heights, or nothing.
std::uint32_t new_account(const zcash_trees::Network& network, db::Connection& c, const wire::NewAccount& na);
// The pool rows of a seed's keys at an account index (the seed phrase path of a creation, inside its
// transaction); returns the index of the keys' default unified address.
std::uint32_t store_seed_keys(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                              std::span<const std::uint8_t> seed, std::uint32_t aindex, std::uint8_t mask,
                              std::uint32_t birth);

// Stored keys, decoded; none when the account has no such key. A stored key that does not decode fails.
std::optional<std::array<std::uint8_t, 32>> get_orchard_sk(db::Connection& c, std::uint32_t account);
std::optional<zcash_protocol::OrchardFullViewingKey> get_orchard_vk(db::Connection& c, std::uint32_t account);
std::optional<zcash_protocol::SaplingExtendedSpendingKey> get_sapling_sk(db::Connection& c,
                                                                         std::uint32_t account);
std::optional<zcash_protocol::SaplingDiversifiableFullViewingKey> get_sapling_vk(db::Connection& c,
                                                                                 std::uint32_t account);
std::optional<wire::Seed> get_account_seed(db::Connection& c, std::uint32_t account);

wire::Addresses get_addresses(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                              std::uint8_t pools);
// The account's full unified address of a scope (or its transparent address alone when it has no shielded
// receiver).
std::string get_account_full_address(const zcash_trees::Network& network, db::Connection& c,
                                     std::uint32_t account, std::uint8_t scope, std::uint8_t hw);
// The next receiving index, its Sapling address and transparent rows, in one transaction.
std::uint32_t generate_next_dindex(const zcash_trees::Network& network, db::Connection& c,
                                   std::uint32_t account);
std::optional<std::string> generate_next_change_address(const zcash_trees::Network& network,
                                                        db::Connection& c, std::uint32_t account);
std::vector<std::string> list_owned_addresses(const zcash_trees::Network& network, db::Connection& c,
                                              std::uint32_t account);

std::string ua_from_ufvk(const zcash_trees::Network& network, const std::string& ufvk,
                         std::optional<std::uint32_t> dindex);
wire::Receivers receivers_from_ua(const zcash_trees::Network& network, const std::string& ua);

std::string get_account_ufvk(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                             std::uint8_t pools);
std::uint8_t get_account_pools(db::Connection& c, std::uint32_t account);
std::optional<std::string> get_account_fingerprint(db::Connection& c, std::uint32_t account);
bool has_transparent_pub_key(db::Connection& c, std::uint32_t account);
// The diagnostic lines of an account created from a phrase (its viewing key, never a secret).
std::string print_keys_text(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account);

// Turns the protocol layer's and the key library's refusals into the operation's error result.
template <class F> auto as_engine_errors(F&& f) {
    try {
        return f();
    } catch (const bridge::EngineError&) {
        throw;
    } catch (const zcash_protocol::KeyError& e) {
        throw bridge::EngineError(e.what());
    } catch (const zcash_protocol::AddressError& e) {
        throw bridge::EngineError(e.what());
    } catch (const qvcommon::CryptoError& e) {
        throw bridge::EngineError(e.what());
    }
}

} // namespace zenvik::account
