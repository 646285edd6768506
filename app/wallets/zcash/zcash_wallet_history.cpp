#include "wallets/zcash/zcash_wallet_history.h"

#include "core/money.h"
#include "core_services/print_v.h"
#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_mempool_service.h"

#include <qvreactive/core.h>

#include <algorithm>
#include <boost/stacktrace.hpp>
#include <sstream>

namespace qv::zcashwallet {

namespace {

const QString kRotationReceiveMemo = QStringLiteral("Received to disposable address");

QString normalized(const QString& id) {
    return ZcashAutoshieldList::normalizeTxId(id);
}

bool hasExternalOutputs(const ZenvikApiTx& entry, const std::set<QString>& owned) {
    for (const auto& output : entry.outputsWithAddress())
        if (!owned.contains(output.address))
            return true;
    return false;
}

QStringList dedupeAddresses(const QStringList& addresses) {
    QStringList out;
    for (const QString& address : addresses) {
        const QString trimmed = address.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out << trimmed;
    }
    return out;
}

std::set<QString> uaReceivers(const QString& ua, const zenvik::Coin& shared) {
    std::set<QString> out;
    try {
        const zenvik::Receivers receivers = zenvik::api::account::receiversFromUa(ua.toStdString(), shared);
        for (const auto& receiver : {receivers.taddr, receivers.saddr, receivers.oaddr})
            if (receiver && !receiver->empty())
                out.insert(QString::fromStdString(*receiver));
    } catch (const std::exception&) {
        // An unreadable unified address only counts as itself.
    }
    return out;
}

} // namespace

ZcashWalletHistory::ZcashWalletHistory(Wallet wallet, TransactionHistoryBase& history,
                                       ZcashMempoolService& mempool)
    : m_wallet(std::move(wallet)), m_history(history), m_mempool(mempool) {}

QCoro::Task<ZcashEngineHistory> ZcashWalletHistory::readEngine(zenvik::Coin coin, QStringList knownAddresses,
                                                               std::function<zenvik::Coin()> sharedCoin) {
    ZcashEngineHistory out;
    for (const std::string& address : co_await zenvik::api::account::listOwnedAddresses(coin)) {
        if (address.empty())
            continue;
        const QString text = QString::fromStdString(address);
        out.owned.insert(text);
        if (text.startsWith(QLatin1Char('u')))
            out.owned.merge(uaReceivers(text, sharedCoin ? sharedCoin() : coin));
    }
    for (const QString& address : knownAddresses)
        if (!address.isEmpty())
            out.owned.insert(address);

    const std::vector<zenvik::Tx> rows = co_await zenvik::api::account::listTxHistory(coin);
    // Every detail request goes out before the first answer is awaited.
    std::vector<QCoro::Task<zenvik::TxAccount>> details;
    details.reserve(rows.size());
    for (const auto& row : rows)
        details.push_back(zenvik::api::account::getTxDetails(row.id, coin));
    out.entries.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.entries.emplace_back(rows[i], co_await details[i]);
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const ZenvikApiTx& a, const ZenvikApiTx& b) { return a.height() < b.height(); });

    try {
        out.tip = co_await zenvik::api::network::getCurrentHeight(coin);
    } catch (const std::exception& e) {
        printV(QStringLiteral("failed to get height: %1").arg(QString::fromUtf8(e.what())));
        out.tip = 1;
    }
    co_return out;
}

bool ZcashWalletHistory::isIronwoodMigrationTx(const ZenvikApiTx& entry, const std::set<QString>& owned) {
    if (entry.tx().tpe != std::optional<std::uint8_t>(0))
        return false;
    const auto spendPools = entry.spendPools();
    if (!(entry.orchardSpent() > 0 ||
          std::find(spendPools.begin(), spendPools.end(), kPoolOrchard) != spendPools.end()))
        return false;
    const auto notePools = entry.notePools();
    if (entry.ironwoodReceived() > 0 ||
        std::find(notePools.begin(), notePools.end(), kPoolIronwood) != notePools.end())
        return true;
    if (entry.orchardReceived() > 0 && !hasExternalOutputs(entry, owned))
        return true;
    const BigInt signedValue = entry.signedValue();
    return entry.orchardSpent() > (signedValue < 0 ? BigInt(-signedValue) : signedValue);
}

