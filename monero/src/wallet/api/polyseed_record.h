#pragma once
// What a polyseed wallet keeps beside its keys file, since this build's wallet library has no place for
// it: the stored seed and the passphrase, sealed under a key from the wallet password. The file is the
// cache file's name followed by ".polyseed"; whatever renames, copies or removes a wallet's files must
// carry it too.

#include "polyseed.h"

#include <qvcommon/bytes.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Monero::detail {

struct PolyseedRecord {
    polyseed::storage stored{};
    qvcommon::SecureString passphrase;
};

std::string polyseedRecordPath(const std::string& cacheFile);
// Written whole or not at all (temporary file, flush, rename); owner-only. Throws std::runtime_error.
void writePolyseedRecord(const std::string& cacheFile, const PolyseedRecord& record,
                         const std::string& password, std::uint64_t kdfRounds);
// Removes the record of a wallet whose files moved away; refuses a name that is not absolute. Throws
// std::runtime_error.
void removePolyseedRecord(const std::string& cacheFile);
// Nothing when the wallet has no record; throws std::runtime_error for one that does not open.
std::optional<PolyseedRecord> readPolyseedRecord(const std::string& cacheFile, const std::string& password,
                                                 std::uint64_t kdfRounds);

} // namespace Monero::detail
