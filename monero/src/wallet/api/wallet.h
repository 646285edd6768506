#pragma once
// The wallet object: one engine of the wallet library, its status, its refresh thread and its files.

#include "address_book.h"
#include "coins.h"
#include "pending_transaction.h"
#include "subaddress.h"
#include "transaction_history.h"
#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Monero {

class WalletManagerImpl;
class WalletImpl;
class UnsignedTransactionImpl;

// Turns the library's events into the listener's: block events filtered by height, money events only once
// the wallet is synchronised and net of what was burnt.
class Wallet2CallbackImpl final : public monero_wallet::EngineEvents {
public:
    explicit Wallet2CallbackImpl(WalletImpl& owner) : m_owner(owner) {}
    void setListener(WalletListener* listener) { m_sink = listener; }
    WalletListener* getListener() const { return m_sink; }

    void newBlock(std::uint64_t height) override;
    void moneyReceived(std::uint64_t height, const monero_wallet::Key& txHash, std::uint64_t amount,
                       std::uint64_t burnt, std::uint32_t account, std::uint32_t index) override;
    void unconfirmedMoneyReceived(std::uint64_t height, const monero_wallet::Key& txHash,
                                  std::uint64_t amount, std::uint32_t account, std::uint32_t index) override;
    void moneySpent(std::uint64_t height, const monero_wallet::Key& txHash, std::uint64_t amount,
                    std::uint32_t account, std::uint32_t index) override;
    void lightWalletNewBlock(std::uint64_t height) override;
    void lightWalletMoneyReceived(std::uint64_t height, const monero_wallet::Key& txHash,
                                  std::uint64_t amount) override;
    void lightWalletUnconfirmedMoneyReceived(std::uint64_t height, const monero_wallet::Key& txHash,
                                             std::uint64_t amount) override;
    void lightWalletMoneySpent(std::uint64_t height, const monero_wallet::Key& txHash,
                               std::uint64_t amount) override;
    void deviceButtonRequest(std::uint64_t code) override;
    void deviceButtonPressed() override;
    std::optional<std::string> devicePinRequest() override;
    std::optional<std::string> devicePassphraseRequest(bool& onDevice) override;
    void deviceProgress(double progress, bool indeterminate) override;

private:
    std::atomic<WalletListener*> m_sink{nullptr};
    WalletImpl& m_owner;
};

class WalletImpl : public Wallet {
public:
    WalletImpl(NetworkType nettype = MAINNET, uint64_t kdfRounds = 1);
    // Over a given engine (the scripted one of the tests).
    WalletImpl(std::unique_ptr<monero_wallet::Engine> engine, NetworkType nettype, uint64_t kdfRounds = 1);
    ~WalletImpl() override;

    // Creating operations: one of them runs once, right after construction.
    bool create(const std::string& path, const std::string& password, const std::string& language);
    bool recoverFromKeysWithPassword(const std::string& path, const std::string& password,
                                     const std::string& language, const std::string& address,
                                     const std::string& viewKey, const std::string& spendKey);
    bool recoverFromDevice(const std::string& path, const std::string& password,
                           const std::string& deviceName);
    bool open(const std::string& path, const std::string& password);
    bool recover(const std::string& path, const std::string& password, const std::string& mnemonic,
                 const std::string& seedOffset = {});
    bool createFromPolyseed(const std::string& path, const std::string& password, const std::string& mnemonic,
                            const std::string& passphrase = {}, bool newWallet = true,
                            uint64_t restoreHeight = 0);
    bool recoverDeterministicWalletFromSpendKey(const std::string& path, const std::string& password,
                                                const std::string& language, const std::string& spendKey);
    bool close(bool store = true);

