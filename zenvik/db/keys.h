#pragma once
// The rows of an account and its keys per pool, block headers and synchronised heights. Keys are kept
// and handed back as their stored bytes, checked for their length; turning them into key objects is
// the caller's.

#include "db/sqlite.h"

#include "zcash_trees/network.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::db {

using Blob = std::vector<std::uint8_t>;

std::uint32_t store_account_metadata(Connection& c, const std::string& name, const std::optional<Blob>& icon,
                                     const std::optional<Blob>& seed_fingerprint, std::uint32_t birth,
                                     bool use_internal, bool internal);
std::uint8_t get_account_hw(Connection& c, std::uint32_t account);
std::uint32_t get_account_dindex(Connection& c, std::uint32_t account);
void store_block_header(Connection& c, const Blob& hash, std::uint32_t height, std::uint32_t time);
void store_synced_height(Connection& c, std::uint32_t account, std::uint32_t height, std::uint8_t pool);
// Where an account born at `birth` starts in a pool opened by `upgrade`: its birth, or the upgrade's
// activation when that comes later.
std::uint32_t first_height(const zcash_trees::Network& network, zcash_protocol::NetworkUpgrade upgrade,
                           std::uint32_t birth);
// Every row of the account in one transaction; an unknown account changes nothing.
void delete_account(Connection& c, std::uint32_t account);

void init_account_transparent(Connection& c, std::uint32_t account, std::uint32_t birth);
void init_account_sapling(Connection& c, const zcash_trees::Network& network, std::uint32_t account,
                          std::uint32_t birth);
void init_account_orchard(Connection& c, const zcash_trees::Network& network, std::uint32_t account,
                          std::uint32_t birth);

void store_account_orchard_sk(Connection& c, std::uint32_t account, const Blob& sk);
void store_account_orchard_vk(Connection& c, std::uint32_t account, const Blob& fvk);
void store_account_sapling_sk(Connection& c, std::uint32_t account, const Blob& xsk);
void store_account_sapling_vk(Connection& c, std::uint32_t account, const Blob& dfvk,
                              const std::string& address);
void store_account_transparent_sk(Connection& c, std::uint32_t account, const Blob& xsk);
void store_account_transparent_vk(Connection& c, std::uint32_t account, const Blob& xvk);
void store_account_transparent_addr(Connection& c, std::uint32_t account, std::uint32_t scope,
                                    std::uint32_t dindex, const std::optional<Blob>& sk, const Blob& pk,
                                    const std::string& address, bool uncompressed);

struct OrchardKeys {
    std::optional<Blob> sk; // 32 bytes
    Blob fvk;               // 96 bytes
};
struct SaplingKeys {
    std::optional<Blob> xsk; // ZIP-32 extended spending key, 169 bytes
    Blob dfvk;               // 128 bytes
    std::string address;
};
struct TransparentKeys {
    std::optional<Blob>
        xsk; // BIP-32 extended private key with the mainnet private version in front (78 bytes)
    std::optional<Blob> xvk; // chain code then compressed public key (65 bytes)
    std::optional<std::string> address;
};
std::optional<OrchardKeys> select_account_orchard(Connection& c, std::uint32_t account);
std::optional<SaplingKeys> select_account_sapling(Connection& c, std::uint32_t account);
TransparentKeys select_account_transparent(Connection& c, std::uint32_t account, std::uint32_t dindex);

} // namespace zenvik::db
