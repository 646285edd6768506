#include "send/coin_control/unspent_coins_details_view_model.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"

namespace qv {

std::optional<CoinExplorer> coinExplorerFor(WalletType type, const QString& hash) {
    QString host;
    QString path;
    switch (type) {
    case WalletType::bitcoin:
        host = QStringLiteral("ordinals.com");
        path = QStringLiteral("/tx/");
        break;
    case WalletType::litecoin:
        host = DetailLinkHosts::defaults().blockchair;
        path = QStringLiteral("/litecoin/transaction/");
        break;
    case WalletType::bitcoinCash:
        host = DetailLinkHosts::defaults().blockchair;
        path = QStringLiteral("/bitcoin-cash/transaction/");
        break;
    case WalletType::dogecoin:
        host = QStringLiteral("dogechain.info");
        path = QStringLiteral("/tx/");
        break;
    default:
        return std::nullopt;
    }
    QString name = host;
    name[0] = name[0].toUpper();
    return CoinExplorer{name, QStringLiteral("https://") + host + path + encodedPart(hash)};
}

UnspentCoinsDetailsViewModel::UnspentCoinsDetailsViewModel(std::shared_ptr<UnspentCoinsItem> coinItem,
                                                           std::shared_ptr<UnspentCoinsListViewModel> listVm,
                                                           UrlOpener openUrl)
    : isFrozen(coinItem->isFrozen.get()), note(coinItem->note.get()), coin(std::move(coinItem)),
      list(std::move(listVm)), walletType(list->wallet.get() ? list->wallet.get()->type() : WalletType::none),
      m_openUrl(std::move(openUrl)) {
    m_rows.push_back(std::make_shared<StandartListItem>(S::current().transaction_details_amount(), coin->amount));
    m_rows.push_back(std::make_shared<StandartListItem>(S::current().transaction_details_transaction_id(), coin->hash()));
    m_rows.push_back(std::make_shared<StandartListItem>(S::current().widgets_address(), coin->address()));
    const std::weak_ptr<UnspentCoinsItem> weakCoin = coin;
    const std::weak_ptr<UnspentCoinsListViewModel> weakList = list;
    m_rows.push_back(std::make_shared<TextFieldListItem>(
        S::current().note_tap_to_change(), note.get(), [weakCoin, weakList](const QString& text) {
            const auto c = weakCoin.lock();
            const auto l = weakList.lock();
            if (!c || !l)
                return;
            c->note.set(text);
            ExceptionHandler::runGuarded(l->saveUnspentCoinInfo(c));
        }));
    m_rows.push_back(std::make_shared<UnspentCoinsSwitchItem>(
        S::current().freeze(), [this] { return isFrozen.get(); },
        [this](bool frozen) { ExceptionHandler::runGuarded(setFrozen(frozen)); }));
    if (const auto explorer = coinExplorerFor(walletType, coin->hash())) {
        const UrlOpener opener = m_openUrl;
        const QString url = explorer->url;
        m_rows.push_back(std::make_shared<BlockExplorerListItem>(
            S::current().view_in_block_explorer(), S::current().view_transaction_on() + explorer->name,
            std::nullopt, [opener, url] { openHttpsLink(opener, url); }));
    }
}

QCoro::Task<void> UnspentCoinsDetailsViewModel::setFrozen(bool frozen) {
    reactive::runInAction([&] {
        isFrozen.set(frozen);
        coin->isFrozen.set(frozen);
        if (frozen)
            coin->isSending.set(false);
    });
    const auto alive = m_alive;
    const auto keptList = list;
    const auto keptCoin = coin;
    co_await keptList->saveUnspentCoinInfo(keptCoin);
    if (!*alive)
        co_return;
    // A failed save put the record's flag back on the coin; the switch follows it.
    isFrozen.set(coin->isFrozen.get());
}

} // namespace qv
