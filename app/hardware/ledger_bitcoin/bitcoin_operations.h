#pragma once
// The APDUs of the Ledger Bitcoin app: each request is one APDU, CLA INS 00 00 Lc data.

#include "ledger_transport/ledger_transport.h"

#include "psbt/bip_path.h"

#include <string>

namespace qv::ledger_bitcoin {

using qvcommon::Bytes;

// CLA INS 00 00 Lc data; more than 255 data bytes cannot be framed.
Bytes frameApdu(std::uint8_t cla, std::uint8_t ins, const Bytes& data);

// One APDU whose data the subclass writes; its reader returns every byte it is given.
template <class T> class LedgerInputOperation : public LedgerOperation<T> {
public:
    LedgerInputOperation(std::uint8_t cla, std::uint8_t ins) : cla(cla), ins(ins) {}
    virtual Bytes writeInputData() = 0;
    std::vector<Bytes> write() override { return {frameApdu(cla, ins, writeInputData())}; }

    const std::uint8_t cla;
    const std::uint8_t ins;
};

// Level count, then each level big-endian.
Bytes packPath(const qvcommon::BIPPath& path);

class BitcoinExtendedPublicKeyOperation final : public LedgerInputOperation<std::string> {
public:
    explicit BitcoinExtendedPublicKeyOperation(qvcommon::BIPPath path)
        : LedgerInputOperation(0xE1, 0x00), m_path(std::move(path)) {}
    Bytes writeInputData() override;
    std::string read(const Bytes& data) override { return std::string(data.begin(), data.end()); }

private:
    qvcommon::BIPPath m_path;
};

class BitcoinMasterFingerprintOperation final : public LedgerInputOperation<Bytes> {
public:
    BitcoinMasterFingerprintOperation() : LedgerInputOperation(0xE1, 0x05) {}
    Bytes writeInputData() override { return {}; }
    std::vector<Bytes> write() override { return {{0xE1, 0x05, 0x00, 0x00, 0x00}}; }
    Bytes read(const Bytes& data) override { return data; }
};

class BitcoinSignPsbtOperation final : public LedgerInputOperation<Bytes> {
public:
    BitcoinSignPsbtOperation(Bytes globalCommitment, std::uint64_t inputCount, Bytes inputsRoot,
                             std::uint64_t outputCount, Bytes outputsRoot, Bytes policyId)
        : LedgerInputOperation(0xE1, 0x04), m_global(std::move(globalCommitment)), m_inputCount(inputCount),
          m_inputsRoot(std::move(inputsRoot)), m_outputCount(outputCount),
          m_outputsRoot(std::move(outputsRoot)), m_policyId(std::move(policyId)) {}
    Bytes writeInputData() override;
    Bytes read(const Bytes& data) override { return data; }

private:
    Bytes m_global;
    std::uint64_t m_inputCount;
    Bytes m_inputsRoot;
    std::uint64_t m_outputCount;
    Bytes m_outputsRoot;
    Bytes m_policyId;
};

class BitcoinSignMessageOperation final : public LedgerInputOperation<Bytes> {
public:
    BitcoinSignMessageOperation(qvcommon::BIPPath path, std::uint64_t messageLength, Bytes chunksRoot)
        : LedgerInputOperation(0xE1, 0x10), m_path(std::move(path)), m_length(messageLength),
          m_root(std::move(chunksRoot)) {}
    Bytes writeInputData() override;
    Bytes read(const Bytes& data) override { return data; }

private:
    qvcommon::BIPPath m_path;
    std::uint64_t m_length;
    Bytes m_root;
};

// The host's answer to an interrupted request.
class ContinueInterruptedOperation final : public LedgerInputOperation<Bytes> {
public:
    explicit ContinueInterruptedOperation(Bytes response)
        : LedgerInputOperation(0xF8, 0x01), m_response(std::move(response)) {}
    Bytes writeInputData() override { return m_response; }
    Bytes read(const Bytes& data) override { return data; }

private:
    Bytes m_response;
};

} // namespace qv::ledger_bitcoin
