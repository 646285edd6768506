#pragma once
// What can restore the current wallet elsewhere: its phrase, passphrase, restore height, key rows per
// coin family and the wallet URI shown as a QR code (read back by restore_from_qr_code.h). Every value
// here is a secret: none of it is logged or given a text form.

#include "app_core/app_store.h"
#include "core/wallet_base.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qv {

namespace wallet_keys {

// In a namespace of its own: the detail pages' plain row has the same name and is another type, and two
// classes of one name in one program run whichever of their shared code the linker kept on both.
struct StandartListItem {
    QString title;
    QString value;
    std::optional<QString> key;
    bool operator==(const StandartListItem&) const = default;
};

} // namespace wallet_keys

class WalletKeysViewModel {
public:
    using StandartListItem = wallet_keys::StandartListItem;

    // A wallet must be current.
    explicit WalletKeysViewModel(std::shared_ptr<AppStore> appStore);

    reactive::Observable<QString> _title;
    reactive::Observable<bool> obscurePassphrase{true};
    reactive::ObservableList<StandartListItem> items;
    reactive::ObservableList<StandartListItem> silentPaymentsItems;

    const QString& walletTypeName() const { return m_walletTypeName; }
    qint64 walletRecordRestoreHeight() const { return m_walletRecordRestoreHeight; }

    QString seed() const;
    QStringList seedSplit() const;
    // The 25-word form of a Monero wallet whose phrase is a polyseed or 12 words long, in the language of
    // the phrase's words; "" for every other wallet. Asked of the engine once.
    QString legacySeed() const;
    QStringList legacySeedSplit() const;
    bool isLegacySeedOnly() const;
    // A Monero wallet's 25 words carry its passphrase as their seed offset: with a passphrase, the legacy
    // form (and a phrase that is itself the 25-word form) restores the wallet only together with it.
    bool twentyFiveWordsNeedTheOffset() const;
    QString passphrase() const;
    bool isBitcoin() const;
    bool shouldShowHeightBox() const;

    QCoro::Task<std::optional<QString>> restoreHeight();
    // BadWalletTypeException for a wallet of type none.
    QCoro::Task<QString> getUrl();

private:
    void populateKeysItems();

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<WalletBase> m_wallet;
    QString m_walletTypeName;
    qint64 m_walletRecordRestoreHeight = 0;
    mutable std::optional<QString> m_legacySeed;
    reactive::Disposer m_reaction;
};

// The URI scheme of a wallet type ("bitcoin-wallet" ...); BadWalletTypeException for none.
QString walletUriScheme(WalletType type);

} // namespace qv
