#pragma once
// A complete APDU supplied by the caller, sent unchanged; the reply comes back as the device sent it.
// The Monero wallet's Ledger relay carries its library's commands with it.

#include "ledger_transport/ledger_transport.h"

namespace qv {

class ExchangeOperation final : public LedgerOperation<qvcommon::Bytes> {
public:
    explicit ExchangeOperation(qvcommon::Bytes command) : m_request(std::move(command)) {}
    const qvcommon::Bytes& request() const { return m_request; }
    std::vector<qvcommon::Bytes> write() override { return {m_request}; }
    qvcommon::Bytes read(const qvcommon::Bytes& data) override { return data; }

private:
    qvcommon::Bytes m_request;
};

} // namespace qv
