#include "lifecycle/wallet_manager.h"
#include "settings/preferences_key.h"

#include "core/state_error.h"

#include <QCryptographicHash>

#include <algorithm>

namespace qv {

namespace {

const char kIdentifierSalt[] = "e3c19b07d5a84f62c0b7e91d4a36f58b";

} // namespace

QString hashedWalletIdentifierOf(const QString& seedOrAddress) {
    const QByteArray text = QByteArray(kIdentifierSalt) + '.' + seedOrAddress.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString createHashedWalletIdentifier(WalletBase& wallet) {
    const QString seed = wallet.seed();
    return hashedWalletIdentifierOf(seed.isEmpty() ? wallet.walletAddresses().primaryAddress() : seed);
}

QString WalletManager::resolveGroupKey(const WalletInfo& record) {
    if (record.hashedWalletIdentifier && !record.hashedWalletIdentifier->isEmpty())
        return *record.hashedWalletIdentifier;
    const QString address = record.parentAddress ? *record.parentAddress : record.address;
    if (!address.isEmpty())
        return address;
    return record.id;
}

void WalletManager::updateWalletGroups() {
    walletGroups.clear();
    for (const std::shared_ptr<WalletInfo>& record : WalletInfo::getAll()) {
        const QString key = resolveGroupKey(*record);
        auto group = std::find_if(walletGroups.begin(), walletGroups.end(),
                                  [&key](const WalletGroup& g) { return g.groupKey == key; });
        if (group == walletGroups.end())
            group = walletGroups.insert(walletGroups.end(), WalletGroup{key, {}, std::nullopt});
        group->wallets.append(record);
    }
    for (WalletGroup& group : walletGroups) {
        if (const std::optional<QString> name =
                m_preferences->getString(PreferencesKey::walletGroupName(group.groupKey)))
            group.setCustomName(*name);
    }
}

void WalletManager::ensureGroupHasHashedIdentifier(WalletBase& wallet) {
    const std::shared_ptr<WalletInfo>& own = wallet.walletInfo();
    if (own && !(own->hashedWalletIdentifier && !own->hashedWalletIdentifier->isEmpty())) {
        const QString key = resolveGroupKey(*own);
        QList<std::shared_ptr<WalletInfo>> members;
        for (const std::shared_ptr<WalletInfo>& record : WalletInfo::getAll()) {
            if (resolveGroupKey(*record) == key)
                members.append(record);
        }
        if (members.isEmpty())
            return;
        const QString identifier = createHashedWalletIdentifier(wallet);
        if (const std::optional<QString> name =
                m_preferences->getString(PreferencesKey::walletGroupName(key))) {
            m_preferences->setString(PreferencesKey::walletGroupName(identifier), *name);
            m_preferences->remove(PreferencesKey::walletGroupName(key));
        }
        for (const std::shared_ptr<WalletInfo>& record : members) {
            record->hashedWalletIdentifier = identifier;
            record->save();
        }
        // The open wallet's own copy of its record is saved again by the engine later.
        own->hashedWalletIdentifier = identifier;
    }
    updateWalletGroups();
}

std::optional<QString> WalletManager::getGroupName(const WalletInfo& record) const {
    const QString key = resolveGroupKey(record);
    for (const WalletGroup& group : walletGroups) {
        if (group.groupKey == key)
            return group.groupName;
    }
    return std::nullopt;
}

void WalletManager::setGroupName(const QString& groupKey, const QString& name) {
    if (groupKey.isEmpty() || name.isEmpty())
        return;
    auto group = std::find_if(walletGroups.begin(), walletGroups.end(),
                              [&groupKey](const WalletGroup& g) { return g.groupKey == groupKey; });
    if (group == walletGroups.end())
        throw StateError(QStringLiteral("No wallet group has the key ") + groupKey);
    group->setCustomName(name);
    m_preferences->setString(PreferencesKey::walletGroupName(groupKey), name);
}

} // namespace qv
