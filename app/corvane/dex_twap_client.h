#pragma once
// The TWAP client of one DEX market: its TWAP contract checked against the configured tokens, pool and
// router before anything is signed, the keeper's gas account, the checked schedule quote, the amounts
// open schedules and orders already promise, the schedules read at one block, and their cancellation.

#include "corvane/dex_client.h"
#include "corvane/dex_contract.h"
#include "corvane/dex_market.h"
#include "corvane/dex_twap_preview.h"

#include <functional>

namespace qv {

// One schedule of the wallet as read at one block.
struct TwapRow {
    QJsonObject item; // the backend's schedule: hash, plan, optional execution
    BigInt spent;
    bool cancelled = false;
    qint64 blockTime = 0;

    QJsonObject plan() const { return item.value(QStringLiteral("plan")).toObject(); }
    BigInt total() const;
    QString hash() const;
    bool active() const;
    // "Cancelled", "Completed", "Expired", the execution's status, or "queued".
    QString status() const;
};

class DexTwapClient {
public:
    // `unixNow`: the wall clock in seconds; none: the system clock.
    DexTwapClient(DexClient dex, DexMarket market, std::function<qint64()> unixNow = {});

    const DexClient& dex() const { return m_dex; }
    DexMarket market() const { return m_market; }
    const DexContract& contract() const { return m_contract; }

    // At one block: kvn, wbnb, pair and router of the contract, the token's TAX_BPS, the USDT market's
    // usdt; answers the keeper in lower case. CorvaneException "Unexpected TWAP configuration.", "KVN tax
    // changed." or "Unexpected USDT route.".
    QCoro::Task<QString> verify();

    // GET, or POST with a body, of "/api/corvane/" and the route.
    QCoro::Task<QJsonObject> api(QString route, QMap<QString, QString> query = {},
                                 std::optional<QJsonObject> body = std::nullopt) const;
    // The maker's gas account, accepted only for the verified keeper, the deposit tag and balanced sums.
    QCoro::Task<QJsonObject> gas();
    QCoro::Task<TwapPreview> preview(BigInt amount, bool isSell, qint64 duration, int toleranceBps);
    // The contract's quote of one slice against its pro-rata minimum and the impact bound.
    QCoro::Task<void> checkPrice(DexJson plan);
    QCoro::Task<BigInt> committed(bool isSell, bool thisContractOnly = false);
    QCoro::Task<std::optional<CorvaneCall>> approval(BigInt totalIn, bool isSell);
    QCoro::Task<void> validate(TwapPreview preview, DexJson plan);
    // body: market, plan (ordered JSON) and signature.
    QCoro::Task<void> submit(QString marketCode, DexJson plan, QString signature);
    // At most 100 schedules, read three at a time at one block.
    QCoro::Task<QList<TwapRow>> rows();
    CorvaneCall cancel(const QJsonObject& plan) const;

private:
    QCoro::Task<TwapRow> readRow(QJsonObject item, ChainBlock block);
    qint64 now() const;

    DexClient m_dex;
    DexMarket m_market;
    DexContract m_contract;
    std::function<qint64()> m_unixNow;
};

} // namespace qv
