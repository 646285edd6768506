// Issue notes of issued assets: the checks of a malformed issue note in their order, the leaf every issue
// note adds whoever owns it, ownership by address (external and internal keys), and the issued-asset note of
// a full action opened with the incoming or the outgoing viewing key.

#include "ruze/issuance.h"

#include "zcash_protocol/pallas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace zp = zcash_protocol;
namespace rpc = cash::z::wallet::sdk::rpc;
using zcash_trees::types::Bytes;
using namespace zenvik::ruze;

template <class C> std::string str(const C& c) {
    return std::string(c.begin(), c.end());
}
template <class C> Bytes bytes(const C& c) {
    return Bytes(c.begin(), c.end());
}

struct Wallet {
    zp::OrchardFullViewingKey fvk;
    explicit Wallet(std::uint8_t fill) {
        const std::vector<std::uint8_t> seed(32, fill);
        fvk = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
    }
    std::array<std::uint8_t, 64> ivk(zp::Scope s = zp::Scope::External) const {
        return fvk.to_ivk(s).to_bytes();
    }
    zp::OrchardPaymentAddress address(zp::Scope s = zp::Scope::External, std::uint8_t index = 0) const {
        zp::DiversifierIndex j{};
        j[0] = index;
        return fvk.address(j, s);
    }
};

const zp::Bytes32& asset() {
    static const zp::Bytes32 base = [] {
        const zp::Bytes32 desc_hash{1, 2, 3};
        const std::vector<std::uint8_t> issuer(33, 0x02);
        return asset_base_of(issuer, desc_hash);
    }();
    return base;
}

rpc::CompactIssueNote issue_note(const zp::OrchardPaymentAddress& to, std::uint64_t value,
                                 std::uint8_t salt = 0) {
    rpc::CompactIssueNote n;
    n.set_recipient(str(to.to_bytes()));
    n.set_value(value);
    n.set_rho(str(zp::PallasBase::from_u64(1000 + salt).to_bytes()));
    std::string rseed(32, '\0');
    for (std::size_t i = 0; i < 32; ++i)
        rseed[i] = char(0x40 + i + salt);
    n.set_rseed(rseed);
    return n;
}

TEST(IssueNotes, MalformedIssueNotesFailWithTheFirstCheckThatFails) {
    const Wallet w(3);
    const auto good = issue_note(w.address(), 50);
    const std::string not_a_point(32, '\xff');
    const struct {
        const char* what;
        void (*edit)(rpc::CompactIssueNote&);
        const char* error;
    } cases[] = {
        {"42-byte recipient", [](rpc::CompactIssueNote& n) { n.set_recipient(n.recipient().substr(0, 42)); },
         "Invalid issuance note recipient length"},
        {"44-byte recipient", [](rpc::CompactIssueNote& n) { n.set_recipient(n.recipient() + 'x'); },
         "Invalid issuance note recipient length"},
        {"transmission key no point",
         [](rpc::CompactIssueNote& n) {
             n.set_recipient(n.recipient().substr(0, 11) + std::string(32, '\xff'));
         },
         "Invalid issuance note recipient address"},
        {"identity transmission key",
         [](rpc::CompactIssueNote& n) {
             n.set_recipient(n.recipient().substr(0, 11) + std::string(32, '\0'));
         },
         "Invalid issuance note recipient address"},
        // The rho is looked at before the (also wrong) rseed.
        {"31-byte rho and 31-byte rseed",
         [](rpc::CompactIssueNote& n) {
             n.set_rho(n.rho().substr(0, 31));
             n.set_rseed(n.rseed().substr(0, 31));
         },
         "Invalid issuance note rho length"},
        {"rho not canonical", [](rpc::CompactIssueNote& n) { n.set_rho(std::string(32, '\xff')); },
         "Invalid issuance note rho"},
        {"31-byte rseed", [](rpc::CompactIssueNote& n) { n.set_rseed(n.rseed().substr(0, 31)); },
         "Invalid issuance note rseed length"},
        {"33-byte rseed", [](rpc::CompactIssueNote& n) { n.set_rseed(n.rseed() + 'x'); },
         "Invalid issuance note rseed length"},
    };
    for (const auto& c : cases) {
        auto n = good;
        c.edit(n);
        const auto built = construct_issuance_note(n, asset());
        EXPECT_EQ(built.error(), c.error) << c.what;
        EXPECT_EQ(compute_issuance_cmx(n, asset()).error(), c.error) << c.what;
    }

    // An asset base that is no point gives no note.
    const zp::Bytes32 junk = [] {
        zp::Bytes32 b;
        b.fill(0xff);
        return b;
    }();
    EXPECT_EQ(construct_issuance_note(good, junk).error(), "Invalid issuance note");
    EXPECT_EQ(construct_issuance_note(good, zp::Bytes32{}).error(), "Invalid issuance note");

    // A 42-byte recipient is an error for every key, not "no note".
    auto short_recipient = good;
    short_recipient.set_recipient(good.recipient().substr(0, 42));
    for (const auto& key : {w.ivk(), w.ivk(zp::Scope::Internal), Wallet(4).ivk()}) {
        EXPECT_EQ(try_decrypt_issuance(1, 0, key, 10, 0, 2, short_recipient, asset()).error(),
                  "Invalid issuance note recipient length");
    }
    // A recipient that is no address is "no note", never an error.
    auto bad_address = good;
    bad_address.set_recipient(good.recipient().substr(0, 11) + not_a_point);
    const auto r = try_decrypt_issuance(1, 0, w.ivk(), 10, 0, 2, bad_address, asset());
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_FALSE(r->has_value());
}

