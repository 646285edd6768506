#include "vectors.h"

#include "zcash_protocol/blake2.h"
#include "zcash_protocol/block_header.h"
#include "zcash_protocol/consensus.h"
#include "zcash_protocol/transaction.h"

#include <gtest/gtest.h>

#include <map>

using namespace zcash_protocol;
using namespace zcash_protocol::test;

namespace {

SpentOutputs spent_of(const Row& row) {
    SpentOutputs spent;
    for (const auto& a : row.at("amounts"))
        spent.amounts.push_back(a.get<std::int64_t>());
    for (const auto& s : row.at("script_pubkeys"))
        spent.script_pubkeys.push_back(unhex(s.get<std::string>()));
    return spent;
}

const std::map<std::string, std::uint8_t> kHashTypes = {
    {"sighash_all", 0x01},        {"sighash_none", 0x02},        {"sighash_single", 0x03},
    {"sighash_all_anyone", 0x81}, {"sighash_none_anyone", 0x82}, {"sighash_single_anyone", 0x83},
};

} // namespace

TEST(V5Transactions, RoundTripAndReproduceTxidAuthDigestAndEverySighash) {
    for (const auto& row : load_vectors("zip_0244")) {
        const auto bytes = unhex(row.at("tx").get<std::string>());
        const auto tx = read_transaction(bytes, 0);
        EXPECT_EQ(write_transaction(tx), bytes);
        EXPECT_EQ(hex(txid(tx)), row.at("txid").get<std::string>());
        EXPECT_EQ(hex(auth_digest(tx)), row.at("auth_digest").get<std::string>());
        const auto spent = spent_of(row);
        EXPECT_EQ(hex(signature_digest(tx, kSighashAll, std::nullopt, spent)),
                  row.at("sighash_shielded").get<std::string>());
        const auto& input = row.at("transparent_input");
        for (const auto& [field, type] : kHashTypes) {
            const auto& expected = row.at(field);
            if (input.is_null()) {
                EXPECT_TRUE(expected.is_null());
                continue;
            }
            const std::size_t index = input.get<std::size_t>();
            if (expected.is_null())
                EXPECT_THROW(signature_digest(tx, type, index, spent), std::invalid_argument) << field;
            else
                EXPECT_EQ(hex(signature_digest(tx, type, index, spent)), expected.get<std::string>())
                    << field;
        }
    }
}

TEST(V5Transactions, EveryCutOrExtendedEncodingIsRefused) {
    const auto row = load_vectors("zip_0244").at(1);
    const auto bytes = unhex(row.at("tx").get<std::string>());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(read_transaction(std::span(bytes).first(n), 0), TransactionFormatError) << n;
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_THROW(read_transaction(longer, 0), TransactionFormatError);
}

