#pragma once
// The address book of the Bitcoin-family engines: derives and keeps the address records per account,
// type and branch, the views the receive page, coin control and transaction builder read, the
// silent-payment records, discovery of further addresses, and the choice of receive and change
// addresses. Everything runs on the UI thread.

#include "core/qova_exception.h"
#include "core/wallet_addresses.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/addresses/address_text_set.h"
#include "wallets/bitcoin/addresses/bitcoin_address_record.h"
#include "wallets/bitcoin/addresses/silent_payment_owner.h"
#include "wallets/bitcoin/tx/network.h"

#include <qvreactive/computed.h>
#include <qvreactive/observable.h>
#include <qvreactive/observable_list.h>
#include <qvreactive/observable_map.h>

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class LightningWallet;

using AddressRecordPtr = std::shared_ptr<BitcoinAddressRecord>;
using BaseAddressRecordPtr = std::shared_ptr<BaseBitcoinAddressRecord>;
using SilentAddressRecordPtr = std::shared_ptr<BitcoinSilentPaymentAddressRecord>;
using HdByType = std::map<BitcoinAddressType, HdNode>;
using HdByAccount = std::map<int, HdByType>;

// A derivation was asked of a node the account does not have.
class UnsupportedAddressTypeForAccountException : public QovaException {
public:
    using QovaException::QovaException;
};

struct ElectrumWalletAddressesParams {
    std::shared_ptr<WalletInfo> walletInfo;
    QList<int> accountIndexes;
    int currentAccountIndex = 0;
    std::vector<AddressRecordPtr> initialAddresses;
    std::map<QString, int> initialRegularAddressIndex;
    std::map<QString, int> initialChangeAddressIndex;
    bool isHardwareWallet = false;
    std::optional<HdNode> mainHd;
    std::optional<HdNode> sideHd;
    HdByAccount mainHdByAccount;
    HdByAccount sideHdByAccount;
    const btc::Network* network = nullptr;
    std::optional<BitcoinAddressType> initialAddressPageType;
    std::vector<AddressRecordPtr> initialMwebAddresses;
    std::vector<SilentAddressRecordPtr> initialSilentAddresses;
    int initialSilentAddressIndex = 0;
    std::optional<HdNode> masterHd;
    std::shared_ptr<LightningWallet> lightningWallet;
};

class ElectrumWalletAddresses : public WalletAddresses {
public:
    // Throws ArgumentException for a stored type text that names no type.
    explicit ElectrumWalletAddresses(ElectrumWalletAddressesParams params);
    ~ElectrumWalletAddresses() override;

    static constexpr int initialReceiveCount = 22;
    static constexpr int initialChangeCount = 17;
    static constexpr int discoveryRunLength = 20;

    // --- data ---------------------------------------------------------------------------------
    const btc::Network& network() const { return *m_network; }
    bool isHardwareWallet() const { return m_isHardwareWallet; }
    QList<int> accountIndexes;
    HdByAccount mainHdByAccount;
    HdByAccount sideHdByAccount;
    const std::shared_ptr<LightningWallet>& lightningWallet() const { return m_lightningWallet; }

    reactive::Observable<int> currentAccountIndex;
    reactive::ObservableList<AddressRecordPtr, SameAddress> addressRecords;
    reactive::ObservableList<BaseAddressRecordPtr, SameAddress> selectedTypeAddresses;
    reactive::ObservableList<AddressRecordPtr, SameAddress> receiveAddressRecords;
    reactive::ObservableList<AddressRecordPtr, SameAddress> changeAddressRecords;
    reactive::ObservableList<SilentAddressRecordPtr, SameAddress> silentAddressRecords;
    reactive::ObservableList<AddressRecordPtr, SameAddress> mwebAddressRecords;
    int silentAddressIndex = 0;
    std::map<QString, int> receiveIndexByType;
    std::map<QString, int> changeIndexByType;

    reactive::ObservableMap<QString, QString> lockedReceiveAddressByType;
    reactive::Observable<AddressRecordPtr> previousAddressRecord;
    reactive::Observable<bool> isEnabledAutoGenerateSubaddress{true};
    reactive::Observable<bool> addressRefreshToggle{false};
    reactive::Observable<std::shared_ptr<const SilentPaymentOwner>> silentAddress;
    reactive::Observable<std::optional<QString>> activeSilentAddress;
    reactive::Observable<std::optional<QString>> lightningAddress;

