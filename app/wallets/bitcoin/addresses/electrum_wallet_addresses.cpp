#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core/wallet_name_generator.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/lightning/lightning_wallet.h"

#include <qvcommon/bip352.h>
#include <qvcommon/encoding.h>
#include <qvcommon/thread_state.h>

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>

namespace qv {
namespace {

using reactive::Action;

const QString kLightningAddressError =
    QStringLiteral("Error: Unable to fetch your Lightning address, please check your network connection.");

template <class Ptr> std::vector<Ptr> withoutDuplicates(const std::vector<Ptr>& records) {
    std::vector<Ptr> out;
    QSet<QString> seen;
    for (const auto& r : records) {
        if (!r || seen.contains(r->address))
            continue;
        seen.insert(r->address);
        out.push_back(r);
    }
    return out;
}

} // namespace

ElectrumWalletAddresses::ElectrumWalletAddresses(ElectrumWalletAddressesParams p)
    : WalletAddresses(p.walletInfo), accountIndexes(std::move(p.accountIndexes)),
      mainHdByAccount(std::move(p.mainHdByAccount)), sideHdByAccount(std::move(p.sideHdByAccount)),
      currentAccountIndex(p.currentAccountIndex), m_network(p.network),
      m_isHardwareWallet(p.isHardwareWallet), m_mainHd(std::move(p.mainHd)), m_sideHd(std::move(p.sideHd)),
      m_masterHd(std::move(p.masterHd)), m_lightningWallet(std::move(p.lightningWallet)),
      m_addressPageType(BitcoinAddressType::p2wpkh), m_address([this] { return computeAddress(); }) {
    if (!m_network)
        throw ArgumentException(QStringLiteral("An address book needs a network"));
    m_recordsObserver = addressRecords.observe(
        [this](const reactive::ListChange<AddressRecordPtr>& change) { onRecordsChanged(change); });
    const auto records = withoutDuplicates(p.initialAddresses);
    addressRecords.replace(records);
    std::vector<AddressRecordPtr> receive;
    std::vector<AddressRecordPtr> change;
    for (const auto& r : records) {
        if (r->isUsed())
            continue;
        (r->isHidden ? change : receive).push_back(r);
    }
    receiveAddressRecords.replace(receive);
    changeAddressRecords.replace(change);

    receiveIndexByType = std::move(p.initialRegularAddressIndex);
    changeIndexByType = std::move(p.initialChangeAddressIndex);
    m_addressPageType.set(resolveInitialAddressPageType(p.initialAddressPageType));

    silentAddressRecords.replace(withoutDuplicates(p.initialSilentAddresses));
    silentAddressIndex = p.initialSilentAddressIndex;
    mwebAddressRecords.replace(withoutDuplicates(p.initialMwebAddresses));
    if (m_lightningWallet)
        lightningAddress.set(m_lightningWallet->cachedAddress());

    loadStoredAddressSets();
    if (m_masterHd)
        buildSilentPaymentRecords();
    updateAddressesByMatch();
}

void ElectrumWalletAddresses::loadStoredAddressSets() {
    const auto info = walletInfo();
    if (!info)
        return;
    // Read at once rather than in the background: init saves the sets, and a save before the load
    // finished would wipe the user's hidden and manual addresses.
    try {
        const auto toVector = [](const QSet<QString>& set) {
            return std::vector<QString>(set.begin(), set.end());
        };
        usedAddresses.replace(toVector(info->getUsedAddresses()));
        hiddenAddresses.replace(toVector(info->getHiddenAddresses()));
        manualAddresses.replace(toVector(info->getManualAddresses()));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Failed to load the stored address sets: ") + QString::fromUtf8(e.what()));
    }
}

ElectrumWalletAddresses::~ElectrumWalletAddresses() = default;

// --- accounts and nodes ---------------------------------------------------------------------------

int ElectrumWalletAddresses::accountInUse(int account) const {
    return coin() == btc::Coin::bitcoin ? account : 0;
}

int ElectrumWalletAddresses::accountInUse() const {
    return accountInUse(currentAccountIndex.get());
}

bool ElectrumWalletAddresses::isInCurrentAccount(const BaseBitcoinAddressRecord& record) const {
    return coin() != btc::Coin::bitcoin || record.accountIndex == currentAccountIndex.get();
}

bool ElectrumWalletAddresses::changeViewAdmits(BitcoinAddressType type) const {
    return coin() != btc::Coin::bitcoin || type == BitcoinAddressType::p2wpkh;
}

bool ElectrumWalletAddresses::accountHasReceiveNode(int account, BitcoinAddressType type) const {
    const auto it = mainHdByAccount.find(account);
    return it != mainHdByAccount.end() && it->second.count(type) > 0;
}

BitcoinAddressType
ElectrumWalletAddresses::resolveInitialAddressPageType(std::optional<BitcoinAddressType> given) const {
    BitcoinAddressType type = BitcoinAddressType::p2wpkh;
    if (given) {
        type = *given;
    } else if (walletInfo() && walletInfo()->addressPageType && !walletInfo()->addressPageType->isEmpty()) {
        type = addressTypeFromText(*walletInfo()->addressPageType);
    }
    if (type == BitcoinAddressType::lightning || type == BitcoinAddressType::p2sp)
        return type;
    return accountHasReceiveNode(accountInUse(currentAccountIndex.get()), type) ? type
                                                                                : BitcoinAddressType::p2wpkh;
}

const HdNode& ElectrumWalletAddresses::hdForAddressGeneration(int account, bool isChange, bool isLegacy,
                                                              BitcoinAddressType type) const {
    if (isLegacy) {
        if (account != 0)
            throw UnsupportedAddressTypeForAccountException(
                QStringLiteral("Legacy derivation is only supported for the first account"));
        const auto& node = isChange ? m_sideHd : m_mainHd;
        if (!node)
            throw UnsupportedAddressTypeForAccountException(QStringLiteral("Legacy HD not found"));
        return *node;
    }
    const int acc = accountInUse(account);
    const auto& byAccount = isChange ? sideHdByAccount : mainHdByAccount;
    const auto it = byAccount.find(acc);
    if (it == byAccount.end())
        throw UnsupportedAddressTypeForAccountException(
            QStringLiteral("HD map not found for account %1").arg(acc));
    const auto node = it->second.find(type);
    if (node == it->second.end())
        throw UnsupportedAddressTypeForAccountException(
            QStringLiteral("HD not found for account %1 type %2").arg(acc).arg(addressTypeText(type)));
    return node->second;
}

namespace {

// The address text of one child, from values alone: a worker thread derives with it.
QString addressTextOf(btc::Coin coin, BitcoinAddressType type, const HdNode& hd, int index,
                      const btc::Network& network) {
    switch (coin) {
    case btc::Coin::bitcoinCash:
    case btc::Coin::dogecoin:
        return generateP2PKHAddress(hd, index, network);
    case btc::Coin::litecoin:
        return generateP2WPKHAddress(hd, index, network);
    case btc::Coin::bitcoin:
        break;
    }
    return generateAddressOfType(type, hd, index, network);
}

} // namespace

QString ElectrumWalletAddresses::getAddress(BitcoinAddressType type, const HdNode& hd, int index) const {
    return addressTextOf(coin(), type, hd, index, *m_network);
}

QCoro::Task<QString> ElectrumWalletAddresses::getAddressAsync(BitcoinAddressType type, HdNode hd,
                                                              int index) const {
    co_return getAddress(type, hd, index);
}

std::vector<AddressRecordPtr> ElectrumWalletAddresses::createNewAddresses(int count, int account,
                                                                          bool isChange, int startIndex,
                                                                          BitcoinAddressType type,
                                                                          bool isLegacy) const {
    std::vector<AddressRecordPtr> out;
    out.reserve(std::size_t(std::max(count, 0)));
    for (int index = startIndex; index < startIndex + count; ++index) {
        try {
            const HdNode& hd = hdForAddressGeneration(account, isChange, isLegacy, type);
            BitcoinAddressRecord::Options options;
            options.accountIndex = account;
            options.isHidden = isChange;
            options.isHiddenChecked = true;
            options.isLegacyDerivation = isLegacy;
            out.push_back(std::make_shared<BitcoinAddressRecord>(getAddress(type, hd, index), index,
                                                                 m_network, type, options));
        } catch (const UnsupportedAddressTypeForAccountException& e) {
            printV(QStringLiteral("_createNewAddresses: skipping index %1, type %2, account %3: %4")
                       .arg(index)
                       .arg(addressTypeText(type))
                       .arg(account)
                       .arg(e.message()));
            return {};
        }
    }
    return out;
}

QCoro::Task<std::vector<AddressRecordPtr>>
ElectrumWalletAddresses::deriveNewAddresses(int count, int account, bool isChange, int startIndex,
                                            BitcoinAddressType type, bool isLegacy) const {
    std::optional<HdNode> hd;
    try {
        hd = hdForAddressGeneration(account, isChange, isLegacy, type);
    } catch (const UnsupportedAddressTypeForAccountException&) {
    }
    if (!hd)
        co_return createNewAddresses(count, account, isChange, startIndex, type, isLegacy); // logs, empty
    // The keys are derived on a worker from copies; this thread only makes the records.
    QFuture<QStringList> texts = QtConcurrent::run(
        [node = std::move(*hd), coin = coin(), network = m_network, type, startIndex, count] {
            // The hashes leave OpenSSL state on the pool's thread, which outlives the job.
            const qvcommon::ThreadCryptoStateRelease release;
            QStringList out;
            for (int index = startIndex; index < startIndex + count; ++index)
                out.append(addressTextOf(coin, type, node, index, *network));
            return out;
        });
    const QStringList addresses = co_await texts;
    std::vector<AddressRecordPtr> out;
    out.reserve(std::size_t(addresses.size()));
    BitcoinAddressRecord::Options options;
    options.accountIndex = account;
    options.isHidden = isChange;
    options.isHiddenChecked = true;
    options.isLegacyDerivation = isLegacy;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        out.push_back(std::make_shared<BitcoinAddressRecord>(addresses[i], startIndex + int(i), m_network,
                                                             type, options));
    co_return out;
}

// --- set-up and views -----------------------------------------------------------------------------

std::vector<AddressRecordPtr> ElectrumWalletAddresses::allAddresses() const {
    return addressRecords.values();
}

const AddressTextSet& ElectrumWalletAddresses::OwnAddressSets::of(std::optional<int> account) const {
    static const AddressTextSet none;
    if (!account || account == soleAccount)
        return all;
    const auto it = byAccount.find(*account);
    return it == byAccount.end() ? none : it->second;
}

void ElectrumWalletAddresses::indexRecords(const std::vector<AddressRecordPtr>& records,
                                           std::vector<AddressRecordPtr>* fresh) {
    for (const auto& r : records) {
        if (!r)
            continue;
        const QString& address = r->address;
        if (r->type == BitcoinAddressType::mweb) {
            if (fresh && m_own.all.contains(address))
                continue;
            const qsizetype before = m_heldMweb.size();
            m_heldMweb.insert(address);
            if (fresh && m_heldMweb.size() != before)
                fresh->push_back(r);
            continue;
        }
        if (fresh && m_heldMweb.contains(address))
            continue;
        // One probe both tells whether the address is held and adds it; the first record decides.
        const bool isNew = m_own.all.insert(address, r->accountIndex);
        if (!isNew && fresh)
            continue;
        if (isNew && m_own.all.size() == 1) {
            m_own.soleAccount = r->accountIndex;
        } else if (m_own.soleAccount != r->accountIndex) {
            if (m_own.soleAccount) {
                // The first address of another account: what was held before it is the sole one's.
                AddressTextSet& sole = m_own.byAccount[*m_own.soleAccount];
                qsizetype left = m_own.all.size() - (isNew ? 1 : 0);
                for (auto it = m_own.all.begin(); left > 0; ++it, --left)
                    sole.insert(*it, *m_own.soleAccount);
                m_own.soleAccount.reset();
            }
            m_own.byAccount[r->accountIndex].insert(address, r->accountIndex);
        }
        if (fresh)
            fresh->push_back(r);
    }
}

AddressRecordPtr ElectrumWalletAddresses::recordOf(const QString& address) const {
    const auto& records = addressRecords.values();
    for (; m_recordsByTextHeld < records.size(); ++m_recordsByTextHeld) {
        if (const auto& r = records[m_recordsByTextHeld])
            m_recordByText.insert(r->address, r);
    }
    return m_recordByText.value(address);
}

bool ElectrumWalletAddresses::isHeld(const QString& address) const {
    return m_own.all.contains(address) || m_heldMweb.contains(address);
}

void ElectrumWalletAddresses::onRecordsChanged(const reactive::ListChange<AddressRecordPtr>& change) {
    if (change.type == reactive::ListChangeType::splice && change.removed.empty()) {
        if (!m_indexedAhead)
            indexRecords(change.added);
        return;
    }
    m_heldMweb.clear();
    m_own = {};
    m_recordByText.clear();
    m_recordsByTextHeld = 0;
    indexRecords(reactive::untracked([this]() -> const auto& { return addressRecords.values(); }));
}

// The views stay the filters of the records in their order, so the records an append adds go at
// their ends; nothing already held is looked at again. The sets take the records before the list
// does, which tells at once which of them are new.
void ElectrumWalletAddresses::addAddresses(const std::vector<AddressRecordPtr>& records) {
    Action action;
    std::vector<AddressRecordPtr> added;
    indexRecords(records, &added);
    if (added.empty())
        return;
    const auto type = m_addressPageType.get();
    std::vector<BaseAddressRecordPtr> selected;
    std::vector<AddressRecordPtr> receive;
    std::vector<AddressRecordPtr> change;
    for (const auto& r : added) {
        if (!isInCurrentAccount(*r))
            continue;
        if (type != BitcoinAddressType::p2sp && r->type == type)
            selected.push_back(r);
        if (r->isUsed())
            continue;
        if (!r->isHidden)
            receive.push_back(r);
        else if (changeViewAdmits(r->type))
            change.push_back(r);
    }
    m_indexedAhead = true;
    const auto clear = qScopeGuard([this] { m_indexedAhead = false; });
    addressRecords.append(std::move(added));
    selectedTypeAddresses.append(std::move(selected));
    receiveAddressRecords.append(std::move(receive));
    changeAddressRecords.append(std::move(change));
}

void ElectrumWalletAddresses::updateAddressesByMatch() {
    Action action;
    std::vector<BaseAddressRecordPtr> selected;
    const auto type = m_addressPageType.get();
    if (type == BitcoinAddressType::p2sp) {
        for (const auto& r : silentAddressRecords.values())
            selected.push_back(r);
    } else {
        for (const auto& r : addressRecords.values())
            if (isInCurrentAccount(*r) && r->type == type)
                selected.push_back(r);
    }
    selectedTypeAddresses.replace(std::move(selected));
}

void ElectrumWalletAddresses::updateReceiveAddresses() {
    rebuildView(receiveAddressRecords, [this](const BitcoinAddressRecord& r) {
        return isInCurrentAccount(r) && !r.isHidden && !r.isUsed();
    });
}

void ElectrumWalletAddresses::updateChangeAddresses() {
    rebuildView(changeAddressRecords, [this](const BitcoinAddressRecord& r) {
        return isInCurrentAccount(r) && r.isHidden && !r.isUsed() && changeViewAdmits(r.type);
    });
}

void ElectrumWalletAddresses::rebuildView(reactive::ObservableList<AddressRecordPtr, SameAddress>& view,
                                          const std::function<bool(const BitcoinAddressRecord&)>& keep) {
    Action action;
    std::vector<AddressRecordPtr> out;
    for (const auto& r : addressRecords.values())
        if (keep(*r))
            out.push_back(r);
    view.replace(std::move(out));
}

void ElectrumWalletAddresses::generateInitialAddresses(BitcoinAddressType type, int account, bool isLegacy) {
    if (isLegacy && account != 0)
        return;
    int receive = 0;
    int change = 0;
    for (const auto& r : addressRecords.values()) {
        if (r->accountIndex != account || r->type != type || r->isLegacyDerivation != isLegacy)
            continue;
        ++(r->isHidden ? change : receive);
    }
    if (receive < initialReceiveCount)
        addAddresses(
            createNewAddresses(initialReceiveCount - receive, account, false, receive, type, isLegacy));
    if (change < initialChangeCount)
        addAddresses(createNewAddresses(initialChangeCount - change, account, true, change, type, isLegacy));
}

QCoro::Task<void> ElectrumWalletAddresses::prepareAccountAddresses(int account,
                                                                   QList<BitcoinAddressType> types,
                                                                   bool includeLegacy) {
    for (const auto type : types) {
        if (m_isHardwareWallet && type != BitcoinAddressType::p2wpkh)
            continue;
        generateInitialAddresses(type, account);
        if (includeLegacy && type != BitcoinAddressType::p2wpkh && type != BitcoinAddressType::p2wsh)
            generateInitialAddresses(type, account, true);
    }
    co_return;
}

QCoro::Task<void> ElectrumWalletAddresses::init() {
    return init({});
}

QCoro::Task<void> ElectrumWalletAddresses::init(QList<int> accounts) {
    if (!accounts.isEmpty())
        accountIndexes = accounts;
    switch (coin()) {
    case btc::Coin::bitcoinCash:
    case btc::Coin::dogecoin:
        generateInitialAddresses(BitcoinAddressType::p2pkh, 0);
        break;
    case btc::Coin::litecoin:
        generateInitialAddresses(BitcoinAddressType::p2wpkh, 0);
        break;
    case btc::Coin::bitcoin:
        for (const int account : QList<int>(accountIndexes)) {
            QList<BitcoinAddressType> types;
            types << BitcoinAddressType::p2wpkh;
            if (account == 0)
                types << BitcoinAddressType::p2pkh << BitcoinAddressType::p2tr << BitcoinAddressType::p2wsh
                      << BitcoinAddressType::p2shP2wpkh;
            co_await prepareAccountAddresses(account, types, account == 0);
        }
        break;
    }
    updateAddressesByMatch();
    updateReceiveAddresses();
    updateChangeAddresses();
    co_await validateAddresses();
    co_await updateAddressesInBox();
    if (currentReceiveAddressIndex() >= int(receiveAddressRecords.size()))
        setCurrentReceiveAddressIndex(0);
    if (currentChangeAddressIndex() >= int(changeAddressRecords.size()))
        setCurrentChangeAddressIndex(0);
}

QCoro::Task<void> ElectrumWalletAddresses::validateAddresses() {
    using namespace std::chrono_literals;
    const auto records = reactive::untracked([this] { return addressRecords.values(); });
    // A slice of the UI thread ends before the next record could carry it past 16 ms; the last
    // millisecond is left for the event loop's own turn.
    constexpr qint64 budgetNs = 15'000'000;
    qint64 longestStepNs = 0;
    QElapsedTimer slice;
    slice.start();
    for (const auto& record : records) {
        if (slice.nsecsElapsed() + longestStepNs >= budgetNs) {
            co_await QCoro::sleepFor(0ms);
            slice.restart();
        }
        if (record->isHiddenChecked || record->type == BitcoinAddressType::mweb)
            continue;
        const qint64 stepStart = slice.nsecsElapsed();
        const auto measure =
            qScopeGuard([&] { longestStepNs = std::max(longestStepNs, slice.nsecsElapsed() - stepStart); });
        try {
            const HdNode& hd = hdForAddressGeneration(record->accountIndex, !record->isHidden,
                                                      record->isLegacyDerivation, record->type);
            if (getAddress(record->type, hd, record->index) == record->address)
                record->isHidden = !record->isHidden;
            record->isHiddenChecked = true;
        } catch (const UnsupportedAddressTypeForAccountException& e) {
            printV(QStringLiteral("_validateAddresses: skipping ") + record->address + QStringLiteral(": ") +
                   e.message());
        } catch (const std::exception& e) {
            printV(QStringLiteral("_validateAddresses: ") + record->address + QStringLiteral(": ") +
                       QString::fromUtf8(e.what()),
                   {}, LogLevel::error);
        }
    }
}

QCoro::Task<void> ElectrumWalletAddresses::setAddressType(BitcoinAddressType type) {
    if (type != BitcoinAddressType::lightning && type != BitcoinAddressType::p2sp &&
        !accountHasReceiveNode(accountInUse(), type))
        type = BitcoinAddressType::p2wpkh;
    {
        Action action;
        m_addressPageType.set(type);
        updateAddressesByMatch();
    }
    if (walletInfo()) {
        walletInfo()->addressPageType = addressTypeText(type);
        walletInfo()->save();
    }
    co_return;
}

QCoro::Task<void> ElectrumWalletAddresses::removeAddressesForAccount(int account) {
    {
        Action action;
        std::vector<AddressRecordPtr> kept;
        for (const auto& r : addressRecords.values())
            if (r->accountIndex != account)
                kept.push_back(r);
        addressRecords.replace(std::move(kept));
        updateAddressesByMatch();
        updateReceiveAddresses();
        updateChangeAddresses();
    }
    co_await updateAddressesInBox();
}

int ElectrumWalletAddresses::currentReceiveAddressIndex() const {
    const auto it = receiveIndexByType.find(addressTypeText(m_addressPageType.get()));
    return it == receiveIndexByType.end() ? 0 : it->second;
}

void ElectrumWalletAddresses::setCurrentReceiveAddressIndex(int index) {
    receiveIndexByType[addressTypeText(m_addressPageType.get())] = index;
}

int ElectrumWalletAddresses::currentChangeAddressIndex() const {
    const auto it = changeIndexByType.find(addressTypeText(m_addressPageType.get()));
    return it == changeIndexByType.end() ? 0 : it->second;
}

void ElectrumWalletAddresses::setCurrentChangeAddressIndex(int index) {
    changeIndexByType[addressTypeText(m_addressPageType.get())] = index;
}

// --- saving into the wallet record -----------------------------------------------------------------

void ElectrumWalletAddresses::addRowForType(BitcoinAddressType type, const QString& label,
                                            const QString& active, bool last) {
    AddressRecordPtr chosen;
    for (const auto& r : allAddresses()) {
        if (!isInCurrentAccount(*r) || r->isHidden || r->isUsed() || r->type != type)
            continue;
        chosen = r;
        if (!last)
            break;
    }
    if (!chosen) {
        if (coin() == btc::Coin::bitcoin)
            return;
        throw QovaException(QStringLiteral("No unused %1 receive address").arg(addressTypeText(type)));
    }
    if (chosen->address == active)
        addressesMap.set(active, QStringLiteral("Active - ") + label);
    else
        addressesMap.set(chosen->address, label);
}

QCoro::Task<void> ElectrumWalletAddresses::updateAddressesInBox() {
    try {
        Action action;
        addressesMap.clear();
        const auto type = m_addressPageType.get();
        const QString active = type == BitcoinAddressType::lightning || type == BitcoinAddressType::p2sp
                                   ? addressForBuy()
                                   : address();
        addressesMap.set(active, QStringLiteral("Active"));
        allAddressesMap.clear();
        for (const auto& r : addressRecords.values())
            allAddressesMap.set(r->address, r->name);

        switch (coin()) {
        case btc::Coin::bitcoin: {
            addRowForType(BitcoinAddressType::p2wpkh, QStringLiteral("P2WPKH"), active, true);
            addRowForType(BitcoinAddressType::p2pkh, QStringLiteral("P2PKH"), active, false);
            addRowForType(BitcoinAddressType::p2shP2wpkh, QStringLiteral("P2SH"), active, false);
            addRowForType(BitcoinAddressType::p2tr, QStringLiteral("P2TR"), active, false);
            addRowForType(BitcoinAddressType::p2wsh, QStringLiteral("P2WSH"), active, false);
            if (!silentAddressRecords.empty()) {
                const auto& first = silentAddressRecords.at(0);
                if (first->address == active)
                    addressesMap.set(active, QStringLiteral("Active - Silent Payments"));
                else
                    addressesMap.set(first->address,
                                     first->name.isEmpty()
                                         ? QStringLiteral("Silent Payments")
                                         : QStringLiteral("Silent Payments - ") + first->name);
            }
            if (const auto ln = lightningAddress.get()) {
                if (*ln == active)
                    addressesMap.set(active, QStringLiteral("Active - LN"));
                else
                    addressesMap.set(*ln, QStringLiteral("LN"));
            }
            break;
        }
        case btc::Coin::litecoin:
            addRowForType(BitcoinAddressType::p2wpkh, QStringLiteral("P2WPKH"), active, true);
            addRowForType(BitcoinAddressType::mweb, QStringLiteral("MWEB"), active, false);
            break;
        case btc::Coin::bitcoinCash:
        case btc::Coin::dogecoin:
            addRowForType(BitcoinAddressType::p2pkh, QStringLiteral("P2PKH"), active, false);
            break;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("updateAddresses ") + QString::fromUtf8(e.what()));
        co_return;
    }
    saveAddressesInBox();
}

// --- discovery -------------------------------------------------------------------------------------

QCoro::Task<void> ElectrumWalletAddresses::discoverAddresses(std::vector<AddressRecordPtr>& branch,
                                                             bool isChange, HistoryOfOne history, int account,
                                                             bool isLegacy, BitcoinAddressType type) {
    while (true) {
        const auto run = co_await deriveNewAddresses(discoveryRunLength, account, isChange,
                                                     int(branch.size()), type, isLegacy);
        addAddresses(run);
        branch.insert(branch.end(), run.begin(), run.end());
        // All history look-ups of a run are in flight together.
        std::vector<QCoro::Task<std::optional<QString>>> pending;
        pending.reserve(run.size());
        for (const auto& record : run)
            pending.push_back(history(record));
        std::optional<QString> last;
        for (auto& task : pending)
            last = co_await task;
        if (run.empty())
            throw UnsupportedAddressTypeForAccountException(
                QStringLiteral("No %1 addresses to discover for account %2")
                    .arg(addressTypeText(type))
                    .arg(account));
        if (!last)
            co_return;
    }
}

QCoro::Task<std::vector<AddressRecordPtr>>
ElectrumWalletAddresses::discoverAddressesBatch(std::vector<AddressRecordPtr> branch, bool isChange,
                                                HistoryOfBatch history, int account, bool isLegacy,
                                                BitcoinAddressType type) {
    std::vector<AddressRecordPtr> derived;
    while (true) {
        const auto run = co_await deriveNewAddresses(discoveryRunLength, account, isChange,
                                                     int(branch.size()), type, isLegacy);
        if (run.empty())
            co_return derived;
        addAddresses(run);
        const QSet<QString> used = co_await history(run);
        derived.insert(derived.end(), run.begin(), run.end());
        const bool anyUsed = std::any_of(
            run.begin(), run.end(), [&](const AddressRecordPtr& r) { return used.contains(r->address); });
        if (!anyUsed)
            co_return derived;
        branch.insert(branch.end(), run.begin(), run.end());
    }
}

// --- silent payments -------------------------------------------------------------------------------

void ElectrumWalletAddresses::buildSilentPaymentRecords() {
    auto owner =
        std::make_shared<const SilentPaymentOwner>(SilentPaymentOwner::fromRoot(*m_masterHd, *m_network));
    const QString text = owner->toString();
    silentAddress.set(owner);
    auto has = [this](auto&& predicate) {
        const auto& values = silentAddressRecords.values();
        return std::any_of(values.begin(), values.end(), predicate);
    };
    // Records of other keys are dropped.
    if (!has([&](const SilentAddressRecordPtr& r) { return r->index == 0 && r->address == text; }))
        silentAddressRecords.clear();
    if (!has([](const SilentAddressRecordPtr& r) { return r->index == 0 && !r->isHidden; })) {
        auto record = std::make_shared<BitcoinSilentPaymentAddressRecord>(text, 0, m_network);
        silentAddressRecords.push_back(record);
    }
    for (int m = 0; m <= 4; ++m) {
        // Label 0 is the change label and stays off the receive list.
        const bool change = m == 0;
        if (has([&](const SilentAddressRecordPtr& r) { return r->index == m && r->isHidden == change; }))
            continue;
        auto record = std::make_shared<BitcoinSilentPaymentAddressRecord>(
            owner->labelledAddress(std::uint32_t(m)), m, m_network);
        record->isHidden = change;
        record->silentPaymentTweak = owner->labelTweakHex(std::uint32_t(m));
        silentAddressRecords.push_back(record);
    }
}

void ElectrumWalletAddresses::addSilentAddresses(const std::vector<SilentAddressRecordPtr>& records) {
    Action action;
    QSet<QString> held;
    for (const auto& r : silentAddressRecords.values())
        held.insert(r->address);
    std::vector<SilentAddressRecordPtr> added;
    for (const auto& r : records) {
        if (!r || held.contains(r->address))
            continue;
        held.insert(r->address);
        added.push_back(r);
    }
    silentAddressRecords.append(std::move(added));
    updateAddressesByMatch();
}

std::map<QString, QString> ElectrumWalletAddresses::labels() const {
    static const QRegularExpression ownAddress(QStringLiteral("(tsp|sp|sprt)1[0-9a-zA-Z]{113}"));
    std::map<QString, QString> out;
    for (const auto& r : silentAddressRecords.values()) {
        if (!r->silentPaymentTweak || !ownAddress.match(r->address).hasMatch())
            continue;
        const auto tweak = qvcommon::fromHex(r->silentPaymentTweak->toStdString());
        out[QString::fromStdString(qvcommon::toHex(qvcommon::bip352::labelPublicKey(tweak)))] =
            *r->silentPaymentTweak;
    }
    return out;
}

// --- receive and change selection ------------------------------------------------------------------

bool ElectrumWalletAddresses::isHiddenByUser(const QString& address) const {
    return hiddenAddresses.contains(address);
}

QString ElectrumWalletAddresses::address() const {
    return m_address.get();
}

QString ElectrumWalletAddresses::computeAddress() const {
    addressRefreshToggle.get();
    const auto type = m_addressPageType.get();
    if (type == BitcoinAddressType::p2sp) {
        if (const auto active = activeSilentAddress.get())
            return *active;
        const auto owner = silentAddress.get();
        return owner ? owner->toString() : QString();
    }
    if (type == BitcoinAddressType::lightning)
        return lightningAddress.get().value_or(kLightningAddressError);

    const int account = accountInUse(currentAccountIndex.get());
    if (!accountHasReceiveNode(account, type)) {
        printV(QStringLiteral("addressPageType %1 is not supported for account %2")
                   .arg(addressTypeText(type))
                   .arg(account));
        return {};
    }
    std::vector<AddressRecordPtr> candidates;
    std::vector<AddressRecordPtr> legacy;
    for (const auto& r : addressRecords.values()) {
        if (!isInCurrentAccount(*r) || r->isHidden || r->type != type)
            continue;
        (r->isLegacyDerivation ? legacy : candidates).push_back(r);
    }
    candidates.insert(candidates.end(), legacy.begin(), legacy.end());
    std::vector<AddressRecordPtr> unused;
    for (const auto& r : candidates)
        if (!r->isUsed() && !isHiddenByUser(r->address))
            unused.push_back(r);

    auto* self = const_cast<ElectrumWalletAddresses*>(this);
    const auto previous = previousAddressRecord.get();
    if (isEnabledAutoGenerateSubaddress.get()) {
        if (candidates.empty() || unused.empty())
            return self->generateNewAddress()->address;
        if (const auto lock = lockedReceiveAddressByType.get(addressTypeText(type));
            lock && !isHiddenByUser(*lock))
            return *lock;
        if (previous && isInCurrentAccount(*previous) && previous->type == type && !previous->isUsed() &&
            !previous->isLegacyDerivation && !isHiddenByUser(previous->address))
            return previous->address;
        return unused.front()->address;
    }
    if (previous && previous->type == type)
        return previous->address;
    if (candidates.empty())
        return self->generateNewAddress()->address;
    return candidates.front()->address;
}

void ElectrumWalletAddresses::setAddress(const QString& text) {
    Action action;
    const auto type = m_addressPageType.get();
    if (text == QLatin1String("Silent Payments") && type != BitcoinAddressType::p2sp)
        return;
    if (type == BitcoinAddressType::p2sp) {
        const auto& records = silentAddressRecords.values();
        const auto it = std::find_if(records.begin(), records.end(),
                                     [&](const SilentAddressRecordPtr& r) { return r->address == text; });
        const auto owner = silentAddress.get();
        if (it == records.end() || !owner)
            throw ArgumentException(QStringLiteral("Not a silent payment address of this wallet"));
        activeSilentAddress.set((*it)->silentPaymentTweak
                                    ? owner->labelledAddress(std::uint32_t((*it)->index))
                                    : owner->toString());
        return;
    }
    AddressRecordPtr chosen;
    for (const auto& r : addressRecords.values()) {
        if (r->address != text)
            continue;
        if (!r->isLegacyDerivation) {
            chosen = r;
            break;
        }
        if (!chosen)
            chosen = r;
    }
    if (!chosen) {
        printV(QStringLiteral("ElectrumWalletAddressBase: set address (") + text +
               QStringLiteral("): no record has this address"));
        return;
    }
    const QString typeText = addressTypeText(type);
    lockedReceiveAddressByType.remove(typeText);
    previousAddressRecord.set(chosen);
    receiveAddressRecords.remove(chosen);
    receiveAddressRecords.insert(0, chosen);
    if (isEnabledAutoGenerateSubaddress.get() && chosen->isUsed() && chosen->type == type)
        lockedReceiveAddressByType.set(typeText, text);
}

int ElectrumWalletAddresses::nextReceiveIndex(int account, BitcoinAddressType type) const {
    // The next index of the receive branch itself: legacy records live on another branch, and
    // counting them would hand out an address beyond the gap that restores look at.
    int next = 0;
    auto consider = [&](const AddressRecordPtr& r) {
        if (r->accountIndex == account && r->type == type && !r->isHidden && !r->isLegacyDerivation)
            next = std::max(next, r->index + 1);
    };
    for (const auto& r : addressRecords.values())
        consider(r);
    for (const auto& r : m_pendingNew)
        consider(r);
    return next;
}

BaseAddressRecordPtr ElectrumWalletAddresses::generateNewAddress(const QString& label) {
    const auto type = m_addressPageType.get();
    if (type == BitcoinAddressType::lightning)
        throw ArgumentException(QStringLiteral("Lightning addresses cannot be rotated"));
    if (type == BitcoinAddressType::p2sp) {
        if (const auto owner = silentAddress.get()) {
            int own = 0;
            for (const auto& r : silentAddressRecords.values())
                if (r->type != BitcoinAddressType::p2tr)
                    ++own;
            const int m = own - 1;
            silentAddressIndex = m;
            auto record = std::make_shared<BitcoinSilentPaymentAddressRecord>(
                owner->labelledAddress(std::uint32_t(m)), m, m_network);
            record->silentPaymentTweak = owner->labelTweakHex(std::uint32_t(m));
            record->name = label;
            silentAddressRecords.push_back(record);
            QTimer::singleShot(0, &m_context, [this] { updateAddressesByMatch(); });
            return record;
        }
    }
    const int account = accountInUse();
    const int index = nextReceiveIndex(account, type);
    const HdNode& hd = hdForAddressGeneration(account, false, false, type);
    BitcoinAddressRecord::Options options;
    options.accountIndex = account;
    options.isHiddenChecked = true;
    options.name = label;
    auto record =
        std::make_shared<BitcoinAddressRecord>(getAddress(type, hd, index), index, m_network, type, options);
    m_pendingNew.push_back(record);
    // The receive address may be computing right now and must not write observables: join later.
    QTimer::singleShot(0, &m_context, [this, record] {
        std::erase(m_pendingNew, record);
        Action action;
        if (!isHeld(record->address))
            addressRecords.push_back(record);
        updateAddressesByMatch();
    });
    return record;
}

QString ElectrumWalletAddresses::getFreshAddress() {
    {
        Action action;
        addressRefreshToggle.set(!reactive::untracked([this] { return addressRefreshToggle.get(); }));
    }
    return address();
}

QCoro::Task<AddressRecordPtr> ElectrumWalletAddresses::getChangeAddress() {
    updateChangeAddresses();
    if (changeAddressRecords.empty()) {
        const auto type = coin() == btc::Coin::bitcoin ? BitcoinAddressType::p2wpkh : m_addressPageType.get();
        int count = 0;
        for (const auto& r : addressRecords.values())
            if (isInCurrentAccount(*r) && r->isHidden && r->type == type)
                ++count;
        addAddresses(createNewAddresses(discoveryRunLength, accountInUse(), true, count, type));
    }
    if (currentChangeAddressIndex() >= int(changeAddressRecords.size()))
        setCurrentChangeAddressIndex(0);
    updateChangeAddresses();
    if (changeAddressRecords.empty())
        throw QovaException(QStringLiteral("No change address is available"));
    const int index = currentChangeAddressIndex();
    auto record = changeAddressRecords.at(std::size_t(index));
    setCurrentChangeAddressIndex(index + 1);
    co_return record;
}

void ElectrumWalletAddresses::clearLockIfMatches(BitcoinAddressType type, const QString& address) {
    Action action;
    const QString key = addressTypeText(type);
    if (lockedReceiveAddressByType.get(key) == address)
        lockedReceiveAddressByType.remove(key);
}

void ElectrumWalletAddresses::updateAddress(const QString& address, const QString& label) {
    Action action;
    // The last list that holds the address wins.
    auto rename = [&](auto& list) {
        const auto values = list.values();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i]->address != address)
                continue;
            values[i]->name = label;
            list.splice(i, 1, {values[i]});
            return true;
        }
        return false;
    };
    if (!rename(mwebAddressRecords) && !rename(silentAddressRecords))
        rename(addressRecords);
}

