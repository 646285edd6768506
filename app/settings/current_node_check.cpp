#include "settings/current_node_check.h"

#include "core/node.h"
#include "core/node_list.h"
#include "settings/preferences_key.h"

namespace qv {
namespace {

struct CheckRow {
    WalletType type;
    const QString* key;
};

// In the order the check runs.
const CheckRow kNodeRows[] = {
    {WalletType::monero, &PreferencesKey::currentNodeId},
    {WalletType::bitcoin, &PreferencesKey::currentNodeIdBtc},
    {WalletType::litecoin, &PreferencesKey::currentNodeIdLtc},
    {WalletType::haven, &PreferencesKey::currentNodeIdXhv},
    {WalletType::ethereum, &PreferencesKey::currentNodeIdEth},
    {WalletType::polygon, &PreferencesKey::currentNodeIdMatic},
    {WalletType::base, &PreferencesKey::currentNodeIdBase},
    {WalletType::arbitrum, &PreferencesKey::currentNodeIdArbitrum},
    {WalletType::bsc, &PreferencesKey::currentNodeIdBsc},
    {WalletType::robinhood, &PreferencesKey::currentNodeIdRobinhood},
    {WalletType::nano, &PreferencesKey::currentNodeIdNano},
    {WalletType::decred, &PreferencesKey::currentNodeIdDecred},
    {WalletType::bitcoinCash, &PreferencesKey::currentNodeIdBch},
    {WalletType::dogecoin, &PreferencesKey::currentNodeIdDoge},
    {WalletType::solana, &PreferencesKey::currentNodeIdSol},
    {WalletType::tron, &PreferencesKey::currentNodeIdTrx},
    {WalletType::wownero, &PreferencesKey::currentNodeIdWow},
    {WalletType::zano, &PreferencesKey::currentNodeIdZano},
    {WalletType::zcash, &PreferencesKey::currentNodeIdZec},
};

const CheckRow kPowRows[] = {
    {WalletType::nano, &PreferencesKey::currentNanoPowNodeId},
};

// The node of the type to make current, saved first when it is a default; synchronous, so that the
// coroutine below builds no temporaries of its own.
Node resolveNode(qvprefs::Preferences& preferences, const QString& key, WalletType type, bool isPow) {
    const std::optional<qint64> stored = preferences.getInt(key);
    const QList<Node> own = isPow ? Node::getAllForWalletTypePow(type) : Node::getAllForWalletType(type);
    if (stored) {
        for (const Node& node : own) {
            if (node.id == *stored)
                return node;
        }
    }
    std::optional<Node> chosen = isPow ? Node::getDefaultPowForWalletType(type) : Node::getDefaultForWalletType(type);
    if (!chosen)
        chosen = getDefaultNodeFromFiles(type, isPow);
    const qint64 id = chosen->save();
    preferences.setInt(key, id);
    return *chosen;
}

void checkOne(qvprefs::Preferences& preferences, SettingsStore& settings, WalletType type, bool isPow) {
    const std::optional<QString> key = currentNodeCheckKey(type, isPow);
    if (!key)
        return;
    Node node = resolveNode(preferences, *key, type, isPow);
    if (isPow)
        settings.powNodes.set(type, std::move(node));
    else
        settings.nodes.set(type, std::move(node));
}

} // namespace

std::optional<QString> currentNodeCheckKey(WalletType type, bool isPow) {
    if (isPow) {
        for (const CheckRow& row : kPowRows) {
            if (row.type == type)
                return *row.key;
        }
        return std::nullopt;
    }
    for (const CheckRow& row : kNodeRows) {
        if (row.type == type)
            return *row.key;
    }
    return std::nullopt;
}

QCoro::Task<> checkNodeForWalletType(qvprefs::Preferences& preferences, SettingsStore& settings,
                                     WalletType type, bool isPow) {
    checkOne(preferences, settings, type, isPow);
    co_return;
}

QCoro::Task<> checkCurrentNodes(qvprefs::Preferences& preferences, SettingsStore& settings) {
    for (const CheckRow& row : kNodeRows) {
        QCoro::Task<> step = checkNodeForWalletType(preferences, settings, row.type, false);
        co_await std::move(step);
    }
    for (const CheckRow& row : kPowRows) {
        QCoro::Task<> step = checkNodeForWalletType(preferences, settings, row.type, true);
        co_await std::move(step);
    }
}

} // namespace qv
