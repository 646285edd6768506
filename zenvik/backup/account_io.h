#pragma once
// One account of the engine database written out as a compressed export document, and such a document
// read back in as a new account. The document carries the seed and the spending keys in clear: it is
// only handed to the caller, which encrypts it, and its plain copies are wiped when they go away.

#include "db/sqlite.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zenvik::io {

// The account's rows as one zstd frame (level 3) of the compact JSON document. Only reads; fails with
// the database layer's error, NoRows for an unknown account or a checkpoint without its header.
std::vector<std::uint8_t> export_account(db::Connection& c, std::uint32_t account);

// Adds the document's account as a new one, in one transaction: on any failure nothing of it remains.
// A document of a newer version is refused before the database is touched.
void import_account(db::Connection& c, std::span<const std::uint8_t> data);

} // namespace zenvik::io
