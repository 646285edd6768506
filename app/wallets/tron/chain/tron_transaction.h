#pragma once
// The protocol-buffer form of Tron transactions, as much of it as the wallet signs and checks: the raw
// data with one TransferContract or TriggerSmartContract packed in an Any, and the signed envelope.
// Decoding treats its input as hostile: every length is checked, unknown fields and wrong wire types
// are refused, nesting is fixed. Qt-free.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::tronchain {

using qvcommon::Bytes;
using qvcommon::ByteView;

// Any failure to decode the bytes of a transaction.
class ProtobufError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum ContractType : std::int32_t { kTransferContract = 1, kTriggerSmartContract = 31 };
inline constexpr const char* kTransferTypeUrl = "type.googleapis.com/protocol.TransferContract";
inline constexpr const char* kTriggerTypeUrl = "type.googleapis.com/protocol.TriggerSmartContract";

struct TransferContract {
    Bytes ownerAddress; // 21 bytes
    Bytes toAddress;
    std::int64_t amount = 0; // sun
    bool operator==(const TransferContract&) const = default;
};

struct TriggerSmartContract {
    Bytes ownerAddress;
    Bytes contractAddress;
    std::int64_t callValue = 0;
    Bytes data;
    std::int64_t callTokenValue = 0;
    std::int64_t tokenId = 0;
    bool operator==(const TriggerSmartContract&) const = default;
};

struct Contract {
    std::int32_t type = 0;
    std::string typeUrl;
    Bytes value; // the packed contract's own bytes
    std::int32_t permissionId = 0;
    bool operator==(const Contract&) const = default;
};

struct RawData {
    Bytes refBlockBytes;
    std::int64_t refBlockNum = 0;
    Bytes refBlockHash;
    std::int64_t expiration = 0; // ms since the epoch
    Bytes data;                  // the memo
    std::vector<Contract> contracts;
    std::int64_t timestamp = 0;
    std::int64_t feeLimit = 0; // sun
    bool operator==(const RawData&) const = default;
};

struct Transaction {
    RawData rawData;
    std::vector<Bytes> signatures;
    bool operator==(const Transaction&) const = default;
};

Bytes encode(const TransferContract& c);
Bytes encode(const TriggerSmartContract& c);
Bytes encode(const RawData& raw);
Bytes encode(const Transaction& tx);

TransferContract decodeTransferContract(ByteView bytes);
TriggerSmartContract decodeTriggerSmartContract(ByteView bytes);
RawData decodeRawData(ByteView bytes);
Transaction decodeTransaction(ByteView bytes);

Contract packTransfer(const TransferContract& c);
Contract packTrigger(const TriggerSmartContract& c);

// The raw data's only contract, of the given type with its type URL; nothing for anything else.
std::optional<TransferContract> soleTransfer(const RawData& raw);
std::optional<TriggerSmartContract> soleTrigger(const RawData& raw);

// Lower-case hex SHA-256 of the raw data's bytes.
std::string transactionId(const RawData& raw);

// The reference block fields of a block whose id (number then the tail of its header's hash) is given
// as 32 bytes.
void setReferenceBlock(RawData& raw, ByteView blockId32);

// Bytes a transaction of this raw data and one signature takes on chain, as the node charges them: its
// encoding with a 65-byte signature plus 64.
std::int64_t bandwidthOf(const RawData& raw);

// The call data of transfer(address,uint256) to a 21-byte Tron address.
Bytes trc20TransferData(ByteView toAddress21, std::uint64_t amount);
// The call data of balanceOf(address).
Bytes trc20BalanceOfData(ByteView ownerAddress21);

// Sun as TRX text: the integer part, then a point and the fraction without trailing zeros when there is
// one ("0.345", "1.1", "2").
std::string sunToTrxText(std::int64_t sun);

} // namespace qv::tronchain
