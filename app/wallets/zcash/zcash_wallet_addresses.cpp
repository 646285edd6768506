#include "wallets/zcash/zcash_wallet_addresses.h"

#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "wallets/zcash/scheduler_delay.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet.h"

#include <coroutine>

namespace qv::zcashwallet {

namespace {

// The transparent, Sapling and Orchard pools.
constexpr std::uint8_t kAddressPools = 7;

QString orPlaceholder(const std::optional<std::string>& value, const char* placeholder) {
    if (!value || value->empty())
        return QString::fromLatin1(placeholder);
    return QString::fromStdString(*value);
}

template <class Set> QStringList listOf(const Set& set) {
    QStringList list;
    for (const QString& value : set.values())
        list << value;
    return list;
}

} // namespace

ZcashWalletAddresses::ZcashWalletAddresses(ZcashWallet& wallet, std::shared_ptr<WalletInfo> walletInfo,
                                           reactive::Scheduler* scheduler)
    : WalletAddresses(std::move(walletInfo)), m_wallet(wallet),
      m_scheduler(scheduler ? scheduler : reactive::defaultScheduler()) {
    setAddressPageType(
        ZcashReceivePageOption::typeFromString(this->walletInfo()->addressPageType.value_or(QString())));
}

ZcashWalletAddresses::~ZcashWalletAddresses() {
    // A retry waiting for its time ends now rather than at a time that may never come (its clock can go
    // before it): left waiting, it would hold back the close of the wallet whose work it is.
    m_alive.reset();
    if (const auto waiting = std::exchange(m_retryWait, {}))
        waiting->signal();
}

bool ZcashWalletAddresses::isPlaceholderAddress(const std::optional<QString>& text) {
    return !text || text->isEmpty() || text->startsWith(QLatin1String("unknown "));
}

void ZcashWalletAddresses::stopRetrying() {
    m_stopped = true;
    if (const auto waiting = std::exchange(m_retryWait, {}))
        waiting->signal();
}

ZcashAddressType ZcashWalletAddresses::addressPageType() const {
    return _addressPageType.get().value_or(ZcashAddressType::shieldedOrchard);
}

void ZcashWalletAddresses::setAddressPageType(ZcashAddressType type) {
    _addressPageType.set(type);
    // The wallet's background work: a close ends its retries and waits for the read under way.
    m_wallet.runInBackground(init(), QStringLiteral("Zcash addresses"));
    _address.set(latestAddress());
}

QCoro::Task<void> ZcashWalletAddresses::setAddressType(ZcashAddressType type) {
    const QString name = ZcashReceivePageOption::typeToString(type);
    setAddressPageType(ZcashReceivePageOption::typeFromString(name));
    walletInfo()->addressPageType = name;
    walletInfo()->save();
    co_return;
}

void ZcashWalletAddresses::setIronwoodActive(bool active) {
    ironwoodActive.set(active);
}

QString ZcashWalletAddresses::latestAddress() const {
    const auto present = [](const QString& value) { return !value.isEmpty(); };
    switch (addressPageType()) {
    case ZcashAddressType::unifiedType:
        return present(unifiedAddress.get()) ? unifiedAddress.get()
                                             : QStringLiteral("unknown unifiedAddress");
    case ZcashAddressType::shieldedSapling:
        return present(saplingAddress.get()) ? saplingAddress.get()
                                             : QStringLiteral("unknown saplingAddress");
    case ZcashAddressType::transparentRotated:
        if (const auto& rotated = _transparentObservableAddress.get(); rotated && !rotated->isEmpty())
            return *rotated;
        return present(transparentAddress.get()) ? transparentAddress.get()
                                                 : QStringLiteral("unknown transparentAddressRotated");
    case ZcashAddressType::transparent:
        return present(transparentAddress.get()) ? transparentAddress.get()
                                                 : QStringLiteral("unknown transparentAddress");
    case ZcashAddressType::shieldedOrchard:
        break;
    }
    return present(orchardAddress.get()) ? orchardAddress.get() : QStringLiteral("unknown orchardAddress");
}

QString ZcashWalletAddresses::addressForExchange() const {
    if (const auto& rotated = _transparentObservableAddress.get(); rotated && !rotated->isEmpty())
        return *rotated;
    return transparentAddress.get().isEmpty() ? QStringLiteral("unknown addressForExchange")
                                              : transparentAddress.get();
}

QString ZcashWalletAddresses::addressForBuy() const {
    if (const auto& rotated = _transparentObservableAddress.get(); rotated && !rotated->isEmpty())
        return *rotated;
    return transparentAddress.get().isEmpty() ? QStringLiteral("unknown addressForBuy")
                                              : transparentAddress.get();
}

QList<ZcashReceivePageOption> ZcashWalletAddresses::zcashReceivePageOptions() const {
    return ZcashReceivePageOption::allOptionsFor(ironwoodActive.get());
}

QList<ReceivePageOption> ZcashWalletAddresses::receivePageOptions() const {
    QList<ReceivePageOption> options;
    for (const ZcashReceivePageOption& option : zcashReceivePageOptions())
        options << option;
    return options;
}

QList<std::shared_ptr<WalletInfoAddressInfo>> ZcashWalletAddresses::getAddressInfos() const {
    if (addressPageType() != ZcashAddressType::transparentRotated)
        return {};
    const auto it = addressInfos.find(0);
    return it == addressInfos.end() ? QList<std::shared_ptr<WalletInfoAddressInfo>>() : it->second;
}

bool ZcashWalletAddresses::containsAddress(const QString& address) const {
    return address == this->address() || addressesMap.contains(address);
}

std::shared_ptr<PaymentURI> ZcashWalletAddresses::getPaymentUri(const QString& amount) {
    return std::make_shared<ZcashURI>(address(), amount);
}

QCoro::Task<void> ZcashWalletAddresses::init() {
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<AsyncMutex> turn = m_initTurn;
    const std::uint64_t asked = ++m_initAsked;
    // A second caller (a change of type, the wallet's start) must not add a retry loop of its own.
    const AsyncMutex::Lock held = co_await turn->lock();
    if (alive.expired() || m_stopped || m_initAnswered >= asked)
        co_return;
    for (;;) {
        try {
            const std::uint64_t covered = m_initAsked;
            co_await initOnce();
            if (!alive.expired())
                m_initAnswered = covered;
            co_return;
        } catch (const std::exception& e) {
            if (alive.expired())
                co_return;
            ++m_initFailures;
            printV(QStringLiteral("init failed, retrying in 2 seconds") + QStringLiteral(": ") +
                   QString::fromUtf8(e.what()));
        }
        if (m_stopped || !m_scheduler)
            co_return; // no clock to wait on: the next change of type or wallet start tries again
        m_retryWait = scheduleWakeableWait(*m_scheduler, kInitRetry);
        const WakeableWaitAwaiter due{m_retryWait};
        co_await due;
        if (alive.expired() || m_stopped)
            co_return;
    }
}

void ZcashWalletAddresses::initAddresses() {
    const std::shared_ptr<WalletInfo>& info = walletInfo();
    addressesMap.clear();
    addressInfos = info->getAddressInfos();
    usedAddresses.replace({});
    for (const QString& a : info->getUsedAddresses())
        usedAddresses.add(a);
    manualAddresses.replace({});
    for (const QString& a : info->getManualAddresses())
        manualAddresses.add(a);
    hiddenAddresses.replace({});
    for (const QString& a : info->getHiddenAddresses())
        hiddenAddresses.add(a);
    _address.set(latestAddress());
}

QCoro::Task<void> ZcashWalletAddresses::initOnce() {
    const std::weak_ptr<int> alive = m_alive;
    initAddresses();
    const zenvik::Addresses found = co_await m_wallet.runWithOwnCoin<zenvik::Addresses>(
        [](zenvik::Coin coin) -> QCoro::Task<zenvik::Addresses> {
            co_return co_await zenvik::api::account::getAddresses(kAddressPools, std::move(coin));
        });
    if (alive.expired())
        co_return;
    transparentAddress.set(orPlaceholder(found.taddr, "unknown addr.taddr"));
    saplingAddress.set(orPlaceholder(found.saddr, "unknown addr.saddr"));
    orchardAddress.set(orPlaceholder(found.oaddr, "unknown addr.oaddr"));
    unifiedAddress.set(orPlaceholder(found.ua, "unknown addr.ua"));
    // Without a rotation account there is no disposable address, and the transparent choices fall back
    // to the account's own transparent address.
    co_await loadRotationAddresses();
    if (alive.expired())
        co_return;
    applyAddressForCurrentType();

    const std::shared_ptr<WalletInfo>& info = walletInfo();
    if (isPlaceholderAddress(info->address)) {
        QString chosen;
        for (const QString& candidate :
             {unifiedAddress.get(), orchardAddress.get(), saplingAddress.get(), transparentAddress.get()}) {
            if (!isPlaceholderAddress(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.isEmpty())
            chosen = latestAddress();
        if (!isPlaceholderAddress(chosen)) {
            info->address = chosen;
            info->save();
        }
    }
    saveZcashAddressesInBox();
}

void ZcashWalletAddresses::applyAddressForCurrentType() {
    if (addressPageType() == ZcashAddressType::transparentRotated) {
        if (const auto& rotated = _transparentObservableAddress.get(); rotated && !rotated->isEmpty())
            _address.set(*rotated);
        return;
    }
    _address.set(latestAddress());
}

void ZcashWalletAddresses::persistAddressForExchange() {
    const QString exchange = addressForExchange();
    if (!isPlaceholderAddress(exchange)) {
        addressesMap.clear();
        addressesMap.set(exchange, QStringLiteral("transparent"));
    }
}

void ZcashWalletAddresses::saveZcashAddressesInBox() {
    try {
        const std::shared_ptr<WalletInfo>& info = walletInfo();
        if (!isPlaceholderAddress(address()))
            info->address = address();
        addressesMap.clear();
        persistAddressForExchange();
        WalletInfo::AddressMap map;
        for (const auto& [key, value] : addressesMap.entries())
            map.emplace_back(key, value);
        info->saveAddressBook(info->address, map, addressInfos, listOf(usedAddresses),
                              listOf(hiddenAddresses), listOf(manualAddresses));
        // The engine's addresses stay as they are; the lists come back from the record.
        initAddresses();
        syncRotationHiddenAddresses();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error saving addresses: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> ZcashWalletAddresses::loadRotationAddresses() {
    const std::weak_ptr<int> alive = m_alive;
    const std::uint32_t account = m_wallet.accountId();
    const std::optional<QString> current = co_await ZcashTaddressRotation::addressForAccount(account);
    const QStringList all = co_await ZcashTaddressRotation::allAddressesForAccount(account);
    const QStringList used = co_await ZcashTaddressRotation::usedAddressesForAccount(account);
    if (alive.expired())
        co_return;
    _transparentObservableAddress.set(current);
    m_rotationAddresses = all;
    m_usedRotationAddresses = used;
    QList<std::shared_ptr<WalletInfoAddressInfo>> infos;
    for (int i = 0; i < all.size(); ++i) {
        auto info = std::make_shared<WalletInfoAddressInfo>();
        info->walletInfoAddressInfoId = 0;
        info->walletInfoId = walletInfo()->walletInfoId;
        info->mapKey = i + 1;
        info->mapValueAccountIndex = 0;
        info->mapValueAddress = all[i];
        infos << info;
    }
    addressInfos[0] = infos;
    syncRotationHiddenAddresses();
}

void ZcashWalletAddresses::syncRotationHiddenAddresses() {
    for (const QString& address : m_rotationAddresses)
        hiddenAddresses.remove(address);
    for (const QString& address : m_usedRotationAddresses)
        hiddenAddresses.add(address);
}

QCoro::Task<void> ZcashWalletAddresses::refreshRotationAddresses() {
    const std::weak_ptr<int> alive = m_alive;
    co_await loadRotationAddresses();
    if (alive.expired())
        co_return;
    applyAddressForCurrentType();
    persistAddressForExchange();
}

QCoro::Task<void> ZcashWalletAddresses::updateAddressesInBox() {
    saveZcashAddressesInBox();
    co_return;
}

} // namespace qv::zcashwallet
