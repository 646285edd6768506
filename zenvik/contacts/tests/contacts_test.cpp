// The address book on a scratch database: receiver expansion, create/update/delete/list/find, and the vCard
// export and import.

#include "contacts_fixture.h"
#include "init/log.h"

#include "zcash_protocol/ff1.h"

#include <algorithm>
#include <mutex>
#include <set>

using namespace zenvik;
using namespace zenvik::test;
using zcash_trees::Network;
using Expansion = std::vector<std::pair<std::string, std::uint8_t>>;

namespace {

struct Book : ScratchDatabase {
    Expansion rows(std::uint32_t id) {
        auto s = c.prepare(
            "SELECT receiver, pool FROM contact_addresses WHERE contact_id = ? ORDER BY id_address");
        s.bind(1, id);
        Expansion out;
        while (s.step())
            out.emplace_back(s.text(0), s.u8(1));
        return out;
    }
};

const Receivers kAda(1);
const Receivers kBob(2);

TEST(ContactReceivers, UnifiedAddressesSplitIntoTheirReceiversOthersStayAsGiven) {
    const auto main = Network::main();
    const auto tex = zcash_protocol::encode_tex_address(kAda.t.hash, NetworkType::Main);
    struct Case {
        std::string address;
        Network network;
        Expansion expected;
    };
    const Case cases[] = {
        {kAda.ua(NetworkType::Main),
         main,
         {{kAda.orchard_only(NetworkType::Main), 2},
          {kAda.saddr(NetworkType::Main), 1},
          {kAda.taddr(NetworkType::Main), 0}}},
        {kAda.ua(NetworkType::Main, true, true, false),
         main,
         {{kAda.saddr(NetworkType::Main), 1}, {kAda.taddr(NetworkType::Main), 0}}},
        // Regtest: its own Sapling prefix, the test network's transparent prefixes.
        {kAda.ua(NetworkType::Regtest, true, true, false),
         Network::regtest(false),
         {{kAda.saddr(NetworkType::Regtest), 1}, {kAda.taddr(NetworkType::Test), 0}}},
        {kAda.taddr(NetworkType::Main), main, {{kAda.taddr(NetworkType::Main), 0}}},
        {tex, main, {{tex, 0}}},
        {kAda.saddr(NetworkType::Main), main, {{kAda.saddr(NetworkType::Main), 1}}},
        // Single-pool addresses of another network are kept as they were passed.
        {kAda.saddr(NetworkType::Test), main, {{kAda.saddr(NetworkType::Test), 1}}},
        {kAda.taddr(NetworkType::Test), main, {{kAda.taddr(NetworkType::Test), 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contacts::expand_address_to_receivers_with_pool(c.address, c.network), c.expected)
            << c.address;
    EXPECT_TRUE(kAda.saddr(NetworkType::Regtest).starts_with("zregtestsapling"));

    zcash_protocol::UnifiedItems unknown_only;
    unknown_only.items.push_back({5, std::vector<std::uint8_t>(32, 9)});
    struct Failure {
        std::string address;
        std::string error;
    };
    const Failure failures[] = {
        {kAda.ua(NetworkType::Test), "Invalid network for address"},
        {kAda.ua(NetworkType::Regtest), "Invalid network for address"},
        {sprout_address(NetworkType::Main), "Unrecognized address pool"},
        {zcash_protocol::encode_unified_items(unknown_only, "u"), "Address has no recognizable receivers"},
        {"hello there", "Not a valid Zcash address"},
        {"", "Not a valid Zcash address"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(error_of([&] { contacts::expand_address_to_receivers_with_pool(f.address, main); }),
                  f.error)
            << f.address;

    // A Sapling item that is no valid address is refused, not stored.
    zcash_protocol::UnifiedItems bad_sapling;
    bad_sapling.items.push_back({2, std::vector<std::uint8_t>(43, 0)});
    EXPECT_TRUE(error_of([&] {
                    contacts::expand_address_to_receivers_with_pool(
                        zcash_protocol::encode_unified_items(bad_sapling, "u"), main);
                }).starts_with("Invalid unified address"));

    EXPECT_TRUE(contacts::is_valid_zcash_address(sprout_address(NetworkType::Test)));
    EXPECT_TRUE(contacts::is_valid_zcash_address(kAda.ua(NetworkType::Regtest)));
    EXPECT_FALSE(contacts::is_valid_zcash_address("zcash:" + kAda.taddr(NetworkType::Main)));
}

TEST(ContactBook, CreatesListsAndFindsContactsByAnyReceiver) {
    Book b;
    const auto main = Network::main();
    const auto ua = kAda.ua(NetworkType::Main);
    const auto ada = contacts::create_contact(b.c, main, "ada", {ua, kBob.taddr(NetworkType::Main), ua}, "n");
    EXPECT_EQ(ada.addresses, (std::vector<std::string>{ua, kBob.taddr(NetworkType::Main), ua}));
    auto ordinals =
        b.c.prepare("SELECT pool, ordinal FROM contact_addresses WHERE address = ?1 AND ordinal = 0 "
                    "ORDER BY id_address");
    ordinals.bind(1, ua);
    std::vector<int> pools;
    while (ordinals.step())
        pools.push_back(ordinals.u8(0));
    EXPECT_EQ(pools, (std::vector<int>{2, 1, 0}));
    const auto bob = contacts::create_contact(b.c, main, "Bob", {kBob.saddr(NetworkType::Main)}, "");
    const auto zed = contacts::create_contact(b.c, main, "Zed", {}, "alone");

    const auto listed = contacts::list_contacts(b.c);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "Bob") << "upper case sorts first";
    EXPECT_EQ(listed[1].name, "Zed");
    EXPECT_TRUE(listed[1].addresses.empty());
    EXPECT_EQ(listed[2].addresses, (std::vector<std::string>{ua, kBob.taddr(NetworkType::Main)}));
    EXPECT_EQ(listed[2].notes, "n");

    // By the Sapling receiver alone; by a unified address sharing two receivers: one match.
    auto found = contacts::find_contacts_for_address(b.c, main, kAda.saddr(NetworkType::Main));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, ua);
    EXPECT_EQ(found[0].contact.id, ada.id);
    EXPECT_EQ(found[0].contact.addresses, listed[2].addresses);
    found = contacts::find_contacts_for_address(b.c, main, kAda.ua(NetworkType::Main, true, true, false));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, ua);

    // A transparent address is found by itself and by a unified address carrying it.
    const auto bob_ua = kBob.ua(NetworkType::Main);
    found = contacts::find_contacts_for_address(b.c, main, bob_ua);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].contact.id, bob.id) << "the Sapling receiver comes before the transparent one";
    EXPECT_EQ(found[0].address, kBob.saddr(NetworkType::Main));
    EXPECT_EQ(found[1].contact.id, ada.id);
    EXPECT_EQ(found[1].address, kBob.taddr(NetworkType::Main));
    EXPECT_TRUE(contacts::find_contacts_for_address(b.c, main, kAda.saddr(NetworkType::Test)).empty());
    EXPECT_EQ(error_of([&] { contacts::find_contacts_for_address(b.c, main, "nonsense"); }),
              "Not a valid Zcash address");

    // Test-network single-pool addresses are stored as passed; a foreign unified address is refused.
    const auto t = contacts::create_contact(b.c, main, "test", {kAda.saddr(NetworkType::Test)}, "");
    EXPECT_EQ(b.rows(t.id), (Expansion{{kAda.saddr(NetworkType::Test), 1}}));
    EXPECT_EQ(error_of([&] { contacts::create_contact(b.c, main, "x", {kAda.ua(NetworkType::Test)}, ""); }),
              "Invalid network for address");

    // Deleting takes the rows with the contact; unknown ids and an empty list are no error.
    contacts::delete_contacts(b.c, {zed.id, 999, zed.id});
    contacts::delete_contacts(b.c, {});
    contacts::delete_contacts(b.c, {t.id, ada.id});
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM contact_addresses WHERE contact_id <> " + std::to_string(bob.id)),
              0);
    ASSERT_EQ(contacts::list_contacts(b.c).size(), 1u);
}

