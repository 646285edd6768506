// The Ledger device interface of this build (every request "not implemented"), the device error texts, and
// the BIP32-Ed25519 derivation that restores a Ledger's Sapling keys from its phrase, checked against an
// independent implementation under node (tests/oracles/ledger_ed25519.mjs, installed by npm ci).

#include "account/account.h"
#include "bridge_harness.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "db/keys.h"
#include "ledger/ledger.h"
#include "scratch_database.h"
#include "temp_dir.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace zenvik;
using namespace zenvik::test;
using nlohmann::json;

namespace {

constexpr std::uint32_t H = 0x80000000u;

std::string hex(std::span<const std::uint8_t> b) {
    return qvcommon::toHex(b);
}

json run_oracle(const json& cases) {
    TempDir dir;
    const std::string in = dir.file("cases.json"), out = dir.file("answers.json");
    std::ofstream(in) << cases.dump();
    const std::string home = dir.path();
    const std::string command = "env HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                "/config XDG_CACHE_HOME=" + home + "/cache XDG_DATA_HOME=" + home +
                                "/data node " QV_TESTS_DIR "/oracles/ledger_ed25519.mjs < " + in + " > " +
                                out + " 2> " + home + "/errors.txt";
    if (std::system(command.c_str()) != 0) {
        std::ifstream errors(dir.file("errors.txt"));
        std::stringstream text;
        text << errors.rdbuf();
        ADD_FAILURE() << "the ledger oracle failed (node installed? npm ci in tests/?): " << text.str();
        return json::array();
    }
    std::ifstream answers(out);
    return json::parse(answers);
}

// kL times the ed25519 base point, kL taken modulo the group order.
std::string public_key(const std::array<std::uint8_t, 32>& kl) {
    std::uint8_t wide[64] = {}, scalar[32], pub[32];
    std::copy(kl.begin(), kl.end(), wide);
    crypto_core_ed25519_scalar_reduce(scalar, wide);
    if (crypto_scalarmult_ed25519_base_noclamp(pub, scalar) != 0)
        return "null";
    return hex(pub);
}

TEST(LedgerDerivation, RandomSeedsAndPathsAgreeWithAnIndependentImplementation) {
    std::uint64_t seed = std::random_device()() * 0x100000001ull ^ std::random_device()();
    if (const char* fixed = std::getenv("LEDGER_ORACLE_SEED"))
        seed = std::strtoull(fixed, nullptr, 10);
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << " (repeat with LEDGER_ORACLE_SEED=" << seed << ")");
    std::mt19937_64 rng(seed);
    json cases = json::array();
    std::vector<recover::Node> ours;
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> s(i % 3 == 0 ? 64 : 16 + rng() % 49);
        for (auto& b : s)
            b = std::uint8_t(rng());
        std::vector<std::uint32_t> path(rng() % 7);
        for (auto& p : path)
            p = H | std::uint32_t(rng() % 4 == 0 ? rng() : rng() % 200);
        cases.push_back({{"seed", hex(s)}, {"path", path}});
        ours.push_back(recover::derive_hardened_ed25519(recover::ledger_derivation_from_seed(s), path));
    }
    const json answers = run_oracle(cases);
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(hex(ours[i].kl), answers[i]["kl"]) << cases[i].dump();
        EXPECT_EQ(hex(ours[i].kr), answers[i]["kr"]) << cases[i].dump();
        EXPECT_EQ(hex(ours[i].c), answers[i]["c"]) << cases[i].dump();
        EXPECT_EQ(public_key(ours[i].kl), answers[i]["pub"].is_null() ? "null" : answers[i]["pub"]) << i;
    }
}

TEST(LedgerDerivation, ScalarAdditionWrapsAndTheRootKeepsItsBits) {
    std::array<std::uint8_t, 32> ones{}, one{}, out{};
    ones.fill(0xFF);
    one[0] = 1;
    recover::add_scalar_inplace(out, ones, one);
    EXPECT_EQ(out, (std::array<std::uint8_t, 32>{})) << "the carry out of the last byte is dropped";
    std::array<std::uint8_t, 32> a{}, b{};
    a[0] = 0xF0;
    a[1] = 0x01;
    b[0] = 0x20;
    recover::add_scalar_inplace(a, a, b); // in place
    EXPECT_EQ(a[0], 0x10);
    EXPECT_EQ(a[1], 0x02);

    std::mt19937_64 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> s(32);
        for (auto& x : s)
            x = std::uint8_t(rng());
        const auto root = recover::ledger_derivation_from_seed(s);
        EXPECT_EQ(root.kl[0] % 8, 0);
        EXPECT_EQ(root.kl[31] & 0x80, 0);
        EXPECT_EQ(root.kl[31] & 0x40, 0x40);
        EXPECT_EQ(root.kl[31] & 0x20, 0) << "the retry loop clears bit 5";
    }
}

