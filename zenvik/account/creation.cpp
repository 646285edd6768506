// Account creation: the key text decides the path, and the whole account is written in one transaction.

#include "account/account.h"

#include "db/keys.h"
#include "db/schema.h"
#include "ledger/ledger.h"

#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/secp256k1.h"

namespace zenvik::db {

void store_account_seed(Connection& c, std::uint32_t account, const std::string& phrase,
                        const std::string& passphrase, const Blob& fingerprint, std::uint32_t aindex) {
    c.prepare("UPDATE accounts SET seed = ?, passphrase = ?, seed_fingerprint = ?, aindex = ? WHERE "
              "id_account = ?")
        .bind_all(phrase, passphrase, fingerprint, aindex, account)
        .run();
}

void store_account_hw(Connection& c, std::uint32_t account, std::uint8_t hw, std::uint32_t aindex) {
    c.prepare("UPDATE accounts SET hw = ?2, aindex = ?3 WHERE id_account = ?1")
        .bind_all(account, static_cast<std::int64_t>(hw), aindex)
        .run();
}

} // namespace zenvik::db

namespace zenvik::account {

namespace {

using bridge::EngineError;
using qvcommon::bip32::kHardened;
using zcash_protocol::NetworkType;

std::uint32_t index_as_u32(const zcash_protocol::DiversifierIndex& j) {
    const auto v = zcash_protocol::diversifier_index_value(j);
    if (!v || *v > 0xFFFFFFFFull)
        throw EngineError("Diversifier index does not fit in 32 bits");
    return std::uint32_t(*v);
}

void store_transparent_row(db::Connection& c, NetworkType nt, std::uint32_t id, std::uint32_t index,
                           const std::optional<Blob>& xprv, const Blob& xvk) {
    std::optional<Blob> sk;
    if (xprv)
        sk = to_blob(derive_transparent_sk(*xprv, 0, index));
    const auto d = derive_transparent_address(xvk, 0, index);
    db::store_account_transparent_addr(c, id, 0, index, sk, d.pk,
                                       zcash_protocol::encode_transparent_address(d.address, nt), false);
}

std::uint32_t seed_path(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                        const wire::NewAccount& na, const std::string& phrase, std::uint8_t mask,
                        std::uint32_t birth) {
    const std::string passphrase = na.passphrase.value_or("");
    const auto seed = key::phrase_seed(phrase, passphrase);
    db::store_account_seed(c, id, phrase, passphrase, to_blob(zcash_protocol::seed_fingerprint(seed)),
                           na.aindex);
    return store_seed_keys(network, c, id, seed, na.aindex, mask, birth);
}

void transparent_key_path(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                          const std::string& text, std::uint32_t birth) {
    const auto nt = network.network_type();
    db::init_account_transparent(c, id, birth);
    if (auto xprv = key::parse_xprv(text)) {
        const Blob xvk = transparent_account_xvk(xprv->serialized);
        db::store_account_transparent_sk(c, id, transparent_xsk_row(xprv->serialized));
        db::store_account_transparent_vk(c, id, xvk);
        store_transparent_row(c, nt, id, 0, xprv->serialized, xvk);
    } else if (auto xpub = key::parse_xpub(text)) {
        const Blob xvk = transparent_account_xvk(xpub->serialized);
        db::store_account_transparent_vk(c, id, xvk);
        store_transparent_row(c, nt, id, 0, std::nullopt, xvk);
    } else if (auto zpk = key::parse_zpk(text)) {
        db::store_account_transparent_addr(c, id, 0, 0, std::nullopt, zpk->pk,
                                           zcash_protocol::encode_transparent_address(p2pkh_of(zpk->pk), nt),
                                           false);
    } else {
        const auto tsk = bip38::import_tsk(text);
        const auto pk = qvcommon::secp256k1::publicKeyFromPrivate(tsk.sk, !tsk.uncompressed);
        db::store_account_transparent_addr(c, id, 0, 0, to_blob(tsk.sk), Blob(pk.begin(), pk.end()),
                                           zcash_protocol::encode_transparent_address(p2pkh_of(pk), nt),
                                           tsk.uncompressed);
    }
}

std::uint32_t sapling_key_path(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                               const std::string& text, std::uint32_t birth) {
    const auto nt = network.network_type();
    db::init_account_sapling(c, network, id, birth);
    zcash_protocol::SaplingDiversifiableFullViewingKey dfvk;
    try {
        const auto xsk = zcash_protocol::decode_sapling_extended_spending_key(text, nt);
        db::store_account_sapling_sk(c, id, to_blob(xsk.to_bytes()));
        dfvk = xsk.to_dfvk();
    } catch (const zcash_protocol::AddressError&) {
        dfvk = zcash_protocol::decode_sapling_extended_full_viewing_key(text, nt).to_dfvk();
    } catch (const zcash_protocol::KeyError&) {
        dfvk = zcash_protocol::decode_sapling_extended_full_viewing_key(text, nt).to_dfvk();
    }
    const auto [j, address] = dfvk.default_address();
    db::store_account_sapling_vk(c, id, to_blob(dfvk.to_bytes()),
                                 zcash_protocol::encode_sapling_address(address, nt));
    return index_as_u32(j);
}

std::uint32_t ufvk_path(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                        const std::string& text, std::uint8_t mask, std::uint32_t birth) {
    const auto nt = network.network_type();
    const auto k = zcash_protocol::UnifiedFullViewingKey::decode(text, nt);
    const auto [dindex, ua] = default_unified_address(k);
    if (k.transparent && (mask & kPoolTransparent)) {
        db::init_account_transparent(c, id, birth);
        const Blob xvk = to_blob(k.transparent->to_bytes());
        db::store_account_transparent_vk(c, id, xvk);
        store_transparent_row(c, nt, id, dindex, std::nullopt, xvk);
    }
    if (k.sapling && (mask & kPoolSapling)) {
        db::init_account_sapling(c, network, id, birth);
        db::store_account_sapling_vk(c, id, to_blob(k.sapling->to_bytes()),
                                     zcash_protocol::encode_sapling_address(*ua.sapling, nt));
    }
    if (k.orchard && (mask & kPoolOrchard)) {
        db::init_account_orchard(c, network, id, birth);
        db::store_account_orchard_vk(c, id, to_blob(k.orchard->to_bytes()));
    }
    return dindex;
}

std::uint32_t ledger_path(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                          const wire::NewAccount& na, const std::string& text, std::uint8_t mask,
                          std::uint32_t birth) {
    const auto nt = network.network_type();
    std::uint32_t dindex = 0;
    if (text.empty())
        db::store_account_hw(c, id, 1, na.aindex);
    const auto device = ledger::get_ledger(c, id);
    if (mask & kPoolSapling) {
        db::init_account_sapling(c, network, id, birth);
        if (!text.empty()) {
            const auto seed = key::phrase_seed(text, "");
            const std::uint32_t path[] = {44 | kHardened, 133 | kHardened, kHardened, kHardened, kHardened};
            auto master_seed = recover::derive_ed25519_private_key(seed, path);
            const std::uint32_t account_path[] = {32 | kHardened, 133 | kHardened, na.aindex | kHardened};
            const auto xsk =
                zcash_protocol::SaplingExtendedSpendingKey::master(master_seed).derive_path(account_path);
            qvcommon::secureWipe(master_seed.data(), master_seed.size());
            db::store_account_sapling_sk(c, id, to_blob(xsk.to_bytes()));
            const auto dfvk = xsk.to_dfvk();
            dindex = index_as_u32(dfvk.default_address().first);
            db::store_account_sapling_vk(c, id, to_blob(dfvk.to_bytes()),
                                         derive_sapling_address(network, dfvk, dindex));
        } else {
            const auto fvk = device->get_hw_fvk(network, na.aindex);
            Blob dfvk(fvk.begin(), fvk.end());
            dfvk.resize(128, 0);
            db::store_account_sapling_vk(c, id, dfvk, device->get_hw_sapling_address(network, na.aindex));
        }
    }
    if (text.empty() && (mask & kPoolTransparent)) {
        db::init_account_transparent(c, id, birth);
        const auto t = device->get_hw_transparent_address(network, na.aindex, 0, dindex);
        const auto address = zcash_protocol::decode_transparent_address(t.address, nt);
        db::store_account_transparent_addr(c, id, 0, dindex, std::nullopt, t.pk,
                                           zcash_protocol::encode_transparent_address(address, nt), false);
    }
    return dindex;
}

} // namespace

std::uint32_t store_seed_keys(const zcash_trees::Network& network, db::Connection& c, std::uint32_t id,
                              std::span<const std::uint8_t> seed, std::uint32_t aindex, std::uint8_t mask,
                              std::uint32_t birth) {
    const auto nt = network.network_type();
    const std::uint32_t coin = zcash_protocol::network_constants(nt).coin_type;
    const Blob xprv = transparent_account_xprv(seed, coin, aindex);
    const Blob xvk = transparent_account_xvk(xprv);
    const auto sapling = zcash_protocol::SaplingExtendedSpendingKey::account(seed, coin, aindex);
    const auto orchard = zcash_protocol::OrchardExtendedSpendingKey::account(seed, coin, aindex);

    zcash_protocol::UnifiedFullViewingKey ufvk;
    ufvk.transparent = zcash_protocol::TransparentKey::from_bytes(xvk);
    ufvk.sapling = sapling.to_dfvk();
    ufvk.orchard = orchard.to_full_viewing_key();
    const std::uint32_t dindex = default_unified_address(ufvk).first;

    if (mask & kPoolTransparent) {
        db::init_account_transparent(c, id, birth);
        db::store_account_transparent_sk(c, id, transparent_xsk_row(xprv));
        db::store_account_transparent_vk(c, id, xvk);
        if (mask == kPoolTransparent) {
            for (std::uint32_t i = 0; i <= dindex; ++i)
                store_transparent_row(c, nt, id, i, xprv, xvk);
        } else {
            store_transparent_row(c, nt, id, 0, xprv, xvk);
            if (dindex != 0)
                store_transparent_row(c, nt, id, dindex, xprv, xvk);
        }
    }
    if (mask & kPoolSapling) {
        db::init_account_sapling(c, network, id, birth);
        db::store_account_sapling_sk(c, id, to_blob(sapling.to_bytes()));
        const auto dfvk = sapling.to_dfvk();
        db::store_account_sapling_vk(c, id, to_blob(dfvk.to_bytes()),
                                     derive_sapling_address(network, dfvk, dindex));
    }
    if (mask & kPoolOrchard) {
        db::init_account_orchard(c, network, id, birth);
        db::store_account_orchard_sk(c, id, to_blob(orchard.sk));
        db::store_account_orchard_vk(c, id, to_blob(orchard.to_full_viewing_key().to_bytes()));
    }
    return dindex;
}

std::uint32_t new_account(const zcash_trees::Network& network, db::Connection& c,
                          const wire::NewAccount& na) {
    // Checked before anything is written: ZIP-32 and BIP-44 account numbers are hardened children.
    if (na.aindex >= kHardened)
        throw EngineError("Invalid account index");
    std::uint32_t birth = 0;
    if (na.birth) {
        birth = *na.birth;
    } else if (const auto sapling = network.activation_height(zcash_protocol::NetworkUpgrade::Sapling)) {
        birth = *sapling;
    } else {
        throw EngineError("A birth height is required on a network without Sapling");
    }
    return as_engine_errors([&] {
        return db::in_transaction(c, [&] {
            const std::uint32_t id = db::store_account_metadata(c, na.name, na.icon, na.fingerprint, birth,
                                                                na.useInternal, na.internal);
            std::string text = na.key;
            if (text.empty() && !na.ledger)
                text = key::generate_seed();
            const std::uint8_t mask = na.pools.value_or(15);
            std::uint32_t dindex = 0;
            bool has_dindex = true;
            if (na.ledger) {
                dindex = ledger_path(network, c, id, na, text, mask, birth);
            } else if (key::is_valid_phrase(text)) {
                dindex = seed_path(network, c, id, na, text, mask, birth);
            } else if (key::is_valid_transparent_key(text)) {
                transparent_key_path(network, c, id, text, birth);
                has_dindex = false;
            } else if (key::is_valid_sapling_key(network, text)) {
                dindex = sapling_key_path(network, c, id, text, birth);
            } else if (key::is_valid_ufvk(network, text)) {
                dindex = ufvk_path(network, c, id, text, mask, birth);
            } else {
                throw EngineError("Unsupported key");
            }
            if (has_dindex)
                db::update_dindex(c, id, dindex, true);
            return id;
        });
    });
}

} // namespace zenvik::account
