#include "openalias/openalias.h"

#include "bridge_harness.h"
#include "bridge_records.h"
#include "dns_testbed.h"

#include "qvcommon/encoding.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/unified.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace zenvik::openalias {
namespace {

using zcash_protocol::NetworkType;

// The receivers of one seed's first account on each network.
struct Receivers {
    zcash_protocol::TransparentAddress t;
    zcash_protocol::SaplingPaymentAddress s;
    zcash_protocol::OrchardPaymentAddress o;

    explicit Receivers(std::uint8_t fill) {
        std::vector<std::uint8_t> seed(32, fill);
        const auto tkey = zcash_protocol::transparent_account_key(seed, 1, 0).derive_child(0);
        t.hash = zcash_protocol::transparent_receiver(tkey, 0);
        s = zcash_protocol::SaplingExtendedSpendingKey::account(seed, 1, 0).to_dfvk().default_address().second;
        o = zcash_protocol::OrchardExtendedSpendingKey::account(seed, 1, 0)
                .to_full_viewing_key()
                .address(zcash_protocol::diversifier_index(0));
    }
    std::string taddr(NetworkType nt) const { return zcash_protocol::encode_transparent_address(t, nt); }
    std::string saddr(NetworkType nt) const { return zcash_protocol::encode_sapling_address(s, nt); }
    // Short enough for one TXT string.
    std::string orchard_ua(NetworkType nt) const {
        zcash_protocol::UnifiedAddress a;
        a.orchard = o;
        return a.encode(nt);
    }
};

std::string sprout_address(NetworkType nt) {
    const auto prefix = zcash_protocol::network_constants(nt).b58_sprout_address_prefix;
    std::vector<std::uint8_t> raw(prefix.begin(), prefix.end());
    raw.resize(raw.size() + 64, 7);
    return qvcommon::base58CheckEncode(raw);
}

const Receivers& receivers() {
    static const Receivers r(3);
    return r;
}

constexpr const char* kMonero =
    "888tNkZrPN6JsEgekjMnABU4TBzc2Dt29EPAvkRxbANsAnjyPbb3iQ1YBRk1UXcdRsiKc9dhwMVgN5S9cQUiyoogDavup3H";

// The same records go into the signed and the unsigned zone.
std::string zone_records() {
    const auto& r = receivers();
    return "zec IN TXT \"oa1:zcash recipient_address=" + r.saddr(NetworkType::Main) +
           "; tx_description=\\\"Coffee; and cake\\\";\"\n"
           "zec IN TXT \"oa1:zcash recipient_address=" + r.orchard_ua(NetworkType::Test) + ";\"\n"
           "zec IN TXT \"oa1:xmr recipient_address=" + kMonero + "; recipient_name=Fund;\"\n"
           "zec IN TXT \"oa1:zec recipient_address=" + r.taddr(NetworkType::Main) + ";\"\n"
           "zec IN TXT \"oa1:ZEC recipient_address=" + r.taddr(NetworkType::Main) + ";\"\n"
           "zec IN TXT \"v=spf1 -all\"\n"
           "zec IN TXT \"oa1:btc recipient_address=bc1first;\" \"oa1:btc recipient_address=bc1second;\" \"tail\"\n"
           "testonly IN TXT \"oa1:zcash recipient_address=" + r.orchard_ua(NetworkType::Test) + ";\"\n"
           "regtest IN TXT \"oa1:zcash recipient_address=" + r.taddr(NetworkType::Test) + ";\"\n"
           "regtest IN TXT \"oa1:zcash recipient_address=" + r.orchard_ua(NetworkType::Test) + ";\"\n"
           "nozcash IN TXT \"oa1:xmr recipient_address=" + kMonero + ";\"\n"
           "nothing IN A 127.0.0.9\n";
}

// The testbed resolver is on loopback, and "test." is one of the names a resolver answers itself by default.
std::vector<std::pair<std::string, std::string>> test_options() {
    return {{"do-not-query-localhost:", "no"}, {"local-zone:", "test. transparent"}};
}

// The lookups of a test process go to one testbed: the resolvers are made once per process.
class OpenAliasLookup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "openalias_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        testbed = new qvtest::DnsTestbed(qvtest::DnsTestbed::Validation::none, zone_records());
    }
    static void TearDownTestSuite() {
        delete testbed;
        testbed = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(testbed->error(), "");
        ResolverSettings s;
        std::string forwarder = testbed->resolver();
        forwarder[forwarder.rfind(':')] = '@';
        s.forwarder = forwarder;
        s.trust_anchors = testbed->rootAnchors();
        s.options = test_options();
        set_resolver_settings(s);
    }
    static inline qvtest::DnsTestbed* testbed = nullptr;
};