TEST(ContactBook, AFailedCreateOrUpdateLeavesTheBookAsItWas) {
    Book b;
    const auto main = Network::main();
    const auto good = kAda.taddr(NetworkType::Main);
    EXPECT_EQ(error_of([&] {
                  contacts::create_contact(b.c, main, "ada", {good, "bad"}, "");
              }),
              "Not a valid Zcash address");
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM contacts"), 0);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM contact_addresses"), 0);

    const auto ada = contacts::create_contact(b.c, main, "ada", {good}, "old");
    const auto bob = contacts::create_contact(b.c, main, "bob", {}, "");
    EXPECT_NE(error_of([&] { contacts::create_contact(b.c, main, "ada", {}, ""); }), "(no error)");

    // A bad list or a taken name changes nothing, also not the fields that came before it.
    EXPECT_EQ(error_of([&] {
                  contacts::update_contact(b.c, main, ada.id, "renamed",
                                           std::vector<std::string>{good, "bad"}, "new");
              }),
              "Not a valid Zcash address");
    EXPECT_NE(error_of([&] { contacts::update_contact(b.c, main, ada.id, "bob", std::nullopt, "new"); }),
              "(no error)");
    auto listed = contacts::list_contacts(b.c);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "ada");
    EXPECT_EQ(listed[0].notes, "old");
    EXPECT_EQ(listed[0].addresses, std::vector<std::string>{good});

    contacts::update_contact(b.c, main, ada.id, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(contacts::list_contacts(b.c), listed);

    contacts::update_contact(b.c, main, ada.id, "Ada",
                             std::vector<std::string>{kBob.saddr(NetworkType::Main), good}, std::nullopt);
    listed = contacts::list_contacts(b.c);
    EXPECT_EQ(listed[0].name, "Ada");
    EXPECT_EQ(listed[0].notes, "old");
    EXPECT_EQ(listed[0].addresses, (std::vector<std::string>{kBob.saddr(NetworkType::Main), good}));
    EXPECT_EQ(b.count("SELECT ordinal FROM contact_addresses WHERE address = '" + good + "'"), 1);

    contacts::update_contact(b.c, main, ada.id, std::nullopt, std::vector<std::string>{}, "");
    EXPECT_TRUE(contacts::list_contacts(b.c)[0].addresses.empty());
    EXPECT_EQ(bob.name, "bob");
}

