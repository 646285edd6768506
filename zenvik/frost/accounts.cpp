#include "frost/accounts.h"

#include "account/account.h"
#include "bridge/dispatch.h"
#include "init/log.h"
#include "zcash_protocol/blake2.h"
#include "zcash_protocol/unified.h"

#include "qvcommon/bip39.h"

namespace zenvik::frost {

namespace {

using bridge::EngineError;

std::string address_of(const zcash_trees::Network& network,
                       const zcash_protocol::OrchardFullViewingKey& fvk) {
    zcash_protocol::UnifiedAddress ua;
    ua.orchard = fvk.address(zcash_protocol::DiversifierIndex{});
    return ua.encode(network.network_type());
}

wire::NewAccount internal_account(const std::string& name, const std::string& key, std::uint32_t birth) {
    wire::NewAccount na;
    na.name = name;
    na.key = key;
    na.restore = true;
    na.internal = true;
    na.useInternal = false;
    na.ledger = false;
    na.aindex = 0;
    na.birth = birth;
    return na;
}

std::string stored_seed(db::Connection& c, std::uint32_t group_account) {
    auto s = c.prepare("SELECT seed FROM dkg_params WHERE account = ?1");
    s.bind(1, group_account);
    return s.step() ? s.text(0) : std::string();
}

std::optional<std::string> stored_address(db::Connection& c, std::uint32_t group_account,
                                          std::uint8_t index) {
    auto s = c.prepare("SELECT address FROM dkg_addresses WHERE account = ? AND from_id = ?");
    s.bind_all(group_account, int(index));
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

std::optional<std::uint32_t> account_with_seed(db::Connection& c, const std::string& seed) {
    if (seed.empty())
        return std::nullopt;
    auto s = c.prepare("SELECT id_account FROM accounts WHERE seed = ?1");
    s.bind(1, seed);
    if (!s.step())
        return std::nullopt;
    return s.u32(0);
}

} // namespace

std::string orchard_only_address(const zcash_trees::Network& network, db::Connection& c,
                                 std::uint32_t account) {
    const auto fvk = account::get_orchard_vk(c, account);
    if (!fvk)
        throw EngineError("Mailbox account should have orchard");
    return address_of(network, *fvk);
}

std::string broadcast_seed_phrase(db::Connection& c, std::uint32_t group_account) {
    std::string joined;
    auto s = c.prepare("SELECT address FROM dkg_addresses WHERE account = ?1 ORDER BY from_id");
    s.bind(1, group_account);
    while (s.step())
        joined += s.text(0);
    std::array<std::uint8_t, 16> personal{};
    const std::string_view p = "Zcash__FROST_DKG";
    std::copy(p.begin(), p.end(), personal.begin());
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size());
    const auto hash = zcash_protocol::blake2b(32, personal, {bytes});
    try {
        const auto words = qvcommon::bip39::entropyToMnemonic(hash);
        return std::string(words.begin(), words.end());
    } catch (const std::exception&) {
        throw EngineError("Failed to create mnemonic from hash");
    }
}

std::pair<std::uint32_t, std::string> get_mailbox_account(const zcash_trees::Network& network,
                                                          db::Connection& c, std::uint32_t group_account,
                                                          std::uint32_t birth_height, std::uint8_t index) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string seed = stored_seed(c, group_account);
        const auto address = stored_address(c, group_account, index);
        auto account = account_with_seed(c, seed);
        if (account && address)
            return {*account, *address};
        if (!account) {
            log::emit(log::Level::info, "zenvik::frost", "Creating mailbox account");
            const std::uint32_t id =
                account::new_account(network, c, internal_account("frost-mailbox", seed, birth_height));
            const auto fvk = account::get_orchard_vk(c, id);
            if (!fvk)
                throw EngineError("Mailbox account should have orchard");
            c.prepare("INSERT OR IGNORE INTO dkg_addresses(account, from_id, address) VALUES (?, ?, ?)")
                .bind_all(group_account, int(index), address_of(network, *fvk))
                .run();
            const auto phrase = account::get_account_seed(c, id);
            if (!phrase)
                throw EngineError("Seed should be set");
            c.prepare("UPDATE dkg_params SET seed = ?1 WHERE account = ?2")
                .bind_all(phrase->mnemonic, group_account)
                .run();
        } else {
            // The account exists but its address row went missing: write it again from the account's key.
            c.prepare("INSERT OR IGNORE INTO dkg_addresses(account, from_id, address) VALUES (?, ?, ?)")
                .bind_all(group_account, int(index), orchard_only_address(network, c, *account))
                .run();
        }
    }
    throw EngineError("Failed to create mailbox account");
}

std::pair<std::uint32_t, std::string> get_coordinator_broadcast_account(const zcash_trees::Network& network,
                                                                        db::Connection& c,
                                                                        std::uint32_t group_account,
                                                                        std::uint32_t birth_height) {
    const std::string phrase = broadcast_seed_phrase(c, group_account);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto s = c.prepare("SELECT a.id_account, o.xvk FROM accounts a JOIN orchard_accounts o "
                           "ON o.account = a.id_account WHERE a.seed = ?1");
        s.bind(1, phrase);
        if (s.step()) {
            const std::uint32_t id = s.u32(0);
            const auto xvk = s.blob(1);
            if (xvk.size() != 96)
                throw EngineError("Failed to create shared FVK");
            std::optional<zcash_protocol::OrchardFullViewingKey> fvk;
            try {
                fvk = zcash_protocol::OrchardFullViewingKey::from_bytes(xvk);
            } catch (const std::exception&) {
                throw EngineError("Failed to create shared FVK");
            }
            const std::string address = address_of(network, *fvk);
            log::emit(log::Level::info, "zenvik::frost", "Broadcast address: " + address);
            return {id, address};
        }
        account::new_account(network, c, internal_account("frost-broadcast", phrase, birth_height));
    }
    throw EngineError("Failed to create the broadcast account");
}

} // namespace zenvik::frost
