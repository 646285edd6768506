#include "vault/crypto.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace zenvik::vault::crypto {
namespace {

using qvcommon::ByteView;
using qvcommon::Bytes;

// Collects what the functions log, for the duration of one test.
class VaultLog : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = spdlog::default_logger();
        resetLog();
    }
    void resetLog() {
        m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        m_sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("vault-test", m_sink);
        logger->set_level(spdlog::level::info);
        spdlog::set_default_logger(logger);
    }
    void TearDown() override { spdlog::set_default_logger(m_previous); }
    std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            if (line.rfind("warning ", 0) == 0) out.push_back(line.substr(8));
        return out;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out = m_sink->last_formatted();
        for (std::string& line : out)
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return out;
    }

    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    std::shared_ptr<spdlog::logger> m_previous;
};

std::string errorOf(auto&& call) {
    try {
        call();
    } catch (const VaultError& e) {
        return e.what();
    }
    return "no error";
}

AccountPayload payload(std::string name, std::uint8_t fill, std::uint32_t aindex, std::uint32_t revision = 1) {
    AccountPayload p;
    p.name = std::move(name);
    p.entropy.fill(fill);
    p.aindex = aindex;
    p.revision = revision;
    p.birth_height = 419200 + aindex;
    p.use_internal = aindex % 2 == 1;
    return p;
}

std::array<std::uint8_t, 32> masterPk(const Bytes& init) {
    std::array<std::uint8_t, 32> pk{};
    std::copy(init.begin() + 1, init.begin() + 33, pk.begin());
    return pk;
}

Bytes prf(std::uint8_t fill) { return Bytes(32, fill); }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<RestoredAccount> sorted(std::vector<RestoredAccount> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return std::tie(a.seed, a.aindex) < std::tie(b.seed, b.aindex); });
    return v;
}

TEST_F(VaultLog, RecoversEveryAccountWithThePasswordAndWithEachRegisteredDevice) {
    Bytes init = derive_master_key("master pw");
    ASSERT_EQ(init.size(), kInitSize);
    auto pk = masterPk(init);
    Bytes log = init;
    for (const AccountPayload& p : {payload("", 0, 0), payload("Main", 0, 1), payload("Trip caf\xc3\xa9", 0x5a, 0)})
        log = join({log, encrypt_account(p, pk)});

    Bytes deviceA = register_device(log, "master pw", "laptop", prf(1));
    ASSERT_EQ(deviceA.size(), kDeviceSize);
    EXPECT_EQ(deviceA[0], 1);
    log = join({log, deviceA, register_device(init, "master pw", "phone", prf(2)),
                register_device(log, "master pw", "laptop", prf(3))});
    EXPECT_EQ(errorOf([&] { register_device(log, "wrong", "x", prf(1)); }).rfind("Wrong vault password: ", 0), 0u);

    std::vector<RestoredAccount> byPassword = sorted(recover(log, "master pw"));
    ASSERT_EQ(byPassword.size(), 3u);
    const std::string zeros = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                              "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                              "abandon abandon abandon art";
    EXPECT_EQ(byPassword[0], (RestoredAccount{1, "", zeros, 0, false, 419200}));
    EXPECT_EQ(byPassword[1], (RestoredAccount{1, "Main", zeros, 1, true, 419201}));
    EXPECT_EQ(byPassword[2].name, "Trip caf\xc3\xa9");
    EXPECT_EQ(std::count(byPassword[2].seed.begin(), byPassword[2].seed.end(), ' '), 23);

    // Both registrations of the laptop open, the later one first; the phone has its own.
    for (auto [id, fill] : {std::pair{"laptop", 1}, std::pair{"laptop", 3}, std::pair{"phone", 2}}) {
        SCOPED_TRACE(std::string(id) + std::to_string(fill));
        EXPECT_EQ(sorted(recover_with_prf(log, id, prf(static_cast<std::uint8_t>(fill)))), byPassword);
    }
    EXPECT_EQ(errorOf([&] { recover_with_prf(log, "laptop", prf(2)); }), "No matching device entry found");
    EXPECT_EQ(errorOf([&] { recover_with_prf(log, "tablet", prf(1)); }), "No matching device entry found");
    EXPECT_EQ(errorOf([&] { recover(log, "master pw!"); }).rfind("Decryption failed: ", 0), 0u);
    EXPECT_TRUE(warnings().empty());
    for (const std::string& line : lines()) EXPECT_EQ(line.find("abandon"), std::string::npos) << line;
}