std::vector<std::string> unfolded_lines(const std::string& card) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto end = card.find("\r\n"); end != std::string::npos; end = card.find("\r\n", start)) {
        auto line = card.substr(start, end - start);
        if (line.starts_with(' '))
            out.back() += line.substr(1);
        else
            out.push_back(line);
        start = end + 2;
    }
    return out;
}

TEST(ContactVCards, ExportWritesNotesAndAddressesAndImportReadsThemBack) {
    Book b;
    const auto main = Network::main();
    const auto a = kAda.ua(NetworkType::Main);
    const auto t = kBob.taddr(NetworkType::Main);
    contacts::create_contact(b.c, main, "Ada", {a, t}, "likes tea; and cake");
    contacts::create_contact(b.c, main, "Plain", {}, "");
    Book empty;
    EXPECT_EQ(contacts::export_contacts_vcard(empty.c), "");

    const auto text = contacts::export_contacts_vcard(b.c);
    const auto second = text.find("BEGIN:VCARD", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(text.substr(second - 12, 12), "END:VCARD\r\n\n");
    EXPECT_EQ(
        unfolded_lines(text.substr(0, second - 1)),
        (std::vector<std::string>{
            "BEGIN:VCARD", "VERSION:4.0", "FN:Ada",
            "NOTE:likes tea\\; and cake\\n\\nZcash addresses:\\nzcash:" + a + "\\nzcash:" + t, "END:VCARD"}));
    EXPECT_EQ(text.substr(second), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Plain\r\nEND:VCARD\r\n\n");

    Book other;
    const auto imported = contacts::import_contacts_vcard(other.c, main, text);
    ASSERT_EQ(imported.size(), 1u) << "a card without addresses is skipped";
    EXPECT_EQ(imported[0].name, "Ada");
    EXPECT_EQ(imported[0].addresses, (std::vector<std::string>{a, t}));
    EXPECT_EQ(imported[0].notes, "likes tea; and cake\nZcash addresses:");
    EXPECT_EQ(contacts::list_contacts(other.c), imported);
}

TEST(ContactVCards, ImportMergesByNameSkipsWhatItCannotUseAndStopsAtABadAddress) {
    std::mutex m;
    std::vector<std::string> logged;
    log::install(log::Filter::parse("info"));
    log::set_forwarder([&](const log::Record& r) {
        std::lock_guard lock(m);
        logged.push_back(r.message);
    });

    Book b;
    const auto main = Network::main();
    const auto a = kAda.taddr(NetworkType::Main);
    const auto s = kAda.saddr(NetworkType::Main);
    const auto u = kBob.ua(NetworkType::Main);
    const auto old = contacts::create_contact(b.c, main, "Ada", {a}, "old notes");

    const std::string text = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada\r\nNOTE:  zcash:" + s + "  \\n\\n  " + a +
                             "\\n  keep my spaces \r\nX-ZCASH-ADDRESS:" + s + "\r\nX-ZCASH-ADDRESS:" + u +
                             "\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\nVERSION:4.0\nNOTE:zcash:" +
                             a +
                             "\nEND:VCARD\n"
                             "garbage before the end\nEND:VCARD\n"
                             "BEGIN:VCARD\nVERSION:4.0\nFN:NoAddress\nNOTE:just words\nEND:VCARD\n"
                             "BEGIN:VCARD\nVERSION:4.0\nFN:Cy\nX-ZCASH-ADDRESS;VALUE=uri:" +
                             s + "\nNOTE:" + u +
                             "\nEND:VCARD\n"
                             "BEGIN:VCARD\nVERSION:4.0\nFN:Cy\nNOTE:zcash:" +
                             a + "\n";
    const auto imported = contacts::import_contacts_vcard(b.c, main, text);
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(imported[0].id, old.id);
    EXPECT_EQ(imported[0].addresses, (std::vector<std::string>{s, a, u}));
    EXPECT_EQ(imported[0].notes, "  keep my spaces ");
    EXPECT_EQ(imported[1].name, "Cy");
    EXPECT_EQ(imported[1].addresses, std::vector<std::string>{u}) << "a uri-valued property is not text";
    EXPECT_EQ(imported[2].id, imported[1].id) << "the second card of a name updates the first";
    EXPECT_EQ(imported[2].addresses, std::vector<std::string>{a});

    const auto listed = contacts::list_contacts(b.c);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].addresses, (std::vector<std::string>{a, s, u})) << "old addresses first";
    EXPECT_EQ(listed[0].notes, "  keep my spaces ");
    EXPECT_EQ(listed[1].addresses, (std::vector<std::string>{u, a}));
    EXPECT_EQ(listed[1].notes, "");
    {
        std::lock_guard lock(m);
        EXPECT_EQ(
            std::count(logged.begin(), logged.end(), "Updating existing contact 'Ada' from vCard import"), 1);
        EXPECT_EQ(
            std::count_if(logged.begin(), logged.end(),
                          [](const std::string& l) { return l.starts_with("Skipping unparseable vCard: "); }),
            1);
    }
    log::set_forwarder(nullptr);

    // An invalid extension address ends the import at its card; the cards before it stay.
    const std::string failing = "BEGIN:VCARD\nVERSION:4.0\nFN:Dee\nNOTE:" + a +
                                "\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nFN:Eve\nNOTE:" + a +
                                "\nX-ZCASH-ADDRESS:not-an-address\nEND:VCARD\n";
    EXPECT_EQ(error_of([&] { contacts::import_contacts_vcard(b.c, main, failing); }),
              "Not a valid Zcash address");
    const auto after = contacts::list_contacts(b.c);
    std::set<std::string> names;
    for (const auto& c : after)
        names.insert(c.name);
    EXPECT_EQ(names, (std::set<std::string>{"Ada", "Cy", "Dee"}));
    EXPECT_TRUE(contacts::import_contacts_vcard(b.c, main, "  \n").empty());
}

} // namespace
