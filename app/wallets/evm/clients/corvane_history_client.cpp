#include "wallets/evm/clients/corvane_history_client.h"

#include "core_services/print_v.h"
#include "wallets/evm/clients/history_answers.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "core_services/settle.h"
#include "wallets/evm/evm_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <map>

namespace qv::evmchain {

namespace {

const QByteArray kGet = QByteArrayLiteral("GET");
const QString kBnb = QStringLiteral("BNB");
const QString kNormal = QStringLiteral("normal");
const QString kTokens = QStringLiteral("tokens");
const QString kRewards = QStringLiteral("rewards");
const QString kReward = QStringLiteral("corvaneReward");

// The developer log says why; the caller sees only the failure's kind.
[[noreturn]] void unavailable(const QString& why) {
    printV(QStringLiteral("BSC history refused: %1").arg(why));
    throw EvmHistoryException(EvmHistoryFailure::unavailable);
}
[[noreturn]] void unavailable(const char* why) {
    unavailable(QString::fromLatin1(why));
}

// A decimal text of zero or more; unavailable otherwise.
BigInt nonNegative(const QVariant& value) {
    const std::optional<BigInt> amount =
        value.typeId() == QMetaType::QString ? readDecimalText(value.toString(), 78) : std::nullopt;
    if (!amount)
        unavailable("a value that is no amount");
    return *amount;
}

EVMChainTransactionModel model(const QVariantMap& item) {
    try {
        return EVMChainTransactionModel::fromJson(item, kBnb, 56);
    } catch (const EvmHistoryException&) {
        throw;
    } catch (const std::exception&) {
        unavailable("an unreadable record");
    }
}

} // namespace

CorvaneHistoryClient::CorvaneHistoryClient(std::shared_ptr<HttpRequestClient> http, int pageLimit)
    : m_http(std::move(http)), m_pageLimit(pageLimit) {}

QCoro::Task<CorvaneHistoryClient::Page> CorvaneHistoryClient::load(QString address, QString kind) {
    const QString host = EvmEndpoints::current().backendHost;
    if (host.isEmpty())
        throw EvmHistoryException(EvmHistoryFailure::notConfigured);
    Page page;
    QSet<QString> seen;
    std::optional<QString> cursor;
    for (int read = 0; read < m_pageLimit; ++read) {
        QUrl url(QStringLiteral("https://") + host + QStringLiteral("/api/wallet-history/v1/bsc/") + address +
                 u'/' + kind);
        if (cursor) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("cursor"), *cursor);
            url.setQuery(query);
        }
        HttpResponse response;
        try {
            response = co_await m_http->send(kGet, url, kMaxAnswerBytes, {}, std::nullopt, std::nullopt,
                                             std::chrono::seconds(25));
        } catch (const std::exception& e) {
            printV(QStringLiteral("BSC history request failed: %1").arg(QString::fromUtf8(e.what())));
            unavailable("a transport failure");
        }
        HistoryServicePage served;
        try {
            served = readHistoryServicePage(response.statusCode, response.body, address, kind);
        } catch (const RefusedHistoryPage& refused) {
            unavailable(refused.why());
        }
        page.rows.append(served.rows);
        page.stale = page.stale || served.stale;
        if (!served.nextCursor) {
            page.hasMore = false;
            co_return page;
        }
        const QString text = *served.nextCursor;
        if (seen.contains(text))
            unavailable("a repeated cursor");
        seen.insert(text);
        cursor = text;
    }
    page.hasMore = true;
    co_return page;
}

std::vector<EVMChainTransactionModel> CorvaneHistoryClient::mergeTokens(const QList<QVariantMap>& items,
                                                                        const QString& address) {
    struct Transfer {
        BigInt net = 0;
        QSet<QString> senders;
        QSet<QString> recipients;
        QVariantMap representative;
    };
    std::vector<QString> order;
    std::map<QString, Transfer> transfers;
    QSet<QString> logs;
    for (const QVariantMap& item : items) {
        const QString contract = item.value(QStringLiteral("contractAddress")).toString().toLower();
        if (!contract.startsWith(QStringLiteral("0x")) || !isHexDigits(contract.mid(2), 40, true))
            unavailable("a token contract that is no address");
        const QString key = item.value(QStringLiteral("hash")).toString() + u'_' + contract;
        const QString logKey = key + u':' + item.value(QStringLiteral("logIndex")).toString();
        if (logs.contains(logKey))
            continue;
        logs.insert(logKey);
        const BigInt value = nonNegative(item.value(QStringLiteral("value")));
        const bool toWallet = item.value(QStringLiteral("to")).toString().toLower() == address;
        const bool fromWallet = item.value(QStringLiteral("from")).toString().toLower() == address;
        if (!transfers.count(key))
            order.push_back(key);
        Transfer& t = transfers[key];
        if (toWallet && !fromWallet)
            t.senders.insert(item.value(QStringLiteral("from")).toString());
        if (fromWallet && !toWallet)
            t.recipients.insert(item.value(QStringLiteral("to")).toString());
        if (toWallet)
            t.net += value;
        if (fromWallet)
            t.net -= value;
        t.representative = item;
        t.representative.insert(QStringLiteral("contractAddress"), contract);
    }
    std::vector<EVMChainTransactionModel> out;
    for (const QString& key : order) {
        const Transfer& t = transfers[key];
        if (t.net == 0)
            continue;
        QVariantMap row = t.representative;
        row.insert(QStringLiteral("value"),
                   QString::fromStdString((t.net < 0 ? BigInt(-t.net) : t.net).str()));
        if (t.net > 0) {
            row.insert(QStringLiteral("to"), address);
            row.insert(QStringLiteral("from"), t.senders.size() == 1 ? *t.senders.begin() : QString());
        } else {
            row.insert(QStringLiteral("from"), address);
            row.insert(QStringLiteral("to"), t.recipients.size() == 1 ? *t.recipients.begin() : QString());
        }
        out.push_back(model(row));
    }
    return out;
}

