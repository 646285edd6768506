#pragma once
// The Monero object layer: abstract classes that the C API reaches through their virtual slots and a few
// statics. Operations are declared in their fixed order; the ones not built yet are added in place.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Monero {

enum NetworkType : int32_t { MAINNET = 0, TESTNET = 1, STAGENET = 2 };

struct Wallet;

// One row of a wallet's history: an incoming payment, an outgoing transfer, or a payment in the pool.
struct TransactionInfo {
    enum Direction { Direction_In = 0, Direction_Out = 1 };
    struct Transfer {
        Transfer(uint64_t amount, const std::string& address) : amount(amount), address(address) {}
        const uint64_t amount;
        const std::string address;
    };
    virtual ~TransactionInfo() = 0;
    virtual int direction() const = 0;
    virtual bool isPending() const = 0;
    virtual bool isFailed() const = 0;
    virtual bool isCoinbase() const = 0;
    virtual uint64_t amount() const = 0;
    virtual uint64_t fee() const = 0;
    virtual uint64_t blockHeight() const = 0;
    virtual std::string description() const = 0;
    virtual std::set<uint32_t> subaddrIndex() const = 0;
    virtual uint32_t subaddrAccount() const = 0;
    virtual std::string label() const = 0;
    virtual uint64_t confirmations() const = 0;
    virtual uint64_t unlockTime() const = 0;
    virtual std::string hash() const = 0;
    virtual std::time_t timestamp() const = 0;
    virtual std::string paymentId() const = 0;
    virtual const std::vector<Transfer>& transfers() const = 0;
};

// The rows of a wallet's history, rebuilt by refresh; a row stays valid until the next refresh.
struct TransactionHistory {
    virtual ~TransactionHistory() = 0;
    virtual int count() const = 0;
    virtual TransactionInfo* transaction(int index) const = 0;
    virtual TransactionInfo* transaction(const std::string& id) const = 0;
    virtual std::vector<TransactionInfo*> getAll() const = 0;
    virtual void refresh() = 0;
    virtual void setTxNote(const std::string& txid, const std::string& note) = 0;
};

// One output the wallet received, spent or not, as coin control sees it.
struct CoinsInfo {
    virtual ~CoinsInfo() = 0;
    virtual uint64_t blockHeight() const = 0;
    virtual std::string hash() const = 0;
    virtual size_t internalOutputIndex() const = 0;
    virtual uint64_t globalOutputIndex() const = 0;
    virtual bool spent() const = 0;
    virtual bool frozen() const = 0;
    virtual uint64_t spentHeight() const = 0;
    virtual uint64_t amount() const = 0;
    virtual bool rct() const = 0;
    virtual bool keyImageKnown() const = 0;
    virtual size_t pkIndex() const = 0;
    virtual uint32_t subaddrIndex() const = 0;
    virtual uint32_t subaddrAccount() const = 0;
    virtual std::string address() const = 0;
    virtual std::string addressLabel() const = 0;
    virtual std::string keyImage() const = 0;
    virtual uint64_t unlockTime() const = 0;
    virtual bool unlocked() const = 0;
    virtual std::string pubKey() const = 0;
    virtual bool coinbase() const = 0;
    virtual std::string description() const = 0;
};

// Every output of the wallet, rebuilt by refresh and by each change made here; failures are only logged.
struct Coins {
    virtual ~Coins() = 0;
    virtual int count() const = 0;
    virtual CoinsInfo* coin(int index) const = 0;
    virtual std::vector<CoinsInfo*> getAll() const = 0;
    virtual void refresh() = 0;
    virtual void setFrozen(const std::string& publicKey) = 0;
    virtual void setFrozen(int index) = 0;
    virtual void thaw(const std::string& publicKey) = 0;
    virtual void thaw(int index) = 0;
    virtual bool isTransferUnlocked(uint64_t unlockTime, uint64_t blockHeight) = 0;
    virtual void setDescription(const std::string& publicKey, const std::string& description) = 0;
};

// Transactions built (and, with the spend key, signed) but not sent yet. The readers report what the
// object holds now: a broadcast empties it, so callers read identifiers and totals first.
struct PendingTransaction {
    enum Status : int32_t { Status_Ok = 0, Status_Error = 1, Status_Critical = 2 };
    enum Priority : int32_t {
        Priority_Default = 0,
        Priority_Low = 1,
        Priority_Medium = 2,
        Priority_High = 3,
        Priority_Last = 4
    };

