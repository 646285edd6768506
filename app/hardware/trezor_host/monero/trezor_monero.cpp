#include "hardware/trezor_host/monero/trezor_monero.h"

#include "hardware/trezor_host/messages/trezor_exception.h"

#include "psbt/bip_path.h"
#include "qvcommon/cipher.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qvtrezor {
namespace {

using qvcommon::ByteView;
using qvcommon::Bytes;

Bytes toBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes encode(const google::protobuf::MessageLite& message) {
    return toBytes(message.SerializePartialAsString());
}

template <class M> M decode(const TrezorResponse& response, const char* name) {
    M message;
    if (!message.ParsePartialFromArray(response.payload.data(), static_cast<int>(response.payload.size())))
        throw TrezorProtocolException(std::string("The device's ") + name + " could not be read");
    return message;
}

void append(Bytes& out, ByteView data) {
    out.insert(out.end(), data.begin(), data.end());
}

void appendVarint(Bytes& out, std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw std::out_of_range("value out of range");
    append(out, encodeMoneroVarint(static_cast<std::int64_t>(value)));
}

// Fields the device answered that must hold at least `size` bytes before they are indexed.
void requireLength(const std::string& field, std::size_t size, std::size_t minimum) {
    if (size < minimum)
        throw TrezorProtocolException("The device's " + field + " holds " + std::to_string(size) +
                                      " bytes, fewer than " + std::to_string(minimum));
}

Bytes hexField(const QString& text) {
    return qvcommon::fromHex(text.toStdString());
}

// The inputs' "vini" requests and their "sign" requests carry the same record fields.
template <class Request> void fillRecord(Request& request, const MoneroProtocolStateVinis& record) {
    *request.mutable_src_entr() = record.srcEntr;
    request.set_vini(std::string(record.vini.begin(), record.vini.end()));
    request.set_vini_hmac(std::string(record.viniHmac.begin(), record.viniHmac.end()));
    request.set_pseudo_out(std::string(record.pseudoOut.begin(), record.pseudoOut.end()));
    request.set_pseudo_out_hmac(std::string(record.pseudoOutHmac.begin(), record.pseudoOutHmac.end()));
    request.set_orig_idx(record.origIdx);
}

QJsonObject requiredObject(const QJsonObject& map, const char* key) {
    const QJsonValue value = map.value(QLatin1String(key));
    if (!value.isObject())
        throw MoneroTypeError(std::string("\"") + key + "\" is not a map");
    return value.toObject();
}

std::vector<moneropb::MoneroTransactionSourceEntry> sourceEntries(const QJsonObject& commit) {
    const QJsonValue inputs = commit.value(QLatin1String("inputs"));
    if (!inputs.isArray())
        throw MoneroTypeError("\"inputs\" is not a list");
    std::vector<moneropb::MoneroTransactionSourceEntry> entries;
    for (const QJsonValue& item : inputs.toArray()) {
        if (!item.isObject())
            throw MoneroTypeError("\"inputs\" holds something other than a map");
        entries.push_back(moneroTransactionSourceEntryFromMap(item.toObject()));
    }
    return entries;
}

QString utf8Address(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        throw TrezorProtocolException("The device's address is not UTF-8");
    return text;
}

QString hexText(const std::string& bytes) {
    return QString::fromStdString(qvcommon::toHex(qvcommon::view(bytes)));
}

} // namespace

Bytes encodeMoneroVarint(std::int64_t value) {
    if (value < 0)
        throw std::out_of_range("value out of range");
    auto rest = static_cast<std::uint64_t>(value);
    Bytes out;
    while (rest > 0x7F) {
        out.push_back(static_cast<std::uint8_t>((rest & 0x7F) | 0x80));
        rest >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(rest));
    return out;
}

