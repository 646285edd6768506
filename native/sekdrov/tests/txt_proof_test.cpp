// The proof core and the exports against real nsd and unbound on loopback, and against a resolver
// that misbehaves on purpose.
#include "dns_testbed.h"
#include "fake_dns_server.h"
#include "sekdrov.h"
#include "txt_proof.h"

// ldns defines bool, true and false as macros unless stdbool.h came first.
#include <stdbool.h>

#include <ldns/ldns.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace {
using namespace std::chrono_literals;
using sekdrov::ClockReading;
using sekdrov::Limits;

const std::string kName = "alice.user._bitcoin-payment.example.test.";

sekdrov::Clock fixedClock(std::int64_t seconds) {
    return [seconds] { return ClockReading{seconds, {}}; };
}

// Record types in a proof, counted; empty when it does not parse as a stream of records.
std::map<std::string, int> recordTypes(const sekdrov::Bytes& proof, std::string* txt = nullptr) {
    std::map<std::string, int> types;
    for (std::size_t pos = 0; pos < proof.size();) {
        ldns_rr* rr = nullptr;
        if (ldns_wire2rr(&rr, proof.data(), proof.size(), &pos, LDNS_SECTION_ANSWER) != LDNS_STATUS_OK)
            return {};
        char* type = ldns_rr_type2str(ldns_rr_get_type(rr));
        ++types[type];
        if (txt != nullptr && ldns_rr_get_type(rr) == LDNS_RR_TYPE_TXT) {
            char* data = ldns_rdf2str(ldns_rr_rdf(rr, 0));
            *txt = data;
            free(data);
        }
        free(type);
        ldns_rr_free(rr);
    }
    return types;
}

class TxtProof : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_bed = std::make_unique<qvtest::DnsTestbed>(); }
    static void TearDownTestSuite() { s_bed.reset(); }
    void SetUp() override { ASSERT_EQ(s_bed->error(), ""); }

    static sekdrov::ProofOutcome build(const std::string& name,
                                       const sekdrov::Clock& clock = sekdrov::systemClock) {
        return sekdrov::buildTxtProof(s_bed->resolver(), name, s_bed->rootAnchors(), clock);
    }

    static std::unique_ptr<qvtest::DnsTestbed> s_bed;
};
std::unique_ptr<qvtest::DnsTestbed> TxtProof::s_bed;

TEST_F(TxtProof, ProofOfTheTestZoneParsesAndValidatesAgainWithTheTestAnchor) {
    const auto begun = std::chrono::steady_clock::now();
    const sekdrov::ProofOutcome outcome = build(kName);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    RecordProperty("proof_ms", static_cast<int>(took.count()));
    std::printf("one proof against the local resolver: %lld ms, %zu bytes\n",
                static_cast<long long>(took.count()), outcome.proof.size());

    std::string txt;
    const auto types = recordTypes(outcome.proof, &txt);
    EXPECT_EQ(types.at("TXT"), 1);
    EXPECT_EQ(types.at("DNSKEY"), 3); // example.test., test. and the root
    EXPECT_EQ(types.at("DS"), 2);     // example.test. and test.
    EXPECT_EQ(types.at("RRSIG"), 6);
    EXPECT_EQ(txt, "\"bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq\"");

    const sekdrov::Verification again = sekdrov::verifyProof(outcome.proof, kName, s_bed->rootAnchors(), 64);
    ASSERT_TRUE(again.window) << again.errorName;
    EXPECT_LT(again.window->validFrom, again.window->expires);
}

TEST_F(TxtProof, FollowsACnameToItsTarget) {
    const sekdrov::ProofOutcome outcome = build("bob.user._bitcoin-payment.example.test.");
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    const auto types = recordTypes(outcome.proof);
    EXPECT_EQ(types.at("CNAME"), 1);
    EXPECT_EQ(types.at("TXT"), 1);
}

TEST_F(TxtProof, FollowsADnameToItsTarget) {
    const sekdrov::ProofOutcome outcome = build("alice.alias.example.test.");
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    std::string txt;
    const auto types = recordTypes(outcome.proof, &txt);
    EXPECT_EQ(types.at("DNAME"), 1);
    EXPECT_EQ(txt, "\"bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq\"");
}

