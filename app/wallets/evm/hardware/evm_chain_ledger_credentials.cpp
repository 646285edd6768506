#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"

#include "core/hardware_wallet_exceptions.h"
#include "core/transaction_exceptions.h"
#include "core_services/print_v.h"

namespace qv::evmchain {

void EvmLedgerCredentials::setLedgerConnection(std::shared_ptr<LedgerConnection> connection,
                                               std::optional<QString> derivationPath) {
    m_connection = std::move(connection);
    const QString path = derivationPath.value_or(QString::fromLatin1(kDefaultEvmHardwarePath));
    m_app = EthereumLedgerApp::over(m_connection, path.toStdString());
}

bool EvmLedgerCredentials::isNotConnected() const {
    return !m_app || !m_connection || m_connection->isDisconnected();
}

QCoro::Task<void> EvmLedgerCredentials::provideERC20Info(QString contractAddress, int chainId) {
    if (isNotConnected())
        throw DeviceNotConnectedException();
    std::shared_ptr<EthereumLedgerApp> app = m_app;
    try {
        co_await app->getAndProvideERC20TokenInformation(chainId, contractAddress.toStdString());
    } catch (const std::exception& e) {
        printV(QStringLiteral("The Ledger did not take the token's description: %1")
                   .arg(QString::fromUtf8(e.what())));
        throw;
    }
}

QCoro::Task<DeviceSignature> EvmLedgerCredentials::signToSignature(qvcommon::Bytes payload,
                                                                   std::uint64_t chainId, bool isEip1559) {
    if (isNotConnected())
        throw DeviceNotConnectedException();
    std::shared_ptr<EthereumLedgerApp> app = m_app;
    const qvcommon::Bytes answer = co_await app->signTransaction(std::move(payload));
    if (answer.size() < 65)
        throw HardwareWalletResponseException(QStringLiteral("No Signature received from device!"));
    const std::uint8_t vd = answer[0];
    DeviceSignature signature{bigEndianInteger(answer, 1, 32), bigEndianInteger(answer, 33, 32), BigInt(vd)};
    if (!isEip1559)
        signature.v = legacyVFromDeviceByte(vd, chainId);
    co_return signature;
}

QCoro::Task<qvcommon::Bytes> EvmLedgerCredentials::signPersonalMessage(qvcommon::Bytes message) {
    if (isNotConnected())
        throw DeviceNotConnectedException();
    std::shared_ptr<EthereumLedgerApp> app = m_app;
    const qvcommon::Bytes answer = co_await app->signMessage(std::move(message));
    if (answer.size() < 65)
        throw HardwareWalletResponseException(QStringLiteral("No Signature received from device!"));
    qvcommon::Bytes out(answer.begin() + 1, answer.begin() + 65);
    out.push_back(answer[0]);
    co_return out;
}

} // namespace qv::evmchain
