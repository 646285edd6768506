// The wallet's chain history as rows: signatures paged 1000 at a time, transactions read 10 at a time, each
// answer parsed with the token details it needs.
#include "core_services/print_v.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_clock.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QTimer>

#include <coroutine>
#include <limits>
#include <stdexcept>

namespace qv {

namespace sc = solanachain;

namespace {

constexpr int kSignaturePage = 1000;
constexpr int kTransactionBatch = 10;
constexpr std::chrono::milliseconds kBatchPause{100};

} // namespace

CryptoCurrency::Ptr SolanaWalletClient::currencyForRawAmount(std::shared_ptr<const SPLToken> splToken,
                                                             int decimals) {
    return solanaparse::currencyForRawAmount(splToken, decimals);
}

bool SolanaWalletClient::_isSwapTransaction(const QJsonObject& transaction, const QString& walletAddress) {
    return solanaparse::isSwapTransaction(transaction, walletAddress);
}

QCoro::Task<std::optional<QList<SolanaTransactionModel>>>
SolanaWalletClient::parseTransaction(std::shared_ptr<const SPLToken> splToken, QJsonObject transaction,
                                     QString walletAddress, QTimeZone zone) {
    // The parse asks for the details of each mint it names a row in; one it has not seen yet is looked up
    // (the web services, then the chain) and the parse starts again. A transaction names few mints.
    QHash<QString, std::shared_ptr<const SPLToken>> known;
    const TokenDetails details = [this, &known](const QString& mint) {
        if (const auto cached = tokenInfoCache.value(mint))
            return cached;
        const auto found = known.find(mint);
        if (found == known.end())
            throw TokenDetailsNeeded(mint);
        return *found;
    };
    for (int round = 0; round < 64; ++round) {
        QString needed;
        try {
            auto rows = solanaparse::parseTransaction(splToken, transaction, walletAddress, details, zone);
            co_return rows;
        } catch (const TokenDetailsNeeded& need) {
            needed = need.mint;
        } catch (const std::exception& e) {
            printV(QStringLiteral("Error parsing transaction: ") + QString::fromUtf8(e.what()) +
                   QStringLiteral("\n"));
            co_return std::nullopt;
        }
        auto info = co_await getTokenInfo(needed);
        known.insert(needed, info);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<qint64>> SolanaWalletClient::signatureSlot(QString signature) {
    try {
        const QJsonArray params{QJsonArray{signature},
                                QJsonObject{{QStringLiteral("searchTransactionHistory"), true}}};
        const QJsonValue value =
            co_await requireProvider()->call(QString::fromLatin1("getSignatureStatuses"), params);
        const QJsonValue slot = value.toArray().at(0).toObject().value(QStringLiteral("slot"));
        if (slot.isDouble() && slot.toInteger(-1) >= 0)
            co_return slot.toInteger();
    } catch (const std::exception&) {
    }
    co_return std::nullopt;
}

QCoro::Task<QStringList>
SolanaWalletClient::_getAllSignaturesSinceLastFetch(QString address, std::optional<QString> lastSignature,
                                                    KnownSignature isKnown) {
    const auto provider = requireProvider();
    QStringList all;
    std::optional<QString> cursor;
    // The slot of the known position, asked for only when a second page is about to be read.
    std::optional<std::optional<qint64>> knownSlot;
    while (true) {
        QJsonObject config{{QStringLiteral("limit"), kSignaturePage}};
        if (cursor)
            config.insert(QStringLiteral("before"), *cursor);
        if (lastSignature)
            config.insert(QStringLiteral("until"), *lastSignature);
        const QJsonArray params{address, config};
        const QJsonValue value =
            co_await provider->call(QString::fromLatin1("getSignaturesForAddress"), params);
        if (!value.isArray())
            throw std::invalid_argument("The node's signature list is not a list");
        const QJsonArray page = value.toArray();
        // A node never answers more than it was asked for; a longer list is not a page of this history.
        if (page.size() > kSignaturePage)
            throw std::invalid_argument("The node's signature list is longer than the page asked for");
        QString last;
        // A node that honours "until" never lists what the wallet already has; one that does has ignored it
        // and could page new signatures without end: no further page is read.
        bool reachedKnown = false;
        qint64 lowestSlot = std::numeric_limits<qint64>::max();
        for (const QJsonValue& entry : page) {
            last = entry.toObject().value(QStringLiteral("signature")).toString();
            if (last.isEmpty())
                throw std::invalid_argument("The node's signature list holds an entry without signature");
            const QJsonValue slot = entry.toObject().value(QStringLiteral("slot"));
            if (slot.isDouble())
                lowestSlot = std::min(lowestSlot, slot.toInteger());
            // Kept all the same: a row the wallet holds but has not yet written is fetched again, and its
            // position can then move.
            reachedKnown =
                reachedKnown || (lastSignature && last == *lastSignature) || (isKnown && isKnown(last));
            if (!all.contains(last))
                all << last;
        }
        if (reachedKnown || page.isEmpty() || page.size() < kSignaturePage || !lastSignature ||
            (cursor && last == *cursor))
            break;
        if (!knownSlot)
            knownSlot = co_await signatureSlot(*lastSignature);
        if (*knownSlot && lowestSlot <= **knownSlot)
            break;
        cursor = last;
    }
    co_return all;
}

QCoro::Task<QJsonValue> SolanaWalletClient::transactionAnswer(std::shared_ptr<SolanaRpcProvider> provider,
                                                              QString signature) {
    const QJsonArray params{signature, QJsonObject{{QStringLiteral("maxSupportedTransactionVersion"), 1}}};
    auto value = co_await provider->call(QString::fromLatin1("getTransaction"), params);
    co_return value;
}

QCoro::Task<void> SolanaWalletClient::pause(std::chrono::milliseconds delay) {
    co_await ScheduledSleep{m_scheduler ? m_scheduler : reactive::defaultScheduler(), delay};
}

QCoro::Task<TransactionSyncResult> SolanaWalletClient::fetchTransactions(
    QString address, RowsCallback callback, std::optional<QString> lastSignature,
    std::shared_ptr<const SPLToken> splToken, std::optional<QString> walletAddress, KnownSignature isKnown) {
    TransactionSyncResult result;
    try {
        const QStringList signatures =
            co_await _getAllSignaturesSinceLastFetch(address, lastSignature, isKnown);
        if (signatures.isEmpty())
            co_return result;
        const auto provider = requireProvider();
        const QString owner = walletAddress.value_or(address);
        const QTimeZone zone = QTimeZone::systemTimeZone();
        bool failed = false;
        for (qsizetype start = 0; start < signatures.size(); start += kTransactionBatch) {
            if (m_isStopped)
                co_return result;
            const QStringList batch = signatures.mid(start, kTransactionBatch);
            // All requests of the batch in flight at once, the answers taken in the batch's order.
            std::vector<QCoro::Task<QJsonValue>> requests;
            for (const QString& signature : batch)
                requests.push_back(transactionAnswer(provider, signature));
            QList<SolanaTransactionModel> rows;
            for (auto& request : requests) {
                QJsonValue answer;
                try {
                    answer = co_await request;
                } catch (const std::exception&) {
                    failed = true;
                    continue;
                }
                if (!answer.isObject()) {
                    failed = true;
                    continue;
                }
                const auto parsed = co_await parseTransaction(splToken, answer.toObject(), owner, zone);
                if (parsed)
                    rows += *parsed;
            }
            if (!rows.isEmpty()) {
                result.transactions += rows;
                if (callback)
                    callback(rows);
            }
            if (start + kTransactionBatch < signatures.size())
                co_await pause(kBatchPause);
        }
        if (!failed)
            result.signature = signatures.first();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching transactions: ") + QString::fromUtf8(e.what()) +
               QStringLiteral(" \n"));
        result.signature.reset();
    }
    co_return result;
}

QCoro::Task<TransactionSyncResult>
SolanaWalletClient::getSPLTokenTransfers(QString mint, RowsCallback callback, sc::Bytes secret,
                                         std::shared_ptr<const SPLToken> splToken,
                                         std::optional<QString> lastSignature, KnownSignature isKnown) {
    const QString owner = QString::fromStdString(sc::encodeAddress(sc::publicKeyOf(secret)));
    QString account = tokenAccountCache.value(mint);
    if (account.isEmpty()) {
        std::optional<QString> found;
        try {
            (void)solanaKey(mint);
            found = co_await _findAssociatedTokenAccount(mint, owner);
        } catch (const std::exception& e) {
            printV(QString::fromUtf8(e.what()) + QStringLiteral(" \n "));
        }
        if (!found)
            co_return TransactionSyncResult{};
        account = *found;
        tokenAccountCache.insert(mint, account);
    }
    auto result = co_await fetchTransactions(account, std::move(callback), lastSignature, splToken, owner,
                                             std::move(isKnown));
    co_return result;
}

QCoro::Task<std::optional<TransactionFetchResult>>
SolanaWalletClient::fetchTransactionBySignature(QString signature, QString walletAddress) {
    try {
        const QJsonValue answer = co_await transactionAnswer(requireProvider(), signature);
        if (!answer.isObject())
            throw std::invalid_argument("the node does not know the transaction");
        const QJsonObject transaction = answer.toObject();
        TransactionFetchResult result;
        result.mints = solanaparse::tokenMintsOf(transaction.value(QStringLiteral("meta")).toObject());
        const auto rows =
            co_await parseTransaction(nullptr, transaction, walletAddress, QTimeZone::systemTimeZone());
        if (!rows)
            co_return std::nullopt;
        result.transactions = *rows;
        co_return result;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error fetching transaction by signature: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace qv
