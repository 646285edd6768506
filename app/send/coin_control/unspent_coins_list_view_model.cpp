#include "send/coin_control/unspent_coins_list_view_model.h"

#include "app_core/amount_parsing_proxy.h"
#include "app_core/exception_handler.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_currency.h"
#include "settings/settings_enums.h"

#include <QCoroTimer>
#include <QSet>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

bool isElectrumType(WalletType type) {
    return type == WalletType::bitcoin || type == WalletType::litecoin || type == WalletType::bitcoinCash ||
           type == WalletType::dogecoin;
}

} // namespace

QString unspentOutputKey(const UnspentComparable& coin) {
    return coin.hash() + QLatin1Char(':') + QString::number(coin.vout()) + QLatin1Char(':') + coin.address() +
           QLatin1Char(':') + QString::number(coin.value()) + QLatin1Char(':') +
           coin.keyImage().value_or(QString());
}

// The saves started in one turn of the event loop: written together, with one outcome.
struct UnspentCoinsListViewModel::Batch {
    std::vector<Item> items;
    bool written = false;
};

UnspentCoinsListViewModel::UnspentCoinsListViewModel(std::shared_ptr<AppStore> appStore,
                                                     std::shared_ptr<FiatConversionStore> fiatStore,
                                                     std::shared_ptr<qvbox::Box> unspentBox,
                                                     UnspentCoinType coinType)
    : coinTypeToSpendFrom(coinType), wallet(appStore->wallet.get()), frozenItems([this] {
          std::vector<Item> out;
          for (const Item& item : items.values())
              if (item->isFrozen.get())
                  out.push_back(item);
          return out;
      }),
      nonFrozenItems([this] {
          std::vector<Item> out;
          for (const Item& item : items.values())
              if (!item->isFrozen.get())
                  out.push_back(item);
          return out;
      }),
      isAllSelected([this] {
          for (const Item& item : items.values())
              if (!item->isFrozen.get() && !item->isSending.get())
                  return false;
          return true;
      }),
      fiatCurrency([this] { return m_appStore->settingsStore->fiatCurrency.get(); }), isFiatDisabled([this] {
          return m_appStore->settingsStore->fiatApiMode.get() == &FiatApiMode::disabled();
      }),
      fiatAmounts([this] {
          QMap<QString, QString> out;
          const auto current = wallet.get();
          if (!current || isFiatDisabled.get() || !fiatCurrency.get())
              return out;
          const CryptoCurrency::Ptr currency = current->currency();
          const auto price = m_fiatStore->prices.get(currency);
          if (!price || *price == 0)
              return out;
          for (const Item& item : items.values()) {
              if (out.contains(item->amount))
                  continue;
              bool ok = false;
              double coins =
                  currency->formatAmount(BigInt(item->value())).remove(QLatin1Char(',')).toDouble(&ok);
              if (!ok)
                  coins = 0;
              out.insert(item->amount,
                         fiatCurrency.get()->title() + QLatin1Char(' ') + twoDecimalText(coins * *price));
          }
          return out;
      }),
      m_appStore(std::move(appStore)), m_fiatStore(std::move(fiatStore)), m_box(std::move(unspentBox)) {}

UnspentCoinsListViewModel::~UnspentCoinsListViewModel() {
    *m_alive = false;
    // Saves started just before the list went away are still the user's choice: write them now.
    if (m_openBatch && !m_openBatch->written)
        writeBatch(*m_openBatch);
}

std::vector<std::shared_ptr<Unspent>> UnspentCoinsListViewModel::coinsOf(WalletBase& wallet,
                                                                         UnspentCoinType coinType) {
    if (wallet.type() == WalletType::monero) {
        Monero* proxy = monero();
        return proxy ? proxy->getUnspents(wallet) : std::vector<std::shared_ptr<Unspent>>{};
    }
    if (isElectrumType(wallet.type())) {
        Bitcoin* proxy = bitcoin();
        return proxy ? proxy->getUnspents(wallet, coinType) : std::vector<std::shared_ptr<Unspent>>{};
    }
    return {};
}

QCoro::Task<void> UnspentCoinsListViewModel::refresh() {
    const auto current = wallet.get();
    if (!current)
        co_return;
    const auto alive = m_alive;
    if (current->type() == WalletType::monero) {
        if (Monero* proxy = monero())
            co_await proxy->updateUnspents(*current);
    } else if (isElectrumType(current->type())) {
        if (Bitcoin* proxy = bitcoin())
            co_await proxy->updateUnspents(*current);
    }
    if (*alive)
        rebuild();
}

