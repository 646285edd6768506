#pragma once
// The Monero application of a fake Trezor: it answers a signing run with the pieces of a transaction
// that a full wallet of the same seed signed (the inputs, the outputs, the extra field, the prefix hash,
// the RingCT base, the range proof, the signatures sealed under an opening key it draws, the
// pseudo-outputs), so that the host's assembly can be compared with the full wallet's bytes. It hands
// the inputs out in reverse order and checks, each step, what a device checks: the init request's
// explicit version 0, its path and fixed transaction-data fields, one input and one output per step in
// the order the protocol needs (inputs by key image, descending, each with its caller's index and its
// own HMACs, both times), every output sent once with its own HMAC and without offloaded range proofs.
// A departure throws std::runtime_error naming it. It reads RingCT transactions of type 6 (CLSAG with
// Bulletproofs+) only.

#include <cstdint>
#include <string>
#include <vector>

namespace qvfaketrezor {

class FakeTrezorMonero {
public:
    using Bytes = std::vector<std::uint8_t>;

    FakeTrezorMonero(Bytes signedTx, std::vector<std::uint32_t> accountPath);

    // The answer payload to one request of a signing run.
    Bytes answer(std::uint16_t type, const Bytes& payload);
    bool finished() const { return m_step == Step::done; }
    std::size_t inputCount() const { return m_inputs.size(); }
    std::size_t outputCount() const { return m_outputs.size(); }

    struct Input {
        Bytes vini;       // the serialised input, ending in its key image
        std::size_t ring; // members of its ring
        Bytes signature;  // its CLSAG
        Bytes pseudoOut;
        Bytes viniHmac, pseudoOutHmac, alpha, spendKey; // drawn by the device
    };
    struct Output {
        Bytes txOut;
        Bytes key; // the one-time key
        Bytes ecdh;
        Bytes commitment;
        Bytes hmac;
    };

private:
    enum class Step { init, setInput, vini, setOutput, allOut, sign, final, done };

    void parse();

    Bytes m_tx;
    std::vector<std::uint32_t> m_path;
    std::vector<Input> m_inputs; // in the transaction's order
    std::vector<Output> m_outputs;
    Bytes m_prefix, m_extra, m_rangeProof;
    std::uint8_t m_rctType = 0;
    std::uint64_t m_fee = 0;
    std::string m_destinations; // the init request's outputs, serialised one by one
    std::vector<std::string> m_sentOutputs;
    std::vector<std::size_t> m_callerIndex; // transaction input -> its index in the caller's list
    std::size_t m_count = 0;
    Bytes m_openingKey;
    Step m_step = Step::init;
};

// The key-image and watch-key answers of the same device. Its key images are a full wallet's signed ones
// (key image and signature, found by each transfer detail's output key), each sealed with
// ChaCha20-Poly1305 under a fresh 12-byte IV and one key it draws per sync, which the final answer gives.
// It checks the export-init request's count and digest against the step that follows (one step with
// every detail), the path, and that no network type or subaddress list is sent.
class FakeTrezorMoneroKeys {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct SignedKeyImage {
        Bytes outKey, keyImage, signature;
    };

    FakeTrezorMoneroKeys(std::vector<SignedKeyImage> images, Bytes viewKey, std::string address,
                         std::vector<std::uint32_t> accountPath);
    Bytes answer(std::uint16_t type, const Bytes& payload);

private:
    std::vector<SignedKeyImage> m_images;
    Bytes m_viewKey;
    std::string m_address;
    std::vector<std::uint32_t> m_path;
    std::uint64_t m_num = 0;
    Bytes m_hash, m_key;
    int m_stage = 0; // 0: none, 1: init seen, 2: step answered
};

// Keccak-256 with Monero's (original) padding.
FakeTrezorMonero::Bytes fakeMoneroKeccak(const FakeTrezorMonero::Bytes& data);

} // namespace qvfaketrezor