TEST_F(VaultLog, EntriesHaveTheirExactSizesAndReadBackAlone) {
    Bytes init = derive_master_key("pw");
    auto pk = masterPk(init);
    for (std::size_t n : {std::size_t{0}, std::size_t{5}, kMaxNameBytes}) {
        SCOPED_TRACE(n);
        Bytes entry = encrypt_account(payload(std::string(n, 'n'), 1, 0), pk);
        ASSERT_EQ(entry.size(), kAccountOverhead + n);
        EXPECT_EQ(entry[0], 2);
        EXPECT_EQ((std::size_t{entry[1]} << 8) | entry[2], 107 + n);
        std::vector<LogEntry> parsed = parse_entries(entry);
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<AccountEntry>(parsed[0]));
        Bytes again;
        write_to(parsed[0], again);
        EXPECT_EQ(again, entry);
    }
    // A longer name would wrap the entry's length field: refused before anything is sealed.
    EXPECT_EQ(errorOf([&] { encrypt_account(payload(std::string(kMaxNameBytes + 1, 'n'), 1, 0), pk); }),
              "Account name too long");
    for (const Bytes& e : {init, register_device(init, "pw", "d", prf(9))}) {
        std::vector<LogEntry> parsed = parse_entries(e);
        ASSERT_EQ(parsed.size(), 1u);
        Bytes again;
        write_to(parsed[0], again);
        EXPECT_EQ(again, e);
    }
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(recover(init, "pw").empty());
}

TEST_F(VaultLog, TheGreatestRevisionWinsAndEqualOnesKeepTheEarlierEntry) {
    Bytes init = derive_master_key("pw");
    auto pk = masterPk(init);
    Bytes r5 = encrypt_account(payload("five", 7, 0, 5), pk);
    Bytes r3 = encrypt_account(payload("three", 7, 0, 3), pk);
    Bytes r3b = encrypt_account(payload("three again", 7, 0, 3), pk);
    Bytes other = encrypt_account(payload("index one", 7, 1, 1), pk);
    struct Case {
        Bytes log;
        std::string name;
    };
    for (const Case& c : {Case{join({init, r5, r3}), "five"}, Case{join({init, r3, r5}), "five"},
                          Case{join({init, r3, r3b}), "three"}, Case{join({init, r3b, r3}), "three again"}}) {
        SCOPED_TRACE(c.name);
        std::vector<RestoredAccount> got = recover(c.log, "pw");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].name, c.name);
    }
    EXPECT_EQ(recover(join({init, r5, other}), "pw").size(), 2u);
}