wire::Coin context(std::uint8_t network) {
    wire::Coin c;
    c.coin = network;
    return c;
}

template <class T> T reply_of(const test::Message& m) {
    return test::success<T>(m);
}

TEST_F(OpenAliasLookup, ASignedZoneIsVerifiedAndAnUnsignedOneUnsignedWithTheSameRecords) {
    const std::vector<std::string> expected = {
        "oa1:zcash recipient_address=" + receivers().saddr(NetworkType::Main) +
            "; tx_description=\"Coffee; and cake\";",
        "oa1:zcash recipient_address=" + receivers().orchard_ua(NetworkType::Test) + ";",
        std::string("oa1:xmr recipient_address=") + kMonero + "; recipient_name=Fund;",
        "oa1:zec recipient_address=" + receivers().taddr(NetworkType::Main) + ";",
        // Taken as a text, though not as a record.
        "oa1:ZEC recipient_address=" + receivers().taddr(NetworkType::Main) + ";",
        "oa1:btc recipient_address=bc1first;",
        "oa1:btc recipient_address=bc1second;",
    };
    struct Case {
        const char* name;
        const char* status;
    } cases[] = {{"zec@example.test", "verified"}, {"zec.plain.test", "unsigned"}, {"zec@plain.test.", "unsigned"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TXT records come back in any order: compare them as sets of texts.
        auto raw = reply_of<wire::RawOpenAliasResolution>(test::call_async(139, test::Args() << std::string(c.name)));
        EXPECT_EQ(raw.status, c.status);
        auto sorted = raw.records;
        std::sort(sorted.begin(), sorted.end());
        auto want = expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted, want);

        // Every record whatever its currency; "ZEC" in capitals and the plain text are not records.
        const auto all = reply_of<wire::OpenAliasResolution>(test::call_async(138, test::Args() << std::string(c.name)));
        EXPECT_EQ(all.status, c.status);
        std::vector<std::string> addresses;
        for (const auto& r : all.recipients) {
            addresses.push_back(r.address);
            EXPECT_EQ(r.amount, 0u);
            EXPECT_TRUE(r.asset.empty());
            EXPECT_FALSE(r.pools || r.memoBytes || r.price || r.label);
        }
        std::sort(addresses.begin(), addresses.end());
        std::vector<std::string> want_addresses = {receivers().saddr(NetworkType::Main),
                                                   receivers().orchard_ua(NetworkType::Test), kMonero,
                                                   receivers().taddr(NetworkType::Main), "bc1first", "bc1second"};
        std::sort(want_addresses.begin(), want_addresses.end());
        EXPECT_EQ(addresses, want_addresses);

        // Only the "zcash" records valid on the main network; the quoted description keeps its semicolon.
        const auto zcash =
            reply_of<wire::OpenAliasResolution>(test::call_async(137, test::Args() << std::string(c.name) << context(0)));
        EXPECT_EQ(zcash.status, c.status);
        ASSERT_EQ(zcash.recipients.size(), 1u);
        EXPECT_EQ(zcash.recipients[0].address, receivers().saddr(NetworkType::Main));
        EXPECT_EQ(zcash.recipients[0].memo, std::optional<std::string>("Coffee; and cake"));
    }
}

