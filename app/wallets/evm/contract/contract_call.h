#pragma once
// One read of a contract through a node: "eth_call" at "latest", and its answer decoded by ABI types.

#include "qvcommon/abi.h"
#include "qvcommon/bytes.h"
#include "wallets/evm/clients/json_rpc_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace qv::evmchain {

// The answer's bytes; EvmAnswerException when it is no hex. The node's refusal passes on.
QCoro::Task<qvcommon::Bytes> ethCall(JsonRpcClient& rpc, QString contract, qvcommon::Bytes data,
                                     std::optional<QString> from = std::nullopt);
// EvmAnswerException for an answer that does not decode as the types.
std::vector<qvcommon::abi::Value> decodeAnswer(const std::vector<qvcommon::abi::Type>& types,
                                               const qvcommon::Bytes& answer);
// An address argument; ArgumentException for text that is no EVM address.
qvcommon::abi::Value addressArgument(const QString& text);
QString hexText(const qvcommon::Bytes& bytes);

} // namespace qv::evmchain
