#pragma once
// A scratch engine database, the creation record as the application fills it, and phrases with a known
// default diversifier index.

#include "account/account.h"
#include "db/keys.h"
#include "scratch_database.h"

#include "qvcommon/bip39.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zenvik::test {

inline const std::string kPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// The seed of the published cases: the bytes 0 to 31.
inline std::vector<std::uint8_t> seed_bytes() {
    std::vector<std::uint8_t> s(32);
    for (int i = 0; i < 32; ++i)
        s[i] = std::uint8_t(i);
    return s;
}

inline wire::NewAccount new_account_record(const std::string& key,
                                           std::optional<std::uint8_t> pools = std::nullopt) {
    wire::NewAccount na;
    na.name = "wallet";
    na.restore = true;
    na.key = key;
    na.pools = pools;
    na.useInternal = true;
    return na;
}

// The first index at which the account's Sapling key has a valid diversifier: the default index of a
// phrase's account, since its transparent and Orchard keys have an address at every index below 2^31.
inline std::uint32_t default_index_of(const std::string& phrase, std::uint32_t aindex = 0,
                                      std::uint32_t coin_type = 133) {
    const auto seed = qvcommon::bip39::toSeed(phrase, "");
    const auto dfvk = zcash_protocol::SaplingExtendedSpendingKey::account(seed, coin_type, aindex).to_dfvk();
    return std::uint32_t(*zcash_protocol::diversifier_index_value(dfvk.default_address().first));
}

// A valid 12-word phrase whose main-network account 0 has the default index wanted.
inline std::string phrase_with_default_index(std::uint32_t wanted) {
    static std::map<std::uint32_t, std::string> found;
    if (auto it = found.find(wanted); it != found.end())
        return it->second;
    for (std::uint32_t n = 0;; ++n) {
        std::vector<std::uint8_t> entropy(16, 0x5A);
        entropy[0] = std::uint8_t(n);
        entropy[1] = std::uint8_t(n >> 8);
        const auto words = qvcommon::bip39::entropyToMnemonic(entropy);
        std::string phrase(words.begin(), words.end());
        if (default_index_of(phrase) == wanted)
            return found[wanted] = phrase;
    }
}

struct AccountDatabase : ScratchDatabase {
    std::int64_t rows(const std::string& table, std::uint32_t account) {
        return count("SELECT COUNT(*) FROM " + table + " WHERE " +
                     (table == "accounts" ? "id_account" : "account") + " = " + std::to_string(account));
    }
    std::set<std::uint32_t> external_indices(std::uint32_t account) {
        std::set<std::uint32_t> out;
        auto s = c.prepare("SELECT dindex FROM transparent_address_accounts WHERE account = ? AND scope = 0");
        s.bind(1, account);
        while (s.step())
            out.insert(s.u32(0));
        return out;
    }
    std::int64_t column(const std::string& column, std::uint32_t account) {
        return count("SELECT " + column + " FROM accounts WHERE id_account = " + std::to_string(account));
    }
};

// The error text of a call that must fail with an error result.
template <class F> std::string error_of(F&& f) {
    try {
        f();
    } catch (const bridge::EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace zenvik::test
