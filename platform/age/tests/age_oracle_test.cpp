// Interop with an independent age implementation (tests/oracles/age_passphrase.mjs on the npm
// age-encryption package, installed by npm ci): files we write must open there, and its files here.

#include "age/age.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace qvage {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using qvcommon::ByteView;
using qvcommon::Bytes;

// A folder of this test's own under the temporary directory: the oracle's home and its files.
class OracleDir {
public:
    OracleDir() {
        std::string pattern = (fs::temp_directory_path() / "age-oracle-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
    }
    ~OracleDir() {
        std::error_code ec;
        if (m_path.is_absolute() && m_path.filename().string().starts_with("age-oracle-"))
            fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

json runOracle(const json& cases) {
    OracleDir dir;
    const fs::path in = dir.path() / "cases.json", out = dir.path() / "answers.json";
    std::ofstream(in) << cases.dump();
    const std::string home = dir.path().string();
    const std::string command = "cd " QV_TESTS_DIR " && env HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                "/config XDG_CACHE_HOME=" + home + "/cache XDG_DATA_HOME=" + home +
                                "/data node oracles/age_passphrase.mjs < " + in.string() + " > " +
                                out.string() + " 2> " + home + "/errors.txt";
    if (std::system(command.c_str()) != 0) {
        std::stringstream text;
        text << std::ifstream(dir.path() / "errors.txt").rdbuf();
        ADD_FAILURE() << "the age oracle failed (node installed? npm ci in tests/?): " << text.str();
        return json::array();
    }
    return json::parse(std::ifstream(out));
}

Bytes randomBytes(std::mt19937_64& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

std::string hexOf(ByteView b) { return qvcommon::toHex(b); }

bool opens(ByteView pass, ByteView file, Bytes* plain = nullptr) {
    try {
        const auto out = decrypt(pass, file);
        if (plain)
            plain->assign(out.begin(), out.end());
        return true;
    } catch (const AgeError&) {
        return false;
    }
}

// Sizes around the 64 KiB chunk edges, where the last-chunk flag and an empty final chunk matter.
const std::size_t kSizes[] = {0, 1, 65535, 65536, 65537, 2 * 65536, 200003};
const std::string kPassphrases[] = {"correct horse battery staple", "p\xC3\xA4ssw\xC3\xB6rd \xF0\x9F\x94\x91"};

TEST(AgeInterop, OurFilesOpenInTheOtherImplementationAndItsFilesOpenHere) {
    std::mt19937_64 rng(20261220);
    std::vector<Bytes> plains;
    json cases = json::array();
    std::vector<Bytes> ours;
    for (const auto& pass : kPassphrases)
        for (const std::size_t n : kSizes) {
            plains.push_back(randomBytes(rng, n));
            // The write work factor once (18), a cheaper one otherwise to keep the oracle quick.
            const int wf = plains.size() == 1 ? kWriteWorkFactor : 12;
            ours.push_back(encrypt(qvcommon::view(pass), plains.back(), wf));
            cases.push_back({{"op", "decrypt"}, {"passphrase", pass}, {"file", hexOf(ours.back())}});
            cases.push_back({{"op", "encrypt"}, {"passphrase", pass}, {"data", hexOf(plains.back())},
                             {"workFactor", plains.size() == 1 ? 18 : 12}});
        }
    const json answers = runOracle(cases);
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t i = 0; i < plains.size(); ++i) {
        const std::string pass = cases[2 * i]["passphrase"];
        SCOPED_TRACE("size " + std::to_string(plains[i].size()) + ", passphrase " + pass);
        const json& theirOpen = answers[2 * i];
        ASSERT_TRUE(theirOpen["ok"].get<bool>()) << theirOpen.dump();
        EXPECT_EQ(theirOpen["hex"].get<std::string>(), hexOf(plains[i]));

        const json& theirFile = answers[2 * i + 1];
        ASSERT_TRUE(theirFile["ok"].get<bool>()) << theirFile.dump();
        const Bytes file = qvcommon::fromHex(theirFile["hex"].get<std::string>());
        Bytes plain;
        ASSERT_TRUE(opens(qvcommon::view(pass), file, &plain));
        EXPECT_EQ(plain, plains[i]);
    }
}

TEST(AgeInterop, AWrongPassphraseOrACutFileFailsOnBothSides) {
    std::mt19937_64 rng(7);
    const std::string pass = "correct horse battery staple";
    const Bytes plain = randomBytes(rng, 70000);
    const Bytes ours = encrypt(qvcommon::view(pass), plain, 12);
    const Bytes oursCut(ours.begin(), ours.end() - 1);
    const Bytes oursCutAtChunk(ours.begin(), ours.end() - (70000 - 65536) - 16);

    json cases = json::array();
    cases.push_back({{"op", "decrypt"}, {"passphrase", "correct horse battery stapler"}, {"file", hexOf(ours)}});
    cases.push_back({{"op", "decrypt"}, {"passphrase", pass}, {"file", hexOf(oursCut)}});
    cases.push_back({{"op", "decrypt"}, {"passphrase", pass}, {"file", hexOf(oursCutAtChunk)}});
    cases.push_back({{"op", "encrypt"}, {"passphrase", pass}, {"data", hexOf(plain)}, {"workFactor", 12}});
    const json answers = runOracle(cases);
    ASSERT_EQ(answers.size(), cases.size());
    EXPECT_FALSE(answers[0]["ok"].get<bool>()) << "another passphrase opened our file";
    EXPECT_FALSE(answers[1]["ok"].get<bool>()) << "our file without its last byte opened";
    EXPECT_FALSE(answers[2]["ok"].get<bool>()) << "our file cut after its first chunk opened";

    ASSERT_TRUE(answers[3]["ok"].get<bool>()) << answers[3].dump();
    const Bytes theirs = qvcommon::fromHex(answers[3]["hex"].get<std::string>());
    EXPECT_TRUE(opens(qvcommon::view(pass), theirs));
    EXPECT_FALSE(opens(qvcommon::view("correct horse battery stapler"), theirs));
    EXPECT_FALSE(opens(qvcommon::view(pass), Bytes(theirs.begin(), theirs.end() - 1)));
    EXPECT_FALSE(opens(qvcommon::view(pass), Bytes(theirs.begin(), theirs.end() - (70000 - 65536) - 16)));
}

} // namespace
} // namespace qvage
