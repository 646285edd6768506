#pragma once
// The detail rows of one coin: amount, transaction, address, its note, the freeze switch and, for the
// Bitcoin family, its block explorer. Changes reach the record through the list's save.

#include "dashboard/detail_links.h"
#include "dashboard/detail_rows.h"
#include "send/coin_control/unspent_coins_list_view_model.h"

#include <qvreactive/reactive.h>

#include <functional>
#include <memory>

namespace qv {

class UnspentCoinsDetailsViewModel {
public:
    UnspentCoinsDetailsViewModel(std::shared_ptr<UnspentCoinsItem> coin,
                                 std::shared_ptr<UnspentCoinsListViewModel> list, UrlOpener openUrl = {});
    ~UnspentCoinsDetailsViewModel() { *m_alive = false; }
    UnspentCoinsDetailsViewModel(const UnspentCoinsDetailsViewModel&) = delete;
    UnspentCoinsDetailsViewModel& operator=(const UnspentCoinsDetailsViewModel&) = delete;

    reactive::Observable<bool> isFrozen;
    reactive::Observable<QString> note;
    const std::shared_ptr<UnspentCoinsItem> coin;
    const std::shared_ptr<UnspentCoinsListViewModel> list;
    const WalletType walletType;
    const DetailRows& items() const { return m_rows; }

    // Sets the switch and the coin (freezing also deselects it) and awaits the save.
    QCoro::Task<void> setFrozen(bool frozen);

private:
    UrlOpener m_openUrl;
    DetailRows m_rows;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The explorer page of a coin's transaction for the Bitcoin family, and the explorer's shown name;
// none for other wallet types.
struct CoinExplorer {
    QString name;
    QString url;
};
std::optional<CoinExplorer> coinExplorerFor(WalletType type, const QString& hash);

} // namespace qv
