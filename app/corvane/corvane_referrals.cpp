// The referral network reads of the chain client: a member's direct referrals, the sponsor chain from an
// address up to the wallet, and a member's deposit positions. Reads run one after another.

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_exception.h"

#include <QSet>

#include <algorithm>

namespace qv {

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QVariant big(const BigInt& value) {
    return bigIntValue(value);
}

bool zeroAddress(const QString& address) {
    const QString digits = address.mid(2);
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
}

constexpr int kDepthLimit = 256;

} // namespace

QCoro::Task<QList<QVariantMap>> CorvaneClient::referrals(QString address, ChainBlock block, qint64 offset) {
    const QString tag = block.number;
    QCoro::Task<QVariant> membersRead = read(text("sponsoredMembers"), {address}, tag);
    const QVariantList all = (co_await std::move(membersRead)).toList();
    QList<QVariantMap> result;
    for (qsizetype i = std::max<qint64>(offset, 0); i < all.size() && result.size() < 10; ++i) {
        const QString referral = all.at(i).toString();
        QVariantMap record;
        record.insert(text("address"), referral);
        for (const char* key : {"memberRank", "depositedLifetimeUsd", "groupSalesUsd", "networkWeightUsd"}) {
            QCoro::Task<QVariant> value = read(text(key), {referral}, tag);
            record.insert(text(key), co_await std::move(value));
        }
        QVariantList grants;
        for (const int kind : {1, 2}) {
            QCoro::Task<QVariant> grantRead = read(text("grants"), {referral, big(kind)}, tag);
            QVariantMap grant = (co_await std::move(grantRead)).toMap();
            grant.insert(text("kind"), big(kind));
            grants.append(grant);
        }
        record.insert(text("grants"), grants);
        result.append(record);
    }
    co_return result;
}

QCoro::Task<std::optional<QStringList>> CorvaneClient::referralPath(QString target, ChainBlock block) {
    if (!validAddress(target))
        throw CorvaneException(text("Enter a valid wallet address."));
    const QString wallet = m_session->maker().toLower();
    QString current = target.toLower();
    QStringList path;
    QSet<QString> seen;
    for (int i = 0;; ++i) {
        // The root's sponsor: the chain ended without meeting the wallet.
        if (zeroAddress(current))
            co_return std::nullopt;
        if (seen.contains(current))
            throw CorvaneException(text("Referral cycle detected."));
        seen.insert(current);
        path.append(current);
        if (current == wallet) {
            std::reverse(path.begin(), path.end());
            std::optional<QStringList> found = path;
            co_return found;
        }
        if (i == kDepthLimit)
            throw CorvaneException(text("Referral search depth limit reached."));
        QCoro::Task<QVariant> sponsor = read(text("sponsorOf"), {current}, block.number);
        current = (co_await std::move(sponsor)).toString().toLower();
    }
}

QCoro::Task<QList<QVariantMap>> CorvaneClient::referralLots(QString address, ChainBlock block, qint64 page) {
    if (!validAddress(address) || page < 0)
        throw CorvaneException(text("Invalid referral page."));
    const QString tag = block.number;
    QCoro::Task<QVariant> countRead = read(text("lotCount"), {address}, tag);
    const BigInt n = integerOf(co_await std::move(countRead));
    QList<QVariantMap> result;
    for (BigInt id = BigInt(page) * 10; id < n && id < BigInt(page) * 10 + 10; ++id) {
        QCoro::Task<QVariant> lotRead = read(text("capitalLot"), {address, big(id)}, tag);
        QVariantMap lot = (co_await std::move(lotRead)).toMap();
        QCoro::Task<QVariant> termRead = read(text("strategyTerm"), {lot.value(text("strategy"))}, tag);
        const BigInt term = integerOf(co_await std::move(termRead));
        QCoro::Task<QVariant> dueRead = read(text("lotYieldDue"), {address, big(id)}, tag);
        lot.insert(text("due"), co_await std::move(dueRead));
        lot.insert(text("id"), big(id));
        lot.insert(text("maturesAt"), big(integerOf(lot.value(text("openedAt"))) + term));
        result.append(lot);
    }
    co_return result;
}

} // namespace qv
