#include "hardware/trezor_host/bitcoin/trezor_bitcoin.h"

#include "hardware/trezor_host/messages/trezor_exception.h"

#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"

#include <limits>

namespace qvtrezor {

namespace {

constexpr const char* kCoinName = "Bitcoin";

std::string keyOf(const std::optional<TxRequestDetailsType>& details) {
    if (!details || !details->txHash)
        return "";
    return qvcommon::toHex(*details->txHash);
}

const TrezorPrevTx& previous(const std::map<std::string, TrezorPrevTx>& prevTxs, const std::string& key) {
    const auto found = prevTxs.find(key);
    if (found == prevTxs.end())
        throw TrezorProtocolException("Device requested unknown previous transaction " + key);
    return found->second;
}

template <class T> const T& indexed(const std::vector<T>& list, std::int64_t i, const char* name) {
    if (i < 0 || static_cast<std::uint64_t>(i) >= list.size())
        throw TrezorProtocolException(std::string("Device requested ") + name + " " + std::to_string(i) +
                                      ", but only " + std::to_string(list.size()) + " exist");
    return list[static_cast<std::size_t>(i)];
}

std::string missingList(const std::vector<std::optional<qvcommon::Bytes>>& signatures) {
    std::string out;
    for (std::size_t i = 0; i < signatures.size(); ++i) {
        if (signatures[i])
            continue;
        if (!out.empty())
            out += ", ";
        out += std::to_string(i);
    }
    return out;
}

std::string outputScriptName(qv::TrezorOutputScriptType type) {
    switch (type) {
    case qv::TrezorOutputScriptType::PAYTOADDRESS:
        return "PAYTOADDRESS";
    case qv::TrezorOutputScriptType::PAYTOSCRIPTHASH:
        return "PAYTOSCRIPTHASH";
    case qv::TrezorOutputScriptType::PAYTOWITNESS:
        return "PAYTOWITNESS";
    case qv::TrezorOutputScriptType::PAYTOP2SHWITNESS:
        return "PAYTOP2SHWITNESS";
    case qv::TrezorOutputScriptType::PAYTOTAPROOT:
        return "PAYTOTAPROOT";
    }
    return "";
}

std::string inputScriptName(qv::TrezorInputScriptType type) {
    switch (type) {
    case qv::TrezorInputScriptType::SPENDADDRESS:
        return "SPENDADDRESS";
    case qv::TrezorInputScriptType::SPENDP2SHWITNESS:
        return "SPENDP2SHWITNESS";
    case qv::TrezorInputScriptType::SPENDWITNESS:
        return "SPENDWITNESS";
    case qv::TrezorInputScriptType::SPENDTAPROOT:
        return "SPENDTAPROOT";
    }
    return "";
}

} // namespace

TxInput TrezorTxInput::toProtoBuf() const {
    return TxInput{.addressN = addressN,
                   .prevHash = prevHash,
                   .prevIndex = prevIndex,
                   .sequence = sequence,
                   .scriptType = InputScriptType::SPENDWITNESS,
                   .amount = amount};
}

TxOutput TrezorTxOutput::toProtoBuf() const {
    return TxOutput{.address = address,
                    .addressN = addressN.value_or(std::vector<std::uint32_t>{}),
                    .amount = amount,
                    .scriptType = getOutputScriptType(scriptType)};
}

PrevTx TrezorPrevTxMeta::toProtoBuf() const {
    return PrevTx{
        .version = version, .lockTime = lockTime, .inputsCount = inputsCount, .outputsCount = outputsCount};
}

PrevInput TrezorPrevInput::toProtoBuf() const {
    return PrevInput{
        .prevHash = prevHash, .prevIndex = prevIndex, .scriptSig = scriptSig, .sequence = sequence};
}

PrevOutput TrezorPrevOutput::toProtoBuf() const {
    return PrevOutput{.amount = amount, .scriptPubkey = scriptPubkey};
}

InputScriptType getInputScriptTypeFromPath(const std::vector<std::uint32_t>& levels) {
    if (levels.empty())
        return InputScriptType::SPENDWITNESS;
    switch (levels.front()) {
    case qvcommon::BIPPath::kHardened + 44:
        return InputScriptType::SPENDADDRESS;
    case qvcommon::BIPPath::kHardened + 49:
        return InputScriptType::SPENDP2SHWITNESS;
    case qvcommon::BIPPath::kHardened + 86:
        return InputScriptType::SPENDTAPROOT;
    default:
        return InputScriptType::SPENDWITNESS;
    }
}

std::optional<OutputScriptType> getOutputScriptType(const std::string& name) {
    for (int value = 0; value <= static_cast<int>(OutputScriptType::PAYTOTAPROOT); ++value) {
        const auto type = static_cast<OutputScriptType>(value);
        if (toString(type) == name)
            return type;
    }
    return std::nullopt;
}

qvcommon::Bytes buildAck(const TxRequest& request, const std::vector<TrezorTxInput>& inputs,
                         const std::vector<TrezorTxOutput>& outputs,
                         const std::map<std::string, TrezorPrevTx>& prevTxs) {
    const std::optional<TxRequestDetailsType>& details = request.details;
    const std::int64_t i = details ? details->requestIndex.value_or(0) : 0;
    const bool aboutPrevious = details && details->hasTxHash();
    // An absent type reads as the enumeration's first member, as the wire's default does.
    const TxRequestType type = request.requestType.value_or(TxRequestType::TXINPUT);
    switch (type) {
    case TxRequestType::TXINPUT:
        if (aboutPrevious) {
            const TrezorPrevTx& prev = previous(prevTxs, keyOf(details));
            return TxAckPrevInput{.tx =
                                      TxAckPrevInput::TxAckPrevInputWrapper{
                                          .input = indexed(prev.inputs, i, "previous input").toProtoBuf()}}
                .toBuffer();
        }
        return TxAckInput{
            .tx = TxAckInput::TxAckInputWrapper{.input = indexed(inputs, i, "input").toProtoBuf()}}
            .toBuffer();
    case TxRequestType::TXOUTPUT:
        if (aboutPrevious) {
            const TrezorPrevTx& prev = previous(prevTxs, keyOf(details));
            return TxAckPrevOutput{
                .tx =
                    TxAckPrevOutput::TxAckPrevOutputWrapper{
                        .output = indexed(prev.outputs, i, "previous output").toProtoBuf()}}
                .toBuffer();
        }
        return TxAckOutput{
            .tx = TxAckOutput::TxAckOutputWrapper{.output = indexed(outputs, i, "output").toProtoBuf()}}
            .toBuffer();
    case TxRequestType::TXMETA:
        return TxAckPrevMeta{.tx = previous(prevTxs, keyOf(details)).meta.toProtoBuf()}.toBuffer();
    case TxRequestType::TXEXTRADATA: {
        const TrezorPrevTx& prev = previous(prevTxs, keyOf(details));
        const std::uint64_t offset = details ? details->extraDataOffset.value_or(0) : 0;
        const std::uint64_t length = details ? details->extraDataLen.value_or(0) : 0;
        // Both are 32-bit on the wire, so their sum cannot overflow 64 bits.
        if (offset + length > prev.extraData.size())
            throw TrezorProtocolException("Device requested extra data " + std::to_string(offset) + " to " +
                                          std::to_string(offset + length) + ", but only " +
                                          std::to_string(prev.extraData.size()) + " bytes exist");
        const auto begin = prev.extraData.begin() + static_cast<std::ptrdiff_t>(offset);
        return TxAckPrevExtraData{
            .tx =
                TxAckPrevExtraData::TxAckPrevExtraDataWrapper{
                    .extraDataChunk = qvcommon::Bytes(begin, begin + static_cast<std::ptrdiff_t>(length))}}
            .toBuffer();
    }
    case TxRequestType::TXFINISHED:
        break;
    case TxRequestType::TXORIGINPUT:
    case TxRequestType::TXORIGOUTPUT:
    case TxRequestType::TXPAYMENTREQ:
        throw TrezorProtocolException("Unsupported TxRequest type " + toString(type) +
                                      " (original-transaction / payment-request flows are not implemented)");
    }
    throw TrezorProtocolException("Unsupported TxRequest type " + toString(type));
}

QCoro::Task<TrezorSignedTx> bitcoinSignTransaction(TrezorClient& client, std::vector<TrezorTxInput> inputs,
                                                   std::uint32_t lockTime,
                                                   std::vector<TrezorTxOutput> outputs,
                                                   std::map<std::string, TrezorPrevTx> prevTxs,
                                                   std::uint32_t version) {
    if (inputs.size() > std::numeric_limits<std::uint32_t>::max() ||
        outputs.size() > std::numeric_limits<std::uint32_t>::max())
        throw TrezorProtocolException("Too many inputs or outputs for one transaction");
    qvcommon::Bytes serialized;
    std::vector<std::optional<qvcommon::Bytes>> signatures(inputs.size());

    const SignTx signTx{.outputsCount = static_cast<std::uint32_t>(outputs.size()),
                        .inputsCount = static_cast<std::uint32_t>(inputs.size()),
                        .coinName = std::string(kCoinName),
                        .version = version,
                        .lockTime = lockTime};
    auto first = client.call(signTx.toBuffer(), TrezorMessageType::signTx);
    TrezorResponse response = co_await std::move(first);
    while (response.messageType == rawValue(TrezorMessageType::txRequest)) {
        const TxRequest request = TxRequest::fromBuffer(response.payload);
        if (request.serialized) {
            const TxRequestSerializedType& part = *request.serialized;
            if (part.signatureIndex) {
                if (*part.signatureIndex >= signatures.size())
                    throw TrezorProtocolException("Device sent a signature for input " +
                                                  std::to_string(*part.signatureIndex) + ", but only " +
                                                  std::to_string(signatures.size()) + " exist");
                signatures[*part.signatureIndex] = part.signature.value_or(qvcommon::Bytes{});
            }
            if (part.serializedTx)
                serialized.insert(serialized.end(), part.serializedTx->begin(), part.serializedTx->end());
        }
        if (request.requestType == TxRequestType::TXFINISHED) {
            const std::string missing = missingList(signatures);
            if (!missing.empty())
                throw TrezorProtocolException("Missing signatures for inputs (" + missing + ")");
            co_return TrezorSignedTx{serialized};
        }
        qvcommon::Bytes ack = buildAck(request, inputs, outputs, prevTxs);
        auto next = client.call(std::move(ack), TrezorMessageType::txAck);
        response = co_await std::move(next);
    }
    throw TrezorProtocolException("Unexpected message type " + std::to_string(response.messageType));
}

QCoro::Task<std::pair<std::string, std::uint32_t>>
TrezorBitcoinFlows::getPublicKey(std::string path, std::optional<bool> ignoreXpubMagic) {
    const std::vector<std::uint32_t> levels = qvcommon::BIPPath::fromString(path).path();
    const GetPublicKey request{.addressN = levels,
                               .showDisplay = false,
                               .coinName = std::string(kCoinName),
                               .scriptType = getInputScriptTypeFromPath(levels),
                               .ignoreXpubMagic = ignoreXpubMagic};
    auto call = m_client->call(request.toBuffer(), TrezorMessageType::getPublicKey);
    const TrezorResponse response = co_await std::move(call);
    const PublicKey key = PublicKey::fromBuffer(response.payload);
    co_return std::pair<std::string, std::uint32_t>(key.xpub.value_or(""), key.rootFingerprint.value_or(0));
}

QCoro::Task<qvcommon::Bytes> TrezorBitcoinFlows::signMessage(std::string path, qvcommon::Bytes message) {
    const std::vector<std::uint32_t> levels = qvcommon::BIPPath::fromString(path).path();
    const SignMessage request{.addressN = levels,
                              .message = std::move(message),
                              .coinName = std::string(kCoinName),
                              .scriptType = getInputScriptTypeFromPath(levels),
                              .noScriptType = false,
                              .chunkify = false};
    auto call = m_client->call(request.toBuffer(), TrezorMessageType::signMessage);
    const TrezorResponse response = co_await std::move(call);
    const MessageSignature signature = MessageSignature::fromBuffer(response.payload);
    qvcommon::Bytes out = signature.signature.value_or(qvcommon::Bytes{});
    co_return out;
}

QCoro::Task<TrezorSignedTx> TrezorBitcoinFlows::signTransaction(std::vector<TrezorTxInput> inputs,
                                                                std::uint32_t lockTime,
                                                                std::vector<TrezorTxOutput> outputs,
                                                                std::map<std::string, TrezorPrevTx> prevTxs,
                                                                std::uint32_t version) {
    // Holds the client for the whole run, whatever happens to the owner meanwhile.
    std::shared_ptr<TrezorClient> client = m_client;
    auto run = bitcoinSignTransaction(*client, std::move(inputs), lockTime, std::move(outputs),
                                      std::move(prevTxs), version);
    TrezorSignedTx signedTx = co_await std::move(run);
    co_return signedTx;
}

QCoro::Task<qv::TrezorPublicKey> TrezorBitcoin::getPublicKey(std::string path, bool ignoreXpubMagic) {
    auto call =
        m_flows.getPublicKey(std::move(path), ignoreXpubMagic ? std::optional<bool>(true) : std::nullopt);
    const auto [xpub, rootFingerprint] = co_await std::move(call);
    co_return qv::TrezorPublicKey{xpub, rootFingerprint};
}

QCoro::Task<qvcommon::Bytes> TrezorBitcoin::signMessage(std::string path, qvcommon::Bytes message) {
    auto call = m_flows.signMessage(std::move(path), std::move(message));
    qvcommon::Bytes signature = co_await std::move(call);
    co_return signature;
}

QCoro::Task<qvcommon::Bytes> TrezorBitcoin::signTransaction(std::vector<qv::TrezorTxInput> inputs,
                                                            std::uint32_t lockTime,
                                                            std::vector<qv::TrezorTxOutput> outputs,
                                                            std::map<std::string, qv::TrezorPrevTx> prevTxs,
                                                            std::uint32_t version) {
    std::vector<TrezorTxInput> ins;
    for (qv::TrezorTxInput& in : inputs)
        ins.push_back({std::move(in.addressN), std::move(in.prevHash), in.prevIndex, in.amount, in.sequence,
                       inputScriptName(in.scriptType)});
    std::vector<TrezorTxOutput> outs;
    for (qv::TrezorTxOutput& out : outputs) {
        std::optional<std::vector<std::uint32_t>> path;
        if (!out.addressN.empty())
            path = std::move(out.addressN);
        outs.push_back(
            {std::move(out.address), std::move(path), out.amount, outputScriptName(out.scriptType)});
    }
    std::map<std::string, TrezorPrevTx> prev;
    for (auto& [key, tx] : prevTxs) {
        TrezorPrevTx converted{{tx.version, tx.lockTime, tx.inputsCount, tx.outputsCount},
                               {},
                               {},
                               tx.extraData.value_or(qvcommon::Bytes{})};
        for (qv::TrezorPrevTx::Input& in : tx.inputs)
            converted.inputs.push_back(
                {std::move(in.prevHash), in.prevIndex, std::move(in.scriptSig), in.sequence});
        for (qv::TrezorPrevTx::Output& out : tx.outputs)
            converted.outputs.push_back({out.amount, std::move(out.scriptPubkey)});
        prev.emplace(key, std::move(converted));
    }
    auto run = m_flows.signTransaction(std::move(ins), lockTime, std::move(outs), std::move(prev), version);
    const TrezorSignedTx signedTx = co_await std::move(run);
    co_return signedTx.serializedTx;
}

} // namespace qvtrezor
