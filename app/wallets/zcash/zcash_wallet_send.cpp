// Sending from a Zcash wallet: the wallet's side of planning and broadcasting a payment.

#include "wallets/zcash/pending_zcash_transaction.h"
#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_history.h"

#include "core/qova_exception.h"

namespace qv::zcashwallet {

namespace {

QCoro::Task<void> runPayment(std::weak_ptr<ZcashWallet> weak, std::function<QCoro::Task<void>(Coin)> work) {
    const std::shared_ptr<ZcashWallet> wallet = weak.lock();
    if (!wallet)
        throw QovaException(QStringLiteral("The Zcash wallet was closed"));
    auto run = wallet->runWithOwnCoin<void>(std::move(work));
    co_await std::move(run);
}

QCoro::Task<void> onWallet(std::weak_ptr<ZcashWallet> weak, QCoro::Task<void> (ZcashWallet::*member)()) {
    const std::shared_ptr<ZcashWallet> wallet = weak.lock();
    if (!wallet)
        throw QovaException(QStringLiteral("The Zcash wallet was closed"));
    auto task = ((*wallet).*member)();
    co_await std::move(task);
}

} // namespace

std::shared_ptr<const ZcashPaymentWallet> ZcashWallet::paymentWallet() {
    // The payment holds its wallet weakly: a closed wallet fails the payment instead of being kept open.
    const std::weak_ptr<ZcashWallet> weak = weak_from_this();
    auto p = std::make_shared<ZcashPaymentWallet>();
    p->currency = currency();
    p->updateBalance = [weak] { return onWallet(weak, &ZcashWallet::updateBalance); };
    p->updateTransactions = [weak] { return onWallet(weak, &ZcashWallet::updateTransactions); };
    p->available = [weak]() -> std::optional<Money> {
        const std::shared_ptr<ZcashWallet> wallet = weak.lock();
        if (!wallet)
            return std::nullopt;
        const auto entry = wallet->balance.get(wallet->currency());
        if (!entry || !*entry)
            return std::nullopt;
        return (*entry)->available();
    };
    p->runWithCoin = [weak](std::function<QCoro::Task<void>(Coin)> work) {
        return runPayment(weak, std::move(work));
    };
    p->rememberPendingOutgoingAmount = [weak](QString id, Money amount) {
        if (const std::shared_ptr<ZcashWallet> wallet = weak.lock())
            wallet->rememberPendingOutgoingAmount(id, amount);
    };
    p->useBridge();
    return p;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
ZcashWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    auto zcash = std::dynamic_pointer_cast<const ZcashTransactionCredentials>(credentials);
    if (!zcash)
        throw QovaException(QStringLiteral("A Zcash payment takes Zcash transaction credentials"));
    auto create = ZcashPayment::_createTransaction(paymentWallet(), std::move(zcash), 0);
    co_return co_await std::move(create);
}

qint64 ZcashWallet::calculateEstimatedFee(const TransactionPriority& priority, std::optional<qint64>) {
    return ZcashPayment::internalCalculateEstimatedFee(priority);
}

void ZcashWallet::rememberPendingOutgoingAmount(const QString& id, const Money& amount) {
    if (amount.isZero())
        return;
    history().pendingOutgoingAmounts[ZcashAutoshieldList::normalizeTxId(id)] = amount.amount();
}

} // namespace qv::zcashwallet