TEST(IssueNotes, EveryIssueNoteIsALeafAndOnlyTheOwningKeyFindsIt) {
    const Wallet mine(5), other(6);
    const auto to_other = issue_note(other.address(), 70, 1);
    const auto to_change = issue_note(mine.address(zp::Scope::Internal), 80, 2);
    const auto to_me = issue_note(mine.address(zp::Scope::External, 3), 90, 3);

    // The leaf is the commitment of the issued-asset note the issue note describes, whoever owns it.
    for (const auto* n : {&to_other, &to_change, &to_me}) {
        const auto cmx = compute_issuance_cmx(*n, asset());
        ASSERT_TRUE(cmx.has_value()) << cmx.error();
        zp::OrchardNote expected;
        const auto addr = zp::OrchardPaymentAddress::from_bytes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(n->recipient().data()), 43));
        expected.d = addr.d;
        expected.pk_d = addr.pk_d.to_bytes();
        expected.value = n->value();
        expected.rho = *zp::PallasBase::from_bytes(
            std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(n->rho().data()), 32));
        std::copy(n->rseed().begin(), n->rseed().end(), expected.rseed.begin());
        expected.lead_byte = 3;
        expected.asset_base = asset();
        EXPECT_EQ(*cmx, *zp::orchard_cmx(expected));
    }

    const struct {
        const rpc::CompactIssueNote* note;
        bool external_finds, internal_finds;
    } cases[] = {
        {&to_other, false, false},
        {&to_change, false, true},
        {&to_me, true, false},
    };
    for (const auto& c : cases) {
        for (const auto scope : {zp::Scope::External, zp::Scope::Internal}) {
            const auto r =
                try_decrypt_issuance(7, std::uint8_t(scope), mine.ivk(scope), 300, 4, 5, *c.note, asset());
            ASSERT_TRUE(r.has_value()) << r.error();
            const bool expected = scope == zp::Scope::External ? c.external_finds : c.internal_finds;
            ASSERT_EQ(r->has_value(), expected) << c.note->value() << " scope " << int(scope);
            if (!expected)
                continue;
            const auto& hit = **r;
            const auto& rec = hit.record;
            EXPECT_EQ(rec.id, 0u);
            EXPECT_EQ(rec.account, 7u);
            EXPECT_EQ(rec.scope, std::uint8_t(scope));
            EXPECT_EQ(rec.height, 300u);
            EXPECT_EQ(rec.ivtx, 4u);
            EXPECT_EQ(rec.vout, 5u);
            EXPECT_EQ(rec.position, 0u);
            EXPECT_EQ(rec.pool, 2);
            EXPECT_EQ(rec.value, c.note->value());
            EXPECT_EQ(rec.diversifier, bytes(c.note->recipient().substr(0, 11)));
            EXPECT_EQ(rec.rcm, bytes(c.note->rseed()));
            EXPECT_EQ(rec.rho, bytes(c.note->rho()));
            EXPECT_EQ(rec.cmx, bytes(*compute_issuance_cmx(*c.note, asset())));
            EXPECT_EQ(rec.asset_base, bytes(asset()));
            EXPECT_TRUE(rec.nf.empty());
            EXPECT_TRUE(rec.txid.empty());
            // The note returned is the one committed to: the synchronizer derives its nullifier from it.
            EXPECT_EQ(bytes(*zp::orchard_cmx(hit.note)), rec.cmx);
            EXPECT_TRUE(zp::orchard_note_nullifier(hit.note, mine.fvk.nk).has_value());
        }
    }

    // Issued with the native base, the note is a native Orchard note: no asset base in the record.
    const auto native = zp::orchard_native_asset_base().to_bytes();
    const auto r = try_decrypt_issuance(7, 0, mine.ivk(), 300, 4, 5, to_me, native);
    ASSERT_TRUE(r.has_value() && r->has_value()) << r.error();
    EXPECT_TRUE((*r)->record.asset_base.empty());
    EXPECT_EQ((*r)->note.lead_byte, 2);
    EXPECT_FALSE((*r)->note.asset_base.has_value());
}

