#include "wallets/tron/clients/tron_client.h"

#include "core_services/print_v.h"
#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/tron_exception.h"

#include "qvcommon/encoding.h"

namespace qv::tronwallet {

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

qvcommon::Bytes addressBytes(const QString& address) {
    return tronchain::requireAddress(address.toStdString());
}

} // namespace

bool TronClient::connect(const Node& node) {
    try {
        const QString scheme = node.useSSL.value_or(false) ? QStringLiteral("https") : QStringLiteral("http");
        m_provider = std::make_unique<TronHttpProvider>(scheme + QStringLiteral("://") + node.uriRaw(),
                                                        m_requestTimeout, m_http);
        return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron node set-up failed: %1").arg(text(e)));
        return false;
    }
}

TronHttpProvider& TronClient::provider() {
    if (!m_provider)
        throw TronNotConnectedException();
    return *m_provider;
}

QCoro::Task<qint64> TronClient::getBalance(QString address, bool throwOnError) {
    try {
        TronHttpProvider& node = provider();
        const QString path = key("wallet/getaccount");
        const QJsonObject body{{key("address"), address}, {key("visible"), true}};
        const QJsonObject answer = co_await node.post(path, body);
        co_return readAccountBalance(answer);
    } catch (const std::exception& e) {
        if (throwOnError)
            throw;
        printV(QStringLiteral("Tron balance read failed: %1").arg(text(e)));
    }
    co_return 0;
}

QCoro::Task<TronBalance> TronClient::fetchTronTokenBalances(QString ownerAddress, QString contractAddress,
                                                            CryptoCurrency::Ptr currency, bool throwOnError) {
    try {
        const qvcommon::Bytes data = tronchain::trc20BalanceOfData(addressBytes(ownerAddress));
        const ConstantCall call = co_await triggerConstantContract(ownerAddress, contractAddress, data);
        if (!call.success)
            throw TronAnswerException(QStringLiteral("balanceOf failed: %1").arg(call.errorText));
        BigInt amount = 0;
        if (call.firstResult && !call.firstResult->empty()) {
            const auto values =
                qvcommon::abi::decode({qvcommon::abi::Type::parse("uint256")}, *call.firstResult);
            amount = values.at(0).asInteger();
        }
        co_return TronBalance(Money::fromInt(amount, currency));
    } catch (const std::exception& e) {
        if (throwOnError)
            throw;
        printV(QStringLiteral("Tron token balance read failed: %1").arg(text(e)));
    }
    co_return TronBalance(Money::zero(currency));
}

QCoro::Task<std::optional<qvcommon::abi::Value>> TronClient::getTokenDetail(QString function,
                                                                            QString outputType,
                                                                            QString ownerAddress,
                                                                            QString contractAddress) {
    try {
        const qvcommon::Bytes data = qvcommon::abi::selector((function + QStringLiteral("()")).toStdString());
        const ConstantCall call = co_await triggerConstantContract(ownerAddress, contractAddress, data);
        if (!call.success)
            throw TronAnswerException(call.errorText);
        if (!call.firstResult || call.firstResult->empty())
            co_return std::nullopt;
        auto values =
            qvcommon::abi::decode({qvcommon::abi::Type::parse(outputType.toStdString())}, *call.firstResult);
        co_return values.at(0);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Erorr fetching detail: %1").arg(text(e)));
    }
    co_return std::nullopt;
}

QCoro::Task<std::shared_ptr<TronToken>> TronClient::getTronToken(QString contractAddress,
                                                                 QString ownerAddress) {
    try {
        const QString base58 =
            QString::fromStdString(tronchain::base58FromAny(contractAddress.toStdString()));
        const auto name = co_await getTokenDetail(key("name"), key("string"), ownerAddress, base58);
        const auto symbol = co_await getTokenDetail(key("symbol"), key("string"), ownerAddress, base58);
        const auto decimals = co_await getTokenDetail(key("decimals"), key("uint256"), ownerAddress, base58);
        TronToken::Args args;
        args.contractAddress = base58;
        args.name = name ? QString::fromStdString(name->asText()) : QString();
        args.symbol = symbol ? QString::fromStdString(symbol->asText()) : QString();
        if (decimals) {
            // A token with more than 77 decimals could not show one unit; no real token has them.
            if (decimals->asInteger() > 77)
                throw TronAnswerException(QStringLiteral("The token reports %1 decimals")
                                              .arg(QString::fromStdString(decimals->asInteger().str())));
            args.decimal = static_cast<int>(decimals->asInteger());
        }
        co_return std::make_shared<TronToken>(std::move(args));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron token look-up failed: %1").arg(text(e)));
    }
    co_return std::shared_ptr<TronToken>();
}

QCoro::Task<AccountResource> TronClient::getAccountResource(QString address) {
    TronHttpProvider& node = provider();
    const QString path = key("wallet/getaccountresource");
    const QJsonObject body{{key("address"), address}, {key("visible"), true}};
    const QJsonObject answer = co_await node.post(path, body);
    co_return readAccountResource(answer);
}

QCoro::Task<QMap<QString, qint64>> TronClient::getChainParameters() {
    TronHttpProvider& node = provider();
    const QString path = key("wallet/getchainparameters");
    const QJsonObject answer = co_await node.get(path);
    co_return readChainParameters(answer);
}

QCoro::Task<NowBlock> TronClient::getNowBlock() {
    TronHttpProvider& node = provider();
    const QString path = key("wallet/getnowblock");
    const QJsonObject answer = co_await node.post(path, QJsonObject());
    co_return readNowBlock(answer);
}

QCoro::Task<ConstantCall> TronClient::triggerConstantContract(QString ownerAddress, QString contractAddress,
                                                              qvcommon::Bytes callData) {
    TronHttpProvider& node = provider();
    const QString path = key("wallet/triggerconstantcontract");
    const QJsonObject body{{key("owner_address"), ownerAddress},
                           {key("contract_address"), contractAddress},
                           {key("data"), QString::fromStdString(qvcommon::toHex(callData))},
                           {key("visible"), true}};
    const QJsonObject answer = co_await node.post(path, body);
    co_return readConstantCall(answer);
}

QCoro::Task<TransactionInfoAnswer> TronClient::getTransactionInfo(QString id) {
    TronHttpProvider& node = provider();
    const QString path = key("wallet/gettransactioninfobyid");
    const QJsonObject body{{key("value"), id}};
    const QJsonObject answer = co_await node.post(path, body);
    co_return readTransactionInfo(answer, id);
}

QCoro::Task<BroadcastResult> TronClient::broadcastHex(qvcommon::Bytes signedTransaction) {
    TronHttpProvider& node = provider();
    const QString path = key("wallet/broadcasthex");
    const QJsonObject body{{key("transaction"), QString::fromStdString(qvcommon::toHex(signedTransaction))}};
    const QJsonObject answer = co_await node.post(path, body);
    co_return readBroadcast(answer);
}

} // namespace qv::tronwallet
