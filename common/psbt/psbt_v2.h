#pragma once
// A partially signed Bitcoin transaction in the version-2 layout: raw key/value maps for the globals,
// each input and each output, entries kept in insertion order. The container is thin: it knows the
// key types the wallet and the device services use and checks only what its accessors need.

#include "psbt/buffer.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qvcommon {

enum class PSBTGlobal : std::uint8_t {
    unsignedTx = 0x00,
    txVersion = 0x02,
    fallbackLocktime = 0x03,
    inputCount = 0x04,
    outputCount = 0x05,
    txModifiable = 0x06,
    version = 0xFB,
};

enum class PSBTIn : std::uint8_t {
    nonWitnessUTXO = 0x00,
    witnessUTXO = 0x01,
    partialSig = 0x02,
    redeemScript = 0x04,
    witnessScript = 0x05,
    bip32Derivation = 0x06,
    finalScriptsig = 0x07,
    finalScriptwitness = 0x08,
    previousTXID = 0x0E,
    outputIndex = 0x0F,
    sequence = 0x10,
    tapKeySig = 0x13,
    tapBip32Derivation = 0x16,
    tapInternalKey = 0x17,
};

enum class PSBTOut : std::uint8_t {
    redeemScript = 0x00,
    bip32Derivation = 0x02,
    amount = 0x03,
    script = 0x04,
    // The DNSSEC proof of a payment name.
    dnssecProof = 0x35,
};

constexpr std::uint8_t keyByte(PSBTGlobal t) {
    return static_cast<std::uint8_t>(t);
}
constexpr std::uint8_t keyByte(PSBTIn t) {
    return static_cast<std::uint8_t>(t);
}
constexpr std::uint8_t keyByte(PSBTOut t) {
    return static_cast<std::uint8_t>(t);
}

// A key: type byte and key data. Its text (the map key) is the lowercase hex of both.
struct PsbtKey {
    std::uint8_t keyType = 0;
    Bytes keyData;

    std::string toString() const;
    // compact-size(keyData + 1) || keyType || keyData
    Bytes serialize() const;
};

std::string keyText(std::uint8_t keyType, ByteView keyData = {});

// Insertion-ordered map from key text to value. Setting an existing key replaces the value and
// keeps its position.
class PsbtMap {
public:
    using Entry = std::pair<std::string, Bytes>;

