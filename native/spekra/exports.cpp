// The C exports over the BIP-352 scanner of qvcommon: the records are read only during the call,
// nothing outlives it but the result text.
#include "spekra.h"

#include "qvcommon/bip352.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

// The application lays these records out by offset; they must not drift.
static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit pointers");
static_assert(sizeof(OutputData) == 16 && offsetof(OutputData, pubkey) == 0);
static_assert(sizeof(ReceiverData) == 40);
static_assert(offsetof(ReceiverData, b_scan) == 0 && offsetof(ReceiverData, b_spend) == 8 &&
              offsetof(ReceiverData, is_testnet) == 16 && offsetof(ReceiverData, labels) == 24 &&
              offsetof(ReceiverData, labels_len) == 32);
static_assert(sizeof(ParamData) == 32);
static_assert(offsetof(ParamData, outputs) == 0 && offsetof(ParamData, n_outputs) == 8 &&
              offsetof(ParamData, tweak) == 16 && offsetof(ParamData, receiver) == 24);

namespace {

using namespace qvcommon;

constexpr std::size_t kTweakSize = 33;
constexpr std::size_t kSpendKeySize = 33;

char* copyText(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The receivers of the last calls on this thread. Building one costs a point multiplication per
// label, more than the scan of a typical transaction, and a worker scans block after block for the
// same two receivers (the wallet's own and the alternative one), transaction by transaction, so the
// last two are kept. A pure function of the receiver's bytes, so no result depends on an earlier
// call; they are wiped when the thread ends.
struct CachedScanner {
    Hash256 digest{};
    std::optional<bip352::Scanner> scanner;
};

Hash256 receiverDigest(const ReceiverData& r) {
    SecureBytes data(r.b_scan, r.b_scan + secp256k1::kPrivateKeySize);
    data.insert(data.end(), r.b_spend, r.b_spend + kSpendKeySize);
    for (std::uint64_t i = 0; i < r.labels_len; ++i)
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<std::uint8_t>(r.labels[i] >> shift));
    return sha256(data);
}

// Throws for a scan key out of range or a spend key that is not a point: the caller gets null.
const bip352::Scanner& scannerFor(const ReceiverData& r) {
    thread_local std::array<CachedScanner, 2> cache;
    thread_local std::size_t next = 0;
    const Hash256 digest = receiverDigest(r);
    for (auto& entry : cache) {
        if (entry.scanner && entry.digest == digest)
            return *entry.scanner;
    }
    CachedScanner& slot = cache[next];
    next = (next + 1) % cache.size();
    slot.scanner.reset();
    slot.scanner.emplace(ByteView(r.b_scan, secp256k1::kPrivateKeySize), ByteView(r.b_spend, kSpendKeySize),
                         std::span<const std::uint32_t>(r.labels, r.labels_len));
    slot.digest = digest;
    return *slot.scanner;
}

std::string scan(const ParamData& params) {
    const bip352::Scanner& scanner = scannerFor(*params.receiver);

    nlohmann::json result = nlohmann::json::object();
    try {
        // A tweak that is not a point, or a secret at infinity, means the transaction is skipped.
        const Bytes secret = scanner.sharedSecret(ByteView(params.tweak, kTweakSize));
        std::vector<ByteView> candidates;
        candidates.reserve(params.n_outputs);
        for (std::uint64_t i = 0; i < params.n_outputs; ++i) {
            const OutputData* output = params.outputs[i];
            if (output != nullptr && output->pubkey != nullptr)
                candidates.emplace_back(output->pubkey, secp256k1::kXOnlyPublicKeySize);
        }
        for (const auto& found : scanner.scan(secret, candidates))
            result[found.label ? toHex(*found.label) : "None"][toHex(found.outputKey)] =
                toHex(found.privateKeyTweak);
    } catch (const CryptoError&) {
        return "{}";
    }
    return result.dump();
}

} // namespace

extern "C" char* api_scan_outputs(const ParamData* params) {
    if (params == nullptr || params->receiver == nullptr || params->tweak == nullptr ||
        (params->outputs == nullptr && params->n_outputs != 0))
        return nullptr;
    const ReceiverData& r = *params->receiver;
    if (r.b_scan == nullptr || r.b_spend == nullptr || (r.labels == nullptr && r.labels_len != 0))
        return nullptr;
    try {
        return copyText(scan(*params));
    } catch (const std::exception&) {
        // Invalid receiver keys, or no memory: no result rather than a made-up one.
        return nullptr;
    }
}

extern "C" void free_pointer(char* text) {
    std::free(text);
}
