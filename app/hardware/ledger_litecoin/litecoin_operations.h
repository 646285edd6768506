#pragma once
// The Litecoin app's commands: each writes exactly one APDU (E0, INS, P1, P2, Lc, data), logged, and
// reads the transformed reply into its result. Callers with more data cut it into commands themselves.

#include "qvcommon/bytes.h"

#include <ledger_transport/ledger_transport.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::ledger_litecoin {

using qvcommon::Bytes;
using qvcommon::ByteView;

// E0 INS P1 P2 Lc data; data longer than one length byte can say is refused before anything is sent.
Bytes frameApdu(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, ByteView data);
// "[Ledger][<type>] => <apdu hex>"
void logApdu(const char* typeName, ByteView apdu);

// The package's own base of Litecoin commands.
template <class T> class LedgerInputOperation : public LedgerOperation<T> {
public:
    using Result = T;
    static constexpr std::uint8_t cla = 0xE0;

    explicit LedgerInputOperation(std::uint8_t ins) : m_ins(ins) {}
    virtual ~LedgerInputOperation() = default;

    std::uint8_t ins() const { return m_ins; }
    virtual const char* typeName() const = 0;
    virtual std::uint8_t p1() const = 0;
    virtual std::uint8_t p2() const = 0;
    virtual Bytes writeInputData() const = 0;

    std::vector<Bytes> write() override {
        Bytes apdu = frameApdu(m_ins, p1(), p2(), writeInputData());
        logApdu(typeName(), apdu);
        return {std::move(apdu)};
    }

private:
    std::uint8_t m_ins;
};

enum class AddressFormat { legacy, p2sh, bech32, cashaddr };

struct WalletAddress {
    std::string publicKey; // hex of the 65-byte uncompressed key
    std::string address;
    Bytes remaining; // the chain code (status bytes removed)
};

class LitecoinWalletAddressOperation : public LedgerInputOperation<WalletAddress> {
public:
    explicit LitecoinWalletAddressOperation(std::vector<std::uint32_t> elements)
        : LedgerInputOperation(0x40), m_elements(std::move(elements)) {}
    const char* typeName() const override { return "LitecoinWalletAddressOperation"; }
    std::uint8_t p1() const override { return 0x00; }
    // The app's bech32 format selector, whatever the display flag and format hold.
    std::uint8_t p2() const override { return 0x02; }
    Bytes writeInputData() const override;
    // L ‖ key (L bytes) ‖ A ‖ address (A bytes) ‖ chain code ‖ 90 00; every length is checked.
    WalletAddress read(const Bytes& transformed) override;

    bool display = false;
    AddressFormat format = AddressFormat::bech32;

private:
    std::vector<std::uint32_t> m_elements;
};

struct FirmwareVersion {};

class LitecoinAppConfigOperation : public LedgerInputOperation<FirmwareVersion> {
public:
    LitecoinAppConfigOperation() : LedgerInputOperation(0xC4) {}
    const char* typeName() const override { return "LitecoinAppConfigOperation"; }
    std::uint8_t p1() const override { return 0x00; }
    std::uint8_t p2() const override { return 0x00; }
    Bytes writeInputData() const override { return {}; }
    // The configuration is not decoded.
    FirmwareVersion read(const Bytes&) override { return {}; }
};

// A command whose reply is the transformed bytes as they come.
class LitecoinBytesOperation : public LedgerInputOperation<Bytes> {
public:
    using LedgerInputOperation::LedgerInputOperation;
    Bytes read(const Bytes& transformed) override { return Bytes(transformed.begin(), transformed.end()); }
};

class LitecoinGetTrustedInputOperation : public LitecoinBytesOperation {
public:
    LitecoinGetTrustedInputOperation(std::optional<std::uint32_t> inputIndex, Bytes block)
        : LitecoinBytesOperation(0x42), m_inputIndex(inputIndex), m_block(std::move(block)) {}
    const char* typeName() const override { return "LitecoinGetTrustedInputOperation"; }
    std::uint8_t p1() const override { return m_inputIndex ? 0x00 : 0x80; }
    std::uint8_t p2() const override { return 0x00; }
    // The first command starts with the spent output's index, big-endian.
    Bytes writeInputData() const override;

private:
    std::optional<std::uint32_t> m_inputIndex;
    Bytes m_block;
};

class LitecoinUntrustedHashTxInputStartOperation : public LitecoinBytesOperation {
public:
    LitecoinUntrustedHashTxInputStartOperation(bool isFirst, bool isNewTransaction, bool isCashAddr,
                                               bool isBip143, Bytes block)
        : LitecoinBytesOperation(0x44), m_isFirst(isFirst), m_isNewTransaction(isNewTransaction),
          m_isCashAddr(isCashAddr), m_isBip143(isBip143), m_block(std::move(block)) {}
    const char* typeName() const override { return "LitecoinUntrustedHashTxInputStartOperation"; }
    std::uint8_t p1() const override { return m_isFirst ? 0x00 : 0x80; }
    std::uint8_t p2() const override;
    Bytes writeInputData() const override { return m_block; }

private:
    bool m_isFirst;
    bool m_isNewTransaction;
    bool m_isCashAddr;
    bool m_isBip143;
    Bytes m_block;
};

class LitecoinUntrustedHashTxInputFinalizeOperation : public LitecoinBytesOperation {
public:
    explicit LitecoinUntrustedHashTxInputFinalizeOperation(std::vector<std::uint32_t> changePath)
        : LitecoinBytesOperation(0x4A), m_changePath(std::move(changePath)) {}
    const char* typeName() const override { return "LitecoinUntrustedHashTxInputFinalizeOperation"; }
    std::uint8_t p1() const override { return 0xFF; }
    std::uint8_t p2() const override { return 0x00; }
    Bytes writeInputData() const override;

private:
    std::vector<std::uint32_t> m_changePath;
};

// A whole APDU given by the caller, sent as it is.
class RawOperation : public LitecoinBytesOperation {
public:
    explicit RawOperation(Bytes apdu);
    const char* typeName() const override { return "RawOperation"; }
    std::uint8_t p1() const override { return m_apdu[2]; }
    std::uint8_t p2() const override { return m_apdu[3]; }
    Bytes writeInputData() const override { return Bytes(m_apdu.begin() + 5, m_apdu.end()); }
    std::vector<Bytes> write() override;

private:
    Bytes m_apdu;
};

class LitecoinUntrustedHashSignOperation : public LedgerInputOperation<Bytes> {
public:
    // The path as text, for the log; its elements for the command.
    LitecoinUntrustedHashSignOperation(std::string path, std::vector<std::uint32_t> elements)
        : LedgerInputOperation(0x48), m_path(std::move(path)), m_elements(std::move(elements)) {}
    const char* typeName() const override { return "LitecoinUntrustedHashSignOperation"; }
    std::uint8_t p1() const override { return 0x00; }
    std::uint8_t p2() const override { return 0x00; }
    // Packed path ‖ 00 (no validation code) ‖ lock time 0 ‖ sighash ALL.
    Bytes writeInputData() const override;
    std::vector<Bytes> write() override;
    // The DER signature and its sighash byte: the reply without its status, first byte set to 0x30.
    Bytes read(const Bytes& transformed) override;

private:
    std::string m_path;
    std::vector<std::uint32_t> m_elements;
};

} // namespace qv::ledger_litecoin
