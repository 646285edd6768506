#pragma once
// Wallet groups: wallets made from one seed share a hashed identifier across coins and are shown
// together, under a name the user may give the group.

#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "settings/preferences_key.h"

#include <prefs/preferences.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// Salted SHA-256 of the seed, or of the primary address of a wallet without one, as 64 lower-case
// hexadecimal characters. The salt must never change: stored identifiers are compared across
// installations.
QString createHashedWalletIdentifier(WalletBase& wallet);
QString hashedWalletIdentifierOf(const QString& seedOrAddress);

struct WalletGroup {
    QString groupKey;
    QList<std::shared_ptr<WalletInfo>> wallets; // in stored order
    std::optional<QString> groupName;           // only ever set on a group of two or more

    void setCustomName(const QString& name) {
        if (wallets.size() > 1)
            groupName = name;
    }
};

class WalletManager {
public:
    explicit WalletManager(std::shared_ptr<qvprefs::Preferences> preferences)
        : m_preferences(std::move(preferences)) {}

    std::vector<WalletGroup> walletGroups;

    // The group key of a record: its identifier, else its parent address (or address) when not empty,
    // else its own `id`, so that such a record forms a group of its own on every rebuild.
    static QString resolveGroupKey(const WalletInfo& record);

    void updateWalletGroups();
    // Gives the wallet's group the hashed identifier when its record has none (moving the group's
    // custom name with it), then rebuilds the groups.
    void ensureGroupHasHashedIdentifier(WalletBase& wallet);
    std::optional<QString> getGroupName(const WalletInfo& record) const;
    // Throws StateError when no group has the key (rebuild the groups first).
    void setGroupName(const QString& groupKey, const QString& name);

private:
    std::shared_ptr<qvprefs::Preferences> m_preferences;
};

} // namespace qv
