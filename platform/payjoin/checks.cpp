#include "payjoin/checks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace qvpayjoin {
namespace {

constexpr std::uint8_t kGlobalXpub = 0x01;
constexpr std::uint8_t kInPartialSig = 0x02;
constexpr std::uint8_t kInBip32 = 0x06;
constexpr std::uint8_t kInTapBip32 = 0x16;
constexpr std::uint8_t kOutBip32 = 0x02;
constexpr std::uint8_t kOutTapBip32 = 0x07;

[[noreturn]] void refuse(const std::string& what) {
    fail(ErrorKind::Refusal, what);
}

double feeRate(std::uint64_t fee, std::uint64_t vsize) {
    return vsize == 0 ? 0.0 : static_cast<double>(fee) / static_cast<double>(vsize);
}

void eraseType(qvcommon::PsbtMap& map, std::uint8_t type) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.entries()) {
        if (qvcommon::PsbtV2::isKeyType(key, type))
            keys.push_back(key);
    }
    for (const auto& k : keys)
        map.erase(k);
}

std::string indexed(const char* what, std::size_t i) {
    return std::string(what) + " " + std::to_string(i);
}

} // namespace

std::string SenderParams::toQuery(bool withVersion1) const {
    std::ostringstream q;
    const char* sep = "";
    if (withVersion1) {
        q << "v=1";
        sep = "&";
    }
    if (additionalFeeOutputIndex) {
        q << sep << "additionalfeeoutputindex=" << *additionalFeeOutputIndex
          << "&maxadditionalfeecontribution=" << maxAdditionalFeeContribution;
        sep = "&";
    }
    if (disableOutputSubstitution) {
        q << sep << "disableoutputsubstitution=true";
        sep = "&";
    }
    if (minFeeRate > 0) {
        q << sep << "minfeerate=" << minFeeRate;
    }
    return q.str();
}

SenderParams SenderParams::fromQuery(std::string_view query) {
    SenderParams out;
    std::optional<std::size_t> index;
    std::optional<std::int64_t> contribution;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string pair(query.substr(0, amp));
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = pair.substr(0, eq);
        const std::string value = pair.substr(eq + 1);
        try {
            std::size_t used = 0;
            if (key == "additionalfeeoutputindex") {
                const auto v = std::stoull(value, &used);
                if (used == value.size())
                    index = static_cast<std::size_t>(v);
            } else if (key == "maxadditionalfeecontribution") {
                const auto v = std::stoll(value, &used);
                if (used == value.size() && v >= 0)
                    contribution = v;
            } else if (key == "minfeerate") {
                const double v = std::stod(value, &used);
                if (used == value.size() && std::isfinite(v) && v >= 0)
                    out.minFeeRate = v;
            } else if (key == "disableoutputsubstitution") {
                out.disableOutputSubstitution = value == "true" || value == "1";
            }
        } catch (const std::exception&) {
            // A malformed value leaves the parameter unset.
        }
    }
    // Both are needed before a receiver may take anything from a sender's output.
    if (index && contribution) {
        out.additionalFeeOutputIndex = index;
        out.maxAdditionalFeeContribution = static_cast<std::uint64_t>(*contribution);
    }
    return out;
}

std::uint64_t expectedInputWeight(const Bytes& script) {
    // Outpoint, sequence and script length (41 bytes) weigh 4 each; a witness weighs 1.
    if (script.size() == 22 && script[0] == 0x00 && script[1] == 0x14)
        return 41 * 4 + 108; // P2WPKH: two items, signature and key
    if (script.size() == 34 && script[0] == 0x51 && script[1] == 0x20)
        return 41 * 4 + 66; // P2TR key path: one 64-byte signature
    if (script.size() == 23 && script[0] == 0xA9)
        return (41 + 23) * 4 + 108; // P2SH-P2WPKH
    if (script.size() == 25 && script[0] == 0x76)
        return (41 + 107) * 4; // P2PKH
    return 41 * 4 + 108;
}

void checkOriginal(const Psbt& original) {
    if (original.tx.inputs.empty() || original.tx.outputs.empty())
        refuse("the original has no inputs or no outputs");
    for (std::size_t i = 0; i < original.tx.inputs.size(); ++i) {
        if (!original.spentOutput(i))
            refuse(indexed("the original lacks the spent output of input", i));
        if (!original.isFinalized(i))
            refuse(indexed("the original is not finalised at input", i));
    }
    original.fee();
}

Psbt stripForSending(const Psbt& original) {
    Psbt out = original;
    eraseType(out.global, kGlobalXpub);
    for (auto& in : out.inputs) {
        for (const auto t : {kInBip32, kInTapBip32, kInPartialSig})
            eraseType(in, t);
    }
    for (auto& o : out.outputs) {
        for (const auto t : {kOutBip32, kOutTapBip32})
            eraseType(o, t);
    }
    return out;
}