TEST(IssueNotes, AssetBasesDependOnIssuerAndDescription) {
    const zp::Bytes32 d1{1}, d2{2};
    const std::vector<std::uint8_t> i1(33, 0x02), i2(33, 0x03);
    const auto a = asset_base_of(i1, d1);
    EXPECT_EQ(a, asset_base_of(i1, d1));
    EXPECT_NE(a, asset_base_of(i1, d2));
    EXPECT_NE(a, asset_base_of(i2, d1));
    const auto point = zp::PallasPoint::from_bytes(a);
    ASSERT_TRUE(point.has_value());
    EXPECT_FALSE(point->is_identity());
    EXPECT_NE(a, zp::orchard_native_asset_base().to_bytes());
}

TEST(IssueNotes, IssuedAssetActionsOpenWithTheIncomingOrTheOutgoingKey) {
    const Wallet recipient(9), sender(10), stranger(11);
    const auto addr = recipient.address();
    zp::OrchardNote note;
    note.d = addr.d;
    note.pk_d = addr.pk_d.to_bytes();
    note.value = 1234;
    note.rho = zp::PallasBase::from_u64(4321);
    note.rseed.fill(0x5a);
    note.lead_byte = 3;
    note.asset_base = asset();
    zp::Memo memo{};
    memo[0] = 'z';
    const zp::Bytes32 cv =
        zp::orchard_value_commitment(zp::PallasScalar::from_u64(1), zp::PallasScalar::from_u64(2)).to_bytes();
    const auto sender_ovk = sender.fvk.dk_ovk().second;
    const auto enc = zp::orchard_encrypt_note(note, memo, sender_ovk, cv);
    ASSERT_TRUE(enc.has_value());
    ASSERT_EQ(enc->enc_ciphertext.size(), zp::kAssetEncCiphertextSize);

    zp::OrchardAction action;
    action.cv = cv;
    action.nullifier = note.rho.to_bytes();
    action.cmx = *zp::orchard_cmx(note);
    action.ephemeral_key = enc->ephemeral_key;
    action.out_ciphertext = enc->out_ciphertext;

    const auto ivk_of = [](const Wallet& w) { return *zp::PallasScalar::from_bytes(w.fvk.ivk().to_bytes()); };
    const auto stranger_ovk = stranger.fvk.dk_ovk().second;
    const struct {
        const char* what;
        zp::PallasScalar ivk;
        zp::Bytes32 ovk;
        std::size_t length;
        bool found;
    } cases[] = {
        {"recipient's incoming key", ivk_of(recipient), stranger_ovk, 612, true},
        {"sender's outgoing key", ivk_of(stranger), sender_ovk, 612, true},
        {"neither key", ivk_of(stranger), stranger_ovk, 612, false},
        {"611 bytes", ivk_of(recipient), sender_ovk, 611, false},
        {"the 580-byte form", ivk_of(recipient), sender_ovk, 580, false},
    };
    for (const auto& c : cases) {
        const std::span<const std::uint8_t> ct(enc->enc_ciphertext.data(),
                                               std::min(c.length, enc->enc_ciphertext.size()));
        const auto r = try_zsa_decrypt(action, ct, c.ivk, c.ovk);
        ASSERT_EQ(r.has_value(), c.found) << c.what;
        if (!r)
            continue;
        EXPECT_EQ(r->note.value, 1234u) << c.what;
        EXPECT_EQ(r->note.asset_base, asset()) << c.what;
        EXPECT_EQ(r->address, addr) << c.what;
        EXPECT_EQ(r->memo, memo) << c.what;
    }
}

} // namespace