    virtual ~PendingTransaction() = 0;
    virtual int status() const = 0;
    virtual std::string errorString() const = 0;
    // An empty file name broadcasts, last transaction first; otherwise the set goes to that file, which
    // must not exist unless `overwrite` is set.
    virtual bool commit(const std::string& filename = {}, bool overwrite = false) = 0;
    // The set as UR parts for the air-gapped signer, each after a line feed; empty on failure.
    virtual std::string commitUR(int maxFragmentLength = 130) = 0;
    // The sign request a Trezor host hands its device for the transaction at the index; empty on failure.
    virtual std::string commitTrezor(uint64_t index) = 0;
    virtual uint64_t amount() const = 0;
    virtual uint64_t dust() const = 0;
    virtual uint64_t fee() const = 0;
    virtual std::vector<std::string> txid() const = 0;
    virtual uint64_t txCount() const = 0;
    virtual std::vector<uint32_t> subaddrAccount() const = 0;
    virtual std::vector<std::set<uint32_t>> subaddrIndices() const = 0;
    virtual std::string multisigSignData() = 0;
    virtual void signMultisigTx() = 0;
    // Signer public keys in the Monero base58 form, 44 characters each.
    virtual std::vector<std::string> signersKeys() const = 0;
    virtual std::vector<std::string> hex() const = 0;
    virtual std::vector<std::string> txKey() const = 0;
};

// A value that may be absent.
template <typename T> struct optional {
    optional() : t(), set(false) {}
    optional(const T& value) : t(value), set(true) {}
    const T& operator*() const { return t; }
    T& operator*() { return t; }
    explicit operator bool() const { return set; }
    T t;
    bool set;
};

// A hardware device's progress, for the length of one event.
struct DeviceProgress {
    DeviceProgress() : m_progress(0), m_indeterminate(false) {}
    DeviceProgress(double progress, bool indeterminate = false)
        : m_progress(progress), m_indeterminate(indeterminate) {}
    virtual double progress() const { return m_progress; }
    virtual bool indeterminate() const { return m_indeterminate; }

protected:
    double m_progress;
    bool m_indeterminate;
};

// Receives a wallet's events, on the thread that raises them; provided by the caller, who owns it.
struct WalletListener {
    virtual ~WalletListener() = 0;
    virtual void moneySpent(const std::string& txId, uint64_t amount) = 0;
    virtual void moneyReceived(const std::string& txId, uint64_t amount) = 0;
    virtual void unconfirmedMoneyReceived(const std::string& txId, uint64_t amount) = 0;
    virtual void newBlock(uint64_t height) = 0;
    // The wallet's money changed.
    virtual void updated() = 0;
    // A refresh pass ended, whether it found anything or not.
    virtual void refreshed() = 0;
    virtual void onDeviceButtonRequest(uint64_t code) { (void)code; }
    virtual void onDeviceButtonPressed() {}
    virtual optional<std::string> onDevicePinRequest() { throw std::runtime_error("Not supported"); }
    virtual optional<std::string> onDevicePassphraseRequest(bool& onDevice) {
        onDevice = true;
        return optional<std::string>();
    }
    virtual void onDeviceProgress(const DeviceProgress& event) { (void)event; }
    // The wallet that now reports to this listener, or null when that wallet is gone.
    virtual void onSetWallet(Wallet* wallet) { (void)wallet; }
};

// One saved destination; the payment id is always empty in rows the book builds.
class AddressBookRow {
public:
    AddressBookRow(std::size_t rowId, const std::string& address, const std::string& paymentId,
                   const std::string& description)
        : m_rowId(rowId), m_address(address), m_paymentId(paymentId), m_description(description) {}

private:
    std::size_t m_rowId;
    std::string m_address;
    std::string m_paymentId;
    std::string m_description;

public:
    std::string extra;
    std::string getAddress() const { return m_address; }
    std::string getDescription() const { return m_description; }
    std::string getPaymentId() const { return m_paymentId; }
    std::size_t getRowId() const { return m_rowId; }
};