BigInt ZcashWalletHistory::migrationDisplayAmount(const ZenvikApiTx& entry) {
    if (BigInt ironwood = entry.ironwoodReceived(); ironwood > 0)
        return ironwood;
    if (BigInt orchard = entry.orchardReceived(); orchard > 0)
        return orchard;
    return entry.orchardSpent();
}

bool ZcashWalletHistory::isPayToSelfAutoshield(const ZenvikApiTx& entry) {
    const auto tpe = entry.tx().tpe;
    return (tpe == std::optional<std::uint8_t>(8) || tpe == std::optional<std::uint8_t>(12)) &&
           entry.transparentOrSaplingSpent() > 0 && entry.orchardReceived() > 0;
}

bool ZcashWalletHistory::isShieldActionTx(const ZenvikApiTx& entry, const std::set<QString>& rotOut) {
    const QString hash = entry.txHash();
    return ZcashAutoshieldList::isAutoshieldTx(hash) || rotOut.contains(hash) || isPayToSelfAutoshield(entry);
}

bool ZcashWalletHistory::shouldSplitAutoshieldTx(const ZenvikApiTx& entry, bool shield) {
    return shield && (ZcashAutoshieldList::isAutoshieldTx(entry.txHash()) || isPayToSelfAutoshield(entry)) &&
           entry.transparentOrSaplingSpent() > 0 && entry.orchardReceived() > 0;
}

QStringList ZcashWalletHistory::outgoingRecipientAddresses(const ZenvikApiTx& entry,
                                                           const std::set<QString>& owned) {
    std::vector<ZenvikApiTx::OutputWithAddress> external;
    for (auto& output : entry.outputsWithAddress())
        if (!owned.contains(output.address))
            external.push_back(std::move(output));
    QStringList transparent;
    QStringList all;
    for (const auto& output : external) {
        all << output.address;
        if (output.pool == kPoolTransparent)
            transparent << output.address;
    }
    return dedupeAddresses(transparent.size() >= 2 ? transparent : all);
}

int ZcashWalletHistory::txDisplayPriority(const TransactionInfo& row) {
    const QVariantMap& info = row.additionalInfo();
    if (info.value(QStringLiteral("isIronwoodMigration")).toBool())
        return 4;
    if (info.value(QStringLiteral("isAutoShield")).toBool())
        return 3;
    if (info.value(QStringLiteral("isRotationReceive")).toBool())
        return 2;
    return 1;
}

void ZcashWalletHistory::offerTx(std::map<QString, std::shared_ptr<ZcashTransactionInfo>>& rows,
                                 std::shared_ptr<ZcashTransactionInfo> row) {
    const QString key = row->txHash();
    auto it = rows.find(key);
    if (it == rows.end()) {
        rows.emplace(key, std::move(row));
        return;
    }
    const int offered = txDisplayPriority(*row);
    const int stored = txDisplayPriority(*it->second);
    if (offered > stored) {
        it->second = std::move(row);
        return;
    }
    if (offered < stored)
        return;
    // A sweep is listed by both of its accounts: its spending side names it best.
    const bool flagged = row->isAutoShield() || row->isIronwoodMigration();
    if (flagged && row->direction() == TransactionDirection::outgoing &&
        it->second->direction() == TransactionDirection::incoming)
        it->second = std::move(row);
}