TEST(V5Transactions, MalformedFieldsAreRefusedWithTheirReason) {
    // A v5 header, no transparent part, then the Sapling counts.
    const Bytes head = {0x05, 0x00, 0x00, 0x80, 0x0a, 0x27, 0xa7, 0x26, 0xb4, 0xd0, 0xd6,
                        0xc2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        Bytes tail;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {{0x00, 0x00, 0x00}, ""},
        // A count of 1 written in three bytes.
        {{0xfd, 0x01, 0x00, 0x00, 0x00}, "non-canonical size of Sapling spends"},
        // A count the remaining bytes cannot back: refused before anything is allocated.
        {{0xfe, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00}, "size too large for Sapling spends"},
        {{0xfd, 0xff, 0xff, 0x00, 0x00}, "truncated Sapling spends"},
        {{0x00, 0x00, 0x01}, "truncated Orchard actions"},
    };
    for (const auto& c : cases) {
        Bytes bytes = head;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        if (c.reason.empty()) {
            const auto tx = read_transaction(bytes, 0);
            EXPECT_FALSE(tx.sapling || tx.orchard);
            EXPECT_EQ(write_transaction(tx), bytes);
            continue;
        }
        try {
            read_transaction(bytes, 0);
            ADD_FAILURE() << c.reason;
        } catch (const TransactionFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
    auto version4 = head;
    version4[0] = 4;
    EXPECT_THROW(read_transaction(version4, 0), TransactionFormatError);
    auto group = head;
    group[4] ^= 1;
    EXPECT_THROW(read_transaction(group, 0), TransactionFormatError);
}

TEST(V5Transactions, ReservedOrchardFlagsAndUndefinedHashTypesAreRefused) {
    for (const auto& row : load_vectors("zip_0244")) {
        auto tx = read_transaction(unhex(row.at("tx").get<std::string>()), 0);
        for (const std::uint8_t type : {0x00, 0x04, 0x41, 0x80, 0x84})
            EXPECT_THROW(signature_digest(tx, type, std::nullopt, {}), std::invalid_argument) << int(type);
        EXPECT_THROW(signature_digest(tx, kSighashNone, std::nullopt, {}), std::invalid_argument);
        if (!tx.orchard)
            continue;
        tx.orchard->flags = 0x04;
        EXPECT_THROW(read_transaction(write_transaction(tx), 0), TransactionFormatError);
    }
}

TEST(ConsensusBranches, TheBranchOfAHeightIsThatOfTheLatestActiveUpgrade) {
    struct Heights : ConsensusParameters {
        std::optional<std::uint32_t> activation_height(NetworkUpgrade u) const override {
            switch (u) {
            case NetworkUpgrade::Overwinter:
                return 10;
            case NetworkUpgrade::Sapling:
                return 20;
            case NetworkUpgrade::Nu5:
                return 30;
            case NetworkUpgrade::Nu6_3:
                return 40;
            default:
                return std::nullopt;
            }
        }
        NetworkType network_type() const override { return NetworkType::Regtest; }
    } params;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 0},           {9, 0},           {10, 0x5ba81b19}, {19, 0x5ba81b19},
        {20, 0x76b809bb}, {30, 0xc2d6d0b4}, {39, 0xc2d6d0b4}, {40, 0x37a5165b},
    };
    for (const auto& [height, branch] : cases)
        EXPECT_EQ(params.consensus_branch_id(height), branch) << height;
    for (std::size_t i = 0; i < kNetworkUpgradeCount; ++i) {
        const auto u = static_cast<NetworkUpgrade>(i);
        EXPECT_EQ(upgrade_of_branch(branch_id(u)), u);
    }
    EXPECT_FALSE(upgrade_of_branch(0));
}

TEST(LegacyTransactions, V4AndV3RoundTripAndReproduceEverySighash) {
    for (const std::string name : {"zip_0243", "zip_0143"}) {
        for (const auto& row : load_vectors(name)) {
            const auto bytes = unhex(row.at("tx").get<std::string>());
            const auto branch = row.at("consensus_branch_id").get<std::uint32_t>();
            const auto tx = read_transaction(bytes, branch);
            EXPECT_EQ(tx.version, name == "zip_0243" ? 4u : 3u);
            EXPECT_EQ(write_transaction(tx), bytes) << name;
            std::optional<LegacyInput> input;
            if (const auto index = row.at("transparent_input").get<int>(); index >= 0)
                input = LegacyInput{std::size_t(index), unhex(row.at("script_code").get<std::string>()),
                                    row.at("amount").get<std::int64_t>()};
            EXPECT_EQ(hex(legacy_signature_digest(tx, row.at("hash_type").get<std::uint32_t>(), input)),
                      row.at("sighash").get<std::string>())
                << name;
            Hash32 none;
            none.fill(0xff);
            EXPECT_EQ(auth_digest(tx), none);
            for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 64)
                EXPECT_THROW(read_transaction(std::span(bytes).first(n), branch), TransactionFormatError)
                    << n;
        }
    }
}