    const Bytes* find(const std::string& key) const;
    bool contains(const std::string& key) const { return m_index.contains(key); }
    void set(const std::string& key, Bytes value);
    void erase(const std::string& key);
    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // Each entry's wire form, then the 0x00 separator.
    void serializeMap(BufferWriter& w) const;
    // Reads entries up to the separator; a repeated key overwrites the earlier value.
    void deserializeMap(BufferReader& r);
    bool operator==(const PsbtMap& other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

struct Bip32Derivation {
    Bytes fingerprint; // 4 bytes
    std::vector<std::uint32_t> path;
    bool operator==(const Bip32Derivation&) const = default;
};

struct WitnessUtxo {
    Bytes amount; // 8 bytes little-endian, as stored
    Bytes script;
};

class PsbtV2 {
public:
    PsbtMap globalMap;
    std::vector<PsbtMap> inputMaps;
    std::vector<PsbtMap> outputMaps;

    std::uint32_t getGlobalTxVersion() const;
    void setGlobalTxVersion(std::uint32_t v);
    std::optional<std::uint32_t> getGlobalFallbackLocktime() const;
    void setGlobalFallbackLocktime(std::uint32_t v);
    std::uint64_t getGlobalInputCount() const;
    void setGlobalInputCount(std::uint64_t n);
    std::uint64_t getGlobalOutputCount() const;
    void setGlobalOutputCount(std::uint64_t n);
    // Version 0, the only value the wallet writes.
    void setGlobalPsbtVersion();

    Bytes getInputPreviousTxid(std::size_t i) const;
    void setInputPreviousTxId(std::size_t i, ByteView txid);
    std::uint32_t getInputOutputIndex(std::size_t i) const;
    void setInputOutputIndex(std::size_t i, std::uint32_t n);
    std::optional<std::uint32_t> getInputSequence(std::size_t i) const;
    void setInputSequence(std::size_t i, std::uint32_t n);
    std::optional<Bytes> getInputNonWitnessUtxo(std::size_t i) const;
    void setInputNonWitnessUtxo(std::size_t i, ByteView tx);
    std::optional<WitnessUtxo> getInputWitnessUtxo(std::size_t i) const;
    void setInputWitnessUtxo(std::size_t i, ByteView amount8, ByteView script);
    std::optional<Bytes> getInputRedeemScript(std::size_t i) const;
    void setInputRedeemScript(std::size_t i, ByteView script);
    std::optional<Bip32Derivation> getInputBip32Derivation(std::size_t i, ByteView pubkey) const;
    // The key must be 33 bytes, else "Invalid pubkey length: N" and nothing is stored.
    void setInputBip32Derivation(std::size_t i, ByteView pubkey, ByteView fingerprint,
                                 const std::vector<std::uint32_t>& path);
    std::optional<Bytes> getInputPartialSig(std::size_t i, ByteView pubkey) const;
    void setInputPartialSig(std::size_t i, ByteView pubkey, ByteView sig);
    std::optional<Bytes> getInputTapKeySig(std::size_t i) const;
    void setInputTapKeySig(std::size_t i, ByteView sig);
    // Key-path only: no leaf hashes. The key must be a 32-byte x-only key.
    void setInputTapBip32Derivation(std::size_t i, ByteView xOnlyPubkey, ByteView fingerprint,
                                    const std::vector<std::uint32_t>& path);
    void setInputTapInternalKey(std::size_t i, ByteView xOnlyPubkey);
    std::optional<Bytes> getInputFinalScriptsig(std::size_t i) const;
    void setInputFinalScriptsig(std::size_t i, ByteView script);
    Bytes getInputFinalScriptwitness(std::size_t i) const;
    void setInputFinalScriptwitness(std::size_t i, ByteView witness);
    std::vector<Bytes> getInputKeyDatas(std::size_t i, PSBTIn type) const;
    void deleteInputEntries(std::size_t i, const std::vector<PSBTIn>& types);

    std::int64_t getOutputAmount(std::size_t i) const;
    void setOutputAmount(std::size_t i, std::int64_t v);
    Bytes getOutputScript(std::size_t i) const;
    void setOutputScript(std::size_t i, ByteView script);
    Bip32Derivation getOutputBip32Derivation(std::size_t i, ByteView pubkey) const;
    void setOutputBip32Derivation(std::size_t i, ByteView pubkey, ByteView fingerprint,
                                  const std::vector<std::uint32_t>& path);
    void setOutputDnssecProof(std::size_t i, ByteView proof);

    Bytes serialize() const;
    // Fills an empty container; a failure may leave it partly filled.
    void deserialize(ByteView bytes);
    void copy(PsbtV2& target) const;

    // General accessors. A required lookup fails with the key text as message.
    Bytes getGlobal(std::uint8_t type) const;
    void setGlobal(std::uint8_t type, Bytes value);
    Bytes getInput(std::size_t i, std::uint8_t type, ByteView keyData = {}) const;
    std::optional<Bytes> getInputOptional(std::size_t i, std::uint8_t type, ByteView keyData = {}) const;
    Bytes getOutput(std::size_t i, std::uint8_t type, ByteView keyData = {}) const;
    // Creates map i when the list has exactly i maps; a gap is an error.
    void setInput(std::size_t i, std::uint8_t type, ByteView keyData, Bytes value);
    void setOutput(std::size_t i, std::uint8_t type, ByteView keyData, Bytes value);

    static std::vector<Bytes> getKeyDatas(const PsbtMap& map, std::uint8_t type);
    static bool isKeyType(const std::string& keyText, std::uint8_t type);
    static Bytes encodeBip32Derivation(ByteView fingerprint, const std::vector<std::uint32_t>& path);
    static Bip32Derivation decodeBip32Derivation(ByteView value);
};

// The magic "psbt" 0xFF that starts every PSBT.
inline constexpr std::uint8_t kPsbtMagic[5] = {0x70, 0x73, 0x62, 0x74, 0xFF};
void readPsbtMagic(BufferReader& r);

} // namespace qvcommon