struct AddressBook {
    enum ErrorCode { Status_Ok = 0, General_Error = 1, Invalid_Address = 2, InvalidPaymentId = 3 };
    virtual ~AddressBook() = 0;
    // The rows stay the book's; they last until its next refresh.
    virtual std::vector<AddressBookRow*> getAll() const = 0;
    virtual bool addRow(const std::string& dstAddr, const std::string& paymentId,
                        const std::string& description) = 0;
    virtual bool deleteRow(std::size_t rowId) = 0;
    virtual bool setDescription(std::size_t index, const std::string& description) = 0;
    virtual void refresh() = 0;
    virtual std::string errorString() const = 0;
    virtual int errorCode() const = 0;
    // The position of the row with that payment id, or -1.
    virtual int lookupPaymentID(const std::string& paymentId) const = 0;
};

class SubaddressRow {
public:
    SubaddressRow(std::size_t rowId, const std::string& address, const std::string& label)
        : m_rowId(rowId), m_address(address), m_label(label) {}

private:
    std::size_t m_rowId;
    std::string m_address;
    std::string m_label;

public:
    std::string extra;
    std::string getAddress() const { return m_address; }
    std::string getLabel() const { return m_label; }
    std::size_t getRowId() const { return m_rowId; }
};

// The subaddresses of one account, as of the last refresh.
struct Subaddress {
    virtual ~Subaddress() = 0;
    virtual std::vector<SubaddressRow*> getAll() const = 0;
    virtual void addRow(uint32_t accountIndex, const std::string& label) = 0;
    virtual void setLabel(uint32_t accountIndex, uint32_t addressIndex, const std::string& label) = 0;
    virtual void refresh(uint32_t accountIndex) = 0;
};

class SubaddressAccountRow {
public:
    SubaddressAccountRow(std::size_t rowId, const std::string& address, const std::string& label,
                         const std::string& balance, const std::string& unlockedBalance)
        : m_rowId(rowId), m_address(address), m_label(label), m_balance(balance),
          m_unlockedBalance(unlockedBalance) {}

private:
    std::size_t m_rowId;
    std::string m_address;
    std::string m_label;
    std::string m_balance;
    std::string m_unlockedBalance;

public:
    std::string extra;
    std::string getAddress() const { return m_address; }
    std::string getLabel() const { return m_label; }
    std::string getBalance() const { return m_balance; }
    std::string getUnlockedBalance() const { return m_unlockedBalance; }
    std::size_t getRowId() const { return m_rowId; }
};

// Every account with its balances in money text, as of the last refresh.
struct SubaddressAccount {
    virtual ~SubaddressAccount() = 0;
    virtual std::vector<SubaddressAccountRow*> getAll() const = 0;
    virtual void addRow(const std::string& label) = 0;
    virtual void setLabel(uint32_t accountIndex, const std::string& label) = 0;
    virtual void refresh() = 0;
};

// A set of transactions a view-only wallet built, as the wallet that holds the spend key loaded it to review
// and sign. Owned by whoever loaded it.
struct UnsignedTransaction {
    enum Status { Status_Ok = 0, Status_Error = 1, Status_Critical = 2 };
    virtual ~UnsignedTransaction() = 0;
    virtual int status() const = 0;
    virtual std::string errorString() const = 0;
    // Every requested destination's amount, transaction by transaction, change excluded.
    virtual std::vector<uint64_t> amount() const = 0;
    virtual std::vector<uint64_t> fee() const = 0;
    // The smallest ring size of each transaction minus one.
    virtual std::vector<uint64_t> mixin() const = 0;
    virtual std::string confirmationMessage() const = 0;
    virtual std::vector<std::string> paymentId() const = 0;
    // The first requested destination of each transaction that has one.
    virtual std::vector<std::string> recipientAddress() const = 0;
    virtual uint64_t minMixinCount() const = 0;
    virtual uint64_t txCount() const = 0;
    // Signs the whole set into the file, or into UR text of type "xmr-txsigned".
    virtual bool sign(const std::string& signedFileName) = 0;
    virtual std::string signUR(int maxFragmentLength) = 0;
};

struct MultisigState {
    bool isMultisig = false;
    bool isReady = false; // the key exchange is complete
    uint32_t threshold = 0;
    uint32_t total = 0;
};

// What a message signature check found; key type 0 none or unknown, 1 a spend key, 2 a view key.
struct MessageSignatureResult {
    bool valid = false;
    uint32_t version = 0;
    bool old = false;
    int keyType = 0;
};