QString ElectrumWalletAddresses::firstAddressForType(BitcoinAddressType type) const {
    const auto account = mainHdByAccount.find(accountInUse());
    if (account == mainHdByAccount.end() || account->second.empty())
        return {};
    const auto node = account->second.find(type);
    const HdNode& hd = node != account->second.end() ? node->second : account->second.begin()->second;
    if (coin() == btc::Coin::bitcoinCash || coin() == btc::Coin::dogecoin)
        return generateP2PKHAddress(hd, 0, *m_network);
    return getAddress(type, hd, 0);
}

QString ElectrumWalletAddresses::primaryAddress() const {
    if (m_addressPageType.get() == BitcoinAddressType::p2sp) {
        const auto owner = silentAddress.get();
        return owner ? owner->toString() : QString();
    }
    return firstAddressForType(m_addressPageType.get());
}

QString ElectrumWalletAddresses::payjoinCompatibleAddress() const {
    const auto type = m_addressPageType.get();
    if (type == BitcoinAddressType::p2sp || type == BitcoinAddressType::lightning)
        return firstAddressForType(BitcoinAddressType::p2wpkh);
    return firstAddressForType(type);
}

QString ElectrumWalletAddresses::addressForExchange() const {
    return const_cast<ElectrumWalletAddresses*>(this)->getFreshAddress();
}

