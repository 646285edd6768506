// A key generation's set-up: its parameters and their checks, the participants' addresses, the internal
// mailbox and broadcast accounts, and the wiping of every FROST row.

#include "account/account.h"
#include "db/keys.h"
#include "frost/accounts.h"
#include "frost/session.h"
#include "frost_test_support.h"
#include "scratch_database.h"

#include "zcash_protocol/unified.h"

#include <gtest/gtest.h>

using namespace zenvik;
using namespace zenvik::frost;

using zenvik::frost::tests::error_of;

namespace {

struct Wallet : test::ScratchDatabase {
    zcash_trees::Network network = zcash_trees::Network::regtest(false);
    std::uint32_t funding = 0;

    Wallet() {
        wire::NewAccount na;
        na.name = "funds";
        na.restore = true;
        na.birth = 1;
        funding = account::new_account(network, c, na);
    }
    std::int64_t rows(const std::string& table) { return count("SELECT COUNT(*) FROM " + table); }
};

TEST(FrostSession, BirthHeights) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 1}, {9'999, 1}, {10'000, 1}, {10'001, 2}, {2'000'000, 1'990'001}};
    for (const auto& [tip, birth] : cases)
        EXPECT_EQ(dkg_birth_height(tip), birth) << tip;
}

TEST(FrostSession, ParametersAreCheckedAndWrittenTogether) {
    struct Case {
        std::uint8_t id, n, t;
        bool valid;
    };
    const Case cases[] = {{1, 3, 2, true},  {3, 3, 3, true},  {0, 3, 2, false}, {4, 3, 2, false},
                          {1, 3, 1, false}, {1, 3, 4, false}, {1, 1, 1, false}, {2, 2, 2, true}};
    for (const auto& k : cases) {
        Wallet s;
        const std::string error =
            error_of([&] { set_dkg_params(s.c, "shared", k.id, k.n, k.t, s.funding, 5); });
        SCOPED_TRACE(testing::Message() << int(k.id) << " " << int(k.n) << " " << int(k.t));
        if (k.valid) {
            EXPECT_EQ(error, "(no error)");
            EXPECT_TRUE(has_dkg_params(s.c));
            EXPECT_EQ(get_funding_account(s.c), s.funding);
            const DKGParams p = get_dkg_params(s.c, s.funding);
            EXPECT_EQ(std::tie(p.id, p.n, p.t, p.birth_height), std::tie(k.id, k.n, k.t, p.birth_height));
            EXPECT_EQ(p.birth_height, 5u);
        } else {
            EXPECT_EQ(error, "Invalid DKG parameters");
            EXPECT_FALSE(has_dkg_params(s.c));
            EXPECT_EQ(s.rows("dkg_params"), 0);
        }
    }
    // A second set-up while one exists fails on its first row and leaves nothing of its own.
    Wallet s;
    set_dkg_params(s.c, "shared", 1, 3, 2, s.funding, 5);
    EXPECT_NE(error_of([&] { set_dkg_params(s.c, "other", 1, 3, 2, s.funding + 1, 5); }), "(no error)");
    EXPECT_EQ(s.rows("dkg_params"), 1);
    EXPECT_EQ(get_funding_account(s.c), s.funding);
    EXPECT_NE(error_of([&] { get_dkg_params(s.c, s.funding + 1); }).find("Fetch dkg_params"),
              std::string::npos);
}

TEST(FrostSession, AddressesByIndex) {
    Wallet s;
    EXPECT_THROW(set_dkg_address(s.c, 2, "u1x"), db::NoRows);
    set_dkg_params(s.c, "shared", 1, 3, 2, s.funding, 1);
    set_dkg_address(s.c, 1, "u1own"); // the own index is the mailbox's: nothing changes
    EXPECT_EQ(get_dkg_addresses(s.c), (std::vector<std::string>{"", "", ""}));
    set_dkg_address(s.c, 2, "u1first");
    set_dkg_address(s.c, 2, "u1second");
    EXPECT_EQ(get_dkg_addresses(s.c), (std::vector<std::string>{"", "u1second", ""}));
    EXPECT_FALSE(has_dkg_addresses(s.c));
    // Indexes of no participant are stored as given and never read back.
    set_dkg_address(s.c, 0, "u1zero");
    set_dkg_address(s.c, 4, "u1four");
    EXPECT_EQ(get_dkg_addresses(s.c), (std::vector<std::string>{"", "u1second", ""}));
    set_dkg_address(s.c, 3, "u1third");
    EXPECT_FALSE(has_dkg_addresses(s.c)); // the own address is still missing

    const std::string own = get_mailbox_account(s.network, s.c, s.funding, 1, 1).second;
    EXPECT_TRUE(has_dkg_addresses(s.c));
    EXPECT_EQ(get_dkg_addresses(s.c), (std::vector<std::string>{own, "u1second", "u1third"}));
}

