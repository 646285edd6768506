#pragma once
// Stored notes rebuilt for a payment: the note itself from the account's viewing key and the stored note
// parts, its position, and its authentication path to the anchor from the witness stored at the anchor's
// height. They only read, on the connection their caller lends.

#include "db/sqlite.h"

#include "zcash_protocol/notes.h"
#include "zcash_trees/witnesses.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace zenvik::account {

using zcash_trees::ruze::Hash;
using AuthenticationPath = std::array<Hash, zcash_trees::ruze::kTreeDepth>;

// Stored note data that synchronisation would never have written: a payment cannot go on with it.
class BrokenStoredNote : public bridge::EngineError {
public:
    BrokenStoredNote(std::uint32_t id_note, const std::string& what)
        : bridge::EngineError("stored note " + std::to_string(id_note) + " is broken: " + what) {}
};

struct SaplingInput {
    zcash_protocol::SaplingNote note;
    std::uint8_t scope = 0; // 1 for the internal (change) scope
    std::uint32_t position = 0;
    // Leaf level first; every entry a canonical Sapling tree node.
    AuthenticationPath path{};
};

struct OrchardInput {
    zcash_protocol::OrchardNote note;
    // The note's commitment, checked while loading it.
    zcash_protocol::PallasPoint cm;
    std::uint8_t scope = 0; // 1 for the internal (change) scope
    std::uint32_t position = 0;
    AuthenticationPath path{};
};

// A Sapling viewing key with its internal (change) scope derived at its first use and each address met
// derived once, for loading many notes. One payment's own: not for use by several threads at once.
struct SaplingNoteKeys {
    SaplingNoteKeys(
        const zcash_protocol::SaplingDiversifiableFullViewingKey& dfvk) // NOLINT(google-explicit-constructor)
        : external(dfvk) {}
    zcash_protocol::SaplingDiversifiableFullViewingKey external;

    // The address of diversifier d, which must give one, in the scope (1 internal).
    const zcash_protocol::SaplingPaymentAddress& address(std::uint8_t scope,
                                                         const zcash_protocol::Diversifier& d) const;

private:
    mutable std::optional<zcash_protocol::SaplingDiversifiableFullViewingKey> m_internal;
    mutable std::map<std::pair<std::uint8_t, zcash_protocol::Diversifier>,
                     zcash_protocol::SaplingPaymentAddress>
        m_addresses;
};

// An Orchard viewing key with the incoming viewing keys of both scopes derived once, and each address met
// (its diversified base and transmission key) derived once, for loading many notes: a payment's notes mostly
// share a few addresses. One payment's own: not for use by several threads at once.
struct OrchardNoteKeys {
    OrchardNoteKeys(const zcash_protocol::OrchardFullViewingKey& fvk) // NOLINT(google-explicit-constructor)
        : external(fvk.to_ivk(zcash_protocol::Scope::External)),
          internal(fvk.to_ivk(zcash_protocol::Scope::Internal)) {}
    zcash_protocol::OrchardIncomingViewingKey external;
    zcash_protocol::OrchardIncomingViewingKey internal;

    struct Address {
        zcash_protocol::PallasPoint g_d;
        zcash_protocol::Bytes32 pk_d{};
    };
    // The address of diversifier d in the scope (1 internal), derived at its first use.
    const Address& address(std::uint8_t scope, const zcash_protocol::Diversifier& d) const;

private:
    mutable std::map<std::pair<std::uint8_t, zcash_protocol::Diversifier>, Address> m_addresses;
};

// A missing note or witness at that height fails with "retrieve sinput" above the SQL error; broken
// stored data fails with BrokenStoredNote.
SaplingInput get_sapling_note(db::Connection& c, std::uint32_t id_note, std::uint32_t height,
                              const SaplingNoteKeys& keys, const zcash_trees::ruze::AuthPath& edge,
                              const AuthenticationPath& empty_roots);
// The same for Orchard and Ironwood notes ("retrieve oinput"); `ironwood` for a note of the Ironwood pool.
OrchardInput get_orchard_note(db::Connection& c, std::uint32_t id_note, std::uint32_t height,
                              const OrchardNoteKeys& keys, const zcash_trees::ruze::AuthPath& edge,
                              const AuthenticationPath& empty_roots, bool ironwood);

} // namespace zenvik::account