const QHash<QString, UnspentCoinsListViewModel::Record>& UnspentCoinsListViewModel::recordIndex() {
    const auto current = wallet.get();
    const QString walletId = current ? current->walletInfo()->id : QString();
    const std::uint64_t revision = m_box->revision();
    if (m_indexRevision == revision && m_indexWalletId == walletId)
        return m_index;
    m_index.clear();
    for (const qvbox::Key& key : m_box->keys()) {
        const auto value = m_box->get(key);
        auto record = value ? value->as<UnspentCoinsInfo>() : nullptr;
        if (!record || record->walletId != walletId)
            continue;
        const QString outputKey = unspentOutputKey(*record);
        if (!m_index.contains(outputKey)) // the first in box order wins
            m_index.insert(outputKey, Record{key, std::move(record)});
    }
    m_indexWalletId = walletId;
    m_indexRevision = revision;
    return m_index;
}

std::optional<UnspentCoinsListViewModel::Record>
UnspentCoinsListViewModel::findRecord(const UnspentComparable& coin) {
    const auto found = recordIndex().constFind(unspentOutputKey(coin));
    if (found == m_index.constEnd())
        return std::nullopt;
    return *found;
}

void UnspentCoinsListViewModel::rebuild() {
    const auto current = wallet.get();
    std::vector<Item> built;
    if (current) {
        const CryptoCurrency::Ptr currency = current->currency();
        const auto parsing = m_appStore->amountParsingProxy.get();
        const AmountParsingProxy fallback(nullptr);
        const AmountParsingProxy& amounts = parsing ? *parsing : fallback;
        const QString symbol = amounts.getCryptoSymbol(*currency);
        for (const auto& coin : coinsOf(*current, coinTypeToSpendFrom)) {
            try {
                const auto record = findRecord(*coin);
                if (!record)
                    continue; // listed once the engine has made its record
                const UnspentCoinsInfo& info = *record->info;
                built.push_back(std::make_shared<UnspentCoinsItem>(
                    coin->address(),
                    amounts.getDisplayCryptoString(BigInt(coin->value()), currency) + QLatin1Char(' ') +
                        symbol,
                    coin->hash(), coin->vout(), coin->value(), coin->keyImage(), coin->isChange(),
                    info.isFrozen, info.isSending, info.note, info.isSilentPayment));
            } catch (const std::exception& e) {
                printV(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
                ExceptionHandler::report(std::current_exception());
            }
        }
    }
    std::stable_sort(built.begin(), built.end(),
                     [](const Item& a, const Item& b) { return a->value() > b->value(); });
    reactive::runInAction([&] { items.replace(std::move(built)); });
}

QCoro::Task<void> UnspentCoinsListViewModel::initialSetup() {
    co_await refresh();
}

QCoro::Task<qint64> UnspentCoinsListViewModel::getSendingBalance(UnspentCoinType coinType) {
    const auto alive = m_alive;
    co_await refresh();
    if (!*alive)
        co_return 0;
    const auto current = wallet.get();
    if (!current)
        co_return 0;
    QSet<QString> seen;
    qint64 sum = 0;
    for (const auto& coin : coinsOf(*current, coinType)) {
        const QString text = coin->toString();
        if (seen.contains(text))
            continue; // an engine that lists a coin twice
        seen.insert(text);
        if (!coin->isFrozen() && coin->isSending())
            sum += coin->value();
    }
    co_return sum;
}

void UnspentCoinsListViewModel::writeBatch(Batch& batch) {
    batch.written = true;
    if (m_openBatch.get() == &batch)
        m_openBatch.reset();
    std::vector<std::pair<Item, Record>> found;
    try {
        // The engine may have deleted or rewritten records since the index was read: check each one.
        for (const Item& item : batch.items) {
            auto record = findRecord(*item);
            if (record) {
                const auto stored = m_box->get(record->key);
                const auto info = stored ? stored->as<UnspentCoinsInfo>() : nullptr;
                if (!info || info->walletId != m_indexWalletId || !(*info == *item)) {
                    m_indexRevision.reset();
                    record = findRecord(*item);
                }
            }
            if (record)
                found.emplace_back(item, *record);
        }
        std::vector<std::pair<qvbox::Key, qvbox::Value>> writes;
        std::vector<std::shared_ptr<UnspentCoinsInfo>> written;
        QSet<QString> keys;
        for (const auto& [item, record] : found) {
            auto updated = std::make_shared<UnspentCoinsInfo>(*record.info);
            updated->isFrozen = item->isFrozen.get();
            updated->isSending = item->isSending.get();
            updated->note = item->note.get();
            writes.emplace_back(record.key, qvbox::Value::object(*updated));
            written.push_back(updated);
        }
        if (writes.empty())
            return;
        const std::uint64_t before = m_box->revision();
        m_box->putAll(writes);
        // Our own write keeps the index valid; any other change of the box rebuilds it on the next read.
        const bool indexWasCurrent = m_indexRevision == before;
        for (std::size_t i = 0; i < found.size(); ++i)
            m_index[unspentOutputKey(*found[i].second.info)].info = written[i];
        if (indexWasCurrent)
            m_indexRevision = m_box->revision();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error saving coin info: ") + QString::fromUtf8(e.what()));
        // The record keeps its old values, and the engine spends by them: show those.
        reactive::runInAction([&] {
            for (const Item& item : batch.items) {
                const auto known = m_index.constFind(unspentOutputKey(*item));
                if (known == m_index.constEnd())
                    continue;
                item->isFrozen.set(known->info->isFrozen);
                item->isSending.set(known->info->isSending);
                item->note.set(known->info->note);
            }
        });
    }
}

QCoro::Task<void> UnspentCoinsListViewModel::saveUnspentCoinInfo(Item item) {
    if (!item)
        co_return;
    const auto alive = m_alive;
    reactive::runInAction([&] {
        ++item->m_savesRunning;
        item->isBeingSaved.set(true);
        savesInFlight.set(savesInFlight.get() + 1);
    });
    if (!m_openBatch)
        m_openBatch = std::make_shared<Batch>();
    const std::shared_ptr<Batch> batch = m_openBatch;
    batch->items.push_back(item);
    // Saves started in this turn join the batch; the first to resume writes it for all.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!*alive)
        co_return;
    if (!batch->written)
        writeBatch(*batch);
    reactive::runInAction([&] {
        if (--item->m_savesRunning == 0)
            item->isBeingSaved.set(false);
        savesInFlight.set(savesInFlight.get() - 1);
    });
}

void UnspentCoinsListViewModel::startSave(const Item& item) {
    ExceptionHandler::runGuarded(saveUnspentCoinInfo(item));
}

void UnspentCoinsListViewModel::toggleSelectAll(bool value) {
    reactive::runInAction([&] {
        for (const Item& item : items.values()) {
            if (item->isFrozen.get() || item->isSending.get() == value)
                continue;
            item->isSending.set(value);
            startSave(item);
        }
    });
}

void UnspentCoinsListViewModel::resetUnspentCoinsInfoSelections() {
    reactive::runInAction([&] {
        for (const Item& item : items.values()) {
            if (item->isFrozen.get())
                continue;
            item->isSending.set(true);
            startSave(item);
        }
    });
}

std::shared_ptr<WalletBase> UnspentCoinsListViewModel::updateWallet(std::shared_ptr<WalletBase> newWallet) {
    wallet.set(newWallet);
    return newWallet;
}

QCoro::Task<void> UnspentCoinsListViewModel::dispose() {
    const auto alive = m_alive;
    co_await refresh();
    if (!*alive)
        co_return;
    if (const auto current = wallet.get())
        co_await current->updateBalance();
}

QString UnspentCoinsListViewModel::toString() const {
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QString out;
    out += QStringLiteral("wallet: ") +
           (wallet.get() ? wallet.get()->walletInfo()->name : QStringLiteral("null"));
    out += QStringLiteral("\nitems: ") + QString::number(items.size());
    out += QStringLiteral("\nisSavingItems: ") + flag(isSavingItems.get());
    out += QStringLiteral("\nfrozenItems: ") + QString::number(frozenItems.get().size());
    out += QStringLiteral("\nnonFrozenItems: ") + QString::number(nonFrozenItems.get().size());
    out += QStringLiteral("\nisAllSelected: ") + flag(isAllSelected.get());
    out += QStringLiteral("\nisFiatDisabled: ") + flag(isFiatDisabled.get());
    return out;
}

} // namespace qv