TEST(BlockHeaders, AHeaderRoundTripsLeavesWhatFollowsAndRefusesEveryCut) {
    BlockHeader h;
    h.version = 4;
    h.prev_block.fill(0x11);
    h.merkle_root.fill(0x22);
    h.commitments.fill(0x33);
    h.time = 0x5e0a1b2c;
    h.bits = 0x1d00ffff;
    h.nonce.fill(0x44);
    h.solution.assign(1344, 0x55);
    auto bytes = write_block_header(h);
    // 140 fixed bytes, then the 1344-byte solution behind its three-byte size.
    ASSERT_EQ(bytes.size(), 140u + 3 + 1344);
    const std::size_t header_size = bytes.size();
    bytes.push_back(0x01); // the first byte of the block's transaction count
    std::size_t consumed = 0;
    const auto back = read_block_header(bytes, consumed);
    EXPECT_EQ(consumed, header_size);
    EXPECT_EQ(write_block_header(back), std::vector(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(block_hash(back), block_hash(h));
    auto other = h;
    other.nonce[0] ^= 1;
    EXPECT_NE(block_hash(other), block_hash(h));
    for (std::size_t n = 0; n < header_size; n += 1 + n / 16)
        EXPECT_THROW(read_block_header(std::span(bytes).first(n), consumed), TransactionFormatError) << n;
}

TEST(LegacyTransactions, MalformedFieldsAreRefusedWithTheirReason) {
    // v4 header and group, no transparent part, lock time and expiry, then the value balance onwards.
    const Bytes v4 = {0x04, 0x00, 0x00, 0x80, 0x85, 0x20, 0x2f, 0x89, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes v3 = {0x03, 0x00, 0x00, 0x80, 0x70, 0x82, 0xc4, 0x03, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        Bytes head;
        Bytes tail;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {v4, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00}, ""},
        {v3, {0x00}, ""},
        {v4, {1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00}, "Sapling value balance without spends or outputs"},
        {v4, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00}, "truncated Sapling spends"},
        {v4, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01}, "truncated JoinSplits"},
        {v3, {0x00, 0x00}, "bytes after the transaction"},
        // A v3 header under the v4 version group.
        {{0x03, 0x00, 0x00, 0x80, 0x85, 0x20, 0x2f, 0x89}, {}, "unknown version group id"},
        // Without the Overwinter flag.
        {{0x04, 0x00, 0x00, 0x00, 0x85, 0x20, 0x2f, 0x89}, {}, "unsupported transaction version 4"},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.head;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        if (c.reason.empty()) {
            const auto tx = read_transaction(bytes, 0x76b809bb);
            EXPECT_FALSE(tx.sapling);
            EXPECT_EQ(write_transaction(tx), bytes);
            continue;
        }
        try {
            read_transaction(bytes, 0x76b809bb);
            ADD_FAILURE() << c.reason;
        } catch (const TransactionFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

namespace {

// A v6 transaction from a v5 one with Sapling spends and Orchard actions, with an Ironwood bundle and an
// issuance bundle of two actions added.
Transaction v6_transaction() {
    for (const auto& row : load_vectors("zip_0244")) {
        auto tx = read_transaction(unhex(row.at("tx").get<std::string>()), 0);
        if (!tx.sapling || tx.sapling->spends.empty() || tx.sapling->outputs.empty() || !tx.orchard ||
            tx.vin.empty())
            continue;
        tx.version = 6;
        tx.version_group_id = kV6VersionGroupId;
        tx.consensus_branch_id = branch_id(NetworkUpgrade::Nu6_3);
        tx.orchard->flags = 0x07;
        tx.ironwood = tx.orchard;
        for (auto& a : tx.ironwood->actions)
            a.cmx[0] ^= 0x5a;
        tx.ironwood->anchor.fill(0x77);
        IssuanceBundle issuance;
        issuance.issuer = Bytes(33, 0x02);
        for (int i = 0; i < 2; ++i) {
            IssueAction action;
            action.asset_desc_hash.fill(std::uint8_t(0x10 + i));
            action.finalize = i == 1;
            for (int n = 0; n < 2 - i; ++n) {
                IssueNote note;
                note.recipient.fill(std::uint8_t(0x20 + n));
                note.value = 1000 + n;
                note.rho.fill(0x30);
                note.rseed.fill(0x40);
                action.notes.push_back(note);
            }
            issuance.actions.push_back(action);
        }
        issuance.sighash_info = {0x00};
        issuance.signature = Bytes(65, 0x00);
        issuance.signature[1] = 0x99;
        tx.issuance = issuance;
        return tx;
    }
    ADD_FAILURE() << "no v5 case with Sapling spends, outputs and Orchard actions";
    return {};
}

} // namespace

TEST(V6Transactions, IronwoodAndIssuanceBundlesRoundTrip) {
    const auto tx = v6_transaction();
    const auto bytes = write_transaction(tx);
    const auto back = read_transaction(bytes, 0);
    EXPECT_EQ(write_transaction(back), bytes);
    ASSERT_TRUE(back.ironwood && back.issuance);
    EXPECT_EQ(back.ironwood->anchor, tx.ironwood->anchor);
    EXPECT_EQ(back.issuance->actions.size(), 2u);
    EXPECT_TRUE(back.issuance->actions[1].finalize);
    EXPECT_EQ(back.issuance->actions[0].notes[1].value, 1001u);
    EXPECT_EQ(txid(back), txid(tx));
    EXPECT_EQ(auth_digest(back), auth_digest(tx));
    // The shielded signature over a transaction with transparent inputs still commits to the spent coins.
    SpentOutputs spent;
    for (std::size_t i = 0; i < tx.vin.size(); ++i) {
        spent.amounts.push_back(std::int64_t(i) + 5);
        spent.script_pubkeys.push_back({0x51});
    }
    const auto shielded = signature_digest(tx, kSighashAll, std::nullopt, spent);
    spent.amounts[0] += 1;
    EXPECT_NE(signature_digest(tx, kSighashAll, std::nullopt, spent), shielded);
    for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 32)
        EXPECT_THROW(read_transaction(std::span(bytes).first(n), 0), TransactionFormatError) << n;
}

TEST(V6Transactions, TheTxidFollowsEffectingFieldsAndTheAuthDigestProofsSignaturesAndAnchors) {
    using Change = void (*)(Transaction&);
    struct Case {
        const char* field;
        Change change;
        bool effecting;
    };
    const std::vector<Case> cases = {
        {"lock time", [](Transaction& t) { t.lock_time ^= 1; }, true},
        {"expiry height", [](Transaction& t) { t.expiry_height ^= 1; }, true},
        {"branch", [](Transaction& t) { t.consensus_branch_id ^= 1; }, true},
        {"transparent output",
         [](Transaction& t) {
             t.vout.push_back({1, {0x51}});
         },
         true},
        {"Sapling nullifier", [](Transaction& t) { t.sapling->spends[0].nullifier[0] ^= 1; }, true},
        {"Sapling memo", [](Transaction& t) { t.sapling->outputs[0].enc_ciphertext[100] ^= 1; }, true},
        {"Sapling value balance", [](Transaction& t) { t.sapling->value_balance ^= 1; }, true},
        {"Orchard flags", [](Transaction& t) { t.orchard->flags ^= 4; }, true},
        {"Orchard rk", [](Transaction& t) { t.orchard->actions[0].rk[0] ^= 1; }, true},
        {"Ironwood cmx", [](Transaction& t) { t.ironwood->actions[0].cmx[0] ^= 1; }, true},
        {"Ironwood out ciphertext", [](Transaction& t) { t.ironwood->actions[0].out_ciphertext[3] ^= 1; },
         true},
        {"Ironwood value balance", [](Transaction& t) { t.ironwood->value_balance ^= 1; }, true},
        {"Ironwood flags", [](Transaction& t) { t.ironwood->flags ^= 1; }, true},
        {"issuer", [](Transaction& t) { t.issuance->issuer[5] ^= 1; }, true},
        {"asset description", [](Transaction& t) { t.issuance->actions[0].asset_desc_hash[0] ^= 1; }, true},
        {"issued value", [](Transaction& t) { t.issuance->actions[0].notes[1].value ^= 1; }, true},
        {"finalize", [](Transaction& t) { t.issuance->actions[0].finalize ^= true; }, true},
        {"script sig", [](Transaction& t) { t.vin[0].script_sig.push_back(0x00); }, false},
        {"Sapling anchor",
         [](Transaction& t) {
             for (auto& s : t.sapling->spends)
                 s.anchor[0] ^= 1;
         },
         false},
        {"Sapling spend proof", [](Transaction& t) { t.sapling->spends[0].zkproof[0] ^= 1; }, false},
        {"Sapling output proof", [](Transaction& t) { t.sapling->outputs[0].zkproof[9] ^= 1; }, false},
        {"Sapling binding signature", [](Transaction& t) { t.sapling->binding_sig[0] ^= 1; }, false},
        {"Orchard anchor", [](Transaction& t) { t.orchard->anchor[0] ^= 1; }, false},
        {"Orchard proof", [](Transaction& t) { t.orchard->proof.back() ^= 1; }, false},
        {"Orchard spend signature", [](Transaction& t) { t.orchard->actions[0].spend_auth_sig[0] ^= 1; },
         false},
        {"Ironwood anchor", [](Transaction& t) { t.ironwood->anchor[0] ^= 1; }, false},
        {"Ironwood proof", [](Transaction& t) { t.ironwood->proof[0] ^= 1; }, false},
        {"Ironwood binding signature", [](Transaction& t) { t.ironwood->binding_sig[0] ^= 1; }, false},
        {"issuance signature", [](Transaction& t) { t.issuance->signature[1] ^= 1; }, false},
        {"issuance sighash info", [](Transaction& t) { t.issuance->sighash_info.push_back(0); }, false},
    };
    const auto base = v6_transaction();
    const auto id = txid(base);
    const auto auth = auth_digest(base);
    for (const auto& c : cases) {
        auto tx = base;
        c.change(tx);
        // Still a transaction that reads back as itself.
        EXPECT_EQ(write_transaction(read_transaction(write_transaction(tx), 0)), write_transaction(tx))
            << c.field;
        EXPECT_EQ(txid(tx) != id, c.effecting) << c.field;
        EXPECT_EQ(auth_digest(tx) != auth, !c.effecting || std::string(c.field) == "branch") << c.field;
    }
}

TEST(V6Transactions, MalformedBundlesAreRefused) {
    const auto bytes = write_transaction(v6_transaction());
    // The end: the last action's flags, then the sighash info (1 byte) and the 65-byte signature with sizes.
    const std::size_t flags_at = bytes.size() - 65 - 1 - 1 - 1 - 1;
    ASSERT_EQ(bytes[flags_at], 0x01);
    auto reserved = bytes;
    reserved[flags_at] = 0x03;
    try {
        read_transaction(reserved, 0);
        ADD_FAILURE();
    } catch (const TransactionFormatError& e) {
        EXPECT_EQ(std::string(e.what()), "reserved issuance flags set");
    }
    auto ironwood = v6_transaction();
    ironwood.ironwood->flags = 0x08;
    EXPECT_THROW(read_transaction(write_transaction(ironwood), 0), TransactionFormatError);
    // An issuer without issue actions.
    auto lone = v6_transaction();
    lone.issuance.reset();
    auto lone_bytes = write_transaction(lone);
    lone_bytes.resize(lone_bytes.size() - 2);
    lone_bytes.insert(lone_bytes.end(), {0x01, 0x02, 0x00});
    try {
        read_transaction(lone_bytes, 0);
        ADD_FAILURE();
    } catch (const TransactionFormatError& e) {
        EXPECT_EQ(std::string(e.what()), "issuer without issue actions");
    }
    // A v5 transaction cannot carry the v6 bundles.
    auto v5 = v6_transaction();
    v5.version = 5;
    v5.version_group_id = kV5VersionGroupId;
    EXPECT_THROW(write_transaction(v5), TransactionFormatError);
}

// A v6 transaction without issued-asset notes keeps the encoding and digests it has always had: stored and
// broadcast transactions of this form must read and hash the same whatever the issued-asset form adds.
TEST(V6Transactions, ThePlainFormKeepsItsEncodingAndDigests) {
    const auto tx = v6_transaction();
    const auto bytes = write_transaction(tx);
    static constexpr std::array<std::uint8_t, 16> personal{'e', 'n', 'c', 'o', 'd', 'i', 'n', 'g'};
    EXPECT_EQ(bytes.size(), 6009u);
    EXPECT_EQ(hex(blake2b(32, personal, {bytes})), "df0623cb3e0aa350154f11d40910bdebfade17811f09e75da51dd1794d72b2be");
    EXPECT_EQ(hex(txid(tx)), "43b54692c4d2b0f5485de140c44c60365493ac2d2211867e2bcbc7fdf37ade55");
    EXPECT_EQ(hex(auth_digest(tx)), "84e9a93e91e192e5b404ea93f43de0740352968f3174a33fcc9e3a33328af775");
}

namespace {

// The v6 case in the issued-asset form: every Orchard action's encrypted note 612 bytes, its last 32 bytes
// distinct per action.
Transaction asset_form_of(Transaction tx) {
    tx.version_group_id = kV6AssetVersionGroupId;
    for (std::size_t i = 0; i < tx.orchard->actions.size(); ++i) {
        auto& tail = tx.orchard->actions[i].enc_ciphertext_tail.emplace();
        for (std::size_t k = 0; k < tail.size(); ++k)
            tail[k] = std::uint8_t(0xa0 + i + 3 * k);
    }
    return tx;
}

} // namespace

TEST(V6Transactions, TheIssuedAssetFormCarriesLongerNotesAndRoundTrips) {
    const auto plain = v6_transaction();
    struct Case {
        const char* name;
        Transaction tx;
    };
    std::vector<Case> cases = {{"with Ironwood and issuance", asset_form_of(plain)}};
    {
        auto t = plain;
        t.ironwood.reset();
        cases.push_back({"Orchard only", asset_form_of(t)});
    }
    {
        auto t = plain;
        t.orchard->actions.resize(1);
        t.issuance.reset();
        cases.push_back({"one action", asset_form_of(t)});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = write_transaction(c.tx);
        auto as_plain = c.tx;
        as_plain.version_group_id = kV6VersionGroupId;
        for (auto& a : as_plain.orchard->actions)
            a.enc_ciphertext_tail.reset();
        EXPECT_EQ(bytes.size(), write_transaction(as_plain).size() + 32 * c.tx.orchard->actions.size());
        const auto back = read_transaction(bytes, 0);
        EXPECT_TRUE(back.asset_form());
        EXPECT_EQ(write_transaction(back), bytes);
        ASSERT_EQ(back.orchard->actions.size(), c.tx.orchard->actions.size());
        for (std::size_t i = 0; i < back.orchard->actions.size(); ++i) {
            const auto& a = back.orchard->actions[i];
            ASSERT_TRUE(a.enc_ciphertext_tail);
            EXPECT_EQ(*a.enc_ciphertext_tail, *c.tx.orchard->actions[i].enc_ciphertext_tail);
            EXPECT_EQ(a.out_ciphertext, c.tx.orchard->actions[i].out_ciphertext);
            const auto note = note_ciphertext(a);
            ASSERT_EQ(note.size(), 612u);
            EXPECT_TRUE(std::equal(a.enc_ciphertext_tail->begin(), a.enc_ciphertext_tail->end(), note.begin() + 580));
            const auto compact = compact_note_ciphertext(a);
            EXPECT_EQ(compact.size(), 84u);
            EXPECT_TRUE(std::equal(compact.begin(), compact.end(), note.begin()));
        }
        if (back.ironwood) {
            for (const auto& a : back.ironwood->actions)
                EXPECT_FALSE(a.enc_ciphertext_tail) << "Ironwood keeps the 580-byte notes";
        }
        EXPECT_EQ(txid(back), txid(c.tx));
        EXPECT_NE(txid(c.tx), txid(as_plain));
        for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 16)
            EXPECT_THROW(read_transaction(std::span(bytes).first(n), 0), TransactionFormatError) << n;
    }
}

TEST(V6Transactions, TheIssuedAssetNotesBytesAreEffectingAndTheirFormIsChecked) {
    const auto base = asset_form_of(v6_transaction());
    // The digests of this form are pinned as the plain form's are: the compact part ends after the asset base
    // (84 bytes), the memo digest takes the next 512 and the non-compact one the 16-byte tag. The encrypted
    // notes are no part of the authorizing data, so that digest is the plain form's.
    EXPECT_EQ(hex(txid(base)), "ffa54195d181364060467afc0568f859508bc5620d2863b20f3dee45da5ffa45");
    EXPECT_EQ(hex(auth_digest(base)), "84e9a93e91e192e5b404ea93f43de0740352968f3174a33fcc9e3a33328af775");
    // The tail holds the end of the memo (compact part: 84 bytes, memo: to 596) and the tag.
    for (const std::size_t at : {0u, 15u, 16u, 31u}) {
        auto t = base;
        (*t.orchard->actions[1].enc_ciphertext_tail)[at] ^= 1;
        EXPECT_NE(txid(t), txid(base)) << at;
        EXPECT_EQ(auth_digest(t), auth_digest(base)) << at;
    }
    {
        auto t = base;
        t.orchard->actions[0].enc_ciphertext[60] ^= 1; // the asset base, compact in this form
        EXPECT_NE(txid(t), txid(base));
    }
    struct Refused {
        const char* name;
        void (*change)(Transaction&);
        const char* reason;
    };
    const std::vector<Refused> refused = {
        {"a plain v6 action with a tail",
         [](Transaction& t) { t.version_group_id = kV6VersionGroupId; },
         "an issued-asset note outside the issued-asset form"},
        {"an asset-form action without one", [](Transaction& t) { t.orchard->actions[1].enc_ciphertext_tail.reset(); },
         "an action without an issued-asset note in the issued-asset form"},
        {"an Ironwood action with one",
         [](Transaction& t) { t.ironwood->actions[0].enc_ciphertext_tail.emplace(); },
         "an issued-asset note outside the issued-asset form"},
        {"a v5 action with one",
         [](Transaction& t) {
             t.version = 5;
             t.version_group_id = kV5VersionGroupId;
             t.ironwood.reset();
             t.issuance.reset();
         },
         "an issued-asset note outside the issued-asset form"},
    };
    for (const auto& r : refused) {
        auto t = base;
        r.change(t);
        try {
            write_transaction(t);
            ADD_FAILURE() << r.name;
        } catch (const TransactionFormatError& e) {
            EXPECT_EQ(std::string(e.what()), r.reason) << r.name;
        }
    }
    // A v5 transaction cannot take the issued-asset group id.
    auto v5 = read_transaction(write_transaction(v6_transaction()), 0);
    v5.version = 5;
    v5.version_group_id = kV5VersionGroupId;
    v5.ironwood.reset();
    v5.issuance.reset();
    auto bytes = write_transaction(v5);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = std::uint8_t(kV6AssetVersionGroupId >> (8 * i));
    try {
        read_transaction(bytes, 0);
        ADD_FAILURE() << "a v5 transaction with the issued-asset group id was read";
    } catch (const TransactionFormatError& e) {
        EXPECT_EQ(std::string(e.what()), "unknown version group id");
    }

    OrchardAction a;
    EXPECT_THROW(set_note_ciphertext(a, Bytes(600, 1)), std::invalid_argument);
    set_note_ciphertext(a, Bytes(612, 7));
    ASSERT_TRUE(a.enc_ciphertext_tail);
    EXPECT_EQ(note_ciphertext(a), Bytes(612, 7));
    set_note_ciphertext(a, Bytes(580, 8));
    EXPECT_FALSE(a.enc_ciphertext_tail);
    EXPECT_EQ(compact_note_ciphertext(a).size(), 52u);
}
