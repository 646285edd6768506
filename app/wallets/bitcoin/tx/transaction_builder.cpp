#include "wallets/bitcoin/tx/transaction_builder.h"

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "psbt/buffer.h"
#include "psbt/psbt_conversion.h"
#include "qvcommon/random.h"

#include <limits>
#include <numeric>
#include <stdexcept>

namespace qv::btc {

using qvcommon::Bytes;

namespace {

// Uniform in [0, bound) from the secure source, without modulo bias.
std::size_t secureBelow(std::size_t bound) {
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max() -
                                (std::uint64_t(std::numeric_limits<std::uint32_t>::max()) + 1) % bound;
    for (;;) {
        std::uint32_t r = 0;
        if (!qvcommon::secureRandomFill(&r, sizeof r))
            throw qvcommon::CryptoError("The secure random source failed");
        if (r <= limit)
            return std::size_t(r % bound);
    }
}

std::vector<std::size_t> order(std::size_t n, bool shuffle) {
    std::vector<std::size_t> positions(n);
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    if (shuffle) {
        for (std::size_t i = n; i > 1; --i)
            std::swap(positions[i - 1], positions[secureBelow(i)]);
    }
    return positions;
}

Bytes push(qvcommon::ByteView data) {
    qvcommon::BufferWriter w;
    qvcommon::writePush(w, data);
    return w.take();
}

std::size_t varIntSize(std::size_t n) {
    return n < 0xFD ? 1 : n <= 0xFFFF ? 3 : n <= 0xFFFFFFFFu ? 5 : 9;
}

} // namespace

Bytes memoScript(std::string_view memo) {
    Bytes script{0x6A};
    const Bytes data = push(qvcommon::view(memo));
    script.insert(script.end(), data.begin(), data.end());
    return script;
}

TransactionBuilder::TransactionBuilder(BuildRequest request) : m_request(std::move(request)) {
    if (m_request.inputs.empty())
        throw std::invalid_argument("A transaction needs at least one input");
    if (m_request.outputs.empty() && !m_request.memo)
        throw std::invalid_argument("A transaction needs at least one output");
    unsigned __int128 in = 0, out = 0;
    for (const auto& i : m_request.inputs)
        in += i.value;
    for (const auto& o : m_request.outputs)
        out += o.value;
    if (in < out || in - out != m_request.fee)
        throw std::invalid_argument("The inputs minus the outputs do not equal the fee");
}

BuiltTransaction TransactionBuilder::build(const InputSigner& signer) {
    const BuildRequest& r = m_request;
    BuiltTransaction built;
    built.inputOrder = order(r.inputs.size(), r.shuffleInputs);

    // The memo goes with the outputs and is shuffled with them.
    std::vector<std::optional<std::size_t>> outputs;
    for (std::size_t i = 0; i < r.outputs.size(); ++i)
        outputs.emplace_back(i);
    if (r.memo)
        outputs.emplace_back(std::nullopt);
    for (const std::size_t p : order(outputs.size(), r.shuffleOutputs))
        built.outputOrder.push_back(outputs[p]);

    Transaction& tx = built.tx;
    tx.version = 2;
    tx.locktime = r.forkId ? 0 : r.locktime;
    for (std::size_t k = 0; k < built.inputOrder.size(); ++k) {
        const PlannedInput& in = r.inputs[built.inputOrder[k]];
        if (in.prevTxid.size() != 32)
            throw std::invalid_argument("An input's transaction id must be 32 bytes");
        TxInput txIn;
        txIn.prevTxid = in.prevTxid;
        txIn.prevIndex = in.vout;
        txIn.sequence = (r.enableRbf && k == 0) ? kRbfSequence : kFinalSequence;
        tx.inputs.push_back(std::move(txIn));
    }
    for (const auto& origin : built.outputOrder) {
        if (origin)
            tx.outputs.push_back({r.outputs[*origin].value, r.outputs[*origin].script});
        else
            tx.outputs.push_back({0, memoScript(*r.memo)});
    }

    SignatureHasher hasher(tx);
    bool anyTaproot = false;
    for (const auto& in : r.inputs)
        anyTaproot = anyTaproot || in.kind == SpendKind::p2tr;
    if (anyTaproot) {
        std::vector<TxOutput> spent;
        for (const std::size_t p : built.inputOrder)
            spent.push_back({r.inputs[p].value, r.inputs[p].spentScript});
        hasher.setSpentOutputs(std::move(spent));
    }

    built.isSigned = true;
    for (std::size_t k = 0; k < tx.inputs.size(); ++k) {
        const PlannedInput& in = r.inputs[built.inputOrder[k]];
        TxInput& txIn = tx.inputs[k];
        qvcommon::Hash256 digest;
        std::uint8_t hashType = kSighashAll;
        if (r.forkId) {
            if (in.kind != SpendKind::p2pkh)
                throw std::invalid_argument("Only P2PKH inputs can be spent on a fork-id chain");
            hashType = kSighashAll | kSighashForkId;
            digest = hasher.forkId(k, p2pkhScriptOfKey(in.publicKey), in.value, hashType);
        } else {
            switch (in.kind) {
            case SpendKind::p2pkh:
                digest = hasher.legacy(k, in.spentScript, hashType);
                break;
            case SpendKind::p2shP2wpkh:
            case SpendKind::p2wpkh:
                digest = hasher.witnessV0(k, p2pkhScriptOfKey(in.publicKey), in.value, hashType);
                break;
            case SpendKind::p2wsh:
                digest = hasher.witnessV0(k, singleKeyMultisigScript(in.publicKey), in.value, hashType);
                break;
            case SpendKind::p2tr:
                hashType = kSighashDefault;
                digest = hasher.taprootKeyPath(k, hashType);
                built.hasTaprootInputs = true;
                break;
            case SpendKind::mweb:
                break;
            }
        }
        if (in.kind == SpendKind::mweb) {
            // Signed by the MWEB daemon once it has replaced the input.
            built.isSigned = false;
            continue;
        }
        const Bytes signature = signer(digest, in, hashType);
        if (in.kind == SpendKind::p2shP2wpkh)
            txIn.scriptSig = push(p2wpkhScriptOfKey(in.publicKey));
        if (signature.empty()) {
            built.isSigned = false;
            continue;
        }
        switch (in.kind) {
        case SpendKind::p2pkh: {
            txIn.scriptSig = push(signature);
            const Bytes key = push(in.publicKey);
            txIn.scriptSig.insert(txIn.scriptSig.end(), key.begin(), key.end());
            break;
        }
        case SpendKind::p2shP2wpkh:
        case SpendKind::p2wpkh:
            txIn.witness = {signature, in.publicKey};
            break;
        case SpendKind::p2wsh:
            txIn.witness = {Bytes{}, signature, singleKeyMultisigScript(in.publicKey)};
            break;
        case SpendKind::p2tr:
            txIn.witness = {signature};
            break;
        case SpendKind::mweb:
            break;
        }
    }
    return built;
}

std::size_t estimateVSize(const std::vector<SpendKind>& inputs,
                          const std::vector<std::size_t>& outputScriptSizes, bool forkId) {
    // Sizes of what a signed input carries: a 72-byte signature with its hash type, a 33-byte key.
    constexpr std::size_t kSig = 72, kKey = 33, kSchnorr = 64;
    std::size_t base = 4 + varIntSize(inputs.size()) + varIntSize(outputScriptSizes.size()) + 4;
    std::size_t witness = 0;
    bool segwit = false;
    for (const SpendKind kind : inputs) {
        if (kind == SpendKind::mweb)
            continue;
        std::size_t scriptSig = 0;
        switch (kind) {
        case SpendKind::p2pkh:
            scriptSig = 1 + kSig + 1 + kKey;
            break;
        case SpendKind::p2shP2wpkh:
            scriptSig = 23;
            witness += 1 + 1 + kSig + 1 + kKey;
            segwit = true;
            break;
        case SpendKind::p2wpkh:
            witness += 1 + 1 + kSig + 1 + kKey;
            segwit = true;
            break;
        case SpendKind::p2wsh:
            witness += 1 + 1 + 1 + kSig + 1 + 37;
            segwit = true;
            break;
        case SpendKind::p2tr:
            witness += 1 + 1 + kSchnorr;
            segwit = true;
            break;
        case SpendKind::mweb:
            break;
        }
        base += 32 + 4 + 4 + varIntSize(scriptSig) + scriptSig;
    }
    for (const std::size_t size : outputScriptSizes)
        base += 8 + varIntSize(size) + size;
    if (forkId || !segwit)
        return base;
    // Segwit inputs without a witness (legacy ones) still count one empty stack each.
    for (const SpendKind kind : inputs)
        witness += kind == SpendKind::p2pkh ? 1 : 0;
    const std::size_t weight = base * 4 + 2 + witness;
    return (weight + 3) / 4;
}

} // namespace qv::btc