    std::string seed(const std::string& seedOffset = {}) const override;
    std::string getSeedLanguage() const override;
    void setSeedLanguage(const std::string& language) override;
    int status() const override;
    std::string errorString() const override;
    void statusWithErrorString(int& status, std::string& errorString) const override;
    bool setPassword(const std::string& password) override;
    const std::string& getPassword() const override;
    bool setDevicePin(const std::string& pin) override;
    bool setDevicePassphrase(const std::string& passphrase) override;
    std::string address(uint32_t accountIndex = 0, uint32_t addressIndex = 0) const override;
    std::string path() const override;
    NetworkType nettype() const override;
    void hardForkInfo(uint8_t version, uint64_t& earliestHeight) const override;
    bool useForkRules(uint8_t version, int64_t earlyBlocks) const override;
    std::string integratedAddress(const std::string& paymentId) const override;
    std::string secretViewKey() const override;
    std::string publicViewKey() const override;
    std::string secretSpendKey() const override;
    std::string publicSpendKey() const override;
    std::string publicMultisigSignerKey() const override;
    void stop() override;
    bool store(const std::string& path) override;
    std::string filename() const override;
    std::string keysFilename() const override;
    bool init(const std::string& daemonAddress, uint64_t upperTransactionSizeLimit = 0,
              const std::string& daemonUsername = {}, const std::string& daemonPassword = {},
              bool useSsl = false, bool lightWallet = false, const std::string& proxyAddress = {}) override;
    bool createWatchOnly(const std::string& path, const std::string& password,
                         const std::string& language) const override;
    void setRefreshFromBlockHeight(uint64_t height) override;
    uint64_t getRefreshFromBlockHeight() const override;
    void setRecoveringFromSeed(bool recoveringFromSeed) override;
    void setRecoveringFromDevice(bool recoveringFromDevice) override;
    void setSubaddressLookahead(uint32_t major, uint32_t minor) override;
    bool connectToDaemon() override;
    ConnectionStatus connected() const override;
    void setTrustedDaemon(bool trusted) override;
    bool trustedDaemon() const override;
    bool setProxy(const std::string& address) override;
    uint64_t balance(uint32_t accountIndex = 0) const override;
    uint64_t unlockedBalance(uint32_t accountIndex = 0) const override;
    uint64_t viewOnlyBalance(uint32_t accountIndex,
                             const std::vector<std::string>& keyImages = {}) const override;
    bool watchOnly() const override;
    bool isDeterministic() const override;
    uint64_t blockChainHeight() const override;
    uint64_t approximateBlockChainHeight() const override;
    uint64_t estimateBlockChainHeight() const override;
    uint64_t daemonBlockChainHeight() const override;
    uint64_t daemonBlockChainTargetHeight() const override;
    bool synchronized() const override;
    bool getPolyseed(std::string& mnemonic, std::string& passphrase) const override;
    void startRefresh() override;
    void pauseRefresh() override;
    bool refresh() override;
    void refreshAsync() override;
    bool rescanBlockchain() override;
    void rescanBlockchainAsync() override;
    void setAutoRefreshInterval(int millis) override;
    int autoRefreshInterval() const override;
    PendingTransaction*
    createTransactionMultDest(const std::vector<std::string>& dstAddr, const std::string& paymentId,
                              optional<std::vector<uint64_t>> amount, uint32_t mixinCount,
                              PendingTransaction::Priority priority = PendingTransaction::Priority_Low,
                              uint32_t subaddrAccount = 0, std::set<uint32_t> subaddrIndices = {},
                              const std::set<std::string>& preferredInputs = {}) override;
    PendingTransaction*
    createTransaction(const std::string& dstAddr, const std::string& paymentId, optional<uint64_t> amount,
                      uint32_t mixinCount,
                      PendingTransaction::Priority priority = PendingTransaction::Priority_Low,
                      uint32_t subaddrAccount = 0, std::set<uint32_t> subaddrIndices = {},
                      const std::set<std::string>& preferredInputs = {}) override;
    PendingTransaction* createSweepUnmixableTransaction() override;
    void disposeTransaction(PendingTransaction* transaction) override;
    uint64_t estimateTransactionFee(const std::vector<std::pair<std::string, uint64_t>>& destinations,
                                    PendingTransaction::Priority priority) const override;
    bool setupBackgroundSync(BackgroundSyncType type, const std::string& walletPassword,
                             const optional<std::string>& backgroundCachePassword) override;
    BackgroundSyncType getBackgroundSyncType() const override;
    bool startBackgroundSync() override;
    bool stopBackgroundSync(const std::string& walletPassword) override;
    bool isBackgroundSyncing() const override;
    bool isBackgroundWallet() const override;
    void addSubaddressAccount(const std::string& label) override;
    std::size_t numSubaddressAccounts() const override;
    std::size_t numSubaddresses(uint32_t accountIndex) const override;
    void addSubaddress(uint32_t accountIndex, const std::string& label) override;
    std::string getSubaddressLabel(uint32_t accountIndex, uint32_t addressIndex) const override;
    void setSubaddressLabel(uint32_t accountIndex, uint32_t addressIndex, const std::string& label) override;
    TransactionHistory* history() override { return m_history.get(); }
    AddressBook* addressBook() override { return m_addressBook.get(); }
    Coins* coins() override { return m_coins.get(); }
    Subaddress* subaddress() override { return m_subaddress.get(); }
    SubaddressAccount* subaddressAccount() override { return m_subaddressAccount.get(); }
    void setListener(WalletListener* listener) override;
    uint32_t defaultMixin() const override;
    void setDefaultMixin(uint32_t arg) override;
    bool setCacheAttribute(const std::string& key, const std::string& val) override;
    std::string getCacheAttribute(const std::string& key) const override;
    bool setUserNote(const std::string& txid, const std::string& note) override;
    std::string getUserNote(const std::string& txid) const override;
    bool parse_uri(const std::string& uri, std::string& address, std::string& paymentId, uint64_t& amount,
                   std::string& txDescription, std::string& recipientName,
                   std::vector<std::string>& unknownParameters, std::string& error) override;
    std::string make_uri(const std::string& address, const std::string& paymentId, uint64_t amount,
                         const std::string& txDescription, const std::string& recipientName,
                         std::string& error) const override;
    std::string getDefaultDataDir() const override;
    bool rescanSpent() override;
    void setOffline(bool offline) override;
    bool isOffline() const override;
    bool blackballOutputs(const std::vector<std::string>& outputs, bool add) override;
    bool blackballOutput(const std::string& amount, const std::string& offset) override;
    bool unblackballOutput(const std::string& amount, const std::string& offset) override;
    bool getRing(const std::string& keyImage, std::vector<uint64_t>& ring) const override;
    bool getRings(const std::string& txid,
                  std::vector<std::pair<std::string, std::vector<uint64_t>>>& rings) const override;
    bool setRing(const std::string& keyImage, const std::vector<uint64_t>& ring, bool relative) override;
    void segregatePreForkOutputs(bool segregate) override;
    void segregationHeight(uint64_t height) override;
    void keyReuseMitigation2(bool mitigation) override;
    bool lockKeysFile() override;
    bool unlockKeysFile() override;
    bool isKeysFileLocked() override;
    bool lightWalletLogin(bool& isNewWallet) const override;
    bool lightWalletImportWalletRequest(std::string& paymentId, uint64_t& fee, bool& newRequest,
                                        bool& requestFulfilled, std::string& paymentAddress,
                                        std::string& status) override;
    Device getDeviceType() const override;
    std::string exportTrezorTdis() const override;
    std::string serializeCacheToJson() override;
    bool importTrezorEncryptedKeyImagesJson(const std::string& answer) override;
    uint64_t coldKeyImageSync(uint64_t& spent, uint64_t& unspent) override;
    void deviceShowAddress(uint32_t accountIndex, uint32_t addressIndex,
                           const std::string& paymentId) override;
    bool reconnectDevice() override;
    uint64_t getBytesReceived() override;
    uint64_t getBytesSent() override;
    bool exportKeyImages(const std::string& filename, bool all = false) override;
    std::string exportKeyImagesUR(std::size_t maxFragmentLength, bool all = false) override;
    bool importKeyImages(const std::string& filename) override;
    bool importKeyImagesUR(const std::string& text) override;
    bool exportOutputs(const std::string& filename, bool all = false) override;
    std::string exportOutputsUR(std::size_t maxFragmentLength, bool all = false) override;
    bool importOutputs(const std::string& filename) override;
    bool importOutputsUR(const std::string& text) override;
    bool hasUnknownKeyImages() const override;
    UnsignedTransaction* loadUnsignedTx(const std::string& unsignedFilename) override;
    UnsignedTransaction* loadUnsignedTxUR(const std::string& text) override;
    bool submitTransaction(const std::string& fileName) override;
    bool submitTransactionUR(const std::string& text) override;
    bool submitTransactionHex(const std::string& hex) override;
    bool scanTransactions(const std::vector<std::string>& txids) override;
    std::string getTxKey(const std::string& txid) const override;
    bool checkTxKey(const std::string& txid, const std::string& txKey, const std::string& address,
                    uint64_t& received, bool& inPool, uint64_t& confirmations) override;
    std::string getTxProof(const std::string& txid, const std::string& address,
                           const std::string& message) const override;
    bool checkTxProof(const std::string& txid, const std::string& address, const std::string& message,
                      const std::string& signature, bool& good, uint64_t& received, bool& inPool,
                      uint64_t& confirmations) override;
    std::string getSpendProof(const std::string& txid, const std::string& message) const override;
    bool checkSpendProof(const std::string& txid, const std::string& message, const std::string& signature,
                         bool& good) const override;
    std::string getReserveProof(bool all, uint32_t accountIndex, uint64_t amount,
                                const std::string& message) const override;
    bool checkReserveProof(const std::string& address, const std::string& message,
                           const std::string& signature, bool& good, uint64_t& total,
                           uint64_t& spent) const override;
    std::string signMessage(const std::string& message, const std::string& address = {}) override;
    bool verifySignedMessage(const std::string& message, const std::string& address,
                             const std::string& signature) const override;
    MessageSignatureResult verifySignedMessageWithDetails(const std::string& message,
                                                          const std::string& address,
                                                          const std::string& signature) const override;
    std::string signMultisigParticipant(const std::string& message) const override;
    bool verifyMessageWithPublicKey(const std::string& message, const std::string& publicKey,
                                    const std::string& signature) const override;
    MultisigState multisig() const override;
    std::string getMultisigInfo() const override;
    std::string makeMultisig(const std::vector<std::string>& info, uint32_t threshold) override;
    std::string exchangeMultisigKeys(const std::vector<std::string>& info, bool forceUpdate) override;
    bool exportMultisigImages(std::string& images) override;
    std::size_t importMultisigImages(const std::vector<std::string>& images) override;
    bool hasMultisigPartialKeyImages() const override;
    PendingTransaction* restoreMultisigTransaction(const std::string& signData) override;

