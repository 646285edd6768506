// Random cases checked against an independent implementation of the curves and hashes under node
// (tests/oracles/zcash_curves.mjs, installed by npm ci). Every run draws fresh cases; the seed is printed so
// that a failing run can be repeated with ZCASH_ORACLE_SEED.

#include "vectors.h"
#include "zcash_protocol/blake2.h"
#include "zcash_protocol/jubjub.h"
#include "zcash_protocol/pallas.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace zcash_protocol;
using nlohmann::json;
using zcash_protocol::test::hex;
using zcash_protocol::test::random_element;

namespace {

namespace fs = std::filesystem;

constexpr int kCases = 1000;

// A folder of our own under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zcash-oracle-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        m_path = pattern;
    }
    ~TempDir() {
        // Only an absolute path inside the temporary folder, which this object made.
        if (m_path.is_absolute() && m_path.string().starts_with(fs::temp_directory_path().string()) &&
            m_path.filename().string().starts_with("zcash-oracle-"))
            fs::remove_all(m_path);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string random_hex(std::mt19937_64& rng, std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (auto& x : b)
        x = std::uint8_t(rng());
    return hex(b);
}

json run_oracle(const json& cases) {
    TempDir dir;
    const fs::path in = dir.path() / "cases.json", out = dir.path() / "answers.json";
    std::ofstream(in) << cases.dump();
    const std::string home = dir.path().string();
    const std::string command = "env HOME=" + home + " XDG_CONFIG_HOME=" + home +
                                "/config XDG_CACHE_HOME=" + home + "/cache XDG_DATA_HOME=" + home +
                                "/data node " QV_TESTS_DIR "/oracles/zcash_curves.mjs < " + in.string() +
                                " > " + out.string() + " 2> " + home + "/errors.txt";
    const int status = std::system(command.c_str());
    if (status != 0) {
        std::ifstream errors(dir.path() / "errors.txt");
        std::stringstream text;
        text << errors.rdbuf();
        ADD_FAILURE() << "the curve oracle failed (node installed? npm ci in tests/?): " << text.str();
        return json::array();
    }
    std::ifstream answers(out);
    return json::parse(answers);
}

template <class P> std::vector<std::string> sw_arithmetic(const P& base, const json& c) {
    using S = typename P::Scalar;
    const S a = *S::from_bytes(zcash_protocol::test::unhex32(c["a"])),
            b = *S::from_bytes(zcash_protocol::test::unhex32(c["b"]));
    const P pa = base.mul(a), pb = base.mul(b);
    return {hex(pa.to_bytes()), hex((pa + pb).to_bytes()), hex(pa.dbl().to_bytes())};
}

TEST(CurveOracle, RandomCasesAgreeWithAnIndependentImplementation) {
    std::uint64_t seed = std::random_device()() * 0x100000001ull ^ std::random_device()();
    if (const char* fixed = std::getenv("ZCASH_ORACLE_SEED"))
        seed = std::strtoull(fixed, nullptr, 10);
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << " (repeat with ZCASH_ORACLE_SEED=" << seed << ")");
    std::mt19937_64 rng(seed);

    const auto jubjub_base = *find_group_hash_jubjub("Zcash_G_", {});
    const std::uint8_t tag[] = {'o', 'r', 'a', 'c', 'l', 'e'};
    const auto pallas_base = group_hash_pallas("z.cash:test", tag);
    const auto vesta_base = group_hash<VestaCurve>("z.cash:test", tag);

    json cases = json::array();
    std::vector<json> ours;
    auto add = [&](json c, json mine) {
        cases.push_back(std::move(c));
        ours.push_back(std::move(mine));
    };
    auto ascii_domain = [&] {
        std::string d = "z.cash:";
        for (std::size_t i = 0, n = rng() % 20; i < n; ++i)
            d += char('a' + rng() % 26);
        return d;
    };
    for (int i = 0; i < kCases; ++i) {
        const int kind = i % 20;
        if (kind < 3) {
            json c = {{"kind", "jubjub"},
                      {"base", hex(jubjub_base.to_bytes())},
                      {"a", hex(random_element<JubjubScalar>(rng).to_bytes())},
                      {"b", hex(random_element<JubjubScalar>(rng).to_bytes())}};
            const auto a = *JubjubScalar::from_bytes(zcash_protocol::test::unhex32(c["a"]));
            const auto b = *JubjubScalar::from_bytes(zcash_protocol::test::unhex32(c["b"]));
            const auto pa = jubjub_base.mul(a), pb = jubjub_base.mul(b);
            add(c, json{hex(pa.to_bytes()), hex((pa + pb).to_bytes()), hex(pa.dbl().to_bytes())});
        } else if (kind < 6) {
            json c = {{"kind", "pallas"},
                      {"base", hex(pallas_base.to_bytes())},
                      {"a", hex(random_element<PallasScalar>(rng).to_bytes())},
                      {"b", hex(random_element<PallasScalar>(rng).to_bytes())}};
            add(c, sw_arithmetic(pallas_base, c));
        } else if (kind < 8) {
            json c = {{"kind", "vesta"},
                      {"base", hex(vesta_base.to_bytes())},
                      {"a", hex(random_element<VestaScalar>(rng).to_bytes())},
                      {"b", hex(random_element<VestaScalar>(rng).to_bytes())}};
            add(c, sw_arithmetic(vesta_base, c));
        } else if (kind < 11) {
            static const char* names[] = {"jubjub", "pallas", "vesta"};
            const std::string curve = names[kind - 8];
            const auto bytes = zcash_protocol::test::unhex32(random_hex(rng, 32));
            json mine = nullptr;
            if (curve == "jubjub") {
                if (const auto p = JubjubAffine::from_bytes(bytes))
                    mine = hex(p->to_bytes());
            } else if (curve == "pallas") {
                if (const auto p = PallasAffine::from_bytes(bytes))
                    mine = hex(p->to_bytes());
            } else if (const auto p = VestaAffine::from_bytes(bytes)) {
                mine = hex(p->to_bytes());
            }
            add({{"kind", "decode"}, {"curve", curve}, {"bytes", hex(bytes)}}, mine);
        } else if (kind < 13) {
            const auto domain = zcash_protocol::test::unhex(random_hex(rng, 8));
            const auto msg = zcash_protocol::test::unhex(random_hex(rng, rng() % 70));
            const auto p = group_hash_jubjub(std::span<const std::uint8_t, 8>(domain.data(), 8), msg);
            add({{"kind", "jubjub_group_hash"}, {"domain", hex(domain)}, {"msg", hex(msg)}},
                p ? json(hex(p->to_bytes())) : json(nullptr));
        } else if (kind < 16) {
            const std::string curve = kind < 15 ? "pallas" : "vesta";
            const std::string domain = ascii_domain();
            const auto msg = zcash_protocol::test::unhex(random_hex(rng, rng() % 100));
            const auto p = curve == "pallas" ? group_hash_pallas(domain, msg).to_bytes()
                                             : group_hash<VestaCurve>(domain, msg).to_bytes();
            add({{"kind", "group_hash"},
                 {"curve", curve},
                 {"domain",
                  hex(std::span(reinterpret_cast<const std::uint8_t*>(domain.data()), domain.size()))},
                 {"msg", hex(msg)}},
                hex(p));
        } else if (kind < 18) {
            const std::string curve = kind == 16 ? "pallas" : "vesta";
            const auto u = curve == "pallas" ? random_element<PallasBase>(rng).to_bytes()
                                             : random_element<VestaBase>(rng).to_bytes();
            const auto p = curve == "pallas" ? map_to_curve_pallas(*PallasBase::from_bytes(u)).to_bytes()
                                             : map_to_curve<VestaCurve>(*VestaBase::from_bytes(u)).to_bytes();
            add({{"kind", "map_to_curve"}, {"curve", curve}, {"u", hex(u)}}, hex(p));
        } else if (kind == 18) {
            const auto personal = zcash_protocol::test::unhex(random_hex(rng, 8));
            const auto msg = zcash_protocol::test::unhex(random_hex(rng, rng() % 300));
            add({{"kind", "blake2s"}, {"personal", hex(personal)}, {"msg", hex(msg)}},
                hex(blake2s_256(std::span<const std::uint8_t, 8>(personal.data(), 8), {msg})));
        } else {
            const auto personal = zcash_protocol::test::unhex(random_hex(rng, 16));
            const auto msg = zcash_protocol::test::unhex(random_hex(rng, rng() % 300));
            const std::size_t len = 1 + rng() % 64;
            add({{"kind", "blake2b"}, {"personal", hex(personal)}, {"msg", hex(msg)}, {"len", len}},
                hex(blake2b(len, std::span<const std::uint8_t, 16>(personal.data(), 16), {msg})));
        }
    }
    ASSERT_EQ(cases.size(), std::size_t(kCases));
    const json answers = run_oracle(cases);
    ASSERT_EQ(answers.size(), cases.size());
    int disagreements = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (answers[i] != ours[i] && ++disagreements <= 10)
            ADD_FAILURE() << "case " << i << " " << cases[i].dump() << "\n  oracle " << answers[i].dump()
                          << "\n  ours   " << ours[i].dump();
    }
    EXPECT_EQ(disagreements, 0);
}

} // namespace
