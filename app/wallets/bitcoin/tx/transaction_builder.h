#pragma once
// Builds and signs the transaction of a spending plan: inputs and outputs in random order when asked,
// the memo as an OP_RETURN output, the replace-by-fee signal on the first input, the lock time, and
// the signatures of every input kind the wallet spends (legacy, BIP-143, taproot key path, and the
// Bitcoin Cash fork-id hash). Also gives the virtual size a plan will have once signed. Qt-free.

#include "wallets/bitcoin/tx/transaction.h"

#include "qvcommon/hash.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::btc {

// mweb: a Litecoin MWEB coin, an input the MWEB daemon replaces when it completes the transaction; it
// is never signed here and weighs nothing in the estimate of the regular part.
enum class SpendKind { p2pkh, p2shP2wpkh, p2wpkh, p2wsh, p2tr, mweb };

struct PlannedInput {
    qvcommon::Bytes prevTxid; // 32 bytes, internal order
    std::uint32_t vout = 0;
    std::uint64_t value = 0;
    SpendKind kind = SpendKind::p2wpkh;
    qvcommon::Bytes publicKey;   // compressed; the witness script's key of a P2WSH input
    qvcommon::Bytes spentScript; // the script of the output it spends
};

struct PlannedOutput {
    qvcommon::Bytes script;
    std::uint64_t value = 0;
    bool isChange = false;
    bool isSilentPayment = false;
};

inline constexpr std::uint32_t kFinalSequence = 0xFFFFFFFFu;
// The sequence the wallet signals replace-by-fee with. It also makes the input wait for one
// confirmation of its parent (BIP-68), so it is never written on an input spending an unconfirmed coin.
inline constexpr std::uint32_t kRbfSequence = 1;

struct BuildRequest {
    std::vector<PlannedInput> inputs;
    std::vector<PlannedOutput> outputs;
    std::optional<std::string> memo;
    std::uint64_t fee = 0;
    bool shuffleInputs = true;
    bool shuffleOutputs = true;
    bool enableRbf = false;
    std::uint32_t locktime = 0;
    // Bitcoin Cash: legacy serialisation, SIGHASH_ALL|FORKID over the BIP-143 digest.
    bool forkId = false;
};

struct BuiltTransaction {
    Transaction tx;
    // For each input of tx, its position in the request.
    std::vector<std::size_t> inputOrder;
    // For each output of tx, its position in the request; none for the memo output.
    std::vector<std::optional<std::size_t>> outputOrder;
    bool hasTaprootInputs = false;
    // Every input got a signature.
    bool isSigned = false;
};

// The signature of one input: DER plus the hash type for ECDSA, 64 bytes for a taproot key path with
// the default hash type. Empty bytes leave the input unsigned (a view-only wallet's transaction).
using InputSigner = std::function<qvcommon::Bytes(const qvcommon::Hash256& digest, const PlannedInput& input,
                                                  std::uint8_t hashType)>;

// OP_RETURN followed by one push of the memo's bytes.
qvcommon::Bytes memoScript(std::string_view memo);

class TransactionBuilder {
public:
    // Checks the request: at least one input and one output, amounts that fit, and inputs minus
    // outputs equal to the fee (std::invalid_argument otherwise).
    explicit TransactionBuilder(BuildRequest request);

    // Orders inputs and outputs (once) and signs every input through the signer, computing what all
    // inputs' digests share only once.
    BuiltTransaction build(const InputSigner& signer);

    const BuildRequest& request() const { return m_request; }

private:
    BuildRequest m_request;
};

// The virtual size of a transaction with these inputs and outputs once signed, counting the largest
// ECDSA signature (72 bytes with its hash type) so the fee it gives never falls short of the rate.
std::size_t estimateVSize(const std::vector<SpendKind>& inputs,
                          const std::vector<std::size_t>& outputScriptSizes, bool forkId = false);

} // namespace qv::btc