std::shared_ptr<ZcashTransactionInfo>
ZcashWalletHistory::infoFromZenvikApiTx(const ZenvikApiTx& entry, std::uint32_t tip,
                                        const std::set<QString>& owned, const RowOptions& options) const {
    const std::uint32_t height = entry.height();
    const int confirmations = height >= 1 && tip >= height ? int(tip - height + 1) : 0;

    std::optional<QString> memo = entry.memo();
    if (options.extraMemo)
        memo = (memo.value_or(QString()) + QLatin1Char('\n') + *options.extraMemo).trimmed();
    if (memo && memo->isEmpty())
        memo.reset();

    const bool migration = options.direction ? false : isIronwoodMigrationTx(entry, owned);
    const TransactionDirection direction =
        options.direction ? *options.direction
                          : (migration ? TransactionDirection::outgoing : entry.direction());
    const BigInt amount =
        options.amount ? *options.amount : (migration ? migrationDisplayAmount(entry) : entry.value());

    BigInt fee = 0;
    QStringList recipients;
    if (direction == TransactionDirection::outgoing) {
        fee = entry.fee();
        recipients = outgoingRecipientAddresses(entry, owned);
    }
    auto row = std::make_shared<ZcashTransactionInfo>(
        Money::fromInt(amount, m_wallet.currency), confirmations, entry.time(), direction,
        Money::fromInt(fee, m_wallet.currency), int(height), entry.txHash(), height == 0, memo,
        recipients.isEmpty() ? QString() : recipients.front(),
        ZcashTransactionInfo::Flags{entry.type(), options.isRotationReceive, options.isShieldAction,
                                    migration});
    if (!recipients.isEmpty())
        row->setOutputAddresses(recipients);
    return row;
}

std::shared_ptr<ZcashTransactionInfo>
ZcashWalletHistory::infoFromMempoolTx(const zenvik::MempoolTx& tx) const {
    const QString id = normalized(QString::fromStdString(tx.txid));
    const auto pendingIt = pendingOutgoingAmounts.find(id);
    const std::optional<BigInt> pending =
        pendingIt == pendingOutgoingAmounts.end() ? std::nullopt : std::optional<BigInt>(pendingIt->second);
    BigInt net = 0;
    std::optional<QString> memo;
    for (const auto& note : tx.notes) {
        if (note.account != m_wallet.accountId)
            continue;
        net += note.value;
        if (!memo && note.memo && !note.memo->empty())
            memo = QString::fromStdString(*note.memo);
    }
    const TransactionDirection direction =
        pending || net < 0 ? TransactionDirection::outgoing : TransactionDirection::incoming;
    const BigInt amount = pending ? *pending : (net < 0 ? BigInt(-net) : net);
    return std::make_shared<ZcashTransactionInfo>(
        Money::fromInt(amount, m_wallet.currency), 0, QDateTime::currentDateTime(), direction,
        Money::zero(m_wallet.currency), 0, id, true, memo, QString(), ZcashTransactionInfo::Flags{});
}

