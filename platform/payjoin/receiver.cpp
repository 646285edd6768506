#include "payjoin/receiver.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hpke.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace qvpayjoin {
namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;

constexpr int kStateVersion = 1;
constexpr std::uint32_t kDefaultLifetime = 24 * 60 * 60;

[[noreturn]] void refuse(const std::string& what) {
    fail(ErrorKind::Refusal, what);
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::size_t randomIndex(std::size_t bound) {
    const auto r = qvcommon::secureRandom(8);
    std::uint64_t v = 0;
    for (const auto b : r)
        v = (v << 8) | b;
    return static_cast<std::size_t>(v % bound);
}

Bytes witnessUtxo(const TxOut& out) {
    Bytes v(8);
    for (int i = 0; i < 8; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(out.value >> (8 * i));
    const Bytes len = {static_cast<std::uint8_t>(out.script.size())};
    v.insert(v.end(), len.begin(), len.end());
    v.insert(v.end(), out.script.begin(), out.script.end());
    return v;
}

// Splits "base64\nquery" (version 2, and version 1 as the directory stores it).
std::pair<std::string, std::string> splitOriginal(const std::string& text) {
    const auto nl = text.find('\n');
    if (nl == std::string::npos)
        return {text, ""};
    return {text.substr(0, nl), text.substr(nl + 1)};
}

} // namespace

Receiver Receiver::create(const std::string& address, const std::string& directory,
                          const qvcommon::ohttp::KeyConfig& ohttpKeys, const Network& network,
                          std::uint64_t now, std::optional<std::uint32_t> expiry) {
    addressScript(network, address);
    compactOhttpKeys(ohttpKeys);
    Receiver r;
    r.m_address = address;
    r.m_directory = parseUrl(directory).origin();
    r.m_keys = ohttpKeys;
    r.m_network = network;
    const auto key = qvcommon::hpke::generateKeyPair(qvcommon::hpke::Kem::Secp256k1Sha256);
    r.m_secret = key.privateKey;
    r.m_publicKey = qvcommon::secp256k1::serializePublicKey(key.publicKey, true);
    r.m_expiry = expiry.value_or(static_cast<std::uint32_t>(now + kDefaultLifetime));
    r.m_id = shortId(r.m_publicKey);
    return r;
}

std::string Receiver::toJson() const {
    nlohmann::json j;
    j["version"] = kStateVersion;
    j["kind"] = "receiver";
    j["network"] = m_network.name;
    j["address"] = m_address;
    j["directory"] = m_directory;
    j["ohttpKeys"] = qvcommon::toHex(qvcommon::ohttp::encodeKeyConfig(m_keys));
    j["secret"] = qvcommon::toHex(ByteView(m_secret.data(), m_secret.size()));
    j["expiry"] = m_expiry;
    return j.dump();
}

Receiver Receiver::fromJson(const std::string& json) {
    try {
        const auto j = nlohmann::json::parse(json);
        if (j.at("version").get<int>() != kStateVersion || j.at("kind").get<std::string>() != "receiver")
            fail(ErrorKind::Deserialization, "not a receiver state of this version");
        Receiver r;
        const auto network = networkByName(j.at("network").get<std::string>());
        if (!network)
            fail(ErrorKind::Deserialization, "unknown network in the receiver state");
        r.m_network = *network;
        r.m_address = j.at("address").get<std::string>();
        addressScript(r.m_network, r.m_address);
        r.m_directory = parseUrl(j.at("directory").get<std::string>()).origin();
        r.m_keys = qvcommon::ohttp::decodeKeyConfig(qvcommon::fromHex(j.at("ohttpKeys").get<std::string>()));
        const Bytes secret = qvcommon::fromHex(j.at("secret").get<std::string>());
        r.m_publicKey = qvcommon::secp256k1::publicKeyFromPrivate(secret, true);
        r.m_secret = qvcommon::toSecure(secret);
        r.m_expiry = j.at("expiry").get<std::uint32_t>();
        r.m_id = shortId(r.m_publicKey);
        return r;
    } catch (const PayjoinError& e) {
        fail(ErrorKind::Deserialization, e.what());
    } catch (const std::exception& e) {
        fail(ErrorKind::Deserialization, std::string("unreadable receiver state: ") + e.what());
    }
}

std::string Receiver::endpoint() const {
    const Bytes expiry = {static_cast<std::uint8_t>(m_expiry >> 24),
                          static_cast<std::uint8_t>(m_expiry >> 16), static_cast<std::uint8_t>(m_expiry >> 8),
                          static_cast<std::uint8_t>(m_expiry)};
    return upper(m_directory) + "/" + m_id + "#EX1" + encodeBech32Chars(expiry) + "-OH1" +
           encodeBech32Chars(compactOhttpKeys(m_keys)) + "-RK1" + encodeBech32Chars(m_publicKey);
}

std::string Receiver::pjUri() const {
    std::string endpoint = this->endpoint();
    endpoint.replace(endpoint.find('#'), 1, "%23");
    return m_network.uriScheme + ":" + m_address + "?pjos=0&pj=" + endpoint;
}

std::pair<Request, OhttpContext> Receiver::pollRequest(const std::string& relay) const {
    return mailboxRequest(relay, m_keys, "GET", m_directory + "/" + m_id, {});
}

std::optional<Proposal> Receiver::processPollResponse(ByteView body, const OhttpContext& context) const {
    const auto content = context.openMailboxResponse(body);
    if (!content)
        return std::nullopt;
    std::string text;
    std::optional<Bytes> replyKey;
    // A version-1 sender's original arrives as plain Base64 text; anything else is a sealed message.
    const bool plain = std::all_of(content->begin(), content->end(), [](std::uint8_t c) {
        return c == '\n' || c == '=' || c == '&' || c == '.' || (c >= 0x20 && c < 0x7F);
    });
    if (plain && content->size() != kMailboxMessageSize) {
        text.assign(content->begin(), content->end());
    } else {
        MessageA a = openMessageA(*content, m_secret);
        text = std::move(a.text);
        replyKey = std::move(a.replyKey);
    }
    const auto [base64, query] = splitOriginal(text);
    Psbt original;
    try {
        original = Psbt::fromBase64(base64);
    } catch (const PayjoinError& e) {
        fail(ErrorKind::Protocol, std::string("the sender's original cannot be read: ") + e.what());
    }
    return Proposal(*this, std::move(original), SenderParams::fromQuery(query), std::move(replyKey));
}

Proposal::Proposal(Receiver receiver, Psbt original, SenderParams params, std::optional<Bytes> replyKey)
    : m_receiver(std::move(receiver)), m_original(std::move(original)), m_params(params),
      m_replyKey(std::move(replyKey)) {}

void Proposal::advance(Stage from, Stage to) {
    if (m_stage != from)
        fail(ErrorKind::Input, "payjoin proposal steps called out of order");
    m_stage = to;
}

Bytes Proposal::originalTx() const {
    return m_original.extractTx().serialize();
}

void Proposal::assumeInteractiveReceiver() {
    advance(Stage::unchecked, Stage::interactive);
    checkOriginal(m_original);
}

void Proposal::checkInputsNotOwned(const std::function<bool(const Bytes&)>& isOwned) {
    advance(Stage::interactive, Stage::inputsOwned);
    for (std::size_t i = 0; i < m_original.tx.inputs.size(); ++i) {
        if (isOwned(m_original.spentOutput(i)->script))
            refuse("the original spends an input of the receiver");
    }
}

void Proposal::checkNoInputsSeenBefore(const std::function<bool(const TxIn&)>& seenBefore) {
    advance(Stage::inputsOwned, Stage::inputsSeen);
    for (const auto& in : m_original.tx.inputs) {
        if (seenBefore(in))
            refuse("the original spends an input seen before");
    }
}

void Proposal::identifyReceiverOutputs(const std::function<bool(const Bytes&)>& isReceiverOutput) {
    advance(Stage::inputsSeen, Stage::outputsKnown);
    const Bytes ours = addressScript(m_receiver.m_network, m_receiver.m_address);
    bool paysUs = false;
    for (std::size_t i = 0; i < m_original.tx.outputs.size(); ++i) {
        const Bytes& script = m_original.tx.outputs[i].script;
        if (script == ours || isReceiverOutput(script)) {
            m_receiverOutputs.push_back(i);
            paysUs = paysUs || script == ours;
        }
    }
    if (m_receiverOutputs.empty())
        refuse("the original pays none of the receiver's outputs");
    // The fee output may not be one of ours: the sender cannot pay fee from our money.
    if (m_params.additionalFeeOutputIndex &&
        (*m_params.additionalFeeOutputIndex >= m_original.tx.outputs.size() ||
         std::find(m_receiverOutputs.begin(), m_receiverOutputs.end(), *m_params.additionalFeeOutputIndex) !=
             m_receiverOutputs.end()))
        m_params.additionalFeeOutputIndex.reset();
}

void Proposal::commitOutputs() {
    advance(Stage::outputsKnown, Stage::outputsCommitted);
}

InputPair Proposal::tryPreservingPrivacy(const std::vector<InputPair>& candidates) const {
    if (m_stage != Stage::outputsCommitted)
        fail(ErrorKind::Input, "payjoin proposal steps called out of order");
    // With a payment and a change output, an added input must not be the one that makes an output
    // smaller than every input (which tells an observer the inputs are not one owner's).
    if (m_original.tx.outputs.size() != 2 || candidates.empty())
        refuse("no privacy-preserving input selection for this transaction");
    std::uint64_t minOut = UINT64_MAX;
    for (const auto& o : m_original.tx.outputs)
        minOut = std::min(minOut, o.value);
    std::uint64_t minIn = UINT64_MAX;
    for (std::size_t i = 0; i < m_original.tx.inputs.size(); ++i)
        minIn = std::min(minIn, m_original.spentOutput(i)->value);
    const std::uint64_t payment = m_original.tx.outputs[m_receiverOutputs.front()].value;
    for (const auto& c : candidates) {
        const std::uint64_t candidateMinOut = std::min(minOut, payment + c.spent.value);
        const std::uint64_t candidateMinIn = std::min(minIn, c.spent.value);
        if (candidateMinIn > candidateMinOut)
            return c;
    }
    refuse("no candidate input preserves privacy");
}

void Proposal::contributeInputs(const std::vector<InputPair>& inputs) {
    if (m_stage != Stage::outputsCommitted)
        fail(ErrorKind::Input, "payjoin proposal steps called out of order");
    for (const auto& in : inputs) {
        const bool clash = std::any_of(m_original.tx.inputs.begin(), m_original.tx.inputs.end(),
                                       [&](const TxIn& o) { return o.sameOutpoint(in.txin); }) ||
                           std::any_of(m_contributed.begin(), m_contributed.end(),
                                       [&](const InputPair& o) { return o.txin.sameOutpoint(in.txin); });
        if (clash)
            fail(ErrorKind::Input, "the contributed input is already in the transaction");
        m_contributed.push_back(in);
    }
}

void Proposal::commitInputs() {
    advance(Stage::outputsCommitted, Stage::inputsCommitted);
}

void Proposal::finalizeProposal(const std::function<std::string(const std::string&)>& signer,
                                std::optional<std::uint64_t> minFeeRatePerKwu,
                                std::uint64_t maxEffectiveFeeRatePerKwu) {
    const std::string toSign = prepareProposal(minFeeRatePerKwu, maxEffectiveFeeRatePerKwu);
    completeProposal(signer(toSign));
}

std::string Proposal::prepareProposal(std::optional<std::uint64_t> minFeeRatePerKwu,
                                      std::uint64_t maxEffectiveFeeRatePerKwu) {
    advance(Stage::inputsCommitted, Stage::prepared);
    Psbt p;
    p.tx = m_original.tx;
    p.global = m_original.global;
    p.inputs = m_original.inputs;
    p.outputs = m_original.outputs;
    // The sender's finalised data is void once the transaction changes; its spent outputs stay so that
    // the signer can compute its signature hashes.
    for (auto& map : p.inputs) {
        qvcommon::PsbtMap kept;
        for (const auto& [key, value] : map.entries()) {
            if (qvcommon::PsbtV2::isKeyType(key, 0x00) || qvcommon::PsbtV2::isKeyType(key, 0x01))
                kept.set(key, value);
        }
        map = kept;
    }
    const std::uint32_t sequence = p.tx.inputs.front().sequence;
    std::uint64_t added = 0;
    std::uint64_t addedWeight = 0;
    std::vector<std::size_t> addedAt;
    for (const auto& in : m_contributed) {
        // Each at a random place; the original's inputs keep their order.
        const std::size_t at = randomIndex(p.tx.inputs.size() + 1);
        TxIn txin = in.txin;
        txin.sequence = sequence;
        txin.scriptSig.clear();
        txin.witness.clear();
        p.tx.inputs.insert(p.tx.inputs.begin() + static_cast<std::ptrdiff_t>(at), txin);
        qvcommon::PsbtMap map;
        map.set(qvcommon::keyText(0x01), witnessUtxo(in.spent));
        p.inputs.insert(p.inputs.begin() + static_cast<std::ptrdiff_t>(at), map);
        added += in.spent.value;
        addedWeight += expectedInputWeight(in.spent.script);
    }
    const std::size_t payee = m_receiverOutputs.front();
    p.tx.outputs[payee].value += added;

    // Fee: keep the transaction at the sender's minimum rate (or ours, when higher), taking what the
    // sender allows from its fee output and the rest from our own output.
    const double minRate = std::max(m_params.minFeeRate, minFeeRatePerKwu.value_or(0) * 4.0 / 1000.0);
    const std::uint64_t originalFee = m_original.fee();
    const Tx signedOriginal = m_original.extractTx();
    const std::uint64_t estimatedVsize =
        signedOriginal.vsize() + (addedWeight + 3) / 4 + p.tx.inputs.size(); // a byte of slack per input
    const auto wanted = static_cast<std::uint64_t>(std::ceil(minRate * static_cast<double>(estimatedVsize)));
    std::uint64_t missing = wanted > originalFee ? wanted - originalFee : 0;
    if (missing > 0 && !m_contributed.empty() && m_params.additionalFeeOutputIndex) {
        TxOut& feeOut = p.tx.outputs[*m_params.additionalFeeOutputIndex];
        const std::uint64_t take = std::min({missing, m_params.maxAdditionalFeeContribution, feeOut.value});
        feeOut.value -= take;
        missing -= take;
    }
    if (missing > 0) {
        if (p.tx.outputs[payee].value <= missing)
            refuse("not enough money to pay the fee of the proposal");
        p.tx.outputs[payee].value -= missing;
    }
    const std::uint64_t fee = p.fee();
    if (static_cast<double>(fee) / static_cast<double>(estimatedVsize) >
        static_cast<double>(maxEffectiveFeeRatePerKwu) * 4.0 / 1000.0)
        refuse("the proposal's fee rate would exceed the maximum");

    m_proposal = std::move(p);
    return m_proposal.toBase64();
}

void Proposal::completeProposal(const std::string& signedBase64) {
    advance(Stage::prepared, Stage::finalized);
    const Psbt signedPsbt = Psbt::fromBase64(signedBase64);
    if (signedPsbt.tx.serialize() != m_proposal.tx.serialize())
        fail(ErrorKind::Input, "the signer changed the transaction");
    // What goes back: the receiver's inputs finalised with their spent outputs, nothing of the sender's
    // inputs, and no key paths or extended keys anywhere.
    Psbt out = stripForSending(signedPsbt);
    for (std::size_t i = 0; i < out.tx.inputs.size(); ++i) {
        const bool ours = std::any_of(m_contributed.begin(), m_contributed.end(), [&](const InputPair& c) {
            return c.txin.sameOutpoint(out.tx.inputs[i]);
        });
        if (ours) {
            if (!out.isFinalized(i))
                fail(ErrorKind::Input, "the signer did not finalise the receiver's input");
        } else {
            out.inputs[i] = qvcommon::PsbtMap{};
        }
    }
    m_proposal = std::move(out);
}

const Psbt& Proposal::proposal() const {
    if (m_stage != Stage::finalized)
        fail(ErrorKind::Input, "the proposal is not finalised yet");
    return m_proposal;
}

std::pair<Request, OhttpContext> Proposal::postRequest(const std::string& relay) const {
    const std::string base64 = proposal().toBase64();
    const Receiver& r = m_receiver;
    if (!m_replyKey) {
        // A version-1 sender waits at the receiver's own mailbox for the plain proposal.
        return mailboxRequest(relay, r.m_keys, "PUT", r.m_directory + "/" + r.m_id, qvcommon::view(base64));
    }
    const Bytes message = sealMessageB(*m_replyKey, r.m_secret, base64);
    return mailboxRequest(relay, r.m_keys, "POST", r.m_directory + "/" + shortId(*m_replyKey), message);
}

void Proposal::processPostResponse(ByteView body, const OhttpContext& context) const {
    context.expectStored(body);
}

} // namespace qvpayjoin
