#include "send/pay_routing/wallet_switch_service.h"

#include "core_services/print_v.h"
#include "settings/preferences_key.h"

#include <prefs/preferences.h>

namespace qv {

namespace {

// What the preferences remember as the current wallet, to be put back as it was.
struct RememberedWallet {
    std::optional<QString> name;
    std::optional<qint64> type;

    static RememberedWallet read(const qvprefs::Preferences& prefs) {
        return {prefs.getString(PreferencesKey::currentWalletName),
                prefs.getInt(PreferencesKey::currentWalletType)};
    }
    void restore(qvprefs::Preferences& prefs) const {
        if (name)
            prefs.setString(PreferencesKey::currentWalletName, *name);
        else
            prefs.remove(PreferencesKey::currentWalletName);
        if (type)
            prefs.setInt(PreferencesKey::currentWalletType, *type);
        else
            prefs.remove(PreferencesKey::currentWalletType);
    }
};

} // namespace

QCoro::Task<> WalletSwitchService::switchToWallet(std::shared_ptr<WalletInfo> record) {
    qvprefs::Preferences& prefs = m_appStore->settingsStore->sharedPreferences();
    const RememberedWallet remembered = RememberedWallet::read(prefs);
    const std::shared_ptr<WalletBase> opened = co_await m_loading->load(record->type, record->name);
    const std::shared_ptr<WalletInfo> info = opened->walletInfo();
    if (info && info->name == record->name && info->type == record->type) {
        co_await m_appStore->changeCurrentWallet(opened);
        co_return;
    }
    // The loader's recovery pass opened some other wallet and remembered it as current; the user is
    // still on the wallet that is open, so the next start must open that one.
    const QString openedName = info ? info->name : QString();
    remembered.restore(prefs);
    if (opened != reactive::untracked([&] { return m_appStore->wallet.get(); })) {
        try {
            co_await opened->close(false);
        } catch (const std::exception& error) {
            printV(QStringLiteral("Closing the wallet opened instead of ") + record->name +
                   QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
        }
    }
    throw WalletSwitchException(QStringLiteral("wallet switch loaded ") + openedName +
                                QStringLiteral(" instead of ") + record->name);
}

} // namespace qv
