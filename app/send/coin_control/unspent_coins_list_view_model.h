#pragma once
// The coin list of one wallet for coin control: the engine's coins of the current account merged with
// the user's stored flags (box "Unspent"), the saving of changed flags, and the sending balance.
//
// Records are found through a hash index on (hash, vout, address, value, key image) of the wallet's
// records, rebuilt only when the box changed behind it. Saves started in one turn of the event loop are
// written as one change of the box; a save that fails puts the record's values back on its row, since
// the engine spends by the record's flags and a row must never show a coin frozen that is not.

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_base.h"
#include "send/coin_control/unspent_coins_item.h"

#include <boxstore/box.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class FiatCurrency;

class UnspentCoinsListViewModel {
public:
    using Item = std::shared_ptr<UnspentCoinsItem>;

    UnspentCoinsListViewModel(std::shared_ptr<AppStore> appStore,
                              std::shared_ptr<FiatConversionStore> fiatStore,
                              std::shared_ptr<qvbox::Box> unspentBox,
                              UnspentCoinType coinTypeToSpendFrom = UnspentCoinType::any);
    ~UnspentCoinsListViewModel();
    UnspentCoinsListViewModel(const UnspentCoinsListViewModel&) = delete;
    UnspentCoinsListViewModel& operator=(const UnspentCoinsListViewModel&) = delete;

    const UnspentCoinType coinTypeToSpendFrom;
    reactive::Observable<std::shared_ptr<WalletBase>> wallet;
    // Largest value first.
    reactive::ObservableList<Item> items;
    // Saves still running; the page may close only at zero.
    reactive::Observable<int> savesInFlight{0};
    reactive::Computed<bool> isSavingItems{[this] { return savesInFlight.get() > 0; }};

    reactive::Computed<std::vector<Item>> frozenItems;
    reactive::Computed<std::vector<Item>> nonFrozenItems;
    reactive::Computed<bool> isAllSelected;
    reactive::Computed<const FiatCurrency*> fiatCurrency;
    reactive::Computed<bool> isFiatDisabled;
    // An item's amount text -> its fiat text ("USD 12.34"); empty without a usable price.
    reactive::Computed<QMap<QString, QString>> fiatAmounts;

    // Refreshes the engine's coins and rebuilds the list.
    QCoro::Task<void> initialSetup();
    // The sum of the engine's coins of that type that payments may spend, each coin once.
    QCoro::Task<qint64> getSendingBalance(UnspentCoinType coinType);
    // Writes the row's flags and note to its record. Never fails to the caller.
    QCoro::Task<void> saveUnspentCoinInfo(Item item);
    void toggleSelectAll(bool value);
    void resetUnspentCoinsInfoSelections();
    // The list stays as it is until the next refresh.
    std::shared_ptr<WalletBase> updateWallet(std::shared_ptr<WalletBase> newWallet);
    // A last refresh, then the wallet recomputes its balance from the flags set here.
    QCoro::Task<void> dispose();

    QString toString() const;

    // The engine's coins of the wallet for a coin type (none for a wallet without coin control).
    static std::vector<std::shared_ptr<Unspent>> coinsOf(WalletBase& wallet, UnspentCoinType coinType);

private:
    struct Record {
        qvbox::Key key;
        std::shared_ptr<UnspentCoinsInfo> info;
    };
    struct Batch;

    QCoro::Task<void> refresh();
    void rebuild();
    // The wallet's records by output, first in box order; current with the box.
    const QHash<QString, Record>& recordIndex();
    std::optional<Record> findRecord(const UnspentComparable& coin);
    void writeBatch(Batch& batch);
    void startSave(const Item& item);

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<FiatConversionStore> m_fiatStore;
    std::shared_ptr<qvbox::Box> m_box;
    QHash<QString, Record> m_index;
    QString m_indexWalletId;
    std::optional<std::uint64_t> m_indexRevision;
    std::shared_ptr<Batch> m_openBatch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The key of an output in the record index.
QString unspentOutputKey(const UnspentComparable& coin);

} // namespace qv
