#include "payjoin/sender.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hpke.h"
#include "qvcommon/secp256k1.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace qvpayjoin {
namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;

constexpr int kStateVersion = 1;

std::string mailboxOf(const PjUri& uri, const Bytes& key) {
    const Url u = parseUrl(uri.mailboxUrl());
    return u.origin() + "/" + shortId(key);
}

void requireNotExpired(const PjUri& uri, std::uint64_t now) {
    if (uri.expiry && now >= *uri.expiry)
        fail(ErrorKind::Input, "the payjoin session has expired");
}

// A JSON error document ("errorCode") is the receiver refusing; its text is kept for the log only.
void refuseOnErrorDocument(ByteView body) {
    const auto doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!doc.is_discarded() && doc.is_object() && doc.contains("errorCode")) {
        const std::string code =
            doc["errorCode"].is_string() ? doc["errorCode"].get<std::string>() : "unknown";
        fail(ErrorKind::Protocol, "the receiver refused the payjoin: " + code);
    }
}

} // namespace

Sender Sender::create(const std::string& originalBase64, const std::string& uri,
                      std::uint64_t minFeeRatePerKwu, const Network& network) {
    Sender s;
    s.m_network = network;
    s.m_uri = parsePjUri(uri);
    s.m_payeeScript = addressScript(network, s.m_uri.address);
    Psbt original = Psbt::fromBase64(originalBase64);
    try {
        checkOriginal(original);
    } catch (const PayjoinError& e) {
        fail(ErrorKind::Input, e.what());
    }
    s.m_original = stripForSending(original);
    bool paysPayee = false;
    for (std::size_t i = 0; i < s.m_original.tx.outputs.size(); ++i) {
        if (s.m_original.tx.outputs[i].script == s.m_payeeScript)
            paysPayee = true;
        else if (!s.m_params.additionalFeeOutputIndex)
            s.m_params.additionalFeeOutputIndex = i;
    }
    if (!paysPayee)
        fail(ErrorKind::Input, "the original does not pay the URI's address");
    s.m_params.minFeeRate = static_cast<double>(minFeeRatePerKwu) * 4.0 / 1000.0;
    if (s.m_params.additionalFeeOutputIndex) {
        const double vsize = std::ceil(expectedInputWeight(s.m_original.spentOutput(0)->script) / 4.0);
        s.m_params.maxAdditionalFeeContribution =
            static_cast<std::uint64_t>(std::ceil(s.m_params.minFeeRate * vsize));
    }
    s.m_params.disableOutputSubstitution = !s.m_uri.outputSubstitution;
    const auto reply = qvcommon::hpke::generateKeyPair(qvcommon::hpke::Kem::Secp256k1Sha256);
    s.m_replySecret = reply.privateKey;
    s.m_replyKey = qvcommon::secp256k1::serializePublicKey(reply.publicKey, true);
    return s;
}

std::string Sender::toJson() const {
    nlohmann::json j;
    j["version"] = kStateVersion;
    j["kind"] = "sender";
    j["network"] = m_network.name;
    j["original"] = m_original.toBase64();
    j["uri"] = std::string(m_network.uriScheme) + ":" + m_uri.address + "?pj=" + m_uri.endpoint +
               (m_uri.outputSubstitution ? "" : "&pjos=0");
    j["replySecret"] = qvcommon::toHex(ByteView(m_replySecret.data(), m_replySecret.size()));
    j["disableOutputSubstitution"] = m_params.disableOutputSubstitution;
    if (m_params.additionalFeeOutputIndex) {
        j["additionalFeeOutputIndex"] = *m_params.additionalFeeOutputIndex;
        j["maxAdditionalFeeContribution"] = m_params.maxAdditionalFeeContribution;
    }
    j["minFeeRate"] = m_params.minFeeRate;
    return j.dump();
}

