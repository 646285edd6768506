#pragma once
// Per-device fakes on one software signer (keys from a test seed). Each checks its requests as the
// device would and signs with the same keys.

#include "core/qova_exception.h"
#include "core_services/hardware/bitbox_manager.h"
#include "core_services/hardware/litecoin_ledger_app.h"
#include "core_services/hardware/trezor_bitcoin.h"
#include "core_services/hardware/trezor_connect.h"
#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"

#include "ledger/bitcoin/fake_bitcoin_app.h"
#include "ledger/fake_ledger.h"
#include "psbt/bip_path.h"
#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace qv::test {

// One signature a software signer made for a PSBT input.
struct SoftwareSignature {
    std::size_t inputIndex = 0;
    qvcommon::Bytes pubkey;
    qvcommon::Bytes signature;
};

struct SoftwareKeys {
    qvcommon::bip32::ExtendedKey root = qvcommon::bip32::ExtendedKey::fromSeed(
        qvcommon::fromHex("fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a87"
                          "84817e7b7875726f6c696663605d5a5754514e4b484542"));

    qvcommon::Bytes fingerprint() const {
        const std::uint32_t f = root.fingerprint();
        return {static_cast<std::uint8_t>(f >> 24), static_cast<std::uint8_t>(f >> 16),
                static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)};
    }
    std::string xpub(const std::string& path, std::uint32_t version = qvcommon::bip32::kXpubVersion) const {
        return root.derivePath(path).neutered().toXpub(version);
    }
    // The P2WPKH address of child 0/0 of an account, derived here independently of the services.
    std::string firstAddress(const std::string& accountPath, const std::string& hrp) const;
    // DER signatures (with SIGHASH_ALL) for every P2WPKH input whose derivation carries this
    // device's fingerprint; a derivation key that does not match the path is refused.
    std::vector<SoftwareSignature> signPsbt(const qvcommon::PsbtV2& psbt) const;
};

// A fake Ledger running the Bitcoin app on the software keys, and the app's client over it.
struct FakeBitcoinLedger {
    FakeBitcoinLedger();

    SoftwareKeys keys;
    FakeLedgerBackend backend;
    std::shared_ptr<FakeLedgerDevice> device;
    std::shared_ptr<FakeBitcoinApp> bitcoin;
    std::shared_ptr<ledger_bitcoin::BitcoinLedgerApp> app;

    int fingerprintRequests() const;
    // The path of every message signing request, as the device read it.
    std::vector<std::string> messagePaths() const;
};

class FakeLitecoinLedgerApp : public LitecoinLedgerApp {
public:
    SoftwareKeys keys;
    int configRequests = 0;
    std::vector<std::uint32_t> versions;
    struct Call {
        std::vector<std::string> additionals;
        std::optional<std::string> changePath;
        std::vector<LedgerTransactionInput> inputs;
        std::vector<LedgerTransactionOutput> outputs;
    };
    std::vector<Call> calls;

    QCoro::Task<LedgerAppConfig> getAppConfig() override;
    QCoro::Task<std::string> getXPubKey(std::string path, std::uint32_t xpubVersion) override;
    QCoro::Task<std::string> createTransaction(std::vector<std::string> additionals,
                                               std::optional<std::string> changePath,
                                               std::vector<LedgerTransactionInput> inputs,
                                               std::vector<LedgerTransactionOutput> outputs) override;
};

class FakeTrezorBitcoin : public TrezorBitcoin {
public:
    SoftwareKeys keys;
    std::vector<std::pair<std::string, bool>> publicKeyRequests;
    std::vector<std::string> messagePaths;
    struct Call {
        std::vector<TrezorTxInput> inputs;
        std::uint32_t lockTime;
        std::vector<TrezorTxOutput> outputs;
        std::map<std::string, TrezorPrevTx> prevTxs;
        std::uint32_t version;
    };
    std::vector<Call> calls;

    QCoro::Task<TrezorPublicKey> getPublicKey(std::string path, bool ignoreXpubMagic) override;
    QCoro::Task<qvcommon::Bytes> signMessage(std::string path, qvcommon::Bytes message) override;
    QCoro::Task<qvcommon::Bytes> signTransaction(std::vector<TrezorTxInput> inputs, std::uint32_t lockTime,
                                                 std::vector<TrezorTxOutput> outputs,
                                                 std::map<std::string, TrezorPrevTx> prevTxs,
                                                 std::uint32_t version) override;
};

// Trezor Suite: answers each method with canned JSON made by `answer`.
class FakeTrezorConnect : public TrezorConnect {
public:
    std::function<std::optional<QJsonValue>(const QString&, const QJsonObject&)> answer;
    std::vector<std::pair<QString, QJsonObject>> requests;

    QCoro::Task<std::optional<QJsonValue>> request(QString method, QJsonObject params) override;
};

class FakeBitbox : public BitboxManager {
public:
    SoftwareKeys keys;
    std::vector<int> coins;
    std::vector<std::string> receivedPsbts; // Base64 as sent
    std::vector<std::string> messagePaths;
    std::optional<qvcommon::Bytes> fingerprintAnswer; // set: the device answers this instead of its own

    QCoro::Task<std::string> getBTCXPub(int coin, std::string keypath) override;
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<std::string> signBTCPsbt(int coin, std::string psbtBase64) override;
    QCoro::Task<qvcommon::Bytes> signBTCMessage(int coin, std::string keypath,
                                                qvcommon::Bytes message) override;
    // The Bitcoin services never ask for Ethereum: these fail the test that does.
    QCoro::Task<std::string> getETHAddress(std::string keypath) override;
    QCoro::Task<qvcommon::Bytes> signETHMessage(std::string keypath, qvcommon::Bytes message) override;
    QCoro::Task<qvcommon::Bytes> signETHRLPTransaction(std::uint64_t chainId, std::string keypath,
                                                       std::string payloadHex, bool isEip1559) override;
};

} // namespace qv::test
