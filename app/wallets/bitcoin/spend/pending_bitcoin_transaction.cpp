#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"

#include "core/qova_exception.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/electrum/electrum_client.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "qvcommon/encoding.h"

#include <QDateTime>

#include <memory>

namespace qv {

QString publicKeyHashOf(const QString& address, const btc::Network& network) {
    try {
        return QString::fromStdString(
            qvcommon::toHex(btc::decodeAddress(address.toStdString(), network).program));
    } catch (const std::exception&) {
        return {};
    }
}

PendingBitcoinTransaction::PendingBitcoinTransaction(btc::Transaction tx, std::vector<bool> changeOutputs,
                                                     WalletType type, int accountIndex, Money amount,
                                                     ElectrumClient* electrumClient, Money fee,
                                                     QString feeRate, bool hasChange, bool isViewOnly,
                                                     const btc::Network& network, Details details)
    : m_tx(std::move(tx)), m_changeOutputs(std::move(changeOutputs)), m_type(type),
      m_accountIndex(accountIndex), m_amount(std::move(amount)), m_client(electrumClient),
      m_fee(std::move(fee)), m_feeRate(std::move(feeRate)), m_hasChange(hasChange), m_isViewOnly(isViewOnly),
      m_network(&network), m_details(std::move(details)) {
    m_changeOutputs.resize(m_tx.outputs.size(), false);
}

QString PendingBitcoinTransaction::id() const {
    return idOverride.isEmpty() ? QString::fromStdString(m_tx.txidHex()) : idOverride;
}

QString PendingBitcoinTransaction::hex() const {
    return hexOverride.isEmpty() ? QString::fromStdString(qvcommon::toHex(m_tx.serialize())) : hexOverride;
}

std::optional<PendingChange> PendingBitcoinTransaction::change() const {
    for (std::size_t i = 0; i < m_tx.outputs.size(); ++i) {
        if (!m_changeOutputs[i])
            continue;
        const auto& out = m_tx.outputs[i];
        const QString address =
            !changeAddressOverride.isEmpty()
                ? changeAddressOverride
                : addressFromOutputScript(QByteArray(reinterpret_cast<const char*>(out.script.data()),
                                                     qsizetype(out.script.size())),
                                          *m_network);
        return PendingChange{address, BigInt(out.value)};
    }
    return std::nullopt;
}

std::vector<std::optional<QString>> PendingBitcoinTransaction::stealthAddresses() const {
    std::vector<std::optional<QString>> out;
    for (const auto& o : m_details.derivedOutputs) {
        if (o.isChange)
            continue;
        if (o.isSilentPayment)
            out.emplace_back(QString::fromStdString(o.address));
        else
            out.emplace_back(std::nullopt);
    }
    return out;
}

std::shared_ptr<ElectrumTransactionInfo> PendingBitcoinTransaction::transactionInfo() const {
    // The wallet's own addresses that the inputs spend from, in input order.
    QStringList inputs;
    for (const auto& in : m_tx.inputs) {
        const std::string hash = btc::txidToHex(in.prevTxid);
        for (const auto& u : m_details.utxos) {
            if (u.txHash == hash && u.vout == in.prevIndex) {
                inputs.push_back(QString::fromStdString(u.ownerAddress));
                break;
            }
        }
    }
    ElectrumTransactionInfo::Options options;
    options.height = 0;
    options.isReplaced = false;
    options.accountIndex = m_accountIndex;
    options.inputAddresses = inputs;
    options.outputAddresses = outputAddresses;
    return std::make_shared<ElectrumTransactionInfo>(m_type, id(), m_amount, m_fee,
                                                     TransactionDirection::outgoing, true,
                                                     QDateTime::currentDateTime(), 0, options);
}

QCoro::Task<void> PendingBitcoinTransaction::commit() {
    if (commitOverride) {
        co_await commitOverride();
        co_return;
    }
    if (m_details.isMweb) {
        co_await commitToMweb();
        co_return;
    }
    co_await commitToElectrum();
    for (const auto& listener : m_listeners)
        co_await listener(transactionInfo());
}

QCoro::Task<void> PendingBitcoinTransaction::commitToMweb() {
    if (!mwebBroadcast)
        throw BitcoinTransactionCommitFailed(
            QStringLiteral("Unknown error: MWEB broadcasting is not available"));
    // Stored before the daemon has it, as a send through the Electrum server is.
    const QString provisional = id();
    if (m_recordBefore) {
        auto record = transactionInfo();
        record->additionalInfo().insert(QString::fromLatin1(kHandedOverHexInfo), hex());
        record->additionalInfo().insert(QString::fromLatin1(kHandedOverMwebInfo), true);
        for (auto it = mwebRecordInfo.cbegin(); it != mwebRecordInfo.cend(); ++it)
            record->additionalInfo().insert(it.key(), it.value());
        co_await m_recordBefore(std::move(record));
    }
    std::exception_ptr failure;
    bool refused = false;
    QString taken;
    try {
        taken = co_await mwebBroadcast(qvcommon::fromHex(hex().toStdString()));
    } catch (const MwebBroadcastRefused&) {
        refused = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Refused: the daemon holds none of it. Anything else: it may, and a later sync settles it.
        if (refused && m_dropRefused)
            co_await m_dropRefused(provisional);
        std::rethrow_exception(failure);
    }
    idOverride = taken;
    for (const auto& listener : m_listeners)
        co_await listener(transactionInfo());
    // The daemon's id names the send from here on: the provisional record goes.
    if (m_dropRefused && provisional != taken)
        co_await m_dropRefused(provisional);
}

QCoro::Task<void> PendingBitcoinTransaction::commitToElectrum() {
    if (!m_client)
        throw BitcoinTransactionCommitFailed();
    if (m_recordBefore) {
        auto record = transactionInfo();
        record->additionalInfo().insert(QString::fromLatin1(kHandedOverHexInfo), hex());
        co_await m_recordBefore(std::move(record));
    }
    auto requestId = std::make_shared<std::optional<int>>();
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice, which here
    // released the shared request id twice and corrupted the heap.
    std::function<void(int)> onRequest = [requestId](int id) { *requestId = id; };
    const QString result = co_await m_client->broadcastTransaction(hex(), std::move(onRequest));
    if (!result.isEmpty())
        co_return;
    // Never sent, or refused: the server does not hold it. Sent without an answer: it may.
    const QString refusal = *requestId ? m_client->getErrorMessage(**requestId) : QString();
    if (m_dropRefused && (!*requestId || !refusal.isEmpty()))
        co_await m_dropRefused(id());
    if (!*requestId)
        throw BitcoinTransactionCommitFailed();
    std::rethrow_exception(commitFailureFor(refusal, m_hasChange, isSendAll()));
}

QCoro::Task<QMap<QString, QString>> PendingBitcoinTransaction::commitUR() {
    if (unsignedPsbt.empty())
        throw QovaException(QStringLiteral("This transaction has no unsigned PSBT to export"));
    QMap<QString, QString> out;
    for (const auto& [format, payload] : btc::psbtQrFormats(unsignedPsbt))
        out.insert(QString::fromStdString(format), QString::fromStdString(payload));
    co_return out;
}

} // namespace qv
