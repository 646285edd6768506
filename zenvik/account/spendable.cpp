#include "account/spendable.h"

#include "bridge/error_chain.h"

#include <algorithm>
#include <optional>
#include <span>

namespace zenvik::account {

namespace zp = zcash_protocol;
namespace zt = zcash_trees::ruze;

namespace {

struct StoredNote {
    std::int64_t scope = 0;
    std::uint32_t position = 0;
    std::vector<std::uint8_t> diversifier, rcm, rho, witness, asset_base;
    std::uint64_t value = 0;
};

// The row of the note and its witness at the height, or the SQL layer's error beneath the context text.
template <class Read> StoredNote retrieve(const char* context, Read&& read) {
    try {
        return read();
    } catch (const db::SqlError& e) {
        throw bridge::ChainedError(context, e);
    }
}

template <std::size_t N>
std::span<const std::uint8_t, N> exactly(const std::vector<std::uint8_t>& bytes, std::uint32_t id,
                                         const char* what) {
    if (bytes.size() != N)
        throw BrokenStoredNote(id, std::string(what) + " has " + std::to_string(bytes.size()) + " bytes, " +
                                       std::to_string(N) + " expected");
    return std::span<const std::uint8_t, N>(bytes.data(), N);
}

zt::Witness decode_witness(const std::vector<std::uint8_t>& bytes, std::uint32_t id) {
    auto w = zt::Witness::decode(bytes);
    if (!w)
        throw BrokenStoredNote(id, "witness: " + w.error());
    return *w;
}

AuthenticationPath build_path(const zt::Witness& w, const zt::AuthPath& edge, const AuthenticationPath& empty,
                              std::uint32_t id) {
    auto path = w.build_auth_path(edge, empty);
    if (!path)
        throw BrokenStoredNote(id, "authentication path: " + path.error());
    return *path;
}

} // namespace

const zp::SaplingPaymentAddress& SaplingNoteKeys::address(std::uint8_t scope,
                                                          const zp::Diversifier& d) const {
    const auto key = std::make_pair(scope, d);
    auto it = m_addresses.find(key);
    if (it == m_addresses.end()) {
        if (scope != 0 && !m_internal)
            m_internal = external.derive_internal();
        const auto& dfvk = scope != 0 ? *m_internal : external;
        it = m_addresses.emplace(key, dfvk.to_ivk().address_for_diversifier(d)).first;
    }
    return it->second;
}

const OrchardNoteKeys::Address& OrchardNoteKeys::address(std::uint8_t scope, const zp::Diversifier& d) const {
    const auto key = std::make_pair(scope, d);
    auto it = m_addresses.find(key);
    if (it == m_addresses.end()) {
        // What the key's address_for_diversifier gives, with its diversified base kept.
        Address a;
        a.g_d = zp::orchard_diversify_hash(d);
        a.pk_d = a.g_d.mul((scope != 0 ? internal : external).ivk.to_bytes()).to_bytes();
        it = m_addresses.emplace(key, a).first;
    }
    return it->second;
}

SaplingInput get_sapling_note(db::Connection& c, std::uint32_t id_note, std::uint32_t height,
                              const SaplingNoteKeys& keys, const zt::AuthPath& edge,
                              const AuthenticationPath& empty_roots) {
    const auto row = retrieve("retrieve sinput", [&] {
        auto s =
            c.prepare("SELECT n.position, n.diversifier, n.value, n.rcm, w.witness, n.scope FROM notes n "
                      "JOIN witnesses w ON w.note = n.id_note WHERE n.id_note = ?1 AND w.height = ?2");
        s.bind_all(id_note, height);
        if (!s.step())
            throw db::NoRows();
        StoredNote r;
        r.position = s.u32(0);
        r.diversifier = s.blob(1);
        r.value = static_cast<std::uint64_t>(s.i64(2));
        r.rcm = s.blob(3);
        r.witness = s.blob(4);
        r.scope = s.i64(5);
        return r;
    });

    zp::Diversifier d{};
    const auto ds = exactly<11>(row.diversifier, id_note, "diversifier");
    std::copy(ds.begin(), ds.end(), d.begin());
    if (!zp::sapling_diversify_hash(d))
        throw BrokenStoredNote(id_note, "the diversifier gives no address");
    const auto& address = keys.address(row.scope == 0 ? 0 : 1, d);

    const auto rcm = exactly<32>(row.rcm, id_note, "rcm");
    // Stored notes carry their commitment trapdoor itself, whatever form they were received in.
    if (!zp::sapling_rcm(1, rcm))
        throw BrokenStoredNote(id_note, "rcm is not a Jubjub scalar");

    SaplingInput out;
    out.scope = row.scope != 0 ? 1 : 0;
    out.note.d = d;
    const auto encoded = address.to_bytes();
    std::copy(encoded.begin() + 11, encoded.end(), out.note.pk_d.begin());
    out.note.value = row.value;
    out.note.lead_byte = 1;
    std::copy(rcm.begin(), rcm.end(), out.note.rseed.begin());

    const auto witness = decode_witness(row.witness, id_note);
    out.path = build_path(witness, edge, empty_roots, id_note);
    for (const auto& node : out.path)
        if (!zp::JubjubBase::from_bytes(node))
            throw BrokenStoredNote(id_note, "a path node is not a Sapling tree node");
    if (witness.position != row.position)
        throw BrokenStoredNote(id_note, "the witness is at position " + std::to_string(witness.position) +
                                            ", the note at " + std::to_string(row.position));
    out.position = row.position;
    return out;
}

OrchardInput get_orchard_note(db::Connection& c, std::uint32_t id_note, std::uint32_t height,
                              const OrchardNoteKeys& keys, const zt::AuthPath& edge,
                              const AuthenticationPath& empty_roots, bool ironwood) {
    const auto row = retrieve("retrieve oinput", [&] {
        auto s =
            c.prepare("SELECT n.scope, n.position, n.diversifier, n.value, n.rcm, n.rho, w.witness, "
                      "COALESCE(a.asset_base, zeroblob(32)) FROM notes n "
                      "JOIN witnesses w ON w.note = n.id_note LEFT JOIN assets a ON a.id_asset = n.id_asset "
                      "WHERE n.id_note = ?1 AND w.height = ?2");
        s.bind_all(id_note, height);
        if (!s.step())
            throw db::NoRows();
        StoredNote r;
        r.scope = s.i64(0);
        r.position = s.u32(1);
        r.diversifier = s.blob(2);
        r.value = static_cast<std::uint64_t>(s.i64(3));
        r.rcm = s.blob(4);
        r.rho = s.blob(5);
        r.witness = s.blob(6);
        r.asset_base = s.blob(7);
        return r;
    });

    const auto witness = decode_witness(row.witness, id_note);
    const auto rho = zp::PallasBase::from_bytes(exactly<32>(row.rho, id_note, "rho"));
    if (!rho)
        throw BrokenStoredNote(id_note, "rho is not a nullifier");

    zp::Diversifier d{};
    const auto ds = exactly<11>(row.diversifier, id_note, "diversifier");
    std::copy(ds.begin(), ds.end(), d.begin());
    const auto& recipient = keys.address(row.scope != 0 ? 1 : 0, d);

    const auto rseed = exactly<32>(row.rcm, id_note, "rseed");
    if (zp::orchard_esk(rseed, *rho).is_zero())
        throw BrokenStoredNote(id_note, "rseed is no random seed for its rho");

    const auto asset = exactly<32>(row.asset_base, id_note, "asset base");
    const bool native = std::all_of(asset.begin(), asset.end(), [](std::uint8_t b) { return b == 0; });

    OrchardInput out;
    out.note.d = d;
    out.note.pk_d = recipient.pk_d;
    out.note.value = row.value;
    out.note.rho = *rho;
    std::copy(rseed.begin(), rseed.end(), out.note.rseed.begin());
    // Ironwood notes and notes of issued assets bind every field in their trapdoor.
    out.note.lead_byte = ironwood || !native ? 3 : 2;
    if (!native) {
        zp::Bytes32 base{};
        std::copy(asset.begin(), asset.end(), base.begin());
        const auto point = zp::PallasPoint::from_bytes(base);
        if (!point || point->is_identity())
            throw BrokenStoredNote(id_note, "the asset base is no point");
        out.note.asset_base = base;
    }
    const auto cm = zp::orchard_note_commitment(out.note, recipient.g_d);
    if (!cm)
        throw BrokenStoredNote(id_note, "the note has no commitment");
    out.cm = *cm;
    out.scope = row.scope != 0 ? 1 : 0;

    if (witness.position != row.position)
        throw BrokenStoredNote(id_note, "the witness is at position " + std::to_string(witness.position) +
                                            ", the note at " + std::to_string(row.position));
    out.position = row.position;
    out.path = build_path(witness, edge, empty_roots, id_note);
    return out;
}

} // namespace zenvik::account
