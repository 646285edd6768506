#pragma once
// Building an RFC 9102 proof (the TXT RRset of a name with every DNSKEY, DS and RRSIG up to a trust
// anchor, uncompressed wire-format records one after the other) through a recursive resolver over
// TCP, and checking it again before it is handed out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sekdrov {

using Bytes = std::vector<std::uint8_t>;

// Presentation-format DS or DNSKEY records of the zones trusted without a parent.
using TrustAnchors = std::vector<std::string>;

// The current Unix time in seconds, or the reason it cannot be read.
struct ClockReading {
    std::int64_t seconds = 0;
    std::string error;
};
using Clock = std::function<ClockReading()>;

struct Limits {
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    std::chrono::milliseconds read{std::chrono::seconds(10)}; // per message read or written
    std::chrono::milliseconds total{std::chrono::seconds(60)};
    int maxQueries = 20;
    int maxSignatureChecks = 64;
};

struct ProofOutcome {
    Bytes proof;       // set on success
    std::string error; // set on failure, the full text the export reports
    bool ok() const { return error.empty(); }
};

// Every step in order; the first failure ends the call with its text.
ProofOutcome buildTxtProof(std::string_view resolver, std::string_view name, const TrustAnchors& anchors,
                           const Clock& clock, const Limits& limits = {});

// The validity window of a proof, from its signatures (Unix seconds, both ends included).
struct ValidityWindow {
    std::int64_t validFrom = 0;
    std::int64_t expires = 0;
};

// Checks a parsed proof for `name` from the anchors. Returns the window, or the error's name
// ("UnsupportedAlgorithm", "Invalid" or "ValidationCountLimited").
struct Verification {
    std::optional<ValidityWindow> window;
    std::string errorName;
};
Verification verifyProof(const Bytes& proof, std::string_view name, const TrustAnchors& anchors,
                         int maxSignatureChecks);

// The root zone's trust anchors, embedded at build time.
const TrustAnchors& builtInRootAnchors();
// The system clock.
ClockReading systemClock();

} // namespace sekdrov
