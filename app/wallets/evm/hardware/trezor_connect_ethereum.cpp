#include "wallets/evm/hardware/trezor_connect_ethereum.h"

#include "core/hardware_wallet_exceptions.h"

#include <QJsonObject>

namespace qv::evmchain {

using trezorconnect::OrderedJsonObject;

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kSignTransaction = QStringLiteral("ethereumSignTransaction");
const QString kSignMessage = QStringLiteral("ethereumSignMessage");
const QString kGetAddress = QStringLiteral("ethereumGetAddress");

OrderedJsonObject transactionJson(const TrezorEthereumTransaction& tx) {
    OrderedJsonObject out;
    out.add(QStringLiteral("to"), tx.to)
        .add(QStringLiteral("value"), tx.value)
        .add(QStringLiteral("data"), tx.data)
        .add(QStringLiteral("chainId"), tx.chainId)
        .add(QStringLiteral("nonce"), tx.nonce)
        .add(QStringLiteral("gasLimit"), tx.gasLimit);
    // Trezor Connect tells a legacy from a fee-market transaction by which fee keys are present.
    if (tx.gasPrice)
        out.add(QStringLiteral("gasPrice"), *tx.gasPrice);
    if (tx.maxFeePerGas)
        out.add(QStringLiteral("maxFeePerGas"), *tx.maxFeePerGas);
    if (tx.maxPriorityFeePerGas)
        out.add(QStringLiteral("maxPriorityFeePerGas"), *tx.maxPriorityFeePerGas);
    return out;
}

TrezorEthereumSignedTx signedTxOf(const std::optional<QJsonValue>& payload) {
    if (!payload)
        throw HardwareWalletResponseException(QStringLiteral("Trezor Connect returned no signature"));
    return TrezorEthereumSignedTx::fromJson(*payload);
}

std::optional<QString> signatureOf(const std::optional<QJsonValue>& payload) {
    if (!payload)
        return std::nullopt;
    return TrezorMessageSignature::fromJson(*payload).signature;
}

std::optional<std::vector<TrezorAddress>> addressesOf(const std::optional<QJsonValue>& payload) {
    if (!payload)
        return std::nullopt;
    return trezorconnect::bundleOf<TrezorAddress>(*payload, QStringLiteral("addresses"));
}

} // namespace

QByteArray TrezorConnectEthereum::signTransactionParams(const QString& path,
                                                        const TrezorEthereumTransaction& transaction) {
    OrderedJsonObject params;
    params.add(QStringLiteral("path"), path).add(QStringLiteral("transaction"), transactionJson(transaction));
    return params.text();
}

QByteArray TrezorConnectEthereum::signMessageParams(const QString& path, const QString& messageHex) {
    OrderedJsonObject params;
    params.add(QStringLiteral("path"), path)
        .add(QStringLiteral("message"), messageHex)
        .add(QStringLiteral("hex"), true);
    return params.text();
}

QByteArray TrezorConnectEthereum::getAddressBundleParams(const std::vector<TrezorGetAddressParams>& bundle) {
    std::vector<OrderedJsonObject> entries;
    for (const TrezorGetAddressParams& entry : bundle) {
        OrderedJsonObject e;
        e.add(QStringLiteral("path"), entry.path)
            .add(QStringLiteral("showOnTrezor"), entry.showOnTrezor)
            .add(QStringLiteral("chunkify"), entry.chunkify);
        entries.push_back(std::move(e));
    }
    OrderedJsonObject params;
    params.addRaw(QStringLiteral("bundle"), trezorconnect::jsonArrayText(entries));
    return params.text();
}

QCoro::Task<TrezorEthereumSignedTx>
TrezorConnectEthereum::ethereumSignTransaction(std::shared_ptr<TrezorConnect> connect, QString path,
                                               TrezorEthereumTransaction transaction) {
    QByteArray params = signTransactionParams(path, transaction);
    const std::optional<QJsonValue> payload =
        co_await connect->requestJson(kSignTransaction, std::move(params));
    co_return signedTxOf(payload);
}

QCoro::Task<std::optional<QString>>
TrezorConnectEthereum::ethereumSignMessage(std::shared_ptr<TrezorConnect> connect, QString path,
                                           QString messageHex) {
    QByteArray params = signMessageParams(path, messageHex);
    const std::optional<QJsonValue> payload = co_await connect->requestJson(kSignMessage, std::move(params));
    co_return signatureOf(payload);
}

QCoro::Task<std::optional<std::vector<TrezorAddress>>>
TrezorConnectEthereum::ethereumGetAddressBundle(std::shared_ptr<TrezorConnect> connect,
                                                std::vector<TrezorGetAddressParams> bundle) {
    QByteArray params = getAddressBundleParams(bundle);
    const std::optional<QJsonValue> payload = co_await connect->requestJson(kGetAddress, std::move(params));
    co_return addressesOf(payload);
}

} // namespace qv::evmchain
