#include "hardware/trezor_host/bitcoin/bitcoin_messages.h"

#include "hardware/trezor_host/messages/message_codec.h"

#include <trezor_messages/messages_bitcoin.pb.h>

#include <array>

namespace qvtrezor {

namespace pb = hw::trezor::messages::bitcoin;

namespace {

constexpr std::array<const char*, 6> kInputScriptTypeNames = {
    "SPENDADDRESS", "SPENDMULTISIG", "EXTERNAL", "SPENDWITNESS", "SPENDP2SHWITNESS", "SPENDTAPROOT"};
constexpr std::array<const char*, 7> kOutputScriptTypeNames = {
    "PAYTOADDRESS", "PAYTOSCRIPTHASH",  "PAYTOMULTISIG", "PAYTOOPRETURN",
    "PAYTOWITNESS", "PAYTOP2SHWITNESS", "PAYTOTAPROOT"};
constexpr std::array<const char*, 8> kTxRequestTypeNames = {"TXINPUT",      "TXOUTPUT",    "TXMETA",
                                                            "TXFINISHED",   "TXEXTRADATA", "TXORIGINPUT",
                                                            "TXORIGOUTPUT", "TXPAYMENTREQ"};

template <class E, std::size_t N> std::optional<E> valueOf(std::int64_t value) {
    if (value < 0 || value >= static_cast<std::int64_t>(N))
        return std::nullopt;
    return static_cast<E>(value);
}

std::string text(const qvcommon::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

qvcommon::Bytes bytesOf(const std::string& s) {
    return qvcommon::Bytes(s.begin(), s.end());
}

template <class Repeated> void appendLevels(Repeated* target, const std::vector<std::uint32_t>& levels) {
    for (std::uint32_t level : levels)
        target->Add(level);
}

void fill(pb::TxInput& out, const TxInput& in) {
    appendLevels(out.mutable_address_n(), in.addressN);
    if (in.prevHash)
        out.set_prev_hash(text(*in.prevHash));
    if (in.prevIndex)
        out.set_prev_index(*in.prevIndex);
    if (in.sequence)
        out.set_sequence(*in.sequence);
    if (in.scriptType)
        out.set_script_type(static_cast<pb::InputScriptType>(*in.scriptType));
    if (in.amount)
        out.set_amount(*in.amount);
}

void fill(pb::TxOutput& out, const TxOutput& in) {
    if (in.address)
        out.set_address(*in.address);
    appendLevels(out.mutable_address_n(), in.addressN);
    if (in.amount)
        out.set_amount(*in.amount);
    if (in.scriptType)
        out.set_script_type(static_cast<pb::OutputScriptType>(*in.scriptType));
}

void fill(pb::PrevTx& out, const PrevTx& in) {
    if (in.version)
        out.set_version(*in.version);
    if (in.lockTime)
        out.set_lock_time(*in.lockTime);
    if (in.inputsCount)
        out.set_inputs_count(*in.inputsCount);
    if (in.outputsCount)
        out.set_outputs_count(*in.outputsCount);
    if (in.extraDataLen)
        out.set_extra_data_len(*in.extraDataLen);
}

void fill(pb::PrevInput& out, const PrevInput& in) {
    if (in.prevHash)
        out.set_prev_hash(text(*in.prevHash));
    if (in.prevIndex)
        out.set_prev_index(*in.prevIndex);
    if (in.scriptSig)
        out.set_script_sig(text(*in.scriptSig));
    if (in.sequence)
        out.set_sequence(*in.sequence);
}

void fill(pb::PrevOutput& out, const PrevOutput& in) {
    if (in.amount)
        out.set_amount(*in.amount);
    if (in.scriptPubkey)
        out.set_script_pubkey(text(*in.scriptPubkey));
}

} // namespace

std::string toString(InputScriptType type) {
    return kInputScriptTypeNames.at(static_cast<std::size_t>(type));
}

std::string toString(OutputScriptType type) {
    return kOutputScriptTypeNames.at(static_cast<std::size_t>(type));
}

std::string toString(TxRequestType type) {
    return kTxRequestTypeNames.at(static_cast<std::size_t>(type));
}

std::optional<InputScriptType> inputScriptTypeValueOf(std::int64_t value) {
    return valueOf<InputScriptType, kInputScriptTypeNames.size()>(value);
}

std::optional<OutputScriptType> outputScriptTypeValueOf(std::int64_t value) {
    return valueOf<OutputScriptType, kOutputScriptTypeNames.size()>(value);
}

std::optional<TxRequestType> txRequestTypeValueOf(std::int64_t value) {
    return valueOf<TxRequestType, kTxRequestTypeNames.size()>(value);
}

qvcommon::Bytes GetPublicKey::toBuffer() const {
    pb::GetPublicKey m;
    appendLevels(m.mutable_address_n(), addressN);
    if (showDisplay)
        m.set_show_display(*showDisplay);
    if (coinName)
        m.set_coin_name(*coinName);
    if (scriptType)
        m.set_script_type(static_cast<pb::InputScriptType>(*scriptType));
    if (ignoreXpubMagic)
        m.set_ignore_xpub_magic(*ignoreXpubMagic);
    return encodeMessage(m);
}

PublicKey PublicKey::fromBuffer(qvcommon::ByteView bytes) {
    pb::PublicKey m;
    decodeMessage(bytes, m, "PublicKey");
    PublicKey key;
    if (m.has_xpub())
        key.xpub = m.xpub();
    if (m.has_root_fingerprint())
        key.rootFingerprint = m.root_fingerprint();
    return key;
}

qvcommon::Bytes SignMessage::toBuffer() const {
    pb::SignMessage m;
    appendLevels(m.mutable_address_n(), addressN);
    if (message)
        m.set_message(text(*message));
    if (coinName)
        m.set_coin_name(*coinName);
    if (scriptType)
        m.set_script_type(static_cast<pb::InputScriptType>(*scriptType));
    if (noScriptType)
        m.set_no_script_type(*noScriptType);
    if (chunkify)
        m.set_chunkify(*chunkify);
    return encodeMessage(m);
}

MessageSignature MessageSignature::fromBuffer(qvcommon::ByteView bytes) {
    pb::MessageSignature m;
    decodeMessage(bytes, m, "MessageSignature");
    MessageSignature signature;
    if (m.has_address())
        signature.address = m.address();
    if (m.has_signature())
        signature.signature = bytesOf(m.signature());
    return signature;
}

qvcommon::Bytes SignTx::toBuffer() const {
    pb::SignTx m;
    if (outputsCount)
        m.set_outputs_count(*outputsCount);
    if (inputsCount)
        m.set_inputs_count(*inputsCount);
    if (coinName)
        m.set_coin_name(*coinName);
    if (version)
        m.set_version(*version);
    if (lockTime)
        m.set_lock_time(*lockTime);
    return encodeMessage(m);
}

TxRequest TxRequest::fromBuffer(qvcommon::ByteView bytes) {
    pb::TxRequest m;
    decodeMessage(bytes, m, "TxRequest");
    TxRequest request;
    if (m.has_request_type())
        request.requestType = txRequestTypeValueOf(m.request_type());
    if (m.has_details()) {
        const auto& d = m.details();
        TxRequestDetailsType details;
        if (d.has_request_index())
            details.requestIndex = d.request_index();
        if (d.has_tx_hash())
            details.txHash = bytesOf(d.tx_hash());
        if (d.has_extra_data_len())
            details.extraDataLen = d.extra_data_len();
        if (d.has_extra_data_offset())
            details.extraDataOffset = d.extra_data_offset();
        request.details = std::move(details);
    }
    if (m.has_serialized()) {
        const auto& s = m.serialized();
        TxRequestSerializedType serialized;
        if (s.has_signature_index())
            serialized.signatureIndex = s.signature_index();
        if (s.has_signature())
            serialized.signature = bytesOf(s.signature());
        if (s.has_serialized_tx())
            serialized.serializedTx = bytesOf(s.serialized_tx());
        request.serialized = std::move(serialized);
    }
    return request;
}

qvcommon::Bytes TxRequest::toBuffer() const {
    pb::TxRequest m;
    if (requestType)
        m.set_request_type(static_cast<pb::TxRequest::RequestType>(*requestType));
    if (details) {
        auto* d = m.mutable_details();
        if (details->requestIndex)
            d->set_request_index(*details->requestIndex);
        if (details->txHash)
            d->set_tx_hash(text(*details->txHash));
        if (details->extraDataLen)
            d->set_extra_data_len(*details->extraDataLen);
        if (details->extraDataOffset)
            d->set_extra_data_offset(*details->extraDataOffset);
    }
    if (serialized) {
        auto* s = m.mutable_serialized();
        if (serialized->signatureIndex)
            s->set_signature_index(*serialized->signatureIndex);
        if (serialized->signature)
            s->set_signature(text(*serialized->signature));
        if (serialized->serializedTx)
            s->set_serialized_tx(text(*serialized->serializedTx));
    }
    return encodeMessage(m);
}

qvcommon::Bytes TxAckInput::toBuffer() const {
    pb::TxAckInput m;
    if (tx) {
        auto* wrapper = m.mutable_tx();
        if (tx->input)
            fill(*wrapper->mutable_input(), *tx->input);
    }
    return encodeMessage(m);
}

qvcommon::Bytes TxAckOutput::toBuffer() const {
    pb::TxAckOutput m;
    if (tx) {
        auto* wrapper = m.mutable_tx();
        if (tx->output)
            fill(*wrapper->mutable_output(), *tx->output);
    }
    return encodeMessage(m);
}

qvcommon::Bytes TxAckPrevMeta::toBuffer() const {
    pb::TxAckPrevMeta m;
    if (tx)
        fill(*m.mutable_tx(), *tx);
    return encodeMessage(m);
}

qvcommon::Bytes TxAckPrevInput::toBuffer() const {
    pb::TxAckPrevInput m;
    if (tx) {
        auto* wrapper = m.mutable_tx();
        if (tx->input)
            fill(*wrapper->mutable_input(), *tx->input);
    }
    return encodeMessage(m);
}

qvcommon::Bytes TxAckPrevOutput::toBuffer() const {
    pb::TxAckPrevOutput m;
    if (tx) {
        auto* wrapper = m.mutable_tx();
        if (tx->output)
            fill(*wrapper->mutable_output(), *tx->output);
    }
    return encodeMessage(m);
}

qvcommon::Bytes TxAckPrevExtraData::toBuffer() const {
    pb::TxAckPrevExtraData m;
    if (tx) {
        auto* wrapper = m.mutable_tx();
        if (tx->extraDataChunk)
            wrapper->set_extra_data_chunk(text(*tx->extraDataChunk));
    }
    return encodeMessage(m);
}

} // namespace qvtrezor