MoneroProtocolStateVinis MoneroProtocolStateVinis::fromPB(const moneropb::MoneroTransactionSetInputAck& ack,
                                                         moneropb::MoneroTransactionSourceEntry entry,
                                                         std::uint32_t origIdx) {
    requireLength("vini", ack.vini().size(), 32);
    return {.vini = toBytes(ack.vini()),
            .viniHmac = toBytes(ack.vini_hmac()),
            .pseudoOut = toBytes(ack.pseudo_out()),
            .pseudoOutHmac = toBytes(ack.pseudo_out_hmac()),
            .pseudoOutAlpha = toBytes(ack.pseudo_out_alpha()),
            .spendKey = toBytes(ack.spend_key()),
            .srcEntr = std::move(entry),
            .origIdx = origIdx};
}

ByteView MoneroProtocolStateVinis::keyImage() const {
    requireLength("vini", vini.size(), 32);
    return ByteView(vini).last(32);
}

void sortByKeyImageDescending(std::vector<MoneroProtocolStateVinis>& vinis) {
    std::stable_sort(vinis.begin(), vinis.end(), [](const auto& a, const auto& b) {
        const ByteView x = a.keyImage();
        const ByteView y = b.keyImage();
        return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
    });
}

void verifyTransactionPrefix(ByteView prefix, ByteView expected) {
    const qvcommon::Hash256 hash = qvcommon::keccak256(prefix);
    if (!std::equal(hash.begin(), hash.end(), expected.begin(), expected.end()))
        throw std::invalid_argument("invalid transaction prefix");
}

qvcommon::Hash256 computeSealingKey(std::uint64_t index, bool nonce, ByteView masterKey) {
    Bytes varint;
    appendVarint(varint, index);
    if (varint.size() > 4)
        throw std::invalid_argument("index is too big");
    requireLength("openingKey", masterKey.size(), 32);
    std::array<std::uint8_t, 48> buffer{};
    std::copy_n(masterKey.begin(), 32, buffer.begin());
    const std::string_view label = nonce ? "sig-iv" : "sig-key";
    std::copy(label.begin(), label.end(), buffer.begin() + 32);
    std::copy(varint.begin(), varint.end(), buffer.begin() + 44);
    const qvcommon::Hash256 once = qvcommon::keccak256(buffer);
    return qvcommon::keccak256(once);
}

Bytes decryptChaCha(std::uint64_t index, ByteView ciphertext, ByteView masterKey) {
    const qvcommon::Hash256 nonce = computeSealingKey(index, true, masterKey);
    const qvcommon::Hash256 key = computeSealingKey(index, false, masterKey);
    const qvcommon::SecureBytes plain =
        qvcommon::chacha20Poly1305Decrypt(key, ByteView(nonce).first(12), ciphertext);
    return Bytes(plain.begin(), plain.end());
}

std::string MoneroProtocolState::toMoneroTx(ByteView openingKey) const {
    Bytes tx;
    appendVarint(tx, 2);
    appendVarint(tx, 0);
    appendVarint(tx, vinis.size());
    for (const MoneroProtocolStateVinis& record : vinis)
        append(tx, record.vini);
    appendVarint(tx, txOuts.size());
    for (const Bytes& out : txOuts)
        append(tx, out);
    const Bytes noExtra;
    const Bytes& extraField = extra ? *extra : noExtra;
    appendVarint(tx, extraField.size());
    append(tx, extraField);
    if (!txPrefixHash)
        throw std::invalid_argument("invalid transaction prefix");
    verifyTransactionPrefix(tx, *txPrefixHash);

    const moneropb::MoneroTransactionAllOutSetAck::MoneroRingCtSig summary =
        rv ? *rv : moneropb::MoneroTransactionAllOutSetAck::MoneroRingCtSig{};
    tx.push_back(static_cast<std::uint8_t>(summary.rv_type() & 0xFF));
    appendVarint(tx, summary.txn_fee());
    for (const Bytes& info : ecdhInfo)
        append(tx, info);
    for (const Bytes& commitment : commitments)
        append(tx, commitment);
    appendVarint(tx, static_cast<std::uint64_t>(std::count_if(rangeProofs.begin(), rangeProofs.end(),
                                                               [](const Bytes& b) { return !b.empty(); })));
    for (const Bytes& proof : rangeProofs)
        append(tx, proof);
    for (std::size_t k = 0; k < signatures.size(); ++k) {
        const Bytes opened = decryptChaCha(k, signatures[k], openingKey);
        if (!opened.empty())
            tx.insert(tx.end(), opened.begin() + 1, opened.end());
    }
    for (const Bytes& pseudoOut : pseudoOuts)
        append(tx, pseudoOut);
    return qvcommon::toHex(tx);
}