struct Wallet {
    enum Device : int32_t { Device_Software = 0, Device_Ledger = 1, Device_Trezor = 2 };
    enum Status : int32_t { Status_Ok = 0, Status_Error = 1, Status_Critical = 2 };
    enum ConnectionStatus : int32_t {
        ConnectionStatus_Disconnected = 0,
        ConnectionStatus_Connected = 1,
        ConnectionStatus_WrongVersion = 2
    };
    enum BackgroundSyncType : int32_t {
        BackgroundSync_Off = 0,
        BackgroundSync_ReusePassword = 1,
        BackgroundSync_CustomPassword = 2
    };

    virtual ~Wallet() = 0;
    // The legacy mnemonic of the spend key shifted by the offset; empty for a wallet without one.
    virtual std::string seed(const std::string& seedOffset = {}) const = 0;
    virtual std::string getSeedLanguage() const = 0;
    virtual void setSeedLanguage(const std::string& language) = 0;
    virtual int status() const = 0;
    virtual std::string errorString() const = 0;
    virtual void statusWithErrorString(int& status, std::string& errorString) const = 0;
    virtual bool setPassword(const std::string& password) = 0;
    virtual const std::string& getPassword() const = 0;
    virtual bool setDevicePin(const std::string& pin) = 0;
    virtual bool setDevicePassphrase(const std::string& passphrase) = 0;
    virtual std::string address(uint32_t accountIndex = 0, uint32_t addressIndex = 0) const = 0;
    virtual std::string path() const = 0;
    virtual NetworkType nettype() const = 0;
    virtual void hardForkInfo(uint8_t version, uint64_t& earliestHeight) const = 0;
    virtual bool useForkRules(uint8_t version, int64_t earlyBlocks) const = 0;
    virtual std::string integratedAddress(const std::string& paymentId) const = 0;
    virtual std::string secretViewKey() const = 0;
    virtual std::string publicViewKey() const = 0;
    virtual std::string secretSpendKey() const = 0;
    virtual std::string publicSpendKey() const = 0;
    virtual std::string publicMultisigSignerKey() const = 0;
    virtual void stop() = 0;
    virtual bool store(const std::string& path) = 0;
    virtual std::string filename() const = 0;
    virtual std::string keysFilename() const = 0;
    // Attaches the wallet to its daemon; `useSsl` requires TLS with a certificate the system trusts.
    virtual bool init(const std::string& daemonAddress, uint64_t upperTransactionSizeLimit = 0,
                      const std::string& daemonUsername = {}, const std::string& daemonPassword = {},
                      bool useSsl = false, bool lightWallet = false,
                      const std::string& proxyAddress = {}) = 0;
    virtual bool createWatchOnly(const std::string& path, const std::string& password,
                                 const std::string& language) const = 0;
    virtual void setRefreshFromBlockHeight(uint64_t height) = 0;
    virtual uint64_t getRefreshFromBlockHeight() const = 0;
    virtual void setRecoveringFromSeed(bool recoveringFromSeed) = 0;
    virtual void setRecoveringFromDevice(bool recoveringFromDevice) = 0;
    virtual void setSubaddressLookahead(uint32_t major, uint32_t minor) = 0;
    virtual bool connectToDaemon() = 0;
    virtual ConnectionStatus connected() const = 0;
    virtual void setTrustedDaemon(bool trusted) = 0;
    virtual bool trustedDaemon() const = 0;
    virtual bool setProxy(const std::string& address) = 0;
    virtual uint64_t balance(uint32_t accountIndex = 0) const = 0;
    virtual uint64_t unlockedBalance(uint32_t accountIndex = 0) const = 0;
    // The unlocked balance without the outputs whose key images (64 hexadecimal digits each) are listed.
    virtual uint64_t viewOnlyBalance(uint32_t accountIndex,
                                     const std::vector<std::string>& keyImages = {}) const = 0;
    virtual bool watchOnly() const = 0;
    virtual bool isDeterministic() const = 0;
    virtual uint64_t blockChainHeight() const = 0;
    virtual uint64_t approximateBlockChainHeight() const = 0;
    virtual uint64_t estimateBlockChainHeight() const = 0;
    virtual uint64_t daemonBlockChainHeight() const = 0;
    virtual uint64_t daemonBlockChainTargetHeight() const = 0;
    virtual bool synchronized() const = 0;
    // True for a polyseed wallet, with its mnemonic in the seed language and its creation passphrase.
    virtual bool getPolyseed(std::string& mnemonic, std::string& passphrase) const = 0;
    virtual void startRefresh() = 0;
    virtual void pauseRefresh() = 0;
    virtual bool refresh() = 0;
    virtual void refreshAsync() = 0;
    virtual bool rescanBlockchain() = 0;
    virtual void rescanBlockchainAsync() = 0;
    // At most 60000 ms; 0 or less refreshes only when asked.
    virtual void setAutoRefreshInterval(int millis) = 0;
    virtual int autoRefreshInterval() const = 0;
    virtual void addSubaddressAccount(const std::string& label) = 0;
    virtual std::size_t numSubaddressAccounts() const = 0;
    virtual std::size_t numSubaddresses(uint32_t accountIndex) const = 0;
    virtual void addSubaddress(uint32_t accountIndex, const std::string& label) = 0;
    virtual std::string getSubaddressLabel(uint32_t accountIndex, uint32_t addressIndex) const = 0;
    virtual void setSubaddressLabel(uint32_t accountIndex, uint32_t addressIndex,
                                    const std::string& label) = 0;
    // Never null; the caller releases it with disposeTransaction. Absent amounts send everything to the one
    // destination. Preferred inputs are key images (64 hex digits) of the only outputs to spend.
    virtual PendingTransaction*
    createTransactionMultDest(const std::vector<std::string>& dstAddr, const std::string& paymentId,
                              optional<std::vector<uint64_t>> amount, uint32_t mixinCount,
                              PendingTransaction::Priority priority = PendingTransaction::Priority_Low,
                              uint32_t subaddrAccount = 0, std::set<uint32_t> subaddrIndices = {},
                              const std::set<std::string>& preferredInputs = {}) = 0;
    virtual PendingTransaction*
    createTransaction(const std::string& dstAddr, const std::string& paymentId, optional<uint64_t> amount,
                      uint32_t mixinCount,
                      PendingTransaction::Priority priority = PendingTransaction::Priority_Low,
                      uint32_t subaddrAccount = 0, std::set<uint32_t> subaddrIndices = {},
                      const std::set<std::string>& preferredInputs = {}) = 0;
    virtual PendingTransaction* createSweepUnmixableTransaction() = 0;
    virtual void disposeTransaction(PendingTransaction* transaction) = 0;
    // Only the number of destinations counts. Library errors pass to the caller.
    virtual uint64_t estimateTransactionFee(const std::vector<std::pair<std::string, uint64_t>>& destinations,
                                            PendingTransaction::Priority priority) const = 0;
    virtual bool setupBackgroundSync(BackgroundSyncType type, const std::string& walletPassword,
                                     const optional<std::string>& backgroundCachePassword) = 0;
    virtual BackgroundSyncType getBackgroundSyncType() const = 0;
    virtual bool startBackgroundSync() = 0;
    virtual bool stopBackgroundSync(const std::string& walletPassword) = 0;
    virtual bool isBackgroundSyncing() const = 0;
    virtual bool isBackgroundWallet() const = 0;
    // Owned by the wallet, the same object on every call.
    virtual TransactionHistory* history() = 0;
    virtual AddressBook* addressBook() = 0;
    virtual Coins* coins() = 0;
    virtual Subaddress* subaddress() = 0;
    virtual SubaddressAccount* subaddressAccount() = 0;
    virtual void setListener(WalletListener* listener) = 0;
    virtual uint32_t defaultMixin() const = 0;
    virtual void setDefaultMixin(uint32_t arg) = 0;
    virtual bool setCacheAttribute(const std::string& key, const std::string& val) = 0;
    virtual std::string getCacheAttribute(const std::string& key) const = 0;
    // Bad transaction ids are refused silently: false or empty, with the status clear.
    virtual bool setUserNote(const std::string& txid, const std::string& note) = 0;
    virtual std::string getUserNote(const std::string& txid) const = 0;
    virtual bool parse_uri(const std::string& uri, std::string& address, std::string& paymentId,
                           uint64_t& amount, std::string& txDescription, std::string& recipientName,
                           std::vector<std::string>& unknownParameters, std::string& error) = 0;
    virtual std::string make_uri(const std::string& address, const std::string& paymentId, uint64_t amount,
                                 const std::string& txDescription, const std::string& recipientName,
                                 std::string& error) const = 0;
    virtual std::string getDefaultDataDir() const = 0;
    // Only with a trusted daemon.
    virtual bool rescanSpent() = 0;
    virtual void setOffline(bool offline) = 0;
    virtual bool isOffline() const = 0;
    // Lines "@amount" then offsets "n" or ranges "first*count"; `add` keeps the outputs marked before.
    virtual bool blackballOutputs(const std::vector<std::string>& outputs, bool add) = 0;
    virtual bool blackballOutput(const std::string& amount, const std::string& offset) = 0;
    virtual bool unblackballOutput(const std::string& amount, const std::string& offset) = 0;
    virtual bool getRing(const std::string& keyImage, std::vector<uint64_t>& ring) const = 0;
    virtual bool getRings(const std::string& txid,
                          std::vector<std::pair<std::string, std::vector<uint64_t>>>& rings) const = 0;
    virtual bool setRing(const std::string& keyImage, const std::vector<uint64_t>& ring, bool relative) = 0;
    virtual void segregatePreForkOutputs(bool segregate) = 0;
    virtual void segregationHeight(uint64_t height) = 0;
    virtual void keyReuseMitigation2(bool mitigation) = 0;
    virtual bool lightWalletLogin(bool& isNewWallet) const = 0;
    virtual bool lightWalletImportWalletRequest(std::string& paymentId, uint64_t& fee, bool& newRequest,
                                                bool& requestFulfilled, std::string& paymentAddress,
                                                std::string& status) = 0;
    virtual bool lockKeysFile() = 0;
    virtual bool unlockKeysFile() = 0;
    virtual bool isKeysFileLocked() = 0;
    virtual Device getDeviceType() const = 0;
    // For a wallet whose spend key is on a Trezor: what the device needs to compute the key images, and
    // the key images it computed, sealed, to import.
    virtual std::string exportTrezorTdis() const = 0;
    // The wallet's cache as one JSON document for a developer's view, or {"error": text}. No key, no
    // transaction secret and no seed attribute is in it.
    virtual std::string serializeCacheToJson() = 0;
    virtual bool importTrezorEncryptedKeyImagesJson(const std::string& answer) = 0;
    // (height of the import) with the spent and unspent totals, run by the library with its own device.
    virtual uint64_t coldKeyImageSync(uint64_t& spent, uint64_t& unspent) = 0;
    // A non-empty payment id must be a short one (16 hex digits).
    virtual void deviceShowAddress(uint32_t accountIndex, uint32_t addressIndex,
                                   const std::string& paymentId) = 0;
    virtual bool reconnectDevice() = 0;
    virtual uint64_t getBytesReceived() = 0;
    virtual uint64_t getBytesSent() = 0;
    // The air-gapped exchange: each as a file at the path or as UR text, parts each after a line feed. The
    // view-only half exports its outputs and imports the key images the signer made for them.
    virtual bool exportKeyImages(const std::string& filename, bool all = false) = 0;
    virtual std::string exportKeyImagesUR(std::size_t maxFragmentLength, bool all = false) = 0;
    // Only with a trusted daemon.
    virtual bool importKeyImages(const std::string& filename) = 0;
    virtual bool importKeyImagesUR(const std::string& text) = 0;
    virtual bool exportOutputs(const std::string& filename, bool all = false) = 0;
    virtual std::string exportOutputsUR(std::size_t maxFragmentLength, bool all = false) = 0;
    virtual bool importOutputs(const std::string& filename) = 0;
    virtual bool importOutputsUR(const std::string& text) = 0;
    virtual bool hasUnknownKeyImages() const = 0;
    // A new object on every call, also on failure, carrying the error; the caller owns it.
    virtual UnsignedTransaction* loadUnsignedTx(const std::string& unsignedFilename) = 0;
    virtual UnsignedTransaction* loadUnsignedTxUR(const std::string& text) = 0;
    // A signed set from the file or UR text, or a signed transaction as hexadecimal, handed to the daemon.
    virtual bool submitTransaction(const std::string& fileName) = 0;
    virtual bool submitTransactionUR(const std::string& text) = 0;
    virtual bool submitTransactionHex(const std::string& hex) = 0;
    // Scans the transactions (64 hexadecimal digits each) again.
    virtual bool scanTransactions(const std::vector<std::string>& txids) = 0;
    // Payment and balance proofs, message signatures. A check that returns true ran: its answer is in the
    // out values. A transaction key text is the secret key's 64 hex digits, then each additional key's.
    virtual std::string getTxKey(const std::string& txid) const = 0;
    virtual bool checkTxKey(const std::string& txid, const std::string& txKey, const std::string& address,
                            uint64_t& received, bool& inPool, uint64_t& confirmations) = 0;
    virtual std::string getTxProof(const std::string& txid, const std::string& address,
                                   const std::string& message) const = 0;
    virtual bool checkTxProof(const std::string& txid, const std::string& address, const std::string& message,
                              const std::string& signature, bool& good, uint64_t& received, bool& inPool,
                              uint64_t& confirmations) = 0;
    virtual std::string getSpendProof(const std::string& txid, const std::string& message) const = 0;
    virtual bool checkSpendProof(const std::string& txid, const std::string& message,
                                 const std::string& signature, bool& good) const = 0;
    // Of the whole balance with `all`, otherwise of at least the amount in the account.
    virtual std::string getReserveProof(bool all, uint32_t accountIndex, uint64_t amount,
                                        const std::string& message) const = 0;
    virtual bool checkReserveProof(const std::string& address, const std::string& message,
                                   const std::string& signature, bool& good, uint64_t& total,
                                   uint64_t& spent) const = 0;
    // With the spend key of the address, the main one when empty.
    virtual std::string signMessage(const std::string& message, const std::string& address = {}) = 0;
    virtual bool verifySignedMessage(const std::string& message, const std::string& address,
                                     const std::string& signature) const = 0;
    virtual MessageSignatureResult verifySignedMessageWithDetails(const std::string& message,
                                                                  const std::string& address,
                                                                  const std::string& signature) const = 0;
    virtual std::string signMultisigParticipant(const std::string& message) const = 0;
    virtual bool verifyMessageWithPublicKey(const std::string& message, const std::string& publicKey,
                                            const std::string& signature) const = 0;
    // Multisig: the key-exchange messages are the library's texts; images and transaction sets travel as
    // hexadecimal.
    virtual MultisigState multisig() const = 0;
    virtual std::string getMultisigInfo() const = 0;
    virtual std::string makeMultisig(const std::vector<std::string>& info, uint32_t threshold) = 0;
    // Empty once the exchange is complete. This build's library always takes the messages as they come, so
    // `forceUpdate` changes nothing.
    virtual std::string exchangeMultisigKeys(const std::vector<std::string>& info, bool forceUpdate) = 0;
    virtual bool exportMultisigImages(std::string& images) = 0;
    virtual std::size_t importMultisigImages(const std::vector<std::string>& images) = 0;
    virtual bool hasMultisigPartialKeyImages() const = 0;
    // Null on failure; the caller releases it with disposeTransaction.
    virtual PendingTransaction* restoreMultisigTransaction(const std::string& signData) = 0;

