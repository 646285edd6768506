#pragma once
// Stands in for the Ledger device client until it exists: a connection that carries one raw command
// frame to the device and hands back its raw reply; no Bluetooth LE or USB transport is here.

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <utility>

namespace qv {

// One command of a Ledger connection: its request is exactly the command bytes as one frame, its
// response the device's reply bytes, unchanged.
class ExchangeOperation {
public:
    explicit ExchangeOperation(qvcommon::Bytes command) : m_request(std::move(command)) {}
    const qvcommon::Bytes& request() const { return m_request; }

private:
    qvcommon::Bytes m_request;
};

class LedgerConnection {
public:
    virtual ~LedgerConnection() = default;
    // The device's answer to the operation; a failure of the device or its link raises.
    virtual QCoro::Task<qvcommon::Bytes> sendOperation(ExchangeOperation operation) = 0;

    // Set once the connection is closed; nothing is sent over it after that.
    bool isDisconnected() const { return m_disconnected; }
    void disconnect() { m_disconnected = true; }

private:
    bool m_disconnected = false;
};

} // namespace qv