Sender Sender::fromJson(const std::string& json) {
    try {
        const auto j = nlohmann::json::parse(json);
        if (j.at("version").get<int>() != kStateVersion || j.at("kind").get<std::string>() != "sender")
            fail(ErrorKind::Deserialization, "not a sender state of this version");
        Sender s;
        const auto network = networkByName(j.at("network").get<std::string>());
        if (!network)
            fail(ErrorKind::Deserialization, "unknown network in the sender state");
        s.m_network = *network;
        // The endpoint's "#" is taken literally here; percent-encode it for the URI parser.
        std::string uri = j.at("uri").get<std::string>();
        if (const auto hash = uri.find('#'); hash != std::string::npos)
            uri.replace(hash, 1, "%23");
        s.m_uri = parsePjUri(uri);
        s.m_payeeScript = addressScript(s.m_network, s.m_uri.address);
        s.m_original = Psbt::fromBase64(j.at("original").get<std::string>());
        const Bytes secret = qvcommon::fromHex(j.at("replySecret").get<std::string>());
        s.m_replySecret = qvcommon::toSecure(secret);
        s.m_replyKey = qvcommon::secp256k1::publicKeyFromPrivate(secret, true);
        s.m_params.disableOutputSubstitution = j.at("disableOutputSubstitution").get<bool>();
        if (j.contains("additionalFeeOutputIndex")) {
            s.m_params.additionalFeeOutputIndex = j.at("additionalFeeOutputIndex").get<std::size_t>();
            s.m_params.maxAdditionalFeeContribution =
                j.at("maxAdditionalFeeContribution").get<std::uint64_t>();
        }
        s.m_params.minFeeRate = j.at("minFeeRate").get<double>();
        return s;
    } catch (const PayjoinError& e) {
        fail(ErrorKind::Deserialization, e.what());
    } catch (const std::exception& e) {
        fail(ErrorKind::Deserialization, std::string("unreadable sender state: ") + e.what());
    }
}

std::pair<Request, OhttpContext> Sender::v2PostRequest(const std::string& relay, std::uint64_t now) const {
    if (!m_uri.hasV2())
        fail(ErrorKind::RequestCreation, "the payjoin endpoint has no version-2 parameters");
    requireNotExpired(m_uri, now);
    const std::string text = m_original.toBase64() + "\n" + m_params.toQuery(false);
    const Bytes message = sealMessageA(*m_uri.receiverKey, m_replyKey, text);
    return mailboxRequest(relay, expandOhttpKeys(*m_uri.ohttpKeys), "POST", m_uri.mailboxUrl(), message);
}

SenderPollContext Sender::processV2PostResponse(ByteView body, const OhttpContext& context) const {
    context.expectStored(body);
    return SenderPollContext(*this);
}

Request Sender::v1Request() const {
    const std::string url = m_uri.mailboxUrl();
    const std::string sep = url.find('?') == std::string::npos ? "?" : "&";
    const std::string base64 = m_original.toBase64();
    return {url + sep + m_params.toQuery(true), "text/plain", Bytes(base64.begin(), base64.end())};
}

std::string Sender::processV1Response(ByteView body) const {
    refuseOnErrorDocument(body);
    return checkProposal(std::string(body.begin(), body.end()));
}

std::string Sender::checkProposal(const std::string& proposalBase64) const {
    const Psbt proposal = Psbt::fromBase64(proposalBase64);
    return qvpayjoin::checkProposal(m_original, proposal, m_params, m_payeeScript).toBase64();
}

std::pair<Request, OhttpContext> SenderPollContext::pollRequest(const std::string& relay) const {
    const Sender& s = m_sender;
    return mailboxRequest(relay, expandOhttpKeys(*s.m_uri.ohttpKeys), "GET", mailboxOf(s.m_uri, s.m_replyKey),
                          {});
}

std::optional<std::string> SenderPollContext::processPollResponse(ByteView body,
                                                                  const OhttpContext& context) const {
    const auto content = context.openMailboxResponse(body);
    if (!content)
        return std::nullopt;
    const Sender& s = m_sender;
    const std::string text = openMessageB(*content, s.m_replySecret, *s.m_uri.receiverKey);
    return s.checkProposal(text);
}

} // namespace qvpayjoin
