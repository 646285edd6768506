#pragma once
// Which page a visit of the product's additions shows for the arguments it was opened with, and the
// callbacks the DEX pages get, bound to the visit's session. The first matching row wins, so a visit
// asked for several pages at once shows the first of them.

#include "corvane/corvane_call.h"
#include "corvane/dex_market.h"
#include "corvane/dex_typed.h"

#include "core/link_opener.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class QovaCorvaneSession;

// The arguments of a visit; all optional. Without `buy` the programme page opens.
struct CorvaneOpenArgs {
    std::optional<bool> buy;
    DexMarket market = DexMarket::usdt;
    bool limit = false;
    bool twap = false;
    bool liquidity = false;
    bool range = false;
    bool legacyRange = false;
    bool wrap = false;
};

enum class CorvanePageKind { wrap, legacyRange, rangeOrders, liquidity, twap, programme, swap, limit };

CorvanePageKind corvanePageChoice(const CorvaneOpenArgs& args);
// The page type registered for the kind ("DexWrapPage", "KvnSwapPage", ...).
QString corvanePageTypeName(CorvanePageKind kind);
// The DEX operation pages, which are handed their DexActions.
bool corvanePageTakesActions(CorvanePageKind kind);

// The block explorer's page of a transaction: "https://<explorer host>/tx/<hash>"; none while the
// explorer's host is not configured.
std::optional<QUrl> corvaneExplorerUrl(const QString& hash);
// Opens it with the opener; false when there is no host or the browser refused.
bool openCorvaneTransaction(const LinkOpener& opener, const QString& hash);

// Runs after the pending record is saved and before the broadcast of one send.
using CorvaneBroadcastRecord = std::function<QCoro::Task<void>(QString hash)>;

// The callbacks a DEX page acts through.
struct DexActions {
    std::function<QCoro::Task<bool>()> authorize;
    // Sends through the session with the record callback installed for this send only.
    std::function<QCoro::Task<QString>(CorvaneCall call, CorvaneBroadcastRecord record)> send;
    std::function<void(QString hash)> viewTransaction;
    // The wallet's signatures through the session, which rebuilds each request before it signs: the
    // typed data in its member order (range sell orders as DEX orders, else TWAP plans), and the TWAP
    // keeper's gas message with the keeper it is meant for. A hardware wallet's session refuses them.
    std::function<QCoro::Task<QString>(DexJson typedData)> sign;
    std::function<QCoro::Task<QString>(QJsonObject message, QString keeper)> signGas;
    bool canSign = false;
};

// A send that installs the record callback, sends, and takes the callback away again whether the send
// succeeded or not (the failure passes on).
std::function<QCoro::Task<QString>(CorvaneCall, CorvaneBroadcastRecord)>
corvaneRecordedSend(std::function<void(CorvaneBroadcastRecord)> setRecord,
                    std::function<QCoro::Task<QString>(CorvaneCall)> send);

// The DexActions of the page of a kind: `authorize` as given, sends and signatures through the session,
// the explorer through the opener; `canSign` only for a wallet that is not a hardware one.
DexActions corvaneDexActions(const std::shared_ptr<QovaCorvaneSession>& session, CorvanePageKind kind,
                             std::function<QCoro::Task<bool>()> authorize, LinkOpener opener);

} // namespace qv