    BitcoinAddressType addressPageType() const { return m_addressPageType.get(); }
    virtual std::vector<AddressRecordPtr> allAddresses() const;

    // The records' non-MWEB addresses, kept up to date as records join and leave (a record's address,
    // type and account are fixed once it is held): the engine checks thousands of scripts and
    // transactions against them, and an added run of records must not cost a pass over all of them.
    struct OwnAddressSets {
        // Every address, with the account of its first record.
        AddressTextSet all;
        // While every address is of one account, that account is `soleAccount` and `all` is its set;
        // from the first address of another account on, each account has its set here.
        std::optional<int> soleAccount;
        std::map<int, AddressTextSet> byAccount;
        // The account's addresses (none for an account without any); all of them without an account.
        const AddressTextSet& of(std::optional<int> account) const;
        std::optional<int> accountOf(const QString& address) const { return all.valueOf(address); }
    };
    const OwnAddressSets& ownAddressSets() const { return m_own; }
    // The record of the address (the last of equal ones), or none; the table behind it takes appended
    // records when it is next asked, and is built again after any other change of the records.
    AddressRecordPtr recordOf(const QString& address) const;

    // --- set-up and views -----------------------------------------------------------------------
    QCoro::Task<void> init() override;
    virtual QCoro::Task<void> init(QList<int> accounts);
    QCoro::Task<void> prepareAccountAddresses(int account, QList<BitcoinAddressType> types,
                                              bool includeLegacy = false);
    void addAddresses(const std::vector<AddressRecordPtr>& records);
    void updateAddressesByMatch();
    void updateReceiveAddresses();
    void updateChangeAddresses();
    QCoro::Task<void> setAddressType(BitcoinAddressType type);
    QCoro::Task<void> removeAddressesForAccount(int account);
    QCoro::Task<void> updateAddressesInBox() override;
    // The pass that checks receive/change flags of stored records; yields every 16 ms.
    QCoro::Task<void> validateAddresses();

    int currentReceiveAddressIndex() const;
    void setCurrentReceiveAddressIndex(int index);
    int currentChangeAddressIndex() const;
    void setCurrentChangeAddressIndex(int index);

    // The address text of child `index` of `hd` for the type.
    virtual QString getAddress(BitcoinAddressType type, const HdNode& hd, int index) const;
    virtual QCoro::Task<QString> getAddressAsync(BitcoinAddressType type, HdNode hd, int index) const;

    // Throws UnsupportedAddressTypeForAccountException when the node is missing.
    const HdNode& hdForAddressGeneration(int account, bool isChange, bool isLegacy,
                                         BitcoinAddressType type) const;
    // A run of `count` records from `startIndex`; empty when a node is missing (logged). The records
    // are not added anywhere.
    std::vector<AddressRecordPtr> createNewAddresses(int count, int account, bool isChange, int startIndex,
                                                     BitcoinAddressType type, bool isLegacy = false) const;
    // The same run with the keys derived off the calling thread (discovery runs beside the window). It
    // derives as the base getAddress does.
    QCoro::Task<std::vector<AddressRecordPtr>> deriveNewAddresses(int count, int account, bool isChange,
                                                                  int startIndex, BitcoinAddressType type,
                                                                  bool isLegacy = false) const;

    // --- discovery ------------------------------------------------------------------------------
    using HistoryOfOne = std::function<QCoro::Task<std::optional<QString>>(AddressRecordPtr)>;
    using HistoryOfBatch = std::function<QCoro::Task<QSet<QString>>(std::vector<AddressRecordPtr>)>;
    // Goes on while the last address of a run has history; the caller's branch list grows.
    QCoro::Task<void> discoverAddresses(std::vector<AddressRecordPtr>& branch, bool isChange,
                                        HistoryOfOne history, int account, bool isLegacy,
                                        BitcoinAddressType type);
    // Goes on while any address of a run has history; returns every derived record in index order.
    QCoro::Task<std::vector<AddressRecordPtr>> discoverAddressesBatch(std::vector<AddressRecordPtr> branch,
                                                                      bool isChange, HistoryOfBatch history,
                                                                      int account, bool isLegacy,
                                                                      BitcoinAddressType type);