ZcashHistoryRows ZcashWalletHistory::buildRows(const ZcashEngineHistory& engine,
                                               const std::vector<ZenvikApiTx>& rotation) {
    std::map<QString, std::shared_ptr<ZcashTransactionInfo>> rows;
    ZcashHistoryRows split;

    std::set<QString> rotOut;
    for (const auto& entry : rotation)
        if (entry.direction() == TransactionDirection::outgoing)
            rotOut.insert(entry.txHash());
    for (const auto& entry : rotation) {
        RowOptions options;
        if (entry.direction() == TransactionDirection::incoming) {
            options.extraMemo = kRotationReceiveMemo;
            options.isRotationReceive = true;
        } else {
            options.isShieldAction = true;
        }
        offerTx(rows, infoFromZenvikApiTx(entry, engine.tip, engine.owned, options));
    }

    for (const auto& entry : engine.entries) {
        const QString hash = entry.txHash();
        pendingOutgoingAmounts.erase(normalized(hash));
        if (entry.height() > 0)
            m_mempool.removeTx(normalized(hash));
        const bool shield = isShieldActionTx(entry, rotOut);
        if (shouldSplitAutoshieldTx(entry, shield)) {
            rows.erase(hash);
            RowOptions spend;
            spend.isShieldAction = true;
            spend.direction = TransactionDirection::outgoing;
            spend.amount = entry.transparentOrSaplingSpent();
            split[QStringLiteral("tx_") + hash + QStringLiteral("_shield")] =
                infoFromZenvikApiTx(entry, engine.tip, engine.owned, spend);
            RowOptions receipt;
            receipt.direction = TransactionDirection::incoming;
            receipt.amount = entry.orchardReceived();
            split[QStringLiteral("tx_") + hash + QStringLiteral("_recv")] =
                infoFromZenvikApiTx(entry, engine.tip, engine.owned, receipt);
        } else {
            RowOptions options;
            options.isShieldAction = shield;
            offerTx(rows, infoFromZenvikApiTx(entry, engine.tip, engine.owned, options));
        }
    }

    std::set<QString> known;
    for (const auto& entry : engine.entries)
        known.insert(normalized(entry.txHash()));
    for (const auto& [key, row] : rows)
        known.insert(normalized(key));

    for (const auto& tx : m_mempool.txsForAccount(m_wallet.accountId)) {
        const QString id = normalized(QString::fromStdString(tx.txid));
        if (known.contains(id)) {
            m_mempool.removeTx(id);
            pendingOutgoingAmounts.erase(id);
            continue;
        }
        auto row = infoFromMempoolTx(tx);
        if (row->amount().amount() != 0)
            offerTx(rows, std::move(row));
    }

    ZcashHistoryRows result;
    for (auto& [key, row] : rows)
        result.emplace(QStringLiteral("tx_") + key, std::move(row));
    for (auto& [key, row] : split)
        result.emplace(key, std::move(row));
    return result;
}

QCoro::Task<ZcashHistoryRows> ZcashWalletHistory::fetchTransactions() {
    co_await ZcashAutoshieldList::loadShieldTxs();
    const QStringList knownAddresses = m_wallet.knownAddresses ? m_wallet.knownAddresses() : QStringList();
    auto sharedCoin = m_wallet.sharedCoin;
    // Started in a statement of its own: g++ 12 destroys the temporaries of a co_await expression twice,
    // and this lambda's captures own memory.
    QCoro::Task<ZcashEngineHistory> reading = m_wallet.runWithCoin(
        [knownAddresses, sharedCoin](zenvik::Coin coin) -> QCoro::Task<ZcashEngineHistory> {
            co_return co_await readEngine(std::move(coin), knownAddresses, sharedCoin);
        });
    const ZcashEngineHistory engine = co_await std::move(reading);
    const std::vector<ZenvikApiTx> rotation = m_wallet.rotationTxsForMainAccount
                                                  ? m_wallet.rotationTxsForMainAccount(m_wallet.accountId)
                                                  : std::vector<ZenvikApiTx>{};
    co_return buildRows(engine, rotation);
}

QCoro::Task<void> ZcashWalletHistory::updateTransactions() {
    if (m_updatingTransactions) {
        m_transactionsUpdateRequested = true;
        co_return;
    }
    m_updatingTransactions = true;
    try {
        do {
            m_transactionsUpdateRequested = false;
            ZcashHistoryRows result = co_await fetchTransactions();
            reactive::runInAction([&] {
                for (const QString& key : m_history.transactions.keys())
                    if (!result.contains(key))
                        m_history.transactions.remove(key);
                for (auto& [key, row] : result)
                    m_history.transactions.set(key, row);
            });
            co_await m_history.save();
        } while (m_transactionsUpdateRequested);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Update transactions error: %1").arg(QString::fromUtf8(e.what())));
        std::ostringstream trace;
        trace << boost::stacktrace::stacktrace();
        printV(QStringLiteral("Stack trace: %1").arg(QString::fromStdString(trace.str())));
    }
    m_updatingTransactions = false;
}

} // namespace qv::zcashwallet
