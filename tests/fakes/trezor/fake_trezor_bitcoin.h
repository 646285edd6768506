#pragma once
// The Bitcoin application of a fake Trezor: it signs a native segwit transaction by the
// request-and-acknowledge exchange. It asks for every input, then for each previous transaction its
// metadata, inputs and outputs (recomputing its txid against the hash asked for), then for every
// output; it builds the unsigned transaction and a PSBT, has the test's signer (litecoind's wallet
// holding the test seed) sign it, and streams the signed transaction back as serialized chunks with
// each input's signature, asking for inputs and outputs again and refusing any that changed.
// It answers `GetPublicKey` of a Bitcoin path with the test seed's extended key there, when the test
// gives it those keys. It refuses (Failure 3) a coin other than "Bitcoin", an input that is not SPENDWITNESS, whose amount
// differs from the output it spends or whose path does not lead to that output's script, an output
// with both or neither of address and path or with an address it cannot read, outputs worth more than
// the inputs (Failure 10), and an acknowledgement of another kind than the one asked for.

#include "fake_trezor_script.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvfaketrezor {

// An account's extended public key as `GetPublicKey` answers it.
struct FakePublicNode {
    std::uint32_t depth = 0;
    std::uint32_t parentFingerprint = 0;
    std::uint32_t childNumber = 0;
    Bytes chainCode;
    Bytes publicKey;
    std::string xpub;
    std::uint32_t rootFingerprint = 0;
};

struct FakeBitcoinKeys {
    // The P2WPKH output script of the test seed's key at a path.
    std::function<Bytes(const std::vector<std::uint32_t>& path)> scriptOfPath;
    // The PSBT the device made, signed and finalized, extracted as a network transaction.
    std::function<Bytes(const Bytes& psbt)> signPsbt;
};

// One-shot departures of the next run.
struct FakeBitcoinScript {
    bool cancelAtConfirmation = false;                // Failure 4 once the last output is shown
    std::optional<std::uint32_t> askInput{};          // the first request names this input index
    bool askOriginalInput = false;                    // the first request is TXORIGINPUT
    std::optional<std::uint32_t> withholdSignature{}; // that input's signature is never sent
};

class FakeTrezorBitcoin : public FakeTrezorApp {
public:
    explicit FakeTrezorBitcoin(FakeBitcoinKeys keys) : m_keys(std::move(keys)) {}

    std::optional<Reply> answer(std::uint16_t type, const Bytes& body) override;
    // The test seed's extended public key at a path, for `GetPublicKey`. Unset: that is not answered.
    void setPublicNodes(std::function<FakePublicNode(const std::vector<std::uint32_t>& path)> nodeOfPath) {
        m_publicNodeOfPath = std::move(nodeOfPath);
    }

    FakeBitcoinScript script;
    // Why the last run was refused, in the device's words; empty while none was.
    const std::string& refusal() const { return m_refusal; }
    // The transaction signed by the last finished run.
    const Bytes& signedTransaction() const { return m_signed; }
    // The txids (display order, hex) of the previous transactions the device checked.
    const std::vector<std::string>& checkedPrevious() const { return m_checkedPrevious; }

    struct Input {
        std::vector<std::uint32_t> path;
        Bytes prevHash; // display order
        std::uint32_t prevIndex = 0;
        std::uint32_t sequence = 0xFFFFFFFF;
        std::uint64_t amount = 0;
        Bytes encoded; // the acknowledgement's bytes, to spot a change later
    };
    struct Output {
        std::uint64_t amount = 0;
        Bytes script;
        Bytes encoded;
    };
    struct Previous {
        std::uint32_t version = 0, lockTime = 0, inputsCount = 0, outputsCount = 0;
        std::vector<Bytes> inputs; // serialized: outpoint, script, sequence
        std::vector<std::pair<std::uint64_t, Bytes>> outputs;
        Bytes raw; // the whole transaction once its txid is checked
    };
    enum class Kind { input, prevMeta, prevInput, prevOutput, output, again };
    struct Step {
        Kind kind;
        std::uint32_t index = 0;
        Bytes hash{};
        Bytes request{}; // for a step of the streaming phase: the request as sent
        bool isOutput = false;
    };

private:
    Reply refuse(int code, const std::string& message);
    Reply next();
    // Both throw what the device refuses with.
    void take(const Bytes& body);
    void finishPhaseOne();

    FakeBitcoinKeys m_keys;
    std::function<FakePublicNode(const std::vector<std::uint32_t>& path)> m_publicNodeOfPath;
    bool m_running = false;
    bool m_cancel = false;
    std::optional<std::uint32_t> m_withhold;
    std::uint32_t m_version = 1, m_lockTime = 0;
    std::uint32_t m_inputsCount = 0, m_outputsCount = 0;
    std::vector<Input> m_inputs;
    std::vector<Output> m_outputs;
    std::map<Bytes, Previous> m_previous;
    std::vector<Step> m_plan;
    std::size_t m_at = 0;
    bool m_streaming = false;
    std::string m_refusal;
    Bytes m_signed;
    std::vector<std::string> m_checkedPrevious;
};

} // namespace qvfaketrezor
