// Accounts of the Bitcoin-family engine: start-up, the account switch and the per-account balances.

#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core/wallet_info.h"
#include "core_services/print_v.h"

namespace qv {

bool ElectrumWalletBase::isInitialBitcoinAccountsSync() const {
    const auto& info = walletInfo();
    return hasAccountsSupport() && info->isMultiAccountsEnabled.value_or(false) &&
           info->accountDiscoveryLimit.value_or(0) < 3;
}

QList<int> ElectrumWalletBase::loadAccountIndexes() const {
    if (!hasAccountsSupport())
        return {0};
    QList<int> out;
    for (const WalletInfoAccount& account : walletInfo()->getAccounts())
        out.append(account.accountIndex);
    return out;
}

WalletInfoAccount ElectrumWalletBase::loadCurrentAccount() const {
    const auto accounts = walletInfo()->getAccounts();
    for (const WalletInfoAccount& account : accounts) {
        if (account.accountIndex == walletInfo()->currentAccountIndex)
            return account;
    }
    return accounts.first();
}

QCoro::Task<void> ElectrumWalletBase::init() {
    const auto alive = m_alive;
    const QList<int> accounts = loadAccountIndexes();
    for (const int account : accounts)
        prepareHdForAccount(account, m_currency);
    co_await walletAddresses().init(accounts);
    if (!*alive)
        co_return;
    co_await m_history->init();
    if (!*alive)
        co_return;
    cleanUpDuplicateUnspentCoins();
    seedAccountBalancesFromAddressRecords();
    co_await save();
    if (!*alive || m_autoSaveTimer)
        co_return;
    m_autoSaveTimer = std::make_unique<QTimer>();
    m_autoSaveTimer->setInterval(timings.autoSave);
    QObject::connect(m_autoSaveTimer.get(), &QTimer::timeout, this, [this] {
        [](ElectrumWalletBase* w, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
            try {
                co_await w->save();
            } catch (const std::exception& e) {
                if (*alive)
                    printV(QStringLiteral("auto save failed: ") + QString::fromUtf8(e.what()));
            }
        }(this, m_alive);
    });
    m_autoSaveTimer->start();
}

void ElectrumWalletBase::seedAccountBalancesFromAddressRecords() {
    if (!isBitcoin() || !accountBalances.empty())
        return;
    const auto c = m_currency;
    std::map<int, qint64> confirmed;
    for (const AddressRecordPtr& r : m_addresses->allAddresses()) {
        if (r->type != BitcoinAddressType::mweb)
            confirmed[r->accountIndex] += r->balance;
    }
    for (const int account : m_addresses->accountIndexes)
        confirmed.try_emplace(account, 0);
    std::map<int, ElectrumBalance> seeded;
    for (const auto& [account, amount] : confirmed)
        seeded.emplace(account, ElectrumBalance(Money(amount, c), Money::zero(c), Money::zero(c)));
    // Records written before they carried balances: the wallet file's balance stands for the account.
    const int current = walletInfo()->currentAccountIndex;
    const auto entry = balance.get(c);
    const auto* stored = entry ? dynamic_cast<const ElectrumBalance*>(entry->get()) : nullptr;
    const auto own = seeded.find(current);
    const bool seededEmpty = own == seeded.end() || (own->second.confirmed().amount() == 0 &&
                                                     own->second.unconfirmed().amount() == 0);
    if (stored && seededEmpty && (stored->confirmed().amount() != 0 || stored->unconfirmed().amount() != 0))
        seeded.insert_or_assign(current, *stored);
    setAccountBalances(seeded);
    updateCurrentAccountBalance();
}

QCoro::Task<void> ElectrumWalletBase::setCurrentAccount(int account) {
    const reactive::AsyncAction action(reactive::Name("ElectrumWalletBase.setCurrentAccount"));
    const auto alive = m_alive;
    ElectrumWalletAddresses& book = walletAddresses();
    const bool isNew = !book.accountIndexes.contains(account);
    if (isNew) {
        book.accountIndexes.append(account);
        accountBalances.set(account, ElectrumBalance::zero(m_currency));
    }
    walletInfo()->setSelectedAccount(account);
    prepareHdForAccount(account, m_currency);
    book.currentAccountIndex.set(account);
    co_await book.setAddressType(book.addressPageType());
    if (!*alive)
        co_return;
    if (isNew) {
        co_await book.prepareAccountAddresses(account, accountTypes(account, type()));
        if (!*alive)
            co_return;
        co_await book.updateAddressesInBox();
        if (!*alive)
            co_return;
    }
    book.updateReceiveAddresses();
    book.updateChangeAddresses();
    updateCurrentAccountBalance(account);
    refreshAccount(account, isNew);
}

QCoro::Task<void> ElectrumWalletBase::refreshAccount(int account, bool isNew) {
    const auto alive = m_alive;
    try {
        // A running synchronisation fetches these same histories.
        if (isNew && !m_syncInProgress) {
            TransactionsById found;
            for (const BitcoinAddressType type : accountTypes(account, type())) {
                co_await fetchTransactionsForType(found, type, account);
                if (!*alive)
                    co_return;
            }
            saveChangedAddressBook();
            co_await resolveQueuedTransactionDetails();
            if (!*alive)
                co_return;
        }
        co_await updateAllUnspents();
    } catch (const std::exception& e) {
        if (*alive)
            printV(QStringLiteral("setCurrentAccount balance update failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qv