Psbt checkProposal(const Psbt& original, const Psbt& proposal, const SenderParams& params,
                   const Bytes& payeeScript) {
    if (proposal.tx.version != original.tx.version)
        refuse("the proposal changed the transaction version");
    if (proposal.tx.locktime != original.tx.locktime)
        refuse("the proposal changed the lock time");

    Psbt out = proposal;
    // Inputs: the original's, in their order, with the receiver's anywhere between them.
    std::size_t expected = 0;
    std::size_t added = 0;
    std::uint64_t inputTotal = 0;
    const std::uint32_t sequence = proposal.tx.inputs.empty() ? 0 : proposal.tx.inputs.front().sequence;
    for (std::size_t i = 0; i < proposal.tx.inputs.size(); ++i) {
        const TxIn& in = proposal.tx.inputs[i];
        if (proposal.inputHas(i, kInBip32) || proposal.inputHas(i, kInTapBip32))
            refuse(indexed("the proposal carries key paths at input", i));
        if (proposal.inputHas(i, kInPartialSig))
            refuse(indexed("the proposal carries a partial signature at input", i));
        if (in.sequence != sequence)
            refuse("the proposal's inputs do not all have the same sequence");
        if (expected < original.tx.inputs.size() && in.sameOutpoint(original.tx.inputs[expected])) {
            if (in.sequence != original.tx.inputs[expected].sequence)
                refuse(indexed("the proposal changed the sequence of the sender's input", i));
            if (proposal.isFinalized(i))
                refuse(indexed("the proposal finalised the sender's input", i));
            // The sender signs against its own record of what it spends, never the receiver's.
            out.inputs[i] = qvcommon::PsbtMap{};
            for (const auto& [key, value] : original.inputs[expected].entries()) {
                if (qvcommon::PsbtV2::isKeyType(key, 0x00) || qvcommon::PsbtV2::isKeyType(key, 0x01) ||
                    qvcommon::PsbtV2::isKeyType(key, 0x04) || qvcommon::PsbtV2::isKeyType(key, 0x05))
                    out.inputs[i].set(key, value);
            }
            inputTotal += original.spentOutput(expected)->value;
            ++expected;
            continue;
        }
        const bool senderOwned = std::any_of(original.tx.inputs.begin(), original.tx.inputs.end(),
                                             [&](const TxIn& o) { return o.sameOutpoint(in); });
        if (senderOwned)
            refuse(indexed("the proposal moved or repeated the sender's input at", i));
        if (!proposal.isFinalized(i))
            refuse(indexed("the receiver's input is not finalised at", i));
        const auto spent = proposal.spentOutput(i);
        if (!spent)
            refuse(indexed("the receiver's input lacks its spent output at", i));
        inputTotal += spent->value;
        ++added;
    }
    if (expected != original.tx.inputs.size())
        refuse("the proposal dropped an input of the sender");

    // Outputs: the sender's in their order and unchanged (the fee output may pay a bounded part
    // of the fee); the payment output as output substitution allows.
    const bool substitution = !params.disableOutputSubstitution;
    std::size_t next = 0;
    std::uint64_t contribution = 0;
    std::uint64_t outputTotal = 0;
    for (std::size_t i = 0; i < proposal.tx.outputs.size(); ++i) {
        const TxOut& o = proposal.tx.outputs[i];
        outputTotal += o.value;
        if (proposal.outputHas(i, kOutBip32) || proposal.outputHas(i, kOutTapBip32))
            refuse(indexed("the proposal carries key paths at output", i));
        // A substituted payment output no longer matches; skip past it.
        while (next < original.tx.outputs.size() && original.tx.outputs[next].script == payeeScript &&
               o.script != payeeScript && substitution)
            ++next;
        if (next >= original.tx.outputs.size() || o.script != original.tx.outputs[next].script)
            continue; // an output of the receiver
        const TxOut& was = original.tx.outputs[next];
        const bool isFeeOutput = params.additionalFeeOutputIndex && *params.additionalFeeOutputIndex == next;
        if (was.script == payeeScript && substitution) {
            // Any amount: the receiver decides over its own payment.
        } else if (o.value < was.value) {
            const std::uint64_t taken = was.value - o.value;
            if (was.script == payeeScript)
                refuse("the proposal reduced the payment output");
            if (!isFeeOutput)
                refuse(indexed("the proposal reduced the sender's output", i));
            if (taken > params.maxAdditionalFeeContribution)
                refuse("the proposal takes more fee from the sender than allowed");
            contribution = taken;
        }
        ++next;
    }
    for (; next < original.tx.outputs.size(); ++next) {
        if (!(original.tx.outputs[next].script == payeeScript && substitution))
            refuse("the proposal dropped an output of the sender");
    }

    if (outputTotal > inputTotal)
        refuse("the proposal spends more than its inputs");
    const std::uint64_t originalFee = original.fee();
    const std::uint64_t proposalFee = inputTotal - outputTotal;
    if (proposalFee < originalFee)
        refuse("the proposal lowers the absolute fee");
    if (contribution > 0) {
        if (contribution > proposalFee - originalFee)
            refuse("the sender's fee contribution pays for something other than fee");
        const Tx signedOriginal = original.extractTx();
        const double rate = feeRate(originalFee, signedOriginal.vsize());
        const auto spent = original.spentOutput(0);
        const double allowance = std::ceil(rate * std::ceil(expectedInputWeight(spent->script) / 4.0)) *
                                 static_cast<double>(added);
        if (static_cast<double>(contribution) > allowance)
            refuse("the sender's fee contribution exceeds what the added inputs need");
    }
    if (params.minFeeRate > 0) {
        // The sender's signatures are the size they were in the original.
        Tx estimate = proposal.extractTx();
        const Tx signedOriginal = original.extractTx();
        std::size_t k = 0;
        for (auto& in : estimate.inputs) {
            if (k < signedOriginal.inputs.size() && in.sameOutpoint(signedOriginal.inputs[k])) {
                in.scriptSig = signedOriginal.inputs[k].scriptSig;
                in.witness = signedOriginal.inputs[k].witness;
                ++k;
            }
        }
        // One virtual byte per input of slack for a signature one byte longer.
        const double rate = feeRate(proposalFee, estimate.vsize() + estimate.inputs.size());
        if (rate < params.minFeeRate)
            refuse("the proposal's fee rate is below the sender's minimum");
    }
    eraseType(out.global, kGlobalXpub);
    return out;
}

} // namespace qvpayjoin
