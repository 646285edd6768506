#include "wallets/evm/hardware/evm_chain_bitbox_credentials.h"

#include "core/hardware_wallet_exceptions.h"
#include "core/transaction_exceptions.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"

namespace qv::evmchain {

void EvmBitboxCredentials::setBitbox(std::shared_ptr<BitboxManager> manager,
                                     std::optional<QString> derivationPath) {
    m_manager = std::move(manager);
    m_path = derivationPath.value_or(QString::fromLatin1(kDefaultEvmHardwarePath));
}

QCoro::Task<DeviceSignature> EvmBitboxCredentials::signToSignature(qvcommon::Bytes payload,
                                                                   std::uint64_t chainId, bool isEip1559) {
    if (!m_manager)
        throw DeviceNotConnectedException();
    std::shared_ptr<BitboxManager> manager = m_manager;
    // The device takes a type 2 list without its type byte.
    const std::size_t skip = isEip1559 && !payload.empty() ? 1 : 0;
    std::string hex = qvcommon::toHex(qvcommon::ByteView(payload.data() + skip, payload.size() - skip));
    const qvcommon::Bytes answer =
        co_await manager->signETHRLPTransaction(chainId, m_path.toStdString(), std::move(hex), isEip1559);
    if (answer.size() < 65)
        throw HardwareWalletResponseException(QStringLiteral("No Signature received from device!"));
    const std::uint8_t vd = answer.back();
    DeviceSignature signature{bigEndianInteger(answer, 0, 32), bigEndianInteger(answer, 32, 32), BigInt(vd)};
    if (!isEip1559)
        signature.v = legacyVFromDeviceByte(vd, chainId);
    co_return signature;
}

QCoro::Task<qvcommon::Bytes> EvmBitboxCredentials::signPersonalMessage(qvcommon::Bytes message) {
    if (!m_manager)
        throw DeviceNotConnectedException();
    std::shared_ptr<BitboxManager> manager = m_manager;
    co_return co_await manager->signETHMessage(m_path.toStdString(), std::move(message));
}

} // namespace qv::evmchain