    // Not part of the abstract interface.
    monero_wallet::Engine& engine() const { return *m_wallet; }
    void setStatus(int status, const std::string& message) const;
    void setStatusError(const std::string& message) const;
    void setStatusCritical(const std::string& message) const;
    void clearStatus() const;
    // Refuses work on a background wallet or while background syncing: true, with the status set (and the
    // refusal's text in `refusal`, which no other thread's status can overwrite).
    bool checkBackgroundSync(const std::string& message, std::string* refusal = nullptr) const;
    // The refresh thread's own id, so that nothing run from a listener event stops it from inside.
    bool onRefreshThread() const { return std::this_thread::get_id() == m_refreshThread.get_id(); }
    bool recoveringFromSeed() const { return m_recoveringFromSeed; }
    bool recoveringFromDevice() const { return m_recoveringFromDevice; }
    bool rebuildWalletCache() const { return m_rebuildWalletCache; }

    // What the C interface hands out on this wallet's behalf lives exactly as long as the wallet: its
    // one listener, made and installed by `make` on the first ask and returned again after, and the
    // multisig state of the last ask, freed by the next one.
    WalletListener* keptListener(const std::function<std::unique_ptr<WalletListener>()>& make);
    MultisigState* keptMultisigState();
    // A pending transaction handed out through the C interface, which exports no release: freed with the
    // wallet unless disposed of before. Null passes through.
    PendingTransaction* keptPending(PendingTransaction* pending);
    // An unsigned set loaded through the C interface, which exports no release either: freed with the
    // wallet, which it points at. Null passes through.
    UnsignedTransaction* keptUnsigned(UnsignedTransaction* transaction);

private:
    template <typename Result, typename Call>
    Result multisigCall(const char* logPrefix, const char* statusPrefix, Result failure, Call&& call) const;
    // Throws the text of the first thing that keeps the wallet from being a finished multisig wallet.
    void checkMultisigWalletReady() const;
    // Broadcasts the signed set `load` reads; false with the status set when it cannot be read or sent.
    bool submitSigned(const std::function<std::unique_ptr<monero_wallet::Transactions>()>& load);
    // Fills a new unsigned set from `load`, then reviews it; the wallet's status follows the set's.
    void loadUnsigned(UnsignedTransactionImpl& transaction,
                      const std::function<std::unique_ptr<monero_wallet::UnsignedTransactions>()>& load);
    void refreshThreadFunc();
    void doRefresh();
    void stopRefresh();
    bool doInit(const std::string& daemonAddress, const std::string& proxyAddress,
                uint64_t upperTransactionSizeLimit, bool useSsl);
    bool isNewWallet() const;
    bool daemonSynced() const;
    // The checks every background-sync operation makes first: false, with the status set, when refused.
    bool backgroundSyncPreCheck() const;
    // Runs the library call with refresh held off, then restores it; errors carry the prefix.
    bool withRefreshHeldOff(const std::string& prefix, const std::function<void()>& call);
    // A getter's library error becomes Status_Error and the fallback instead of leaving the layer.
    template <typename Function, typename Result> Result getter(Function&& function, Result fallback) const;