QCoro::Task<CorvaneHistorySnapshot> CorvaneHistoryClient::fetch(QString address) {
    if (!address.startsWith(QStringLiteral("0x")) || !isHexDigits(address.mid(2), 40, false))
        unavailable("an address that is no address");
    const QString self = address.toLower();
    const QString rewardContract = EvmEndpoints::current().rewardContract;
    try {
        // The three lists are read at the same time; each is awaited to its end, even after another
        // failed.
        QCoro::Task<Page> normalRead = load(self, kNormal);
        QCoro::Task<Page> tokensRead = load(self, kTokens);
        QCoro::Task<Page> rewardsRead = load(self, kRewards);
        std::optional<Page> normalPage, tokensPage, rewardsPage;
        std::exception_ptr failure;
        co_await settle(normalRead, normalPage, failure);
        co_await settle(tokensRead, tokensPage, failure);
        co_await settle(rewardsRead, rewardsPage, failure);
        if (failure)
            std::rethrow_exception(failure);
        const Page& normal = *normalPage;
        const Page& tokens = *tokensPage;
        const Page& rewards = *rewardsPage;

        std::vector<QString> order;
        std::map<QString, QVariantMap> index;
        for (const QVariantMap& item : normal.rows) {
            const QString hash = item.value(QStringLiteral("hash")).toString();
            if (!index.count(hash))
                order.push_back(hash);
            index[hash] = item;
        }
        QList<QVariantMap> tokenItems;
        for (QVariantMap item : tokens.rows) {
            const auto found = index.find(item.value(QStringLiteral("hash")).toString());
            if (found != index.end()) {
                item.insert(QStringLiteral("gasUsed"), found->second.value(QStringLiteral("gasUsed")));
                item.insert(QStringLiteral("gasPrice"), found->second.value(QStringLiteral("gasPrice")));
            }
            tokenItems.append(item);
        }
        CorvaneHistorySnapshot snapshot;
        snapshot.tokenRows = mergeTokens(tokenItems, self);

        QSet<QString> seen;
        std::map<QString, BigInt> sums;
        for (const QVariantMap& item : rewards.rows) {
            if (item.value(QStringLiteral("source")).toString() != kReward || rewardContract.isEmpty() ||
                item.value(QStringLiteral("from")).toString() != rewardContract ||
                item.value(QStringLiteral("to")).toString() != self ||
                item.value(QStringLiteral("contractAddress")).toString() != QString() ||
                item.value(QStringLiteral("contractAddress")).typeId() != QMetaType::QString ||
                item.value(QStringLiteral("logIndex")).typeId() != QMetaType::QString)
                unavailable("a reward that is not the distributor's");
            const QString hash = item.value(QStringLiteral("hash")).toString();
            const QString key = hash + u':' + item.value(QStringLiteral("logIndex")).toString();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            const BigInt value = nonNegative(item.value(QStringLiteral("value")));
            if (value <= 0)
                unavailable("a reward of nothing");
            sums[hash] += value;
            QVariantMap row = item;
            row.insert(QStringLiteral("value"), QString::fromStdString(sums[hash].str()));
            row.insert(QStringLiteral("evmSignatureName"), kReward);
            const auto held = index.find(hash);
            const bool paidByWallet =
                held != index.end() &&
                (held->second.value(QStringLiteral("from")).toString().toLower() == self ||
                 held->second.value(QStringLiteral("evmSignatureName")).toString() == kReward);
            row.insert(QStringLiteral("gasUsed"), paidByWallet ? held->second.value(QStringLiteral("gasUsed"))
                                                               : QVariant(QStringLiteral("0")));
            row.insert(QStringLiteral("gasPrice"), paidByWallet
                                                       ? held->second.value(QStringLiteral("gasPrice"))
                                                       : QVariant(QStringLiteral("0")));
            if (!index.count(hash))
                order.push_back(hash);
            index[hash] = row;
        }
        for (const QString& hash : order)
            snapshot.rows.push_back(model(index[hash]));
        snapshot.stale = normal.stale || tokens.stale || rewards.stale;
        snapshot.hasMore = normal.hasMore || tokens.hasMore || rewards.hasMore;
        co_return snapshot;
    } catch (const EvmHistoryException&) {
        throw;
    } catch (const std::exception&) {
        unavailable("an unreadable answer");
    }
}

} // namespace qv::evmchain