TEST(LedgerDerivation, PathsAreHardenedOnlyAndEachIndexCounts) {
    const std::vector<std::uint8_t> seed(64, 0x42);
    const std::uint32_t path[] = {44 | H, 133 | H, H, H, H};
    const auto k = recover::derive_ed25519_private_key(seed, path);
    EXPECT_EQ(k, recover::derive_ed25519_private_key(seed, path));
    for (std::size_t level = 0; level < 5; ++level) {
        auto other = std::vector<std::uint32_t>(std::begin(path), std::end(path));
        other[level] += 1;
        EXPECT_NE(recover::derive_ed25519_private_key(seed, other), k) << level;
    }
    const std::uint32_t soft[] = {44 | H, 0};
    try {
        recover::derive_ed25519_private_key(seed, soft);
        ADD_FAILURE() << "a normal index was derived";
    } catch (const bridge::EngineError& e) {
        EXPECT_STREQ(e.what(), "Hardened-only derivation");
    }
}

TEST(LedgerErrors, TextsAsTheUserSeesThem) {
    using E = ledger::error::Error;
    const std::runtime_error io("Broken pipe");
    const struct {
        E error;
        std::string text;
    } cases[] = {
        {E::Device("busy", 21781), "Ledger Error 21781: busy"},
        {E::NoDevice(), "No Device Found. Is it connected and unlocked?"},
        {E::Instruction(27013, 2), "Error Executing Instruction 2: 27013"},
        {E::Protocol("short reply"), "Protocol Error: short reply"},
        {E::TooComplex(), "Transaction Too Complex, check the number of inputs/outputs"},
        {E::OrchardNotSupported(), "Transaction has Orchard actions. Orchard is not supported"},
        {E::InvalidOutput(), "Invalid Output"},
        {E::Io(io), "Broken pipe"},
        {E::Other(io), "Broken pipe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.what(), c.text);
}

TEST(LedgerDevice, EveryRequestIsNotImplementedAndTouchesNothing) {
    ScratchDatabase d;
    const auto id = db::store_account_metadata(d.c, "a", std::nullopt, std::nullopt, 1, true, false);
    auto device = ledger::get_ledger(d.c, id);
    ASSERT_TRUE(device);
    EXPECT_THROW(ledger::get_ledger(d.c, id + 1), db::NoRows);
    const auto net = zcash_trees::Network::main();
    const auto expect_not_implemented = [](auto&& f) {
        try {
            f();
            ADD_FAILURE() << "a device request succeeded";
        } catch (const bridge::EngineError& e) {
            EXPECT_STREQ(e.what(), "not implemented");
        }
    };
    expect_not_implemented([&] { device->get_hw_fvk(net, 0); });
    expect_not_implemented([&] { device->get_hw_sapling_address(net, 0); });
    expect_not_implemented([&] { device->get_hw_transparent_address(net, 0, 0, 0); });
    expect_not_implemented([&] { device->get_hw_next_diversifier_address(net, 0, 1); });
    expect_not_implemented([&] { device->show_sapling_address(net, d.c, id); });
    expect_not_implemented([&] { device->show_transparent_address(net, d.c, id); });
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM sapling_accounts"), 0);
}

TEST(LedgerOperations, TheBridgeAnswersNotImplementedOrTheMissingAccount) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("ledger.db"), std::nullopt);
    c.account = 1;
    // No account 1 yet: the hw read fails first.
    for (const int op : {153, 154}) {
        const auto [action, text] = failure(call_async(op, Args() << c));
        EXPECT_EQ(action, 1) << op;
        EXPECT_EQ(text, "no rows returned by a query that expected to return at least one row") << op;
    }
    {
        auto conn = coin::get_connection(c);
        db::store_account_metadata(*conn, "device", std::nullopt, std::nullopt, 1, true, false);
    }
    for (const int op : {153, 154}) {
        const auto [action, text] = failure(call_async(op, Args() << c));
        EXPECT_EQ(action, 1) << op;
        EXPECT_EQ(text, "not implemented") << op;
    }
    // The signing stream ends without an item, and the call reports the device's error.
    Ports& ports = Ports::get();
    const std::int64_t stream = ports.open();
    const auto [action, text] =
        failure(call_async(155, Args() << std::to_string(stream) << wire::PcztPackage{} << c));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(text, "not implemented");
    const Message end = ports.next(stream);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0], bridge::Action::end_of_stream);
    EXPECT_EQ(ports.pending(stream), 0u);
    ports.close(stream);
    coin::close_pool(c.dbFilepath);
}

} // namespace
