#pragma once
// The receiver of a payjoin (version 2, also answering version-1 senders that post through the
// directory): a mailbox on the directory, polled through relays; the sender's original checked by the
// caller's answers; one of the wallet's coins added; the proposal signed by the caller's signer and
// posted back. Plain C++ without I/O.

#include "payjoin/checks.h"
#include "payjoin/directory.h"
#include "payjoin/uri.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvpayjoin {

class Proposal;

class Receiver {
public:
    // A new session for the wallet's address at the directory, whose key configuration the caller
    // fetched. Without an expiry the session lasts a day from now (unix time).
    static Receiver create(const std::string& address, const std::string& directory,
                           const qvcommon::ohttp::KeyConfig& ohttpKeys, const Network& network,
                           std::uint64_t now, std::optional<std::uint32_t> expiry = std::nullopt);
    static Receiver fromJson(const std::string& json);
    std::string toJson() const;

    // The mailbox's short id, which names the session.
    const std::string& id() const { return m_id; }
    // The "pj" endpoint: the mailbox URL with the session parameters in its fragment, upper case.
    std::string endpoint() const;
    // A BIP-21 URI for the address with that endpoint.
    std::string pjUri() const;
    const Network& network() const { return m_network; }

    std::pair<Request, OhttpContext> pollRequest(const std::string& relay) const;
    // The sender's original when one has arrived, nothing otherwise.
    std::optional<Proposal> processPollResponse(qvcommon::ByteView body, const OhttpContext& context) const;

private:
    std::string m_address;
    std::string m_directory; // origin, lower case
    qvcommon::ohttp::KeyConfig m_keys;
    Network m_network;
    qvcommon::SecureBytes m_secret;
    Bytes m_publicKey; // compressed
    std::uint32_t m_expiry = 0;
    std::string m_id;
    friend class Proposal;
};

// One of the wallet's coins offered to the proposal.
struct InputPair {
    TxIn txin;
    TxOut spent;
};

// The sender's original on its way to a proposal. The steps run in the order declared; each refuses
// to run out of order. Refusals are Refusal errors with the reason.
class Proposal {
public:
    Proposal(Receiver receiver, Psbt original, SenderParams params, std::optional<Bytes> replyKey);

    // The original as the network transaction the sender signed.
    Bytes originalTx() const;
    const Psbt& original() const { return m_original; }
    bool isVersion1() const { return !m_replyKey.has_value(); }

    // The receiver is interactive: it does not ask whether the original can be broadcast.
    void assumeInteractiveReceiver();
    void checkInputsNotOwned(const std::function<bool(const Bytes& script)>& isOwned);
    void checkNoInputsSeenBefore(const std::function<bool(const TxIn& input)>& seenBefore);
    void identifyReceiverOutputs(const std::function<bool(const Bytes& script)>& isReceiverOutput);
    void commitOutputs();
    // The candidate whose addition does not give away which inputs are the receiver's; a Refusal
    // error when none fits (or the original's shape gives no such choice).
    InputPair tryPreservingPrivacy(const std::vector<InputPair>& candidates) const;
    void contributeInputs(const std::vector<InputPair>& inputs);
    void commitInputs();
    // Balances the fee, has the signer sign and finalise the receiver's inputs (it gets and gives back
    // Base64), and keeps the final proposal. Rates in satoshis per 1000 weight units.
    void finalizeProposal(const std::function<std::string(const std::string&)>& signer,
                          std::optional<std::uint64_t> minFeeRatePerKwu,
                          std::uint64_t maxEffectiveFeeRatePerKwu);
    // The same in two steps, for a signer that answers later: the PSBT to sign, then its signed form.
    std::string prepareProposal(std::optional<std::uint64_t> minFeeRatePerKwu,
                                std::uint64_t maxEffectiveFeeRatePerKwu);
    void completeProposal(const std::string& signedBase64);

    const Psbt& proposal() const;
    std::pair<Request, OhttpContext> postRequest(const std::string& relay) const;
    void processPostResponse(qvcommon::ByteView body, const OhttpContext& context) const;

private:
    enum class Stage {
        unchecked,
        interactive,
        inputsOwned,
        inputsSeen,
        outputsKnown,
        outputsCommitted,
        inputsCommitted,
        prepared,
        finalized
    };
    void advance(Stage from, Stage to);

    Receiver m_receiver;
    Psbt m_original;
    SenderParams m_params;
    std::optional<Bytes> m_replyKey;
    Stage m_stage = Stage::unchecked;
    std::vector<std::size_t> m_receiverOutputs;
    std::vector<InputPair> m_contributed;
    Psbt m_proposal;
};

} // namespace qvpayjoin
