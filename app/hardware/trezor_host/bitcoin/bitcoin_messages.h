#pragma once
// The Bitcoin messages the flows send and read. A message is built with the fields it needs by name
// (designated initialisers); a field left out stays absent on the wire. Fields no flow sets are only in
// the protocol definitions, so that device answers still decode whole. Nothing here enforces
// "required": presence is the flows' check.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvtrezor {

// Numbers as on the wire.
enum class InputScriptType {
    SPENDADDRESS = 0,
    SPENDMULTISIG = 1,
    EXTERNAL = 2,
    SPENDWITNESS = 3,
    SPENDP2SHWITNESS = 4,
    SPENDTAPROOT = 5
};
enum class OutputScriptType {
    PAYTOADDRESS = 0,
    PAYTOSCRIPTHASH = 1,
    PAYTOMULTISIG = 2,
    PAYTOOPRETURN = 3,
    PAYTOWITNESS = 4,
    PAYTOP2SHWITNESS = 5,
    PAYTOTAPROOT = 6
};
enum class TxRequestType {
    TXINPUT = 0,
    TXOUTPUT = 1,
    TXMETA = 2,
    TXFINISHED = 3,
    TXEXTRADATA = 4,
    TXORIGINPUT = 5,
    TXORIGOUTPUT = 6,
    TXPAYMENTREQ = 7
};

// The member's name, e.g. "TXORIGINPUT".
std::string toString(InputScriptType type);
std::string toString(OutputScriptType type);
std::string toString(TxRequestType type);
// The member with that number, or nothing.
std::optional<InputScriptType> inputScriptTypeValueOf(std::int64_t value);
std::optional<OutputScriptType> outputScriptTypeValueOf(std::int64_t value);
std::optional<TxRequestType> txRequestTypeValueOf(std::int64_t value);

// Every `fromBuffer` fails with `TrezorProtocolException` on malformed bytes.

struct GetPublicKey {
    std::vector<std::uint32_t> addressN{};
    std::optional<bool> showDisplay{};
    std::optional<std::string> coinName{};
    std::optional<InputScriptType> scriptType{};
    std::optional<bool> ignoreXpubMagic{};

    qvcommon::Bytes toBuffer() const;
};

struct PublicKey {
    std::optional<std::string> xpub{};
    std::optional<std::uint32_t> rootFingerprint{};

    static PublicKey fromBuffer(qvcommon::ByteView bytes);
};

struct SignMessage {
    std::vector<std::uint32_t> addressN{};
    std::optional<qvcommon::Bytes> message{};
    std::optional<std::string> coinName{};
    std::optional<InputScriptType> scriptType{};
    std::optional<bool> noScriptType{};
    std::optional<bool> chunkify{};

    qvcommon::Bytes toBuffer() const;
};

struct MessageSignature {
    std::optional<std::string> address{};
    std::optional<qvcommon::Bytes> signature{};

    static MessageSignature fromBuffer(qvcommon::ByteView bytes);
};

struct SignTx {
    std::optional<std::uint32_t> outputsCount{};
    std::optional<std::uint32_t> inputsCount{};
    std::optional<std::string> coinName{};
    std::optional<std::uint32_t> version{};
    std::optional<std::uint32_t> lockTime{};

    qvcommon::Bytes toBuffer() const;
};

struct TxRequestDetailsType {
    std::optional<std::uint32_t> requestIndex{};
    std::optional<qvcommon::Bytes> txHash{};
    std::optional<std::uint32_t> extraDataLen{};
    std::optional<std::uint32_t> extraDataOffset{};

    bool hasTxHash() const { return txHash.has_value(); }
};

struct TxRequestSerializedType {
    std::optional<std::uint32_t> signatureIndex{};
    std::optional<qvcommon::Bytes> signature{};
    std::optional<qvcommon::Bytes> serializedTx{};

    bool hasSignatureIndex() const { return signatureIndex.has_value(); }
    bool hasSerializedTx() const { return serializedTx.has_value(); }
};

struct TxRequest {
    // A number outside the enumeration reads as absent.
    std::optional<TxRequestType> requestType{};
    std::optional<TxRequestDetailsType> details{};
    std::optional<TxRequestSerializedType> serialized{};

    bool hasSerialized() const { return serialized.has_value(); }
    static TxRequest fromBuffer(qvcommon::ByteView bytes);
    qvcommon::Bytes toBuffer() const;
};

struct TxInput {
    std::vector<std::uint32_t> addressN{};
    std::optional<qvcommon::Bytes> prevHash{};
    std::optional<std::uint32_t> prevIndex{};
    std::optional<std::uint32_t> sequence{};
    std::optional<InputScriptType> scriptType{};
    std::optional<std::uint64_t> amount{};
};

struct TxOutput {
    std::optional<std::string> address{};
    std::vector<std::uint32_t> addressN{};
    std::optional<std::uint64_t> amount{};
    std::optional<OutputScriptType> scriptType{};
};

struct PrevTx {
    std::optional<std::uint32_t> version{};
    std::optional<std::uint32_t> lockTime{};
    std::optional<std::uint32_t> inputsCount{};
    std::optional<std::uint32_t> outputsCount{};
    std::optional<std::uint32_t> extraDataLen{};
};

struct PrevInput {
    std::optional<qvcommon::Bytes> prevHash{};
    std::optional<std::uint32_t> prevIndex{};
    std::optional<qvcommon::Bytes> scriptSig{};
    std::optional<std::uint32_t> sequence{};
};

struct PrevOutput {
    std::optional<std::uint64_t> amount{};
    std::optional<qvcommon::Bytes> scriptPubkey{};
};

// The acknowledgements, all sent under the one `TxAck` type id.
struct TxAckInput {
    struct TxAckInputWrapper {
        std::optional<TxInput> input;
    };
    std::optional<TxAckInputWrapper> tx{};
    qvcommon::Bytes toBuffer() const;
};

struct TxAckOutput {
    struct TxAckOutputWrapper {
        std::optional<TxOutput> output;
    };
    std::optional<TxAckOutputWrapper> tx{};
    qvcommon::Bytes toBuffer() const;
};

struct TxAckPrevMeta {
    std::optional<PrevTx> tx{};
    qvcommon::Bytes toBuffer() const;
};

struct TxAckPrevInput {
    struct TxAckPrevInputWrapper {
        std::optional<PrevInput> input;
    };
    std::optional<TxAckPrevInputWrapper> tx{};
    qvcommon::Bytes toBuffer() const;
};

struct TxAckPrevOutput {
    struct TxAckPrevOutputWrapper {
        std::optional<PrevOutput> output;
    };
    std::optional<TxAckPrevOutputWrapper> tx{};
    qvcommon::Bytes toBuffer() const;
};

struct TxAckPrevExtraData {
    struct TxAckPrevExtraDataWrapper {
        std::optional<qvcommon::Bytes> extraDataChunk;
    };
    std::optional<TxAckPrevExtraDataWrapper> tx{};
    qvcommon::Bytes toBuffer() const;
};

} // namespace qvtrezor