    static std::string displayAmount(uint64_t amount);
    static uint64_t amountFromString(const std::string& amount);
    static uint64_t amountFromDouble(double amount);
    static std::string genPaymentId();
    static bool paymentIdValid(const std::string& paymentId);
    static bool addressValid(const std::string& address, NetworkType nettype);
    static bool keyValid(const std::string& secretKey, const std::string& address, bool isViewKey,
                         NetworkType nettype, std::string& error);
    static std::string paymentIdFromAddress(const std::string& address, NetworkType nettype);
    static uint64_t maximumAllowedAmount();
    // A new polyseed mnemonic in the language named (English or native name); false with the error text.
    static bool createPolyseed(std::string& mnemonic, std::string& error,
                               const std::string& language = "English");
    // (English name, native name) of each polyseed language, in order.
    static std::vector<std::pair<std::string, std::string>> getPolyseedLanguages();
    static void init(const char* argv0, const char* defaultLogBaseName, const std::string& logPath = {},
                     bool console = false);
    static void debug(const std::string& category, const std::string& message);
    static void info(const std::string& category, const std::string& message);
    static void warning(const std::string& category, const std::string& message);
    static void error(const std::string& category, const std::string& message);
    // The process-wide Ledger relay, reached by the host that owns the device connection.
    static void setLedgerCallback(void (*sendToLedgerDevice)(unsigned char* command, unsigned int length));
    static void setDeviceReceivedData(unsigned char* data, size_t length);
    static void setDeviceSendData(unsigned char* data, size_t length);
    static bool getStateIsConnected();
    static unsigned char* getSendToDevice();
    static size_t getSendToDeviceLength();
    static unsigned char* getReceivedFromDevice();
    static size_t getReceivedFromDeviceLength();
    static bool getWaitsForDeviceSend();
    static bool getWaitsForDeviceReceive();
};