TEST_F(VaultLog, DamagedLogsKeepWhatCanBeReadAndSayWhatWasPassedOver) {
    Bytes init = derive_master_key("pw");
    auto pk = masterPk(init);
    Bytes a = encrypt_account(payload("a", 1, 0), pk);
    Bytes b = encrypt_account(payload("b", 2, 0), pk);
    Bytes foreign = encrypt_account(payload("f", 3, 0), masterPk(derive_master_key("other")));

    EXPECT_EQ(errorOf([&] { recover({}, "pw"); }), "No Init LogEntry found");
    EXPECT_EQ(errorOf([&] { recover_with_prf({}, "d", prf(1)); }), "No matching device entry found");
    EXPECT_EQ(errorOf([&] { register_device({}, "pw", "d", prf(1)); }), "failed to fill whole buffer");
    EXPECT_EQ(errorOf([&] { register_device(ByteView(init).first(50), "pw", "d", prf(1)); }), "failed to fill whole buffer");
    Bytes device = register_device(init, "pw", "d", prf(1));
    EXPECT_EQ(errorOf([&] { register_device(join({device, init}), "pw", "d", prf(1)); }), "Expected Init entry");
    EXPECT_EQ(errorOf([&] { register_device(Bytes{5, 0, 0}, "pw", "d", prf(1)); }), "Invalid LogEntry tag: 5");
    EXPECT_TRUE(warnings().empty());

    struct Case {
        const char* what;
        Bytes log;
        std::vector<std::string> names;
        std::vector<std::string> warnings;
    };
    const std::size_t bAt = kInitSize + a.size();
    Bytes shortAccount{2, 0, 10};
    shortAccount.resize(13, 0);
    for (const Case& c : {
             Case{"cut last entry", join({init, a, Bytes(b.begin(), b.end() - 1)}), {"a"},
                  {"parse_entries: truncated entry (tag=2) at offset " + std::to_string(bAt) + ", expected " +
                   std::to_string(b.size()) + " bytes, got " + std::to_string(b.size() - 1)}},
             Case{"cut account header", join({init, a, Bytes{2, 0}}), {"a"},
                  {"parse_entries: truncated Account entry header at offset " + std::to_string(bAt) + ", stopping"}},
             Case{"stray byte", join({init, a, Bytes{7}, b}), {"a", "b"},
                  {"parse_entries: invalid tag 7 at offset " + std::to_string(bAt) + ", skipping byte"}},
             Case{"account shorter than its keys", join({init, shortAccount, a}), {"a"},
                  {"parse_entries: skipping corrupt entry (tag=2) at offset 109: failed to fill whole buffer"}},
         }) {
        SCOPED_TRACE(c.what);
        resetLog();
        std::vector<std::string> names;
        for (const RestoredAccount& r : recover(c.log, "pw")) names.push_back(r.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(warnings(), c.warnings);
    }

    resetLog();
    std::vector<RestoredAccount> got = recover(join({init, foreign, a}), "pw");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "a");
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0].rfind("Skipping corrupt account entry: ", 0), 0u);
    EXPECT_EQ(errorOf([&] { decrypt_accounts({}, Bytes(31)); }), "Invalid sk length");
}

TEST(VaultPayload, ReadsItsLayoutAndRefusesShortOrBadNames) {
    AccountPayload p = payload("Caf\xc3\xa9", 4, 2, 9);
    qvcommon::SecureBytes bytes;
    p.write_to(bytes);
    ASSERT_EQ(bytes.size(), 47u + 5);
    bytes.push_back(0xee); // bytes after the birth height are ignored
    bytes[42 + 5] = 7;     // any non-zero byte reads as true
    AccountPayload back = AccountPayload::read_from(bytes);
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.entropy, p.entropy);
    EXPECT_EQ(back.revision, 9u);
    EXPECT_EQ(back.aindex, 2u);
    EXPECT_TRUE(back.use_internal);
    EXPECT_EQ(back.birth_height, p.birth_height);

    for (std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{47 + 4}}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(errorOf([&] { AccountPayload::read_from(ByteView(bytes.data(), keep)); }), "failed to fill whole buffer");
    }
    for (std::string bad : {std::string("\xff"), std::string("a\xc3"), std::string("\xc0\xaf"), std::string("\xed\xa0\x80")}) {
        AccountPayload q = payload(bad, 1, 0);
        qvcommon::SecureBytes b;
        q.write_to(b);
        EXPECT_EQ(errorOf([&] { AccountPayload::read_from(b); }).rfind("Invalid name: ", 0), 0u);
    }
}

} // namespace
} // namespace zenvik::vault::crypto
