#pragma once
// An address book on a scratch engine database, and addresses of known receivers for the three networks.

#include "contacts/contacts.h"
#include "scratch_database.h"

#include "qvcommon/encoding.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/unified.h"

#include <gtest/gtest.h>

namespace zenvik::test {

using zcash_protocol::NetworkType;

// The receivers of one seed's first account, and their encodings.
struct Receivers {
    zcash_protocol::TransparentAddress t;
    zcash_protocol::SaplingPaymentAddress s;
    zcash_protocol::OrchardPaymentAddress o;

    explicit Receivers(std::uint8_t fill) {
        std::vector<std::uint8_t> seed(32, fill);
        const auto tkey = zcash_protocol::transparent_account_key(seed, 1, 0).derive_child(0);
        t.hash = zcash_protocol::transparent_receiver(tkey, 0);
        s = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 1, 0)
                .to_dfvk()
                .default_address()
                .second;
        o = zcash_protocol::OrchardExtendedSpendingKey::account(seed, 1, 0)
                .to_full_viewing_key()
                .address(zcash_protocol::diversifier_index(0));
    }
    std::string ua(NetworkType nt, bool with_t = true, bool with_s = true, bool with_o = true) const {
        zcash_protocol::UnifiedAddress a;
        if (with_t)
            a.transparent = t;
        if (with_s)
            a.sapling = s;
        if (with_o)
            a.orchard = o;
        return a.encode(nt);
    }
    std::string taddr(NetworkType nt) const { return zcash_protocol::encode_transparent_address(t, nt); }
    std::string saddr(NetworkType nt) const { return zcash_protocol::encode_sapling_address(s, nt); }
    std::string orchard_only(NetworkType nt) const { return ua(nt, false, false, true); }
};

inline std::string sprout_address(NetworkType nt) {
    const auto prefix = zcash_protocol::network_constants(nt).b58_sprout_address_prefix;
    std::vector<std::uint8_t> raw(prefix.begin(), prefix.end());
    raw.resize(raw.size() + 64, 7);
    return qvcommon::base58CheckEncode(raw);
}

template <class F> std::string error_of(F&& f) {
    try {
        f();
    } catch (const bridge::EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace zenvik::test