TEST_F(OpenAliasLookup, NamesWithoutAUsableZcashAddressFailWithTheirReason) {
    struct Case {
        std::string name;
        std::uint8_t network;
        std::string error;
    } cases[] = {
        {"testonly@example.test", 0, "No valid Zcash Main address found for OpenAlias: testonly@example.test"},
        {"nozcash@example.test", 0, "No Zcash address found for OpenAlias: nozcash@example.test"},
        {"regtest@plain.test", 0, "No valid Zcash Main address found for OpenAlias: regtest@plain.test"},
        {"justalabel", 0, "Invalid OpenAlias name: justalabel"},
        {"", 0, "Invalid OpenAlias name: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::failure(test::call_async(137, test::Args() << c.name << context(c.network))),
                  (std::pair<int, std::string>{1, c.error}));
    }
    // On a regression-test context a testnet transparent address is valid, a testnet unified one is not.
    const auto regtest =
        reply_of<wire::OpenAliasResolution>(test::call_async(137, test::Args() << std::string("regtest@example.test")
                                                                                << context(2)));
    ASSERT_EQ(regtest.recipients.size(), 1u);
    EXPECT_EQ(regtest.recipients[0].address, receivers().taddr(NetworkType::Test));
    EXPECT_EQ(regtest.status, "verified");
}

TEST_F(OpenAliasLookup, ANameWithoutTxtRecordsFailsAfterBothResolvers) {
    for (const std::string name : {"nothing@example.test", "missing@plain.test"}) {
        SCOPED_TRACE(name);
        const auto [action, text] = test::failure(test::call_async(139, test::Args() << name));
        EXPECT_EQ(action, 1);
        const std::string fqdn = *alias_to_fqdn(name);
        EXPECT_EQ(text.rfind("DNS lookup failed for OpenAlias: " + fqdn + "\n\nCaused by:\n    ", 0), 0u) << text;
    }
}

// A trust anchor that no key of the test root matches: validation fails, the plain answer is used.
TEST_F(OpenAliasLookup, AnAnswerThatDoesNotValidateIsBogusAndComesFromThePlainResolver) {
    ResolverSettings s;
    std::string forwarder = testbed->resolver();
    forwarder[forwarder.rfind(':')] = '@';
    s.forwarder = forwarder;
    s.options = test_options();
    s.trust_anchors = {". IN DS 12345 13 2 0000000000000000000000000000000000000000000000000000000000000000"};
    set_resolver_settings(s);
    const auto [records, status] = lookup_oa1_records("zec@example.test");
    EXPECT_EQ(status, Status::bogus);
    EXPECT_EQ(records.size(), 6u);
}

TEST(OpenAliasName, AtSignsBecomeDotsAndTheNameIsAbsolute) {
    struct Case {
        const char* name;
        std::optional<std::string> fqdn;
    } cases[] = {
        {"user@domain.org", "user.domain.org."}, {"user.domain.org", "user.domain.org."},
        {"domain.org.", "domain.org."},          {"a@b", "a.b."},
        {"@", "."},                             {"label", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alias_to_fqdn(c.name), c.fqdn) << c.name;
        EXPECT_EQ(test::success<bool>(test::call_sync(173, test::Args() << std::string(c.name))),
                  c.fqdn.has_value())
            << c.name;
    }
}