QCoro::Task<std::string> moneroSignTransaction(TrezorClient& client, std::vector<std::uint32_t> path,
                                               std::vector<moneropb::MoneroTransactionSourceEntry> inputs,
                                               MoneroTransactionData tsxData) {
    if (inputs.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::out_of_range("Too many inputs for one transaction");
    MoneroProtocolState state;

    moneropb::MoneroTransactionInitRequest init;
    init.set_version(0);
    for (const std::uint32_t level : path)
        init.add_address_n(level);
    *init.mutable_tsx_data() = tsxData;
    auto initCall = client.call(encode(init), TrezorMessageType::moneroTransactionInitRequest);
    const TrezorResponse initAnswer = co_await std::move(initCall);
    const auto initAck = decode<moneropb::MoneroTransactionInitAck>(initAnswer, "init acknowledgement");
    for (const std::string& hmac : initAck.hmacs())
        state.hmacs.push_back(toBytes(hmac));

    for (std::size_t i = 0; i < inputs.size(); ++i) {
        moneropb::MoneroTransactionSetInputRequest request;
        *request.mutable_src_entr() = inputs[i];
        auto call = client.call(encode(request), TrezorMessageType::moneroTransactionSetInputRequest);
        const TrezorResponse answer = co_await std::move(call);
        const auto ack = decode<moneropb::MoneroTransactionSetInputAck>(answer, "input acknowledgement");
        state.vinis.push_back(MoneroProtocolStateVinis::fromPB(ack, inputs[i], static_cast<std::uint32_t>(i)));
    }
    sortByKeyImageDescending(state.vinis);

    for (const MoneroProtocolStateVinis& record : state.vinis) {
        moneropb::MoneroTransactionInputViniRequest request;
        fillRecord(request, record);
        auto call = client.call(encode(request), TrezorMessageType::moneroTransactionInputViniRequest);
        co_await std::move(call);
    }
    {
        auto call = client.call(encode(moneropb::MoneroTransactionAllInputsSetRequest{}),
                                TrezorMessageType::moneroTransactionAllInputsSetRequest);
        co_await std::move(call);
    }

    for (int j = 0; j < tsxData.outputs_size(); ++j) {
        if (static_cast<std::size_t>(j) >= state.hmacs.size())
            throw TrezorProtocolException("The device's hmacs hold " + std::to_string(state.hmacs.size()) +
                                          " entries for " + std::to_string(tsxData.outputs_size()) + " outputs");
        moneropb::MoneroTransactionSetOutputRequest request;
        *request.mutable_dst_entr() = tsxData.outputs(j);
        const Bytes& hmac = state.hmacs[static_cast<std::size_t>(j)];
        request.set_dst_entr_hmac(std::string(hmac.begin(), hmac.end()));
        auto call = client.call(encode(request), TrezorMessageType::moneroTransactionSetOutputRequest);
        const TrezorResponse answer = co_await std::move(call);
        const auto ack = decode<moneropb::MoneroTransactionSetOutputAck>(answer, "output acknowledgement");
        requireLength("outPk", ack.out_pk().size(), 64);
        state.commitments.push_back(Bytes(ack.out_pk().begin() + 32, ack.out_pk().begin() + 64));
        state.ecdhInfo.push_back(toBytes(ack.ecdh_info()));
        state.txOuts.push_back(toBytes(ack.tx_out()));
        state.rangeProofs.push_back(toBytes(ack.rsig_data().rsig()));
    }

    {
        auto call = client.call(encode(moneropb::MoneroTransactionAllOutSetRequest{}),
                                TrezorMessageType::moneroTransactionAllOutSetRequest);
        const TrezorResponse answer = co_await std::move(call);
        const auto ack = decode<moneropb::MoneroTransactionAllOutSetAck>(answer, "all-outputs acknowledgement");
        if (ack.has_tx_prefix_hash())
            state.txPrefixHash = toBytes(ack.tx_prefix_hash());
        if (ack.has_rv())
            state.rv = ack.rv();
        state.extra = toBytes(ack.extra());
    }

    for (const MoneroProtocolStateVinis& record : state.vinis) {
        moneropb::MoneroTransactionSignInputRequest request;
        fillRecord(request, record);
        request.set_pseudo_out_alpha(std::string(record.pseudoOutAlpha.begin(), record.pseudoOutAlpha.end()));
        request.set_spend_key(std::string(record.spendKey.begin(), record.spendKey.end()));
        auto call = client.call(encode(request), TrezorMessageType::moneroTransactionSignInputRequest);
        const TrezorResponse answer = co_await std::move(call);
        const auto ack = decode<moneropb::MoneroTransactionSignInputAck>(answer, "signature");
        state.signatures.push_back(toBytes(ack.signature()));
        state.pseudoOuts.push_back(toBytes(ack.pseudo_out()));
    }

    auto finalCall = client.call(encode(moneropb::MoneroTransactionFinalRequest{}),
                                 TrezorMessageType::moneroTransactionFinalRequest);
    const TrezorResponse finalAnswer = co_await std::move(finalCall);
    const auto finalAck = decode<moneropb::MoneroTransactionFinalAck>(finalAnswer, "final acknowledgement");
    const Bytes openingKey = toBytes(finalAck.opening_key());
    co_return state.toMoneroTx(openingKey);
}

qvcommon::Hash256 moneroKeyImagesHash(const std::vector<qv::MoneroKeyImageTxData>& details) {
    Bytes digests;
    for (const qv::MoneroKeyImageTxData& detail : details) {
        const Bytes outKey = hexField(detail.outKey);
        const Bytes txPubKey = hexField(detail.txPubKey);
        if (outKey.size() < 32 || txPubKey.size() < 32)
            throw std::out_of_range("An output or transaction public key is shorter than 32 bytes");
        Bytes data(outKey.begin(), outKey.begin() + 32);
        data.insert(data.end(), txPubKey.begin(), txPubKey.begin() + 32);
        for (const QString& additional : detail.additionalTxPubKeys)
            append(data, hexField(additional));
        appendVarint(data, detail.internalOutputIndex);
        const qvcommon::Hash256 digest = qvcommon::keccak256(data);
        append(digests, digest);
    }
    return qvcommon::keccak256(digests);
}

QCoro::Task<qv::MoneroKeyImageResponse> moneroSyncKeyImages(TrezorClient& client, std::vector<std::uint32_t> path,
                                                            std::vector<qv::MoneroKeyImageTxData> details) {
    const qvcommon::Hash256 hash = moneroKeyImagesHash(details);
    moneropb::MoneroKeyImageSyncStepRequest step;
    for (const qv::MoneroKeyImageTxData& detail : details) {
        auto* item = step.add_tdis();
        const Bytes outKey = hexField(detail.outKey);
        const Bytes txPubKey = hexField(detail.txPubKey);
        item->set_out_key(std::string(outKey.begin(), outKey.end()));
        item->set_tx_pub_key(std::string(txPubKey.begin(), txPubKey.end()));
        for (const QString& additional : detail.additionalTxPubKeys) {
            const Bytes key = hexField(additional);
            item->add_additional_tx_pub_keys(std::string(key.begin(), key.end()));
        }
        item->set_internal_output_index(detail.internalOutputIndex);
        item->set_sub_addr_major(detail.subAddrMajor);
        item->set_sub_addr_minor(detail.subAddrMinor);
    }

    moneropb::MoneroKeyImageExportInitRequest init;
    init.set_num(details.size());
    init.set_hash(std::string(hash.begin(), hash.end()));
    for (const std::uint32_t level : path)
        init.add_address_n(level);
    auto initCall = client.call(encode(init), TrezorMessageType::moneroKeyImageExportInitRequest);
    co_await std::move(initCall);

    auto stepCall = client.call(encode(step), TrezorMessageType::moneroKeyImageSyncStepRequest);
    const TrezorResponse stepAnswer = co_await std::move(stepCall);
    const auto stepAck = decode<moneropb::MoneroKeyImageSyncStepAck>(stepAnswer, "key images");
    // The wallet imports the images by position: one too few or too many would mark the wrong outputs spent.
    if (static_cast<std::size_t>(stepAck.kis_size()) != details.size())
        throw TrezorProtocolException("The device's key images hold " + std::to_string(stepAck.kis_size()) +
                                      " entries for " + std::to_string(details.size()) + " outputs");
    qv::MoneroKeyImageResponse response;
    for (const auto& image : stepAck.kis())
        response.keyImages.push_back(qv::MoneroKeyImage{hexText(image.iv()), hexText(image.blob())});

    auto finalCall = client.call(encode(moneropb::MoneroKeyImageSyncFinalRequest{}),
                                 TrezorMessageType::moneroKeyImageSyncFinalRequest);
    const TrezorResponse finalAnswer = co_await std::move(finalCall);
    const auto finalAck = decode<moneropb::MoneroKeyImageSyncFinalAck>(finalAnswer, "key-image key");
    response.signature = hexText(finalAck.enc_key());
    co_return response;
}

std::vector<std::uint32_t> TrezorMonero::addressN() {
    return qvcommon::BIPPath::fromString("m/44'/128'/0'").path();
}

QCoro::Task<qv::MoneroWatchCredentials> TrezorMonero::getWatchCredentials() {
    std::shared_ptr<TrezorClient> client = m_client;
    moneropb::MoneroGetWatchKey request;
    for (const std::uint32_t level : addressN())
        request.add_address_n(level);
    auto call = client->call(encode(request), TrezorMessageType::moneroGetWatchKey);
    const TrezorResponse answer = co_await std::move(call);
    const auto key = decode<moneropb::MoneroWatchKey>(answer, "watch key");
    qv::MoneroWatchCredentials credentials;
    credentials.watchKey = hexText(key.watch_key());
    credentials.address = utf8Address(key.address());
    co_return credentials;
}

QCoro::Task<qv::MoneroKeyImageResponse> TrezorMonero::syncKeyImages(std::vector<qv::MoneroKeyImageTxData> entries) {
    std::shared_ptr<TrezorClient> client = m_client;
    auto task = moneroSyncKeyImages(*client, addressN(), std::move(entries));
    qv::MoneroKeyImageResponse response = co_await std::move(task);
    co_return response;
}

QCoro::Task<QString> TrezorMonero::signTransaction(QJsonObject commit) {
    std::shared_ptr<TrezorClient> client = m_client;
    // The whole request is converted before the first message goes out.
    MoneroTransactionData tsxData = moneroTransactionDataFromMap(requiredObject(commit, "tsx_data"));
    std::vector<moneropb::MoneroTransactionSourceEntry> inputs = sourceEntries(commit);
    auto task = moneroSignTransaction(*client, addressN(), std::move(inputs), std::move(tsxData));
    const std::string hex = co_await std::move(task);
    co_return QString::fromStdString(hex);
}

} // namespace qvtrezor