TEST(FrostSession, MailboxAccountIsMadeOnceAndRestoredFromItsPhrase) {
    Wallet s;
    set_dkg_params(s.c, "shared", 2, 3, 2, s.funding, 7);
    const auto [mailbox, address] = get_mailbox_account(s.network, s.c, s.funding, 7, 2);
    EXPECT_NE(mailbox, s.funding);
    const auto decoded = zcash_protocol::UnifiedAddress::decode(address, s.network.network_type());
    EXPECT_TRUE(decoded.orchard && !decoded.sapling && !decoded.transparent);
    auto q = s.c.prepare("SELECT seed FROM dkg_params WHERE account = ?");
    q.bind(1, s.funding);
    ASSERT_TRUE(q.step());
    const std::string phrase = q.text(0);
    EXPECT_EQ(account::get_account_seed(s.c, mailbox)->mnemonic, phrase);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM accounts WHERE name = 'frost-mailbox' AND internal = 1"), 1);

    const auto again = get_mailbox_account(s.network, s.c, s.funding, 7, 2);
    EXPECT_EQ(again, std::make_pair(mailbox, address));
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM accounts WHERE name = 'frost-mailbox'"), 1);

    // Deleted, it comes back from the kept phrase with the same address.
    db::delete_account(s.c, mailbox);
    const auto restored = get_mailbox_account(s.network, s.c, s.funding, 7, 2);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM accounts WHERE name = 'frost-mailbox'"), 1);
    EXPECT_EQ(restored.second, address);
    EXPECT_EQ(orchard_only_address(s.network, s.c, restored.first), address);

    // With no parameters the phrase cannot be kept: two accounts are made and the call fails.
    Wallet bare;
    EXPECT_EQ(error_of([&] { get_mailbox_account(bare.network, bare.c, bare.funding, 1, 1); }),
              "Failed to create mailbox account");
}

TEST(FrostSession, EveryParticipantDerivesTheSameBroadcastAccount) {
    Wallet a, b;
    for (Wallet* s : {&a, &b})
        set_dkg_params(s->c, "shared", 1, 3, 2, s->funding, 1);
    // The same addresses entered in another order.
    const std::vector<std::pair<int, std::string>> rows{{1, "u1aaa"}, {2, "u1bbb"}, {3, "u1ccc"}};
    for (const auto& [i, addr] : rows)
        a.c.prepare("INSERT INTO dkg_addresses(account, from_id, address) VALUES (?, ?, ?)")
            .bind_all(a.funding, i, addr)
            .run();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        b.c.prepare("INSERT INTO dkg_addresses(account, from_id, address) VALUES (?, ?, ?)")
            .bind_all(b.funding, it->first, it->second)
            .run();
    EXPECT_EQ(broadcast_seed_phrase(a.c, a.funding), broadcast_seed_phrase(b.c, b.funding));
    const auto [ida, addra] = get_coordinator_broadcast_account(a.network, a.c, a.funding, 1);
    const auto [idb, addrb] = get_coordinator_broadcast_account(b.network, b.c, b.funding, 1);
    EXPECT_EQ(addra, addrb);
    EXPECT_EQ(get_coordinator_broadcast_account(a.network, a.c, a.funding, 1).first, ida);
    EXPECT_EQ(a.count("SELECT COUNT(*) FROM accounts WHERE name = 'frost-broadcast' AND internal = 1"), 1);
    const std::string phrase = broadcast_seed_phrase(a.c, a.funding);
    EXPECT_EQ(std::count(phrase.begin(), phrase.end(), ' '), 23);

    // No addresses: the phrase of the hash of nothing, and the account is still made.
    Wallet empty;
    EXPECT_NE(broadcast_seed_phrase(empty.c, empty.funding), broadcast_seed_phrase(a.c, a.funding));
    EXPECT_FALSE(get_coordinator_broadcast_account(empty.network, empty.c, empty.funding, 1).second.empty());
}

TEST(FrostSession, CancelRemovesTheKeyGenerationAndAllFrostState) {
    Wallet s;
    set_dkg_params(s.c, "shared", 1, 2, 2, s.funding, 1);
    const auto mailbox = get_mailbox_account(s.network, s.c, s.funding, 1, 1).first;
    set_dkg_address(s.c, 2, "u1peer");
    get_coordinator_broadcast_account(s.network, s.c, s.funding, 1);
    wire::NewAccount visible;
    visible.name = "frost-visible";
    visible.restore = true;
    visible.birth = 1;
    const auto kept = account::new_account(s.network, s.c, visible);
    s.c.prepare("INSERT INTO dkg_state(account, spkg1) VALUES (?, x'01')").bind(1, s.funding).run();
    s.c.prepare("INSERT INTO dkg_peers(account, round, from_id, data) VALUES (?, 1, 2, x'02')")
        .bind(1, s.funding)
        .run();
    s.c.exec("INSERT INTO frost_signatures(account, sighash, idx, nonce) VALUES (9, x'00', 0, x'00')");
    s.c.exec("INSERT INTO frost_commitments(account, sighash, idx, from_id, commitment) VALUES (9, x'00', 0, "
             "1, x'00')");
    s.c.exec("INSERT INTO props(key, value) VALUES ('frost_pczt', x'00'), ('frost_sign_params', '{}'), "
             "('frosty', '1'), ('frost', 'stays')");
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM accounts WHERE name LIKE 'frost-%'"), 3);

    cancel_dkg(s.c, get_funding_account(s.c));
    for (const char* table :
         {"dkg_params", "dkg_state", "dkg_peers", "dkg_addresses", "frost_signatures", "frost_commitments"})
        EXPECT_EQ(s.rows(table), 0) << table;
    EXPECT_FALSE(has_dkg_params(s.c));
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM props WHERE key LIKE 'frost%' OR key LIKE 'dkg%'"), 1);
    // Internal "frost-" accounts go with all their rows; a visible one of that name and the funds stay.
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM accounts"), 2);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM orchard_accounts WHERE account = " + std::to_string(mailbox)), 0);
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM accounts WHERE id_account = " + std::to_string(kept)), 1);
    EXPECT_THROW(get_funding_account(s.c), db::NoRows);
}

} // namespace