// Without the records, so that a test can take some out of a proof.
sekdrov::Bytes withoutType(const sekdrov::Bytes& proof, ldns_rr_type dropped) {
    sekdrov::Bytes out;
    ldns_buffer* buffer = ldns_buffer_new(4096);
    for (std::size_t pos = 0; pos < proof.size();) {
        ldns_rr* rr = nullptr;
        if (ldns_wire2rr(&rr, proof.data(), proof.size(), &pos, LDNS_SECTION_ANSWER) != LDNS_STATUS_OK)
            break;
        const bool drop =
            ldns_rr_get_type(rr) == dropped || (ldns_rr_get_type(rr) == LDNS_RR_TYPE_RRSIG &&
                                                ldns_rdf2rr_type(ldns_rr_rrsig_typecovered(rr)) == dropped);
        if (!drop)
            ldns_rr2buffer_wire(buffer, rr, LDNS_SECTION_ANSWER);
        ldns_rr_free(rr);
    }
    out.assign(ldns_buffer_begin(buffer), ldns_buffer_begin(buffer) + ldns_buffer_position(buffer));
    ldns_buffer_free(buffer);
    return out;
}

TEST_F(TxtProof, AWildcardAnswerCarriesItsProofThatNoCloserNameExists) {
    const std::string name = "anyone.user._bitcoin-payment.wild.example.test.";
    const sekdrov::ProofOutcome outcome = build(name);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    EXPECT_GE(recordTypes(outcome.proof)["NSEC"], 1);
    // Without the denial, the wildcard could stand in for a name that has records of its own.
    EXPECT_EQ(
        sekdrov::verifyProof(withoutType(outcome.proof, LDNS_RR_TYPE_NSEC), name, s_bed->rootAnchors(), 64)
            .errorName,
        "Invalid");
}

TEST_F(TxtProof, ValidityWindowIncludesBothEnds) {
    const sekdrov::ProofOutcome first = build(kName);
    ASSERT_TRUE(first.ok()) << first.error;
    const auto window = sekdrov::verifyProof(first.proof, kName, s_bed->rootAnchors(), 64).window;
    ASSERT_TRUE(window);
    struct Case {
        std::int64_t now;
        const char* error;
    };
    const Case cases[] = {
        {window->validFrom, ""},
        {window->expires, ""}, // a window ending this very second still holds
        {window->validFrom - 1, "Verification failed: current time is before valid_from"},
        {window->expires + 1, "Verification failed: current time is after expires"}, // signatures expired
    };
    for (const Case& c : cases)
        EXPECT_EQ(build(kName, fixedClock(c.now)).error, c.error) << c.now;
    const auto broken = [] { return ClockReading{0, "clock unavailable"}; };
    EXPECT_EQ(build(kName, broken).error, "Failed to get current time: clock unavailable");
}

TEST_F(TxtProof, NonexistentNameIsNxdomain) {
    EXPECT_EQ(build("nobody.user._bitcoin-payment.example.test.").error,
              "Failed to build TXT proof: The server indicated the requested hostname does not exist");
}

TEST_F(TxtProof, TheSameChainFailsWithTheBuiltInRootAnchors) {
    const sekdrov::ProofOutcome outcome =
        sekdrov::buildTxtProof(s_bed->resolver(), kName, sekdrov::builtInRootAnchors(), sekdrov::systemClock);
    EXPECT_EQ(outcome.error, "Failed to verify RR stream: Invalid");

    // The export uses the built-in anchors too: no proof, one error text, length untouched.
    int length = -7;
    char* error = nullptr;
    unsigned char* proof = get_txt_proof(s_bed->resolver().c_str(), kName.c_str(), &length, &error);
    EXPECT_EQ(proof, nullptr);
    EXPECT_EQ(length, -7);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, "Failed to verify RR stream: Invalid");
    free_error_string(error);
}

TEST_F(TxtProof, ATamperedProofNoLongerValidates) {
    const sekdrov::ProofOutcome outcome = build(kName);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    sekdrov::Bytes tampered = outcome.proof;
    const std::string needle = "bc1qar0";
    const auto at = std::search(tampered.begin(), tampered.end(), needle.begin(), needle.end());
    ASSERT_NE(at, tampered.end());
    *at = 'x';
    EXPECT_EQ(sekdrov::verifyProof(tampered, kName, s_bed->rootAnchors(), 64).errorName, "Invalid");
    // A proof that needs more signature checks than allowed stops early.
    EXPECT_EQ(sekdrov::verifyProof(outcome.proof, kName, s_bed->rootAnchors(), 2).errorName,
              "ValidationCountLimited");
}