// The one manager through which wallets come and go. It has no virtual destructor: it is never deleted.
struct WalletManager {
    virtual Wallet* createWallet(const std::string& path, const std::string& password,
                                 const std::string& language, NetworkType nettype,
                                 uint64_t kdfRounds = 1) = 0;
    virtual Wallet* openWallet(const std::string& path, const std::string& password, NetworkType nettype,
                               uint64_t kdfRounds = 1, WalletListener* listener = nullptr) = 0;
    virtual Wallet* recoveryWallet(const std::string& path, const std::string& password,
                                   const std::string& mnemonic, NetworkType nettype = MAINNET,
                                   uint64_t restoreHeight = 0, uint64_t kdfRounds = 1,
                                   const std::string& seedOffset = {}) = 0;
    virtual Wallet* recoveryWallet(const std::string& path, const std::string& mnemonic, NetworkType nettype,
                                   uint64_t restoreHeight = 0) = 0;
    virtual Wallet* createWalletFromKeys(const std::string& path, const std::string& password,
                                         const std::string& language, NetworkType nettype,
                                         uint64_t restoreHeight, const std::string& addressString,
                                         const std::string& viewKeyString,
                                         const std::string& spendKeyString = {}, uint64_t kdfRounds = 1) = 0;
    virtual Wallet* createDeterministicWalletFromSpendKey(const std::string& path,
                                                          const std::string& password,
                                                          const std::string& language, NetworkType nettype,
                                                          uint64_t restoreHeight,
                                                          const std::string& spendKeyString,
                                                          uint64_t kdfRounds = 1) = 0;
    virtual Wallet* createWalletFromKeys(const std::string& path, const std::string& language,
                                         NetworkType nettype, uint64_t restoreHeight,
                                         const std::string& addressString, const std::string& viewKeyString,
                                         const std::string& spendKeyString = {}) = 0;
    virtual Wallet* createWalletFromDevice(const std::string& path, const std::string& password,
                                           NetworkType nettype, const std::string& deviceName,
                                           uint64_t restoreHeight = 0,
                                           const std::string& subaddressLookahead = {},
                                           uint64_t kdfRounds = 1, WalletListener* listener = nullptr) = 0;
    virtual Wallet* createWalletFromPolyseed(const std::string& path, const std::string& password,
                                             NetworkType nettype, const std::string& mnemonic,
                                             const std::string& passphrase = {}, bool newWallet = true,
                                             uint64_t restoreHeight = 0, uint64_t kdfRounds = 1) = 0;
    virtual bool closeWallet(Wallet* wallet, bool store = true) = 0;
    virtual bool walletExists(const std::string& path) = 0;
    virtual bool verifyWalletPassword(const std::string& keysFileName, const std::string& password,
                                      bool noSpendKey, uint64_t kdfRounds = 1) const = 0;
    virtual bool queryWalletDevice(Wallet::Device& deviceType, const std::string& keysFileName,
                                   const std::string& password, uint64_t kdfRounds = 1) const = 0;
    virtual std::vector<std::string> findWallets(const std::string& path) = 0;
    virtual std::string errorString() const = 0;
    virtual void setDaemonAddress(const std::string& address) = 0;
    virtual bool connected(uint32_t* version = nullptr) = 0;
    virtual uint64_t blockchainHeight() = 0;
    virtual uint64_t blockchainTargetHeight() = 0;
    virtual uint64_t networkDifficulty() = 0;
    virtual double miningHashRate() = 0;
    virtual uint64_t blockTarget() = 0;
    virtual bool isMining() = 0;
    virtual bool startMining(const std::string& address, uint32_t threads = 1, bool backgroundMining = false,
                             bool ignoreBattery = true) = 0;
    virtual bool stopMining() = 0;
    virtual std::string resolveOpenAlias(const std::string& address, bool& dnssecValid) const = 0;
    virtual bool setProxy(const std::string& address) = 0;

    // (found, version, hash, user URL, automatic URL)
    static std::tuple<bool, std::string, std::string, std::string, std::string>
    checkUpdates(const std::string& software, std::string subdir, const char* buildtag = nullptr,
                 const char* currentVersion = nullptr);
};

struct WalletManagerFactory {
    static WalletManager* getWalletManager();
    static void setLogLevel(int level);
    static void setLogCategories(const std::string& categories);
};

namespace Utils {
bool isAddressLocal(const std::string& address);
void onStartup();
} // namespace Utils

} // namespace Monero
