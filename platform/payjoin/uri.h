#pragma once
// Payjoin URIs: the BIP-21 URI with its "pj" endpoint and "pjos", the version-2 session parameters in
// the endpoint's fragment (EX expiry, OH directory key, RK receiver key), mailbox short ids, and the
// network parameters that turn an address into its output script.

#include "payjoin/errors.h"

#include "qvcommon/bytes.h"
#include "qvcommon/ohttp.h"

#include <optional>
#include <string>

namespace qvpayjoin {

struct Network {
    std::string name; // "bitcoin", "testnet", "regtest", "litecoin", "litecoin-testnet", "litecoin-regtest"
    std::string uriScheme;
    std::string bech32Hrp;
    std::uint8_t p2pkhVersion = 0;
    std::uint8_t p2shVersion = 0;
};

// The networks this library has parameters for; nothing for any other name.
std::optional<Network> networkByName(std::string_view name);

// The output script an address pays; an Input error for an address of another network or none.
qvcommon::Bytes addressScript(const Network& network, std::string_view address);

// First 8 bytes of SHA-256 of the compressed key, in upper-case bech32 characters.
std::string shortId(qvcommon::ByteView compressedPublicKey);

// The directory's key configuration as the OH parameter carries it: key id and compressed key, with
// the secp256k1 / HKDF-SHA256 / ChaCha20-Poly1305 suite implied.
qvcommon::Bytes compactOhttpKeys(const qvcommon::ohttp::KeyConfig& config);
qvcommon::ohttp::KeyConfig expandOhttpKeys(qvcommon::ByteView compact);

struct PjUri {
    std::string address;
    std::optional<std::uint64_t> amountSats;
    std::string endpoint;           // the "pj" value, percent-decoded, with its fragment
    bool outputSubstitution = true; // false when "pjos=0"
    // Version-2 parameters from the endpoint's fragment.
    std::optional<qvcommon::Bytes> receiverKey; // compressed
    std::optional<qvcommon::Bytes> ohttpKeys;   // compact form
    std::optional<std::uint32_t> expiry;        // unix time
    bool hasV2() const { return receiverKey.has_value() && ohttpKeys.has_value(); }
    // The endpoint without its fragment: where version-1 requests go, and the mailbox URL.
    std::string mailboxUrl() const;
};

// Parses a BIP-21 URI; an Input error when it is not one or has no "pj". A fragment that is present
// but malformed is an Input error too, never silently ignored.
PjUri parsePjUri(std::string_view uri);

// The parts of an http(s) URL that the protocol needs.
struct Url {
    std::string scheme; // lower case
    std::string host;   // lower case
    std::string port;   // empty when absent
    std::string path;   // from the first "/" (or "/" when absent), without query and fragment
    std::string authority() const { return port.empty() ? host : host + ":" + port; }
    std::string origin() const { return scheme + "://" + authority(); }
};
// An Input error for anything but https, or http to a loopback host or an onion service (whose
// encryption Tor provides).
Url parseUrl(std::string_view url);

// The bech32 characters without checksum that the fragment parameters use.
std::string encodeBech32Chars(qvcommon::ByteView data);
qvcommon::Bytes decodeBech32Chars(std::string_view text);

} // namespace qvpayjoin
