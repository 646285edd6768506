#pragma once
// Opens stored wallets: by type and name, with the one-time Monero password renewal, the answer to
// whether a wallet needs its device first, renaming with the stored password, and the recovery pass
// when a wallet cannot be opened (the last other wallet that opens becomes current, and the seeds of
// those that cannot be opened are offered to the user once they are let in).

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/wallet_base.h"
#include "core/wallet_service.h"
#include "core/wallet_type.h"
#include "secrets/key_service.h"
#include "settings/preferences_key.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// Makes a new wallet service of a type; null for a type that no proxy of this build serves.
using WalletServiceFactory = std::function<std::unique_ptr<WalletService>(WalletType)>;

// The corrupted-seeds dialogs; the UI layer draws them.
class CorruptedSeedsPresenter {
public:
    virtual ~CorruptedSeedsPresenter() = default;
    // "Corrupted seeds" with the notice, "Cancel" and "Show seed"; true when the user chose to see them.
    virtual QCoro::Task<bool> showCorruptedSeedsNotice() = 0;
    // "Corrupted seeds" with the text, "Copy" (to the clipboard as sensitive data; the dialog stays)
    // and "OK".
    virtual QCoro::Task<> showSeeds(QString text) = 0;
};

// Holds the recovered seeds until the user is let in, then shows the dialogs once. Process-wide.
class CorruptedSeedsNotice {
public:
    // Shown at once when the state already lets the user in; a later text replaces one not yet shown.
    void offer(QString text, std::shared_ptr<AuthenticationStore> authentication,
               std::shared_ptr<CorruptedSeedsPresenter> presenter);
    bool pending() const { return m_pending && *m_pending; }

private:
    std::shared_ptr<bool> m_pending;
    reactive::Disposer m_waiting;
};
CorruptedSeedsNotice& corruptedSeedsNotice();

struct WalletLoadingEnvironment {
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<KeyService> keyService;
    WalletServiceFactory walletServices;
    // The dialogs wait for this state to let the user in; without a presenter none is shown.
    std::shared_ptr<AuthenticationStore> authentication;
    std::shared_ptr<CorruptedSeedsPresenter> presenter;
    std::shared_ptr<AuthenticatedErrorStream> authenticatedErrors = authenticatedErrorStream();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

class WalletLoadingService {
public:
    // Where the renewed password of a Monero wallet is kept before its files are re-encrypted.
    static QString renewalBackupName(const QString& name) {
        return QStringLiteral("#__") + name + QStringLiteral("_bak__#");
    }

    explicit WalletLoadingService(WalletLoadingEnvironment environment);
    virtual ~WalletLoadingService() = default;

    // Opens the wallet; a given password is used as it is. Does not make it current, except that the
    // recovery pass persists its fallback as the current wallet. Ledger errors, wallets that need their
    // device and a given password that does not open the wallet fail unchanged, without the pass.
    virtual QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name,
                                                          bool isBackground = false,
                                                          std::optional<QString> password = std::nullopt);
    QCoro::Task<bool> requireHardwareWalletConnection(WalletType type, QString name);
    QCoro::Task<> updateMoneroWalletPassword(std::shared_ptr<WalletBase> wallet);
    // Never throws: failures go to the global exception handler; steps already done stay done.
    QCoro::Task<> renameWallet(WalletType type, QString name, QString newName,
                               std::optional<QString> password = std::nullopt);
    // "\n\n" + "WalletType.<type> (" + name + "): " + seeds; throws when the password cannot be read.
    QCoro::Task<QString> getCorruptedWalletSeeds(QString name, WalletType type);

private:
    // BadWalletTypeException "Unexpected type: WalletType.<name>" for a type without a service.
    std::unique_ptr<WalletService> serviceFor(WalletType type) const;
    QCoro::Task<std::shared_ptr<WalletBase>> open(WalletType type, QString name,
                                                  std::optional<QString> password);
    QCoro::Task<std::shared_ptr<WalletBase>> recover(std::exception_ptr error, WalletType type, QString name);

    WalletLoadingEnvironment m_env;
};

// Opens the wallet remembered as current and makes it current.
QCoro::Task<> loadCurrentWallet(std::shared_ptr<qvprefs::Preferences> preferences,
                                std::shared_ptr<WalletLoadingService> loading,
                                std::shared_ptr<AppStore> appStore);
// Whether the wallet remembered as current needs its device before it is opened; false when no type is
// remembered, a WalletOpenException when a type is remembered without a name.
QCoro::Task<bool> currentWalletRequiresHardwareConnection(std::shared_ptr<qvprefs::Preferences> preferences,
                                                          std::shared_ptr<WalletLoadingService> loading);

} // namespace qv