TEST(Oa1Record, ParsesTheFieldsItUsesAndRefusesBrokenRecords) {
    struct Case {
        const char* text;
        std::optional<Oa1Record> record;
    } cases[] = {
        {"oa1:zcash recipient_address=zs1abc; tx_description=Lunch;", Oa1Record{"zcash", "zs1abc", "Lunch"}},
        {"  oa1:xmr recipient_address=4abc;recipient_name=Fund; tx_amount=1  ", Oa1Record{"xmr", "4abc", std::nullopt}},
        {"oa1:zcash tx_description=\"a; b\"; recipient_address=zs1", Oa1Record{"zcash", "zs1", "a; b"}},
        {"oa1:zcash tx_description=a; b; recipient_address=zs1", std::nullopt},
        {"oa1:zcash recipient_address=zs1; tx_description=one\\ two", Oa1Record{"zcash", "zs1", "one two"}},
        {"oa1:zcash recipient_address=zs1; tx_description=\"one\\ two\"", Oa1Record{"zcash", "zs1", "one\\ two"}},
        {"oa1:zcash recipient_address=first; recipient_address=second", Oa1Record{"zcash", "second", std::nullopt}},
        {"oa1:zcash recipient_address = spaced ;", Oa1Record{"zcash", "spaced", std::nullopt}},
        {"oa1:zcash recipient_address=\"\"", Oa1Record{"zcash", "", std::nullopt}},
        {"oa1: recipient_address=zs1", std::nullopt},
        {"oa1:ZEC recipient_address=zs1", std::nullopt},
        {"oa1:zec2 recipient_address=zs1", std::nullopt},
        {"oa1:zcash", std::nullopt},
        {"oa1:zcash recipient_name=Someone;", std::nullopt},
        {"oa1:zcash recipient_address=zs1; oops", std::nullopt},
        {"OA1:zcash recipient_address=zs1", std::nullopt},
        {"oa2:zcash recipient_address=zs1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_oa1(c.text), c.record) << c.text;
}

TEST(ZcashAddressCheck, AnAddressMustBeOfTheContextsNetwork) {
    const auto& r = receivers();
    struct Case {
        std::string address;
        std::uint8_t network;
        std::optional<std::string> error;
    } cases[] = {
        {r.saddr(NetworkType::Main), 0, std::nullopt},
        {r.orchard_ua(NetworkType::Main), 0, std::nullopt},
        {r.taddr(NetworkType::Main), 0, std::nullopt},
        {sprout_address(NetworkType::Main), 0, std::nullopt},
        {r.saddr(NetworkType::Test), 0,
         "Address " + r.saddr(NetworkType::Test) + " is for Test but we expected Main"},
        {r.orchard_ua(NetworkType::Test), 0,
         "Address " + r.orchard_ua(NetworkType::Test) + " is for Test but we expected Main"},
        {r.saddr(NetworkType::Main), 1,
         "Address " + r.saddr(NetworkType::Main) + " is for Main but we expected Test"},
        {r.saddr(NetworkType::Regtest), 2, std::nullopt},
        {r.taddr(NetworkType::Test), 2, std::nullopt},
        {sprout_address(NetworkType::Test), 2, std::nullopt},
        {r.saddr(NetworkType::Test), 2,
         "Address " + r.saddr(NetworkType::Test) + " is for Test but we expected Regtest"},
        {r.orchard_ua(NetworkType::Test), 2,
         "Address " + r.orchard_ua(NetworkType::Test) + " is for Test but we expected Regtest"},
        {r.saddr(NetworkType::Regtest), 3, std::nullopt},
        {r.taddr(NetworkType::Main), 1,
         "Address " + r.taddr(NetworkType::Main) + " is for Main but we expected Test"},
        {"zs1notanaddress", 0, "Invalid Zcash address: no Zcash address encoding accepts it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address + " on " + std::to_string(c.network));
        const auto reply = test::call_sync(161, test::Args() << c.address << context(c.network));
        if (c.error) {
            EXPECT_EQ(test::failure(reply), (std::pair<int, std::string>{1, *c.error}));
        } else {
            EXPECT_NO_THROW(test::success_void(reply));
        }
        EXPECT_EQ(test::success<bool>(test::call_sync(174, test::Args() << c.address << context(c.network))),
                  !c.error.has_value());
    }
}

} // namespace
} // namespace zenvik::openalias
