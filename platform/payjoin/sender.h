#pragma once
// The sender of a payjoin: delivers its signed original to the receiver (version 2 through the
// directory, or version 1 directly to the endpoint) and checks the receiver's proposal before its
// wallet signs it. Plain C++ without I/O: every exchange is a Request the caller posts and a body it
// hands back.

#include "payjoin/checks.h"
#include "payjoin/directory.h"
#include "payjoin/uri.h"

#include <optional>
#include <string>

namespace qvpayjoin {

class SenderPollContext;

class Sender {
public:
    // From the wallet's signed, finalised original (Base64), the payment URI and the minimum fee rate
    // (satoshis per 1000 weight units), with the recommended parameters: the sender's change output
    // may pay the fee of one added input at that rate. An Input error names what is unusable.
    static Sender create(const std::string& originalBase64, const std::string& uri,
                         std::uint64_t minFeeRatePerKwu, const Network& network);
    // A Deserialization error when the text is not a sender this library wrote.
    static Sender fromJson(const std::string& json);
    std::string toJson() const;

    const PjUri& uri() const { return m_uri; }
    // The signed original as the network transaction: the fallback when no payjoin happens.
    Bytes originalTx() const { return m_original.extractTx().serialize(); }
    std::string originalBase64() const { return m_original.toBase64(); }
    const std::string& endpoint() const { return m_uri.endpoint; }
    const SenderParams& params() const { return m_params; }

    // Version 2: a RequestCreation error when the URI has no version-2 parameters; an Input error
    // when the session has expired.
    std::pair<Request, OhttpContext> v2PostRequest(const std::string& relay, std::uint64_t now) const;
    // The answer to that request: the context that polls for the proposal.
    SenderPollContext processV2PostResponse(qvcommon::ByteView body, const OhttpContext& context) const;

    // Version 1: the request to the endpoint, and the checked proposal out of its answer.
    Request v1Request() const;
    std::string processV1Response(qvcommon::ByteView body) const;

    // The checked proposal, ready for the wallet's signer, as Base64.
    std::string checkProposal(const std::string& proposalBase64) const;

private:
    Psbt m_original;
    PjUri m_uri;
    Network m_network;
    SenderParams m_params;
    Bytes m_payeeScript;
    qvcommon::SecureBytes m_replySecret;
    Bytes m_replyKey;
    friend class SenderPollContext;
};

class SenderPollContext {
public:
    explicit SenderPollContext(Sender sender) : m_sender(std::move(sender)) {}
    std::pair<Request, OhttpContext> pollRequest(const std::string& relay) const;
    // The checked proposal as Base64, or nothing while the receiver has not answered.
    std::optional<std::string> processPollResponse(qvcommon::ByteView body,
                                                   const OhttpContext& context) const;

private:
    Sender m_sender;
};

} // namespace qvpayjoin