// ---- resolvers that misbehave ----------------------------------------------------------------

sekdrov::ProofOutcome buildAgainst(const qvtest::FakeDnsServer& server, const Limits& limits = {}) {
    return sekdrov::buildTxtProof(server.address(), "c0.chain.test.", sekdrov::builtInRootAnchors(),
                                  sekdrov::systemClock, limits);
}

TEST(TxtProofFaults, CnameChainLongerThanTwentyQueriesIsRefused) {
    qvtest::FakeDnsServer server(qvtest::FakeDnsServer::Behaviour::endlessCnameChain);
    EXPECT_EQ(buildAgainst(server).error, "Failed to build TXT proof: Too many requests required");
    EXPECT_EQ(server.queriesReceived(), 20);
}

TEST(TxtProofFaults, MalformedAnswerIsABuildError) {
    qvtest::FakeDnsServer server(qvtest::FakeDnsServer::Behaviour::malformedAnswer);
    const std::string error = buildAgainst(server).error;
    EXPECT_TRUE(error.starts_with("Failed to build TXT proof: The server returned a malformed answer: "))
        << error;
}

TEST(TxtProofFaults, SilentServerFailsWithinTheTimeLimits) {
    qvtest::FakeDnsServer server(qvtest::FakeDnsServer::Behaviour::neverAnswers);
    Limits limits;
    limits.read = 300ms;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(buildAgainst(server, limits).error,
              "Failed to build TXT proof: the resolver did not answer in time");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 5s);

    limits.read = 10s;
    limits.total = 400ms; // the whole exchange has its own limit below the per-read one
    EXPECT_EQ(buildAgainst(server, limits).error,
              "Failed to build TXT proof: the exchange with the resolver took longer than its time limit");
}

TEST(TxtProofFaults, NobodyListeningIsAConnectionError) {
    quint16 port = 0;
    {
        qvtest::FakeDnsServer probe(qvtest::FakeDnsServer::Behaviour::neverAnswers);
        port = probe.port();
    }
    const auto outcome = sekdrov::buildTxtProof("127.0.0.1:" + std::to_string(port), "a.test.",
                                                sekdrov::builtInRootAnchors(), sekdrov::systemClock);
    EXPECT_EQ(outcome.error, "Failed to build TXT proof: Connection refused");
}

// ---- the exports' error table ------------------------------------------------------------------

struct ExportCase {
    const char* what;
    const char* resolver;
    const char* name;
    const char* errorStart;
};

TEST(TxtProofExports, ErrorTableInTheOrderOfTheChecks) {
    const std::string longLabel = std::string(64, 'a') + ".test.";
    const ExportCase cases[] = {
        {"resolver not UTF-8, name too", "\xff\xfe:53", "\xff", "Invalid sockaddr UTF-8: "},
        {"name not UTF-8", "127.0.0.1:53", "a\xc3(.", "Invalid query_name UTF-8: "},
        // Looked up through the system resolver, which has no route in the test namespace.
        {"unknown resolver host before a bad name", "resolver.invalid:53", "no-dot",
         "Failed to resolve socket address: "},
        {"resolver without a port", "127.0.0.1", "a.test.", "Failed to resolve socket address: "},
        {"name without the final dot", "127.0.0.1:53", "alice.user._bitcoin-payment.example.test",
         "Invalid domain name format"},
        {"label too long", "[::1]:53", longLabel.c_str(), "Invalid domain name format"},
    };
    for (const ExportCase& c : cases) {
        int length = -1;
        char* error = nullptr;
        testing::internal::CaptureStderr();
        unsigned char* proof = get_txt_proof(c.resolver, c.name, &length, &error);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(proof, nullptr) << c.what;
        EXPECT_EQ(length, -1) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        const std::string text = error;
        free_error_string(error);
        EXPECT_TRUE(text.starts_with(c.errorStart)) << c.what << ": " << text;
        EXPECT_EQ(stderrText, "Error: " + text + "\n") << c.what;
    }
}

TEST(TxtProofExports, NullErrorCellWritesNothingToStandardError) {
    int length = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_txt_proof("127.0.0.1:53", "no-final-dot", &length, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    free_error_string(nullptr);
}

} // namespace
