#include "corvane/corvane_page_choice.h"

#include "corvane/corvane_config.h"
#include "corvane/qova_corvane_session.h"

#include "corvane/corvane_exception.h"

#include "core/wallet_base.h"
#include "core/wallet_info.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace qv {

namespace {

// Takes the record callback away when the send ends, however it ends.
struct RecordReset {
    std::function<void(CorvaneBroadcastRecord)> set;
    ~RecordReset() { set(nullptr); }
};

[[noreturn]] void visitGone() {
    throw CorvaneException(QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

std::shared_ptr<QovaCorvaneSession> heldSession(const std::weak_ptr<QovaCorvaneSession>& weak) {
    auto held = weak.lock();
    if (!held)
        visitGone();
    return held;
}

QCoro::Task<QString> signTypedThrough(std::weak_ptr<QovaCorvaneSession> weak, bool asDexOrder,
                                      DexJson typedData) {
    const std::shared_ptr<QovaCorvaneSession> held = heldSession(weak);
    QCoro::Task<QString> signing =
        asDexOrder ? held->signDex(std::move(typedData)) : held->signTwap(std::move(typedData));
    QString signature = co_await std::move(signing);
    co_return signature;
}

QCoro::Task<QString> signGasThrough(std::weak_ptr<QovaCorvaneSession> weak, QJsonObject message,
                                    QString keeper) {
    const std::shared_ptr<QovaCorvaneSession> held = heldSession(weak);
    QCoro::Task<QString> signing = held->signTwapGas(std::move(message), std::move(keeper));
    QString signature = co_await std::move(signing);
    co_return signature;
}

} // namespace

CorvanePageKind corvanePageChoice(const CorvaneOpenArgs& args) {
    if (args.wrap)
        return CorvanePageKind::wrap;
    if (args.legacyRange)
        return CorvanePageKind::legacyRange;
    if (args.range)
        return CorvanePageKind::rangeOrders;
    if (args.liquidity)
        return CorvanePageKind::liquidity;
    if (args.twap)
        return CorvanePageKind::twap;
    if (!args.buy)
        return CorvanePageKind::programme;
    if (!args.limit)
        return CorvanePageKind::swap;
    return CorvanePageKind::limit;
}

QString corvanePageTypeName(CorvanePageKind kind) {
    switch (kind) {
    case CorvanePageKind::wrap:
        return QStringLiteral("DexWrapPage");
    case CorvanePageKind::legacyRange:
        return QStringLiteral("DexRangePage");
    case CorvanePageKind::rangeOrders:
        return QStringLiteral("DexRangeOrdersPage");
    case CorvanePageKind::liquidity:
        return QStringLiteral("DexLiquidityPage");
    case CorvanePageKind::twap:
        return QStringLiteral("DexTwapPage");
    case CorvanePageKind::programme:
        return QStringLiteral("CorvanePage");
    case CorvanePageKind::swap:
        return QStringLiteral("KvnSwapPage");
    case CorvanePageKind::limit:
        break;
    }
    return QStringLiteral("DexLimitPage");
}

bool corvanePageTakesActions(CorvanePageKind kind) {
    switch (kind) {
    case CorvanePageKind::wrap:
    case CorvanePageKind::legacyRange:
    case CorvanePageKind::rangeOrders:
    case CorvanePageKind::liquidity:
    case CorvanePageKind::twap:
        return true;
    case CorvanePageKind::programme:
    case CorvanePageKind::swap:
    case CorvanePageKind::limit:
        break;
    }
    return false;
}

std::optional<QUrl> corvaneExplorerUrl(const QString& hash) {
    const QString host = CorvaneConfig::current().explorerHost;
    if (host.isEmpty())
        return std::nullopt;
    // Only the hash is the caller's: anything but a transaction hash stays out of the link.
    static const QRegularExpression txHash(QStringLiteral("^0x[0-9a-fA-F]{64}$"));
    if (!txHash.match(hash).hasMatch())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(host);
    url.setPath(QStringLiteral("/tx/") + hash);
    return url;
}

bool openCorvaneTransaction(const LinkOpener& opener, const QString& hash) {
    const std::optional<QUrl> url = corvaneExplorerUrl(hash);
    return url && opener.open && opener.open(*url);
}

std::function<QCoro::Task<QString>(CorvaneCall, CorvaneBroadcastRecord)>
corvaneRecordedSend(std::function<void(CorvaneBroadcastRecord)> setRecord,
                    std::function<QCoro::Task<QString>(CorvaneCall)> send) {
    return [setRecord, send](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
        setRecord(std::move(record));
        const RecordReset reset{setRecord};
        QCoro::Task<QString> sent = send(std::move(call));
        QString hash = co_await std::move(sent);
        co_return hash;
    };
}

DexActions corvaneDexActions(const std::shared_ptr<QovaCorvaneSession>& session, CorvanePageKind kind,
                             std::function<QCoro::Task<bool>()> authorize, LinkOpener opener) {
    DexActions actions;
    actions.authorize = std::move(authorize);
    std::weak_ptr<QovaCorvaneSession> weak = session;
    actions.send = corvaneRecordedSend(
        [weak](CorvaneBroadcastRecord record) {
            if (auto held = weak.lock())
                held->setOnBroadcast(std::move(record));
        },
        [weak](CorvaneCall call) -> QCoro::Task<QString> {
            auto held = weak.lock();
            if (!held)
                visitGone();
            QCoro::Task<QString> sent = held->send(std::move(call));
            QString hash = co_await std::move(sent);
            co_return hash;
        });
    actions.viewTransaction = [opener](QString hash) { openCorvaneTransaction(opener, hash); };
    // The range sell-order page signs DEX orders; the other pages that sign, TWAP plans.
    const bool asDexOrder = kind == CorvanePageKind::rangeOrders;
    actions.sign = [weak, asDexOrder](DexJson typedData) {
        return signTypedThrough(weak, asDexOrder, std::move(typedData));
    };
    actions.signGas = [weak](QJsonObject message, QString keeper) {
        return signGasThrough(weak, std::move(message), std::move(keeper));
    };
    // As the session decides its refusal to sign: by the wallet's stored record.
    actions.canSign =
        session && session->wallet() &&
        !(session->wallet()->walletInfo() && session->wallet()->walletInfo()->isHardwareWallet());
    return actions;
}

} // namespace qv
