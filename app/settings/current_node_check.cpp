#include "settings/current_node_check.h"

#include "core/node.h"
#include "core/node_list.h"
#include "settings/preferences_key.h"

namespace qv {
namespace {

// In the order the check runs; each type's key is SettingsStore::nodeIdKey's.
const WalletType kNodeTypes[] = {
    WalletType::monero,      WalletType::bitcoin,   WalletType::litecoin, WalletType::haven,
    WalletType::ethereum,    WalletType::polygon,   WalletType::base,     WalletType::arbitrum,
    WalletType::bsc,         WalletType::robinhood, WalletType::nano,     WalletType::decred,
    WalletType::bitcoinCash, WalletType::dogecoin,  WalletType::solana,   WalletType::tron,
    WalletType::wownero,     WalletType::zano,      WalletType::zcash,
};

const WalletType kPowTypes[] = {WalletType::nano};

// The node of the type to make current, saved first when it is a default; synchronous, so that the
// coroutine below builds no temporaries of its own.
Node resolveNode(qvprefs::Preferences& preferences, const QString& key, WalletType type, bool isPow) {
    const std::optional<qint64> stored = preferences.getInt(key);
    if (stored) {
        // One row by its id, kept only when it is of this type and kind.
        const std::optional<Node> remembered = Node::get(*stored);
        if (remembered && remembered->typeRaw() == serializeToInt(type) && remembered->isPow == isPow)
            return *remembered;
    }
    std::optional<Node> chosen =
        isPow ? Node::getDefaultPowForWalletType(type) : Node::getDefaultForWalletType(type);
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
        for (WalletType powType : kPowTypes) {
            if (powType == type)
                return PreferencesKey::currentNanoPowNodeId;
        }
        return std::nullopt;
    }
    return SettingsStore::nodeIdKey(type);
}

QCoro::Task<> checkNodeForWalletType(qvprefs::Preferences& preferences, SettingsStore& settings,
                                     WalletType type, bool isPow) {
    checkOne(preferences, settings, type, isPow);
    co_return;
}

QCoro::Task<> checkCurrentNodes(qvprefs::Preferences& preferences, SettingsStore& settings) {
    for (WalletType type : kNodeTypes) {
        QCoro::Task<> step = checkNodeForWalletType(preferences, settings, type, false);
        co_await std::move(step);
    }
    for (WalletType type : kPowTypes) {
        QCoro::Task<> step = checkNodeForWalletType(preferences, settings, type, true);
        co_await std::move(step);
    }
}

} // namespace qv
