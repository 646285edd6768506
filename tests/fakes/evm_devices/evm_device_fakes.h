#pragma once
// Software stand-ins for a Ledger, a BitBox02 and a Trezor holding one test seed: each answers in its
// device's layout and refuses, as the device would, a payload of the wrong form, a path outside the
// Ethereum tree or a chain id that the payload does not commit to.

#include "core_services/hardware/bitbox_manager.h"
#include "core_services/hardware/ethereum_ledger_app.h"
#include "core_services/hardware/trezor_connect.h"
#include "qvcommon/bytes.h"

#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace qv::test {

// The keys of the test seed by path.
class EvmDeviceKeys {
public:
    EvmDeviceKeys();
    qvcommon::SecureBytes keyAt(const std::string& path) const;
    // The EIP-55 address of a path.
    std::string addressAt(const std::string& path) const;

private:
    qvcommon::Bytes m_seed;
};

// What every fake logs: one entry per request, "<call> <path>".
struct EvmDeviceLog {
    std::vector<std::string> requests;
};

class FakeEthereumLedgerApp final : public EthereumLedgerApp {
public:
    FakeEthereumLedgerApp(std::string path, std::shared_ptr<EvmDeviceLog> log)
        : m_path(std::move(path)), m_log(std::move(log)) {}

    QCoro::Task<EthereumAppConfig> getAppConfig() override;
    QCoro::Task<std::vector<std::string>> getAccounts(std::string path) override;
    QCoro::Task<qvcommon::Bytes> signTransaction(qvcommon::Bytes payload) override;
    QCoro::Task<qvcommon::Bytes> signMessage(qvcommon::Bytes message) override;
    QCoro::Task<void> getAndProvideERC20TokenInformation(int chainId, std::string contract) override;

private:
    std::string m_path;
    std::shared_ptr<EvmDeviceLog> m_log;
    EvmDeviceKeys m_keys;
};

// A connection whose Ethereum app is the fake above; `installAppMaker` lets the signers make it.
class FakeEvmLedger final : public LedgerConnection {
public:
    std::shared_ptr<EvmDeviceLog> log = std::make_shared<EvmDeviceLog>();
    static void installAppMaker();

protected:
    // The fake answers through its app client, never in raw frames.
    QCoro::Task<qvcommon::Bytes> exchange(qvcommon::Bytes apdu) override;
    void close() override {}
};

class FakeEvmBitbox final : public BitboxManager {
public:
    std::shared_ptr<EvmDeviceLog> log = std::make_shared<EvmDeviceLog>();

    QCoro::Task<std::string> getBTCXPub(int coin, std::string keypath) override;
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<std::string> signBTCPsbt(int coin, std::string psbtBase64) override;
    QCoro::Task<qvcommon::Bytes> signBTCMessage(int coin, std::string keypath,
                                                qvcommon::Bytes message) override;
    QCoro::Task<std::string> getETHAddress(std::string keypath) override;
    QCoro::Task<qvcommon::Bytes> signETHMessage(std::string keypath, qvcommon::Bytes message) override;
    QCoro::Task<qvcommon::Bytes> signETHRLPTransaction(std::uint64_t chainId, std::string keypath,
                                                       std::string payloadHex, bool isEip1559) override;

private:
    EvmDeviceKeys m_keys;
};

class FakeEvmTrezor final : public TrezorConnect {
public:
    std::shared_ptr<EvmDeviceLog> log = std::make_shared<EvmDeviceLog>();
    // The transaction records as Trezor Suite received them.
    std::vector<QJsonObject> transactions;

    QCoro::Task<std::optional<QJsonValue>> request(QString method, QJsonObject params) override;

private:
    EvmDeviceKeys m_keys;
};

} // namespace qv::test