std::shared_ptr<PaymentURI> ElectrumWalletAddresses::getPaymentUri(const QString& amount) {
    switch (coin()) {
    case btc::Coin::litecoin:
        return std::make_shared<LitecoinURI>(address(), amount);
    case btc::Coin::dogecoin:
        return std::make_shared<DogeURI>(address(), amount);
    case btc::Coin::bitcoinCash:
        return std::make_shared<BitcoinCashURI>(address(), amount);
    case btc::Coin::bitcoin:
        break;
    }
    return std::make_shared<BitcoinURI>(address(), amount);
}

// --- Lightning -------------------------------------------------------------------------------------

QCoro::Task<void> ElectrumWalletAddresses::setLightningAddress(QString walletName, QString newAddress) {
    const auto wallet = m_lightningWallet;
    if (!wallet)
        co_return;
    std::exception_ptr failure;
    try {
        const QString dir = pathForWalletDir(walletName, WalletType::bitcoin);
        const bool initialised = co_await wallet->init(dir);
        if (!initialised) {
            printV(QStringLiteral("Failed to initialize the lightning wallet"));
        } else {
            lightningAddress.set(co_await wallet->getAddress());
            QString name = newAddress;
            const bool keep = name.isEmpty() && lightningAddress.get().has_value();
            if (!keep) {
                if (name.isEmpty())
                    name = (generateName().remove(QLatin1Char(' ')) +
                            QString::number(QRandomGenerator::system()->bounded(9999)))
                               .toLower();
                printV(QStringLiteral("Registering the lightning address ") + name);
                std::exception_ptr registerFailure;
                try {
                    lightningAddress.set(co_await wallet->registerAddress(name));
                } catch (const std::exception& e) {
                    printV(QStringLiteral("Failed to register the lightning address ") + name +
                           QStringLiteral(": ") + QString::fromUtf8(e.what()));
                    registerFailure = std::current_exception();
                }
                if (registerFailure)
                    std::rethrow_exception(registerFailure);
            }
        }
    } catch (const lightning_sdk::SdkError& e) {
        if (!e.isQuietNetworkTrouble())
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!lightningAddress.get())
        lightningAddress.set(wallet->cachedAddress());
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace qv
