#include "psbt/psbt_v2.h"

#include "qvcommon/encoding.h"

namespace qvcommon {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::uint8_t keyTypeOf(const std::string& keyText) {
    return static_cast<std::uint8_t>(hexValue(keyText[0]) * 16 + hexValue(keyText[1]));
}

std::optional<Bytes> optionalOf(const Bytes* value) {
    if (!value)
        return std::nullopt;
    return *value;
}

const Bytes& required(const PsbtMap& map, const std::string& key) {
    const Bytes* value = map.find(key);
    if (!value)
        throw PsbtError(key);
    return *value;
}

void checkCompressedKey(ByteView pubkey) {
    if (pubkey.size() != 33)
        throw PsbtError("Invalid pubkey length: " + std::to_string(pubkey.size()));
}

} // namespace

std::string keyText(std::uint8_t keyType, ByteView keyData) {
    const std::uint8_t type[1] = {keyType};
    return toHexString(type) + toHexString(keyData);
}

std::string PsbtKey::toString() const {
    return keyText(keyType, keyData);
}

Bytes PsbtKey::serialize() const {
    BufferWriter w;
    w.writeVarInt(keyData.size() + 1);
    w.writeUInt8(keyType);
    w.writeSlice(keyData);
    return w.take();
}

const Bytes* PsbtMap::find(const std::string& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

void PsbtMap::set(const std::string& key, Bytes value) {
    auto [it, inserted] = m_index.try_emplace(key, m_entries.size());
    if (inserted)
        m_entries.emplace_back(key, std::move(value));
    else
        m_entries[it->second].second = std::move(value);
}

void PsbtMap::erase(const std::string& key) {
    auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    const std::size_t pos = it->second;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    m_index.erase(it);
    for (auto& [k, p] : m_index)
        if (p > pos)
            --p;
}

void PsbtMap::serializeMap(BufferWriter& w) const {
    for (const auto& [key, value] : m_entries) {
        const Bytes raw = fromHex(key);
        w.writeVarSlice(raw);
        w.writeVarSlice(value);
    }
    w.writeUInt8(0);
}

void PsbtMap::deserializeMap(BufferReader& r) {
    for (;;) {
        const ByteView key = r.readVarView();
        if (key.empty())
            return;
        Bytes value = r.readVarSlice();
        set(toHexString(key), std::move(value));
    }
}

void readPsbtMagic(BufferReader& r) {
    if (r.remaining() < sizeof kPsbtMagic || !listEquals(r.readView(sizeof kPsbtMagic), kPsbtMagic))
        throw PsbtError("Invalid magic bytes");
}

// --- general accessors ----------------------------------------------------------------------------

Bytes PsbtV2::getGlobal(std::uint8_t type) const {
    return required(globalMap, keyText(type));
}

void PsbtV2::setGlobal(std::uint8_t type, Bytes value) {
    globalMap.set(keyText(type), std::move(value));
}

Bytes PsbtV2::getInput(std::size_t i, std::uint8_t type, ByteView keyData) const {
    const std::string key = keyText(type, keyData);
    if (i >= inputMaps.size())
        throw PsbtError(key);
    return required(inputMaps[i], key);
}

std::optional<Bytes> PsbtV2::getInputOptional(std::size_t i, std::uint8_t type, ByteView keyData) const {
    if (i >= inputMaps.size())
        return std::nullopt;
    return optionalOf(inputMaps[i].find(keyText(type, keyData)));
}

Bytes PsbtV2::getOutput(std::size_t i, std::uint8_t type, ByteView keyData) const {
    const std::string key = keyText(type, keyData);
    if (i >= outputMaps.size())
        throw PsbtError(key);
    return required(outputMaps[i], key);
}

namespace {

PsbtMap& mapAt(std::vector<PsbtMap>& maps, std::size_t i) {
    if (i > maps.size())
        throw PsbtError("Map index " + std::to_string(i) + " out of range");
    if (i == maps.size())
        maps.emplace_back();
    return maps[i];
}

} // namespace

void PsbtV2::setInput(std::size_t i, std::uint8_t type, ByteView keyData, Bytes value) {
    mapAt(inputMaps, i).set(keyText(type, keyData), std::move(value));
}

void PsbtV2::setOutput(std::size_t i, std::uint8_t type, ByteView keyData, Bytes value) {
    mapAt(outputMaps, i).set(keyText(type, keyData), std::move(value));
}

std::vector<Bytes> PsbtV2::getKeyDatas(const PsbtMap& map, std::uint8_t type) {
    std::vector<Bytes> out;
    for (const auto& [key, value] : map.entries())
        if (keyTypeOf(key) == type)
            out.push_back(fromHex(std::string_view(key).substr(2)));
    return out;
}

bool PsbtV2::isKeyType(const std::string& key, std::uint8_t type) {
    return keyTypeOf(key) == type;
}

Bytes PsbtV2::encodeBip32Derivation(ByteView fingerprint, const std::vector<std::uint32_t>& path) {
    BufferWriter w;
    w.writeSlice(fingerprint);
    for (std::uint32_t level : path)
        w.writeUInt32(level);
    return w.take();
}

Bip32Derivation PsbtV2::decodeBip32Derivation(ByteView value) {
    BufferReader r(value);
    Bip32Derivation d;
    d.fingerprint = r.readSlice(4);
    while (r.remaining() > 0)
        d.path.push_back(r.readUInt32());
    return d;
}

// --- typed accessors ------------------------------------------------------------------------------

std::uint32_t PsbtV2::getGlobalTxVersion() const {
    return readUint32LE(getGlobal(keyByte(PSBTGlobal::txVersion)));
}

void PsbtV2::setGlobalTxVersion(std::uint32_t v) {
    setGlobal(keyByte(PSBTGlobal::txVersion), toUint32LE(v));
}

std::optional<std::uint32_t> PsbtV2::getGlobalFallbackLocktime() const {
    const Bytes* v = globalMap.find(keyText(keyByte(PSBTGlobal::fallbackLocktime)));
    if (!v)
        return std::nullopt;
    return readUint32LE(*v);
}

void PsbtV2::setGlobalFallbackLocktime(std::uint32_t v) {
    setGlobal(keyByte(PSBTGlobal::fallbackLocktime), toUint32LE(v));
}

std::uint64_t PsbtV2::getGlobalInputCount() const {
    return intFromVarint(getGlobal(keyByte(PSBTGlobal::inputCount)));
}

void PsbtV2::setGlobalInputCount(std::uint64_t n) {
    setGlobal(keyByte(PSBTGlobal::inputCount), toVarint(n));
}

std::uint64_t PsbtV2::getGlobalOutputCount() const {
    return intFromVarint(getGlobal(keyByte(PSBTGlobal::outputCount)));
}

void PsbtV2::setGlobalOutputCount(std::uint64_t n) {
    setGlobal(keyByte(PSBTGlobal::outputCount), toVarint(n));
}

void PsbtV2::setGlobalPsbtVersion() {
    setGlobal(keyByte(PSBTGlobal::version), toUint32LE(0));
}

Bytes PsbtV2::getInputPreviousTxid(std::size_t i) const {
    return getInput(i, keyByte(PSBTIn::previousTXID));
}

void PsbtV2::setInputPreviousTxId(std::size_t i, ByteView txid) {
    setInput(i, keyByte(PSBTIn::previousTXID), {}, Bytes(txid.begin(), txid.end()));
}

std::uint32_t PsbtV2::getInputOutputIndex(std::size_t i) const {
    return readUint32LE(getInput(i, keyByte(PSBTIn::outputIndex)));
}

void PsbtV2::setInputOutputIndex(std::size_t i, std::uint32_t n) {
    setInput(i, keyByte(PSBTIn::outputIndex), {}, toUint32LE(n));
}

std::optional<std::uint32_t> PsbtV2::getInputSequence(std::size_t i) const {
    auto v = getInputOptional(i, keyByte(PSBTIn::sequence));
    if (!v)
        return std::nullopt;
    return readUint32LE(*v);
}

void PsbtV2::setInputSequence(std::size_t i, std::uint32_t n) {
    setInput(i, keyByte(PSBTIn::sequence), {}, toUint32LE(n));
}

std::optional<Bytes> PsbtV2::getInputNonWitnessUtxo(std::size_t i) const {
    return getInputOptional(i, keyByte(PSBTIn::nonWitnessUTXO));
}

void PsbtV2::setInputNonWitnessUtxo(std::size_t i, ByteView tx) {
    setInput(i, keyByte(PSBTIn::nonWitnessUTXO), {}, Bytes(tx.begin(), tx.end()));
}

std::optional<WitnessUtxo> PsbtV2::getInputWitnessUtxo(std::size_t i) const {
    auto v = getInputOptional(i, keyByte(PSBTIn::witnessUTXO));
    if (!v)
        return std::nullopt;
    BufferReader r(*v);
    WitnessUtxo out;
    out.amount = r.readSlice(8);
    out.script = r.readVarSlice();
    return out;
}

void PsbtV2::setInputWitnessUtxo(std::size_t i, ByteView amount8, ByteView script) {
    BufferWriter w;
    w.writeSlice(amount8);
    w.writeVarSlice(script);
    setInput(i, keyByte(PSBTIn::witnessUTXO), {}, w.take());
}

std::optional<Bytes> PsbtV2::getInputRedeemScript(std::size_t i) const {
    return getInputOptional(i, keyByte(PSBTIn::redeemScript));
}

void PsbtV2::setInputRedeemScript(std::size_t i, ByteView script) {
    setInput(i, keyByte(PSBTIn::redeemScript), {}, Bytes(script.begin(), script.end()));
}

std::optional<Bip32Derivation> PsbtV2::getInputBip32Derivation(std::size_t i, ByteView pubkey) const {
    auto v = getInputOptional(i, keyByte(PSBTIn::bip32Derivation), pubkey);
    if (!v)
        return std::nullopt;
    return decodeBip32Derivation(*v);
}

void PsbtV2::setInputBip32Derivation(std::size_t i, ByteView pubkey, ByteView fingerprint,
                                     const std::vector<std::uint32_t>& path) {
    checkCompressedKey(pubkey);
    setInput(i, keyByte(PSBTIn::bip32Derivation), pubkey, encodeBip32Derivation(fingerprint, path));
}

std::optional<Bytes> PsbtV2::getInputPartialSig(std::size_t i, ByteView pubkey) const {
    return getInputOptional(i, keyByte(PSBTIn::partialSig), pubkey);
}

void PsbtV2::setInputPartialSig(std::size_t i, ByteView pubkey, ByteView sig) {
    setInput(i, keyByte(PSBTIn::partialSig), pubkey, Bytes(sig.begin(), sig.end()));
}

std::optional<Bytes> PsbtV2::getInputTapKeySig(std::size_t i) const {
    return getInputOptional(i, keyByte(PSBTIn::tapKeySig));
}

void PsbtV2::setInputTapKeySig(std::size_t i, ByteView sig) {
    setInput(i, keyByte(PSBTIn::tapKeySig), {}, Bytes(sig.begin(), sig.end()));
}

void PsbtV2::setInputTapBip32Derivation(std::size_t i, ByteView xOnlyPubkey, ByteView fingerprint,
                                        const std::vector<std::uint32_t>& path) {
    if (xOnlyPubkey.size() != 32)
        throw PsbtError("Invalid x-only pubkey length: " + std::to_string(xOnlyPubkey.size()));
    BufferWriter w;
    w.writeVarInt(0); // no leaf hashes: a key-path spend
    w.writeSlice(encodeBip32Derivation(fingerprint, path));
    setInput(i, keyByte(PSBTIn::tapBip32Derivation), xOnlyPubkey, w.take());
}

void PsbtV2::setInputTapInternalKey(std::size_t i, ByteView xOnlyPubkey) {
    if (xOnlyPubkey.size() != 32)
        throw PsbtError("Invalid x-only pubkey length: " + std::to_string(xOnlyPubkey.size()));
    setInput(i, keyByte(PSBTIn::tapInternalKey), {}, Bytes(xOnlyPubkey.begin(), xOnlyPubkey.end()));
}

std::optional<Bytes> PsbtV2::getInputFinalScriptsig(std::size_t i) const {
    return getInputOptional(i, keyByte(PSBTIn::finalScriptsig));
}

void PsbtV2::setInputFinalScriptsig(std::size_t i, ByteView script) {
    setInput(i, keyByte(PSBTIn::finalScriptsig), {}, Bytes(script.begin(), script.end()));
}

Bytes PsbtV2::getInputFinalScriptwitness(std::size_t i) const {
    return getInput(i, keyByte(PSBTIn::finalScriptwitness));
}

void PsbtV2::setInputFinalScriptwitness(std::size_t i, ByteView witness) {
    setInput(i, keyByte(PSBTIn::finalScriptwitness), {}, Bytes(witness.begin(), witness.end()));
}

std::vector<Bytes> PsbtV2::getInputKeyDatas(std::size_t i, PSBTIn type) const {
    if (i >= inputMaps.size())
        return {};
    return getKeyDatas(inputMaps[i], keyByte(type));
}

void PsbtV2::deleteInputEntries(std::size_t i, const std::vector<PSBTIn>& types) {
    if (i >= inputMaps.size())
        return;
    PsbtMap& map = inputMaps[i];
    std::vector<std::string> doomed;
    for (const auto& [key, value] : map.entries())
        for (PSBTIn t : types)
            if (isKeyType(key, keyByte(t)))
                doomed.push_back(key);
    for (const std::string& key : doomed)
        map.erase(key);
}

std::int64_t PsbtV2::getOutputAmount(std::size_t i) const {
    return readUint64LE(getOutput(i, keyByte(PSBTOut::amount)));
}

void PsbtV2::setOutputAmount(std::size_t i, std::int64_t v) {
    setOutput(i, keyByte(PSBTOut::amount), {}, toUint64LE(static_cast<std::uint64_t>(v)));
}

Bytes PsbtV2::getOutputScript(std::size_t i) const {
    return getOutput(i, keyByte(PSBTOut::script));
}

void PsbtV2::setOutputScript(std::size_t i, ByteView script) {
    setOutput(i, keyByte(PSBTOut::script), {}, Bytes(script.begin(), script.end()));
}

Bip32Derivation PsbtV2::getOutputBip32Derivation(std::size_t i, ByteView pubkey) const {
    return decodeBip32Derivation(getOutput(i, keyByte(PSBTOut::bip32Derivation), pubkey));
}

void PsbtV2::setOutputBip32Derivation(std::size_t i, ByteView pubkey, ByteView fingerprint,
                                      const std::vector<std::uint32_t>& path) {
    setOutput(i, keyByte(PSBTOut::bip32Derivation), pubkey, encodeBip32Derivation(fingerprint, path));
}

void PsbtV2::setOutputDnssecProof(std::size_t i, ByteView proof) {
    setOutput(i, keyByte(PSBTOut::dnssecProof), {}, Bytes(proof.begin(), proof.end()));
}

// --- whole container ------------------------------------------------------------------------------

Bytes PsbtV2::serialize() const {
    BufferWriter w;
    w.writeSlice(kPsbtMagic);
    globalMap.serializeMap(w);
    for (const PsbtMap& m : inputMaps)
        m.serializeMap(w);
    for (const PsbtMap& m : outputMaps)
        m.serializeMap(w);
    return w.take();
}

void PsbtV2::deserialize(ByteView bytes) {
    BufferReader r(bytes);
    readPsbtMagic(r);
    globalMap.deserializeMap(r);
    // Each map takes at least its separator byte, so a hostile count ends at the end of the input
    // rather than in a huge allocation.
    const std::uint64_t inputs = getGlobalInputCount();
    if (inputs > r.remaining())
        throw PsbtError("Cannot read slice out of bounds");
    for (std::uint64_t i = 0; i < inputs; ++i)
        mapAt(inputMaps, static_cast<std::size_t>(i)).deserializeMap(r);
    const std::uint64_t outputs = getGlobalOutputCount();
    if (outputs > r.remaining())
        throw PsbtError("Cannot read slice out of bounds");
    for (std::uint64_t i = 0; i < outputs; ++i)
        mapAt(outputMaps, static_cast<std::size_t>(i)).deserializeMap(r);
}

void PsbtV2::copy(PsbtV2& target) const {
    for (const auto& [key, value] : globalMap.entries())
        target.globalMap.set(key, value);
    for (const PsbtMap& m : inputMaps)
        target.inputMaps.push_back(m);
    for (const PsbtMap& m : outputMaps)
        target.outputMaps.push_back(m);
}

} // namespace qvcommon