    // --- silent payments ------------------------------------------------------------------------
    void addSilentAddresses(const std::vector<SilentAddressRecordPtr>& records);
    // Label public key (hex) -> label tweak (hex), for the scanner.
    std::map<QString, QString> labels() const;

    // --- receive and change selection -----------------------------------------------------------
    QString address() const override;
    void setAddress(const QString& address) override;
    // A new receive record, returned at once; it joins the lists on the next event-loop turn.
    BaseAddressRecordPtr generateNewAddress(const QString& label = {});
    QString getFreshAddress();
    QCoro::Task<AddressRecordPtr> getChangeAddress();
    void clearLockIfMatches(BitcoinAddressType type, const QString& address);
    void updateAddress(const QString& address, const QString& label);
    QString primaryAddress() const;
    QString payjoinCompatibleAddress() const;
    QString addressForBuy() const override { return address(); }
    QString addressForExchange() const override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;

    // --- Lightning ------------------------------------------------------------------------------
    QCoro::Task<void> setLightningAddress(QString walletName, QString newAddress = {});

protected:
    btc::Coin coin() const { return m_network->coin; }
    // The change chain's key (child 1 of the account key), when the book was given one.
    const std::optional<HdNode>& changeChainKey() const { return m_sideHd; }
    // Bitcoin: the given account; every other coin: 0.
    int accountInUse(int account) const;
    int accountInUse() const;
    bool isInCurrentAccount(const BaseBitcoinAddressRecord& record) const;
    // Whether the change view admits a record of this type.
    bool changeViewAdmits(BitcoinAddressType type) const;

private:
    BitcoinAddressType resolveInitialAddressPageType(std::optional<BitcoinAddressType> given) const;
    bool accountHasReceiveNode(int account, BitcoinAddressType type) const;
    void generateInitialAddresses(BitcoinAddressType type, int account = 0, bool isLegacy = false);
    void buildSilentPaymentRecords();
    void loadStoredAddressSets();
    QString computeAddress() const;
    QString firstAddressForType(BitcoinAddressType type) const;
    bool isHiddenByUser(const QString& address) const;
    void rebuildView(reactive::ObservableList<AddressRecordPtr, SameAddress>& view,
                     const std::function<bool(const BitcoinAddressRecord&)>& keep);
    void addRowForType(BitcoinAddressType type, const QString& label, const QString& active, bool last);
    int nextReceiveIndex(int account, BitcoinAddressType type) const;

    const btc::Network* m_network;
    bool m_isHardwareWallet;
    std::optional<HdNode> m_mainHd;
    std::optional<HdNode> m_sideHd;
    std::optional<HdNode> m_masterHd;
    std::shared_ptr<LightningWallet> m_lightningWallet;
    reactive::Observable<BitcoinAddressType> m_addressPageType;
    // Records handed out by generateNewAddress whose append is still waiting for the next turn.
    std::vector<AddressRecordPtr> m_pendingNew;
    // Follow addressRecords: an append indexes only what it adds, any other change rebuilds. With
    // `fresh`, the records whose address was not held before (the first of equal ones) are collected.
    void indexRecords(const std::vector<AddressRecordPtr>& records,
                      std::vector<AddressRecordPtr>* fresh = nullptr);
    void onRecordsChanged(const reactive::ListChange<AddressRecordPtr>& change);
    // Whether a record of addressRecords holds the address: the own sets, and the MWEB ones apart.
    bool isHeld(const QString& address) const;
    QSet<QString> m_heldMweb;
    OwnAddressSets m_own;
    mutable QHash<QString, AddressRecordPtr> m_recordByText;
    mutable std::size_t m_recordsByTextHeld = 0;
    // addAddresses indexed the records it is appending.
    bool m_indexedAhead = false;
    reactive::Disposer m_recordsObserver;
    QObject m_context;
    reactive::Computed<QString> m_address;
};

} // namespace qv
