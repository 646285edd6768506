#pragma once
// Stored notes rebuilt for a payment: the note itself from the account's viewing key and the stored note
// parts, its position, and its authentication path to the anchor from the witness stored at the anchor's
// height. They only read, on the connection their caller lends.

#include "db/sqlite.h"

#include "zcash_protocol/notes.h"
#include "zcash_trees/witnesses.h"

#include <array>
#include <cstdint>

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
    std::uint32_t position = 0;
    // Leaf level first; every entry a canonical Sapling tree node.
    AuthenticationPath path{};
};

struct OrchardInput {
    zcash_protocol::OrchardNote note;
    std::uint32_t position = 0;
    AuthenticationPath path{};
};

// A missing note or witness at that height fails with "retrieve sinput" above the SQL error; broken
// stored data fails with BrokenStoredNote.
SaplingInput get_sapling_note(db::Connection& c, std::uint32_t id_note, std::uint32_t height,
                              const zcash_protocol::SaplingDiversifiableFullViewingKey& dfvk,
                              const zcash_trees::ruze::AuthPath& edge, const AuthenticationPath& empty_roots);
// The same for Orchard and Ironwood notes ("retrieve oinput"); `ironwood` for a note of the Ironwood pool.
OrchardInput get_orchard_note(db::Connection& c, std::uint32_t id_note, std::uint32_t height,
                              const zcash_protocol::OrchardFullViewingKey& fvk,
                              const zcash_trees::ruze::AuthPath& edge, const AuthenticationPath& empty_roots,
                              bool ironwood);

} // namespace zenvik::account
