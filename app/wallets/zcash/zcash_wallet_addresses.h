#pragma once
// The address book of one Zcash wallet: the account's transparent, Sapling, Orchard and unified
// addresses from the engine, the receive type the user chose, and which address the receive page, the
// exchange and the buy flows use. Placeholders ("unknown …") stand where the engine gave no address and
// never reach the wallet record.

#include "core/async_mutex.h"
#include "core/wallet_addresses.h"
#include "core_services/payment_uri.h"
#include "wallets/zcash/scheduler_delay.h"
#include "wallets/zcash/zcash_receive_page_option.h"

#include <qvreactive/observable.h>
#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace qv::zcashwallet {

class ZcashWallet;

class ZcashWalletAddresses final : public WalletAddresses {
public:
    // Starts `init` without waiting, as every change of the receive type does. `scheduler` paces the
    // retries of a failed `init` (the process's default one when none).
    ZcashWalletAddresses(ZcashWallet& wallet, std::shared_ptr<WalletInfo> walletInfo,
                         reactive::Scheduler* scheduler = nullptr);
    ~ZcashWalletAddresses() override;

    static bool isPlaceholderAddress(const std::optional<QString>& text);
    static constexpr std::chrono::milliseconds kInitRetry{2000};

    // Empty until the engine has answered.
    reactive::Observable<QString> transparentAddress;
    reactive::Observable<std::optional<QString>> _transparentObservableAddress;
    reactive::Observable<QString> saplingAddress;
    reactive::Observable<QString> orchardAddress;
    reactive::Observable<QString> unifiedAddress;
    reactive::Observable<bool> ironwoodActive{false};
    reactive::Observable<std::optional<ZcashAddressType>> _addressPageType;
    reactive::Observable<QString> _address;

    ZcashAddressType addressPageType() const;
    void setAddressPageType(ZcashAddressType type);
    // Chosen by the user: kept in the wallet record.
    QCoro::Task<void> setAddressType(ZcashAddressType type);
    void setIronwoodActive(bool active);

    QString address() const override { return _address.get(); }
    void setAddress(const QString& address) override { _address.set(address); }
    QString primaryAddress() const override { return address(); }
    QString latestAddress() const override;
    QString addressForExchange() const override;
    QString addressForBuy() const override;
    QList<ReceivePageOption> receivePageOptions() const override;
    QList<ZcashReceivePageOption> zcashReceivePageOptions() const;
    // The disposable addresses numbered from 1, while that type is chosen.
    QList<std::shared_ptr<WalletInfoAddressInfo>> getAddressInfos() const;
    bool containsAddress(const QString& address) const override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;

    // Retries every two seconds until the engine has answered. One read runs at a time: a call made
    // meanwhile waits for it and ends with it, or reads once more when it came after that read began.
    QCoro::Task<void> init() override;
    QCoro::Task<void> updateAddressesInBox() override;
    // Never fails: a failure is logged.
    void saveZcashAddressesInBox();
    // After the disposable address pool changed: the current disposable address, the numbered list
    // and which of them are hidden as used.
    QCoro::Task<void> refreshRotationAddresses();
    // How many `init` runs failed and were retried (diagnostics and tests).
    int initFailures() const { return m_initFailures; }
    // The wallet closes: a retry waiting for its time ends now, and no read starts any more.
    void stopRetrying();

private:
    QCoro::Task<void> initOnce();
    void initAddresses();
    void applyAddressForCurrentType();
    // Reads the disposable addresses from the rotation service into the book (no record write).
    QCoro::Task<void> loadRotationAddresses();
    void syncRotationHiddenAddresses();
    void persistAddressForExchange();

    ZcashWallet& m_wallet;
    reactive::Scheduler* m_scheduler;
    // Gone with the book: a retry that wakes after it stops.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    int m_initFailures = 0;
    bool m_stopped = false;
    // The retry's pause while it waits, signalled early by stopRetrying.
    std::shared_ptr<WakeableWait> m_retryWait;
    // Shared with the running reads, which may outlive the book.
    std::shared_ptr<AsyncMutex> m_initTurn = std::make_shared<AsyncMutex>();
    std::uint64_t m_initAsked = 0;
    // The last ask that a successful read began after.
    std::uint64_t m_initAnswered = 0;
    // The disposable addresses as last read: all of them in order, and the used ones.
    QStringList m_rotationAddresses;
    QStringList m_usedRotationAddresses;
};

} // namespace qv::zcashwallet