    // Hands the transactions to a key device that signs them itself; nothing for a software wallet.
    void pendingTxPostProcess(PendingTransactionImpl& pending);

    // The refresh-from height of a restored polyseed wallet: its birthday as a height.
    uint64_t heightAtTime(uint64_t unixTime) const;

    std::unique_ptr<monero_wallet::Engine> m_wallet;
    // Declared before the parts that point at them, so they go after those parts.
    std::mutex m_keptMutex;
    std::unique_ptr<WalletListener> m_keptListener;
    std::unique_ptr<MultisigState> m_keptMultisigState;
    std::set<PendingTransaction*> m_keptPending;
    std::vector<std::unique_ptr<UnsignedTransaction>> m_keptUnsigned;
    uint64_t m_kdfRounds = 1;
    std::unique_ptr<TransactionHistoryImpl> m_history;
    std::unique_ptr<Wallet2CallbackImpl> m_wallet2Callback;
    std::unique_ptr<AddressBookImpl> m_addressBook;
    std::unique_ptr<SubaddressImpl> m_subaddress;
    std::unique_ptr<CoinsImpl> m_coins;
    std::unique_ptr<SubaddressAccountImpl> m_subaddressAccount;
    mutable std::mutex m_statusMutex;
    mutable int m_status = Status_Ok;
    mutable std::string m_errorString;
    std::string m_password;
    std::atomic<bool> m_refreshThreadDone{false};
    std::atomic<int> m_refreshIntervalMillis{10000};
    std::atomic<bool> m_refreshShouldRescan{false};
    std::mutex m_refreshMutex;
    std::mutex m_refreshMutex2;
    std::condition_variable m_refreshCV;
    std::thread m_refreshThread;
    std::atomic<bool> m_recoveringFromSeed{false};
    std::atomic<bool> m_recoveringFromDevice{false};
    std::atomic<bool> m_synchronized{false};
    std::atomic<bool> m_rebuildWalletCache{false};
    mutable std::atomic<bool> m_isConnected{false};
    std::optional<std::pair<std::string, std::string>> m_daemonLogin;
};

} // namespace Monero
