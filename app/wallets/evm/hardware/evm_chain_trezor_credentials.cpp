#include "wallets/evm/hardware/evm_chain_trezor_credentials.h"

#include "core/hardware_wallet_exceptions.h"
#include "core/transaction_exceptions.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"
#include "wallets/evm/utils/rlp.h"

namespace qv::evmchain {

namespace {

BigInt hexInteger(QString text) {
    text = text.trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 64)
        throw HardwareWalletResponseException(
            QStringLiteral("Trezor Suite returned an unreadable signature"));
    for (QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            throw HardwareWalletResponseException(
                QStringLiteral("Trezor Suite returned an unreadable signature"));
    }
    return BigInt(QStringLiteral("0x%1").arg(text).toStdString());
}

} // namespace

void EvmTrezorCredentials::setTrezorConnect(std::shared_ptr<TrezorConnect> connect,
                                            std::optional<QString> derivationPath) {
    m_connect = std::move(connect);
    m_path = derivationPath.value_or(QString::fromLatin1(kDefaultEvmHardwarePath));
}

TrezorEthereumTransaction EvmTrezorCredentials::transactionOf(const qvcommon::Bytes& payload,
                                                              std::uint64_t chainId, bool isEip1559) {
    const std::size_t skip = isEip1559 && !payload.empty() ? 1 : 0;
    const rlp::Item list = rlp::decode(qvcommon::ByteView(payload.data() + skip, payload.size() - skip));
    const std::size_t needed = isEip1559 ? 8 : 6;
    if (!list.isList || list.items.size() < needed)
        throw HardwareWalletResponseException(QStringLiteral("Not a transaction to sign"));
    for (std::size_t i = 0; i < needed; ++i) {
        if (list.items[i].isList)
            throw HardwareWalletResponseException(QStringLiteral("Not a transaction to sign"));
    }
    // A type 2 list writes its items with "0x" (an empty one is "0x"); a legacy list without.
    auto item = [&](std::size_t i) {
        const QString hex = QString::fromStdString(qvcommon::toHex(list.items[i].bytes));
        return isEip1559 ? QStringLiteral("0x") + hex : hex;
    };
    TrezorEthereumTransaction tx;
    if (isEip1559) {
        // The whole first item: a one-byte reading would name another chain past id 255.
        tx.chainId =
            bigEndianInteger(list.items[0].bytes, 0, list.items[0].bytes.size()).convert_to<qint64>();
        tx.nonce = item(1);
        tx.maxPriorityFeePerGas = item(2);
        tx.maxFeePerGas = item(3);
        tx.gasLimit = item(4);
        tx.to = item(5);
        tx.value = item(6);
        tx.data = item(7);
    } else {
        tx.chainId = static_cast<qint64>(chainId);
        tx.nonce = item(0);
        tx.gasPrice = item(1);
        tx.gasLimit = item(2);
        tx.to = item(3);
        tx.value = item(4);
        tx.data = item(5);
    }
    return tx;
}

QCoro::Task<DeviceSignature> EvmTrezorCredentials::signToSignature(qvcommon::Bytes payload,
                                                                   std::uint64_t chainId, bool isEip1559) {
    if (!m_connect)
        throw DeviceNotConnectedException();
    std::shared_ptr<TrezorConnect> connect = m_connect;
    TrezorEthereumTransaction tx = transactionOf(payload, chainId, isEip1559);
    const TrezorEthereumSignedTx answer =
        co_await TrezorConnectEthereum::ethereumSignTransaction(connect, m_path, std::move(tx));
    co_return DeviceSignature{hexInteger(answer.r), hexInteger(answer.s), hexInteger(answer.v)};
}

QCoro::Task<qvcommon::Bytes> EvmTrezorCredentials::signPersonalMessage(qvcommon::Bytes message) {
    if (!m_connect)
        throw DeviceNotConnectedException();
    std::shared_ptr<TrezorConnect> connect = m_connect;
    QString hex = QString::fromStdString(qvcommon::toHex(message));
    const std::optional<QString> signature =
        co_await TrezorConnectEthereum::ethereumSignMessage(connect, m_path, std::move(hex));
    if (!signature)
        co_return qvcommon::Bytes{};
    QString text = signature->trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    try {
        co_return qvcommon::fromHex(text.toStdString());
    } catch (const std::exception&) {
        throw HardwareWalletResponseException(
            QStringLiteral("Trezor Suite returned an unreadable signature"));
    }
}

} // namespace qv::evmchain
