#pragma once
// BIP-352 silent payments: the scan and spend keys of a BIP-32 root, label tweaks, labelled spend
// keys, the sp/tsp address text (bech32m, up to 1023 characters), the sender's output keys and the
// receiver's scan of a transaction's taproot outputs.

#include "qvcommon/bip32.h"
#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qvcommon::bip352 {

inline constexpr std::size_t kMaxAddressLength = 1023;
inline constexpr std::string_view kMainnetHrp = "sp";
inline constexpr std::string_view kTestnetHrp = "tsp";

struct Keys {
    SecureBytes scanPrivateKey;
    SecureBytes spendPrivateKey;
    Bytes scanPublicKey;  // compressed
    Bytes spendPublicKey; // compressed
};

// Scan key at m/352'/coin'/0'/1'/0, spend key at m/352'/coin'/0'/0'/0. A root without its private
// half is a CryptoError.
Keys deriveKeys(const bip32::ExtendedKey& root, std::uint32_t coinType = 0);
// From the two private keys.
Keys keysFromPrivate(ByteView scanPrivateKey, ByteView spendPrivateKey);

// hash_BIP0352/Label(ser256(b_scan) || ser32(m)).
Hash256 labelTweak(ByteView scanPrivateKey, std::uint32_t m);
// tweak·G, compressed: the form in which a scanner looks labels up.
Bytes labelPublicKey(ByteView tweak32);
// B_m = B_spend + tweak·G, compressed.
Bytes labelledSpendKey(ByteView spendPublicKey, ByteView tweak32);

struct Address {
    std::string hrp;
    int version = 0;
    Bytes scanPublicKey;
    Bytes spendPublicKey;
};

// Version 0: "q" followed by the 66 bytes of the two compressed keys.
std::string encodeAddress(std::string_view hrp, ByteView scanPublicKey, ByteView spendPublicKey);
// Reads a version-0 address (later versions: the first 66 bytes of their payload). A wrong checksum,
// a plain bech32 text, a version above 31 or version 31, or keys that are not on the curve is a
// CryptoError.
Address decodeAddress(std::string_view text);

// --- sender -------------------------------------------------------------------------------------

// More outputs than this for one scan key would make the receiver's search unbounded; refused.
inline constexpr std::size_t kMaxOutputsPerScanKey = 2323;

struct Outpoint {
    Bytes txid; // 32 bytes in the order block explorers show them
    std::uint32_t vout = 0;
};

// The private key of an input the receiver can see: P2PKH, P2WPKH or P2SH-P2WPKH with a compressed
// key, or a P2TR key (after any Taproot tweak) whose point is negated when its y is odd.
struct SenderKey {
    SecureBytes privateKey;
    bool taproot = false;
};

// hash_BIP0352/Inputs(smallest outpoint || A), with every outpoint of the transaction.
Hash256 inputHash(const std::vector<Outpoint>& outpoints, ByteView sumPublicKey);
// t_k = hash_BIP0352/SharedSecret(serP(shared secret) || ser32(k)).
Hash256 sharedSecretTweak(ByteView sharedSecret, std::uint32_t k);

// The 32-byte x-only output key of each recipient, in the recipients' order; recipients with the
// same scan key take k = 0, 1, … in the order they appear. `outpoints` are all of the transaction's
// inputs, `keys` those of its eligible inputs. No eligible key, keys that sum to zero, or more than
// kMaxOutputsPerScanKey recipients of one scan key is a CryptoError: no output can be made then.
std::vector<Bytes> senderOutputKeys(const std::vector<Outpoint>& outpoints,
                                    const std::vector<SenderKey>& keys,
                                    const std::vector<Address>& recipients);

// --- scanning ------------------------------------------------------------------------------------

// A receiver finds at most kMaxOutputsPerScanKey outputs of one transaction and stops there, so a
// hostile block cannot make the scan quadratic in its number of outputs.

// b_scan·tweak, compressed: the ECDH shared secret of a transaction whose tweak (input_hash·A) is
// given. A tweak that is not a compressed point, or a scan key out of range, is a CryptoError; the
// receiver then skips the transaction.
Bytes sharedSecret(ByteView scanPrivateKey, ByteView tweak33);

struct FoundOutput {
    Bytes outputKey;              // x-only, 32 bytes
    SecureBytes privateKeyTweak;  // t_k, plus the label's tweak (mod n) for a labelled output
    std::optional<Hash256> label; // the label's tweak; absent for an output paid without a label
};

// One receiver: the scan secret, the spend public key and its labels. The change label (m = 0) is
// always scanned for, whether or not the labels name it.
class Scanner {
public:
    // A scan key out of range or a spend key that is not a compressed point is a CryptoError.
    Scanner(ByteView scanPrivateKey, ByteView spendPublicKey, std::span<const std::uint32_t> labels = {});
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // The outputs among `outputKeys` (x-only, 32 bytes each; others are skipped) paid to this
    // receiver in a transaction with the given shared secret, in the order of k.
    std::vector<FoundOutput> scan(ByteView sharedSecret33, std::span<const ByteView> outputKeys) const;

    // The shared secret of `tweak33` with this receiver's scan key (see sharedSecret).
    Bytes sharedSecret(ByteView tweak33) const;

private:
    SecureBytes m_scanPrivateKey;
    std::array<std::uint8_t, 64> m_spendPoint{}; // the parsed spend key, in the library's own form
    // Compressed label point L_m·G (as bytes) → L_m.
    std::unordered_map<std::string, Hash256> m_labels;
};

} // namespace qvcommon::bip352
