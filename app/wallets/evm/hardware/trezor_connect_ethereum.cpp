#include "wallets/evm/hardware/trezor_connect_ethereum.h"

#include "core/hardware_wallet_exceptions.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv::evmchain {

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kSignTransaction = QStringLiteral("ethereumSignTransaction");
const QString kSignMessage = QStringLiteral("ethereumSignMessage");
const QString kGetAddress = QStringLiteral("ethereumGetAddress");

QJsonObject transactionJson(const TrezorEthereumTransaction& tx) {
    QJsonObject out{{QStringLiteral("to"), tx.to},       {QStringLiteral("value"), tx.value},
                    {QStringLiteral("data"), tx.data},   {QStringLiteral("chainId"), tx.chainId},
                    {QStringLiteral("nonce"), tx.nonce}, {QStringLiteral("gasLimit"), tx.gasLimit}};
    if (tx.gasPrice)
        out.insert(QStringLiteral("gasPrice"), *tx.gasPrice);
    if (tx.maxFeePerGas)
        out.insert(QStringLiteral("maxFeePerGas"), *tx.maxFeePerGas);
    if (tx.maxPriorityFeePerGas)
        out.insert(QStringLiteral("maxPriorityFeePerGas"), *tx.maxPriorityFeePerGas);
    return out;
}

} // namespace

QCoro::Task<TrezorEthereumSignedTx>
TrezorConnectEthereum::ethereumSignTransaction(std::shared_ptr<TrezorConnect> connect, QString path,
                                               TrezorEthereumTransaction transaction) {
    QJsonObject params{{QStringLiteral("path"), path},
                       {QStringLiteral("transaction"), transactionJson(transaction)}};
    const std::optional<QJsonValue> payload = co_await connect->request(kSignTransaction, std::move(params));
    const QJsonObject answer = payload ? payload->toObject() : QJsonObject();
    TrezorEthereumSignedTx out{answer.value(QStringLiteral("v")).toString(),
                               answer.value(QStringLiteral("r")).toString(),
                               answer.value(QStringLiteral("s")).toString()};
    if (out.v.isEmpty() || out.r.isEmpty() || out.s.isEmpty())
        throw HardwareWalletResponseException(QStringLiteral("Trezor Suite returned no signature"));
    co_return out;
}

QCoro::Task<std::optional<QString>>
TrezorConnectEthereum::ethereumSignMessage(std::shared_ptr<TrezorConnect> connect, QString path,
                                           QString messageHex) {
    QJsonObject params{{QStringLiteral("path"), path},
                       {QStringLiteral("message"), messageHex},
                       {QStringLiteral("hex"), true}};
    const std::optional<QJsonValue> payload = co_await connect->request(kSignMessage, std::move(params));
    const QJsonValue signature =
        payload ? payload->toObject().value(QStringLiteral("signature")) : QJsonValue();
    if (!signature.isString())
        co_return std::nullopt;
    co_return signature.toString();
}

QCoro::Task<std::optional<std::vector<TrezorAddress>>>
TrezorConnectEthereum::ethereumGetAddressBundle(std::shared_ptr<TrezorConnect> connect,
                                                std::vector<TrezorGetAddressParams> bundle) {
    QJsonArray entries;
    for (const TrezorGetAddressParams& entry : bundle)
        entries.append(QJsonObject{{QStringLiteral("path"), entry.path},
                                   {QStringLiteral("showOnTrezor"), entry.showOnTrezor},
                                   {QStringLiteral("chunkify"), entry.chunkify}});
    QJsonObject params{{QStringLiteral("bundle"), entries}};
    const std::optional<QJsonValue> payload = co_await connect->request(kGetAddress, std::move(params));
    if (!payload || !payload->isArray())
        co_return std::nullopt;
    std::vector<TrezorAddress> out;
    for (const QJsonValue& entry : payload->toArray()) {
        TrezorAddress address;
        address.address = entry[QStringLiteral("address")].toString();
        for (const QJsonValue& level : entry[QStringLiteral("path")].toArray())
            address.path.push_back(level.toInteger());
        address.serializedPath = entry[QStringLiteral("serializedPath")].toString();
        out.push_back(std::move(address));
    }
    co_return out;
}

} // namespace qv::evmchain
