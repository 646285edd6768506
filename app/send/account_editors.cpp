#include "core/balance_card_layout.h"
#include "core/qova_exception.h"
#include "core/wallet_info.h"
#include "proxies/proxy_globals.h"
#include "send/account_card_style.h"
#include "send/bitcoin_account_edit_or_create_view_model.h"
#include "send/monero_account_edit_or_create_view_model.h"

#include <algorithm>

namespace qv {

BitcoinAccountEditOrCreateViewModel::BitcoinAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet)
    : m_wallet(std::move(wallet)) {}

QCoro::Task<void> BitcoinAccountEditOrCreateViewModel::save() {
    reactive::runInAction([&] { state.set({ExecutionState::Kind::isExecuting, {}}); });
    std::exception_ptr failure;
    try {
        const auto info = m_wallet->walletInfo();
        const QList<WalletInfoAccount> existing = info->getAccounts();
        int index = 0;
        for (const WalletInfoAccount& account : existing)
            index = std::max(index, account.accountIndex + 1);
        const QString name = label.get().isEmpty() ? QStringLiteral("Account %1").arg(index) : label.get();
        info->addAccount(index, name);
        co_await bitcoin()->setCurrentAccount(*m_wallet, index);
        storeNewAccountCardStyle(*m_wallet, index, int(info->getAccounts().size()) - 1);
        co_await m_wallet->save();
    } catch (...) {
        failure = std::current_exception();
    }
    reactive::runInAction([&] {
        state.set(failure ? ExecutionState::failure(describeError(failure)) : ExecutionState::success());
    });
}

QString BitcoinAccountEditOrCreateViewModel::toString() const {
    return QStringLiteral("state: %1\nlabel: %2").arg(state.get().toString(), label.get());
}

MoneroAccountEditOrCreateViewModel::MoneroAccountEditOrCreateViewModel(std::shared_ptr<WalletBase> wallet,
                                                                       std::optional<AccountListItem> editing)
    : isEdit(editing.has_value()), m_wallet(std::move(wallet)), m_editing(std::move(editing)) {
    if (m_editing)
        label.set(m_editing->label);
}

QCoro::Task<void> MoneroAccountEditOrCreateViewModel::save() {
    reactive::runInAction([&] { state.set({ExecutionState::Kind::isExecuting, {}}); });
    std::exception_ptr failure;
    try {
        if (m_wallet->type() == WalletType::monero) {
            auto accounts = monero()->getAccountList(m_wallet);
            if (m_editing) {
                accounts->setLabelAccount(*m_wallet, m_editing->id, label.get());
            } else {
                const QList<Account> existing = accounts->accounts();
                QList<int> ids;
                for (const Account& account : existing)
                    ids.append(account.id);
                // Hidden cards take no place in the stack, so the new card goes right after the shown ones.
                const auto layout = BalanceCardLayout::resolve(
                    ids, BalanceCardStyleSettings::getAll(m_wallet->walletInfo()->walletInfoId));
                storeNewAccountCardStyle(*m_wallet, int(existing.size()), int(layout.stack.size()));
                accounts->addAccount(*m_wallet, label.get());
            }
        }
        co_await m_wallet->save();
    } catch (...) {
        failure = std::current_exception();
    }
    reactive::runInAction([&] {
        state.set(failure ? ExecutionState::failure(describeError(failure)) : ExecutionState::success());
    });
}

QString MoneroAccountEditOrCreateViewModel::toString() const {
    return QStringLiteral("state: %1\nlabel: %2").arg(state.get().toString(), label.get());
}

} // namespace qv
