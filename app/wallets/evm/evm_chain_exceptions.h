#pragma once

#include "core/bad_chain_id_exception.h"
#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"

namespace qv::evmchain {

// The node refused a JSON-RPC call; carries the node's error code and message.
class EvmRpcError : public QovaException {
public:
    EvmRpcError(qint64 code, QString message) : QovaException(std::move(message)), m_code(code) {}
    qint64 code() const { return m_code; }

private:
    qint64 m_code;
};

// A token contract that does not answer as one on this chain (no code there, or no ERC-20 answer).
using BadCurrencyException = qv::BadCurrencyException;

// A node, explorer or service answered with something that is not the value it must be.
class EvmAnswerException : public QovaException {
public:
    using QovaException::QovaException;
};

} // namespace qv::evmchain

namespace qv::evmchain {

// A node that serves another chain than the wallet's: nothing is read from it as this chain's or signed
// for it.
class EvmWrongChainException : public QovaException {
public:
    EvmWrongChainException(int expected, const QString& expectedName, const QString& nodeChainId)
        : QovaException(QStringLiteral("This node is on chain ID %1, but the wallet is on chain ID %2 (%3). "
                                       "Choose a node of %3.")
                            .arg(nodeChainId, QString::number(expected), expectedName)) {}
};

// An operation that needs the node was called before a successful connect.
class NotConnectedException : public QovaException {
public:
    NotConnectedException() : QovaException(QStringLiteral("Not connected to an EVM node")) {}
};

} // namespace qv::evmchain
