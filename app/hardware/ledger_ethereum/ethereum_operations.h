#pragma once
// The Ethereum app's commands. Each frames E0 ‖ INS ‖ P1 ‖ P2 ‖ Lc ‖ data, P1 0x00 on the first APDU
// (0x80 on the following chunks of a signature), P2 0x01 for the address (with its chain code) and 0x00
// otherwise; data longer than one length byte can say is refused before anything is sent.

#include "core_services/hardware/ethereum_ledger_app.h"
#include "ledger_transport/ledger_transport.h"
#include "qvcommon/bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::ledger_ethereum {

using qvcommon::Bytes;
using qvcommon::ByteView;

Bytes frameEthereumApdu(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, ByteView data);

// This client's own base of commands.
template <class T> class LedgerInputOperation : public LedgerOperation<T> {
public:
    static constexpr std::uint8_t cla = 0xE0;
    LedgerInputOperation(std::uint8_t ins, std::uint8_t p2 = 0x00) : m_ins(ins), m_p2(p2) {}
    std::uint8_t ins() const { return m_ins; }
    virtual Bytes writeInputData() const = 0;
    std::vector<Bytes> write() override { return {frameEthereumApdu(m_ins, 0x00, m_p2, writeInputData())}; }

private:
    std::uint8_t m_ins;
    std::uint8_t m_p2;
};

// Nothing of the configuration reply is decoded.
using EthereumAppConfig = qv::EthereumAppConfig;

class EthereumAppConfigOperation final : public LedgerInputOperation<EthereumAppConfig> {
public:
    EthereumAppConfigOperation() : LedgerInputOperation(0x06) {}
    Bytes writeInputData() const override { return {}; }
    // E0 06 00 00, with no length byte.
    std::vector<Bytes> write() override { return {Bytes{cla, 0x06, 0x00, 0x00}}; }
    EthereumAppConfig read(const Bytes&) override { return {}; }
};

struct EthereumAddress {
    std::string publicKey; // lower-case hex
    std::string address;   // "0x" and the characters the device sent
    std::string chainCode; // lower-case hex
};

class EthereumWalletAddressOperation final : public LedgerInputOperation<EthereumAddress> {
public:
    explicit EthereumWalletAddressOperation(std::vector<std::uint32_t> path, bool display = false,
                                            bool returnChainCode = true)
        : LedgerInputOperation(0x02, 0x01), display(display), returnChainCode(returnChainCode),
          m_path(std::move(path)) {}
    Bytes writeInputData() const override;
    // L ‖ key ‖ A ‖ address (ASCII) ‖ chain code; a length past the end fails with QovaException.
    EthereumAddress read(const Bytes& data) override;

    // Carried, but the header is the same whatever they hold.
    bool display;
    bool returnChainCode;

private:
    std::vector<std::uint32_t> m_path;
};

// Packed path ‖ the first bytes of the transaction, then chunks of 150 (P1 0x80); the reply is v ‖ r ‖ s.
class EthereumSignTxOperation final : public LedgerInputOperation<Bytes> {
public:
    EthereumSignTxOperation(std::vector<std::uint32_t> path, Bytes transaction)
        : LedgerInputOperation(0x04), m_path(std::move(path)), m_transaction(std::move(transaction)) {}
    Bytes writeInputData() const override;
    std::vector<Bytes> write() override;
    Bytes read(const Bytes& data) override { return data; }

private:
    std::vector<std::uint32_t> m_path;
    Bytes m_transaction;
};

// Packed path ‖ the message's length (4 bytes big-endian) ‖ its first bytes, then chunks of 150.
class EthereumSignMsgOperation final : public LedgerInputOperation<Bytes> {
public:
    EthereumSignMsgOperation(std::vector<std::uint32_t> path, Bytes message)
        : LedgerInputOperation(0x08), m_path(std::move(path)), m_message(std::move(message)) {}
    Bytes writeInputData() const override;
    std::vector<Bytes> write() override;
    Bytes read(const Bytes& data) override { return data; }

private:
    std::vector<std::uint32_t> m_path;
    Bytes m_message;
};

struct Empty {};

class EthereumProvideERC20TokenInformationOperation final : public LedgerInputOperation<Empty> {
public:
    explicit EthereumProvideERC20TokenInformationOperation(Bytes description)
        : LedgerInputOperation(0x0A), m_description(std::move(description)) {}
    Bytes writeInputData() const override { return m_description; }
    Empty read(const Bytes&) override { return {}; }

private:
    Bytes m_description;
};

} // namespace qv::ledger_ethereum
