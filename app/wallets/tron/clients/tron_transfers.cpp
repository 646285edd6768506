// The transfer half of TronClient: fee limits, estimates, signing and broadcasting.

#include "core/transaction_exceptions.h"
#include "core_services/print_v.h"
#include "wallets/tron/chain/tron_address.h"
#include "wallets/tron/chain/tron_keys.h"
#include "wallets/tron/clients/tron_client.h"
#include "wallets/tron/default_tron_tokens.h"
#include "wallets/tron/tron_exception.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <QDateTime>
#include <QJsonDocument>

namespace qv::tronwallet {

namespace {

// A native transfer whose fee comes out as nothing still carries this cap.
constexpr qint64 kDefaultNativeFeeLimit = 269000;
constexpr qint64 kExpiryMs = TronClient::kTransactionLifetimeMs;
// Below this much free bandwidth a send-all leaves room for the fee.
constexpr qint64 kSendAllBandwidth = 269;
constexpr qint64 kSendAllMargin = 5000;

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString trx(qint64 sun) {
    return QString::fromStdString(tronchain::sunToTrxText(sun));
}

std::optional<qint64> product(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

std::optional<qint64> sum(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

const QString& tokenRequestFailure() {
    static const QString message =
        QStringLiteral("An error occurred while creating the transfer request. Please try again.");
    return message;
}

QString whole(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QCoro::Task<std::optional<qint64>> TronClient::priceFeeLimit(tronchain::RawData raw, QString ownerAddress,
                                                             qint64 energyUsed, bool isEstimatedFeeFlow) {
    try {
        const QMap<QString, qint64> parameters = co_await getChainParameters();
        const auto price = [&](const char* name) {
            const QString key = QString::fromLatin1(name);
            if (!parameters.contains(key) || parameters.value(key) < 0)
                throw TronAnswerException(QStringLiteral("The node gives no %1").arg(key));
            return parameters.value(key);
        };
        const qint64 bandwidthPrice = price("getTransactionFee");
        printV(QStringLiteral("BandWidth In Sun: %1").arg(bandwidthPrice));
        const qint64 energyPrice = price("getEnergyFee");
        printV(QStringLiteral("Energy In Sun: %1").arg(energyPrice));
        const qint64 neededBandwidth = tronchain::bandwidthOf(raw);
        printV(QStringLiteral("Initial Needed Bandwidth: %1").arg(neededBandwidth));
        printV(QStringLiteral("Initial Needed Energy: %1").arg(energyUsed));
        const AccountResource resource = co_await getAccountResource(ownerAddress);
        const qint64 accountEnergy = resource.energy();
        printV(QStringLiteral("Account resource energy: %1").arg(accountEnergy));
        printV(QStringLiteral("Needed Energy after deducting from account resource energy: %1")
                   .arg(energyUsed - accountEnergy));
        const qint64 available = resource.availableBandwidth();
        printV(QStringLiteral("Account resource bandwidth: %1").arg(available));
        qint64 chargedBandwidth = neededBandwidth;
        if (available >= neededBandwidth && !isEstimatedFeeFlow) {
            chargedBandwidth = 0;
            printV(QStringLiteral("Account has more bandwidth than required"));
        }
        const auto energyBurn = product(energyPrice, std::max<qint64>(0, energyUsed - accountEnergy));
        const auto bandwidthBurn = product(chargedBandwidth, bandwidthPrice);
        if (!energyBurn || !bandwidthBurn)
            throw TronAnswerException(QStringLiteral("The node's prices are out of range"));
        printV(QStringLiteral("Energy Burn: %1").arg(*energyBurn));
        printV(QStringLiteral("Bandwidth Burn: %1").arg(*bandwidthBurn));
        auto total = sum(*energyBurn, *bandwidthBurn);
        if (!total)
            throw TronAnswerException(QStringLiteral("The node's prices are out of range"));
        printV(QStringLiteral("Total Burn: %1").arg(*total));
        if (!raw.data.empty())
            total = sum(*total, price("getMemoFee"));
        if (!total)
            throw TronAnswerException(QStringLiteral("The node's prices are out of range"));
        printV(QStringLiteral("Final total burn: %1").arg(*total));
        co_return total;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Tron fee limit not priced: %1").arg(text(e)));
    }
    co_return std::nullopt;
}

QCoro::Task<qint64> TronClient::getFeeLimit(tronchain::RawData raw, QString ownerAddress, qint64 energyUsed,
                                            bool isEstimatedFeeFlow) {
    const auto fee =
        co_await priceFeeLimit(std::move(raw), std::move(ownerAddress), energyUsed, isEstimatedFeeFlow);
    co_return fee.value_or(0);
}

QCoro::Task<tronchain::RawData> TronClient::nativeRawData(QString owner, QString destination,
                                                          qint64 amountSun) {
    const NowBlock block = co_await getNowBlock();
    tronchain::RawData raw;
    tronchain::setReferenceBlock(raw, block.blockId);
    const qint64 now = m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
    raw.expiration = now + kExpiryMs;
    // The block's time, not the device's: the node compares it with its own chain.
    raw.timestamp = block.timestamp;
    raw.contracts.push_back(
        tronchain::packTransfer({tronchain::requireAddress(owner.toStdString()),
                                 tronchain::requireAddress(destination.toStdString()), amountSun}));
    co_return raw;
}

QCoro::Task<qint64> TronClient::getEstimatedFee(QString ownerAddress) {
    const tronchain::RawData raw = co_await nativeRawData(ownerAddress, ownerAddress, 1000000000);
    const qint64 fee = co_await getFeeLimit(raw, ownerAddress, 0, true);
    m_lastNativeFeeEstimate = fee;
    co_return fee;
}

QCoro::Task<qint64> TronClient::getTRCEstimatedFee(QString ownerAddress) {
    const QString usdt = DefaultTronTokens::usdt()->contractAddress();
    const qvcommon::Bytes owner = tronchain::requireAddress(ownerAddress.toStdString());
    const qvcommon::Bytes data = tronchain::trc20TransferData(owner, 0);
    const ConstantCall call = co_await triggerConstantContract(ownerAddress, usdt, data);
    if (!call.success || !call.transaction.contains(QStringLiteral("raw_data"))) {
        printV(QStringLiteral("Tron TRC20 error: %1 \n %2").arg(call.errorText, whole(call.transaction)));
        throw TronAnswerException(QStringLiteral("The node built no token transfer: %1").arg(call.errorText));
    }
    const qint64 now = m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
    const tronchain::RawData raw =
        checkedCallRawData(call.transaction, owner, tronchain::requireAddress(usdt.toStdString()), data, now);
    const qint64 fee = co_await getFeeLimit(raw, ownerAddress, call.energyUsed, true);
    co_return fee;
}

QCoro::Task<tronchain::RawData> TronClient::signableTrcRawData(QString owner, QString contract,
                                                               QString destination, BigInt amount,
                                                               qint64 trxBalanceSun) {
    if (amount < 0 || amount > BigInt(std::numeric_limits<std::uint64_t>::max()))
        throw TransactionGenerationException(tokenRequestFailure());
    const qvcommon::Bytes ownerBytes = tronchain::requireAddress(owner.toStdString());
    const qvcommon::Bytes contractBytes = tronchain::requireAddress(contract.toStdString());
    const qvcommon::Bytes data = tronchain::trc20TransferData(
        tronchain::requireAddress(destination.toStdString()), static_cast<std::uint64_t>(amount));
    const ConstantCall call = co_await triggerConstantContract(owner, contract, data);
    if (!call.success || !call.transaction.contains(QStringLiteral("raw_data"))) {
        printV(QStringLiteral("Tron TRC20 error: %1 \n %2").arg(call.errorText, whole(call.transaction)));
        throw TransactionGenerationException(tokenRequestFailure());
    }
    tronchain::RawData raw;
    try {
        const qint64 now = m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
        // Only the call the wallet asked for is signed, in the wallet's own encoding.
        raw = checkedCallRawData(call.transaction, ownerBytes, contractBytes, data, now);
    } catch (const TronAnswerException& e) {
        printV(QStringLiteral("Tron TRC20 error: %1 \n %2").arg(e.message(), whole(call.transaction)));
        throw TransactionGenerationException(
            QStringLiteral("The node answered with a transfer other than the one asked for, so nothing was "
                           "signed. Please try again or choose another node."));
    }
    const auto fee = co_await priceFeeLimit(raw, owner, call.energyUsed);
    if (!fee)
        // Without a fee limit the call runs out of energy on chain and the bandwidth is still burnt.
        throw TransactionGenerationException(
            QStringLiteral("The fee of this token transfer could not be worked out, so it was not signed. "
                           "Please try again."));
    if (trxBalanceSun < *fee)
        throw TransactionGenerationException(
            QStringLiteral(
                "You don't have enough TRX to cover the transaction fee for this transaction. Please "
                "top up. Transaction fee: %1 TRX")
                .arg(trx(*fee)));
    raw.feeLimit = *fee;
    co_return raw;
}

QCoro::Task<std::shared_ptr<PendingTronTransaction>>
TronClient::signTransaction(Money amount, qvcommon::SecureBytes privateKey, bool sendAll, QString destination,
                            qint64 trxBalanceSun) {
    const QString owner = QString::fromStdString(tronchain::addressOf(privateKey));
    const QString to = QString::fromStdString(tronchain::base58FromAny(destination.toStdString()));
    const auto token = std::dynamic_pointer_cast<const TronToken>(amount.currency());
    tronchain::RawData raw;
    qint64 fee = 0;
    if (!token) {
        if (sendAll) {
            const AccountResource resource = co_await getAccountResource(owner);
            if (resource.availableBandwidth() < kSendAllBandwidth) {
                // The amount leaves room for the burnt bandwidth; without an estimate yet, one is made.
                if (m_lastNativeFeeEstimate == 0) {
                    const qint64 estimate = co_await getEstimatedFee(owner);
                    (void)estimate;
                }
                amount = amount.copyWith(amount.amount() - m_lastNativeFeeEstimate - kSendAllMargin);
            }
        }
        if (amount.amount() <= 0 || amount.amount() > BigInt(std::numeric_limits<qint64>::max()))
            throw TransactionGenerationException(
                QStringLiteral("You don't have enough TRX to cover the transaction fee for this transaction. "
                               "Please top up.\nTransaction fee: %1 TRX")
                    .arg(trx(m_lastNativeFeeEstimate + kSendAllMargin)));
        const qint64 sun = static_cast<qint64>(amount.amount());
        raw = co_await nativeRawData(owner, to, sun);
        fee = co_await getFeeLimit(raw, owner);
        // The amount counts too: a node refuses a transfer the balance cannot pay with its fee.
        if (BigInt(trxBalanceSun) < BigInt(sun) + fee)
            throw TransactionGenerationException(
                QStringLiteral("You don't have enough TRX to cover the transaction fee for this transaction. "
                               "Please top up.\nTransaction fee: %1 TRX")
                    .arg(trx(fee)));
        raw.feeLimit = fee == 0 ? kDefaultNativeFeeLimit : fee;
    } else {
        raw =
            co_await signableTrcRawData(owner, token->contractAddress(), to, amount.amount(), trxBalanceSun);
    }
    const qvcommon::Hash256 digest = qvcommon::sha256(tronchain::encode(raw));
    qvcommon::Bytes signature = tronchain::signDigest(privateKey, digest);
    qvcommon::Bytes signedTransaction = tronchain::encode(tronchain::Transaction{raw, {signature}});
    const auto trxCurrency = CryptoCurrency::deserialize(currency_raw::trx);
    auto send = [this, signedTransaction]() { return sendTransaction(signedTransaction); };
    co_return std::make_shared<PendingTronTransaction>(
        std::move(send), std::move(signedTransaction), std::move(signature), amount,
        Money::fromInt(raw.feeLimit, trxCurrency), QString::fromStdString(tronchain::transactionId(raw)));
}

QCoro::Task<QString> TronClient::sendTransaction(qvcommon::Bytes signedTransaction) {
    QString failure;
    try {
        const BroadcastResult result = co_await broadcastHex(signedTransaction);
        if (!result.accepted)
            throw TransactionSendingException(result.errorText);
        const bool validId =
            result.txid.size() == 64 && std::all_of(result.txid.begin(), result.txid.end(), [](QChar c) {
                return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            });
        if (!validId)
            throw TransactionSendingException(
                QStringLiteral("The node accepted the transaction without its id"));
        co_return result.txid.toLower();
    } catch (const std::exception& e) {
        failure = text(e);
    }
    printV(QStringLiteral("Send block Exception: %1").arg(failure));
    throw TransactionSendingException(failure);
}

} // namespace qv::tronwallet
