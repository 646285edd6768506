#pragma once
// A scripted wallet engine for the layer's tests: keeps its state in memory, writes no file, counts what
// it was asked to do, and raises the library's error kinds where a test tells it to.

#include "monero_wallet/monero_engine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

struct FakeMoneroEngineScript {
    std::mutex lock;
    // Operation name ("store", "address", "deinit", ...) to the error it raises each time it runs.
    std::map<std::string, monero_wallet::EngineError> failures;
    std::vector<std::string> calls;
    std::atomic<int> writes{0};
    std::atomic<bool> refreshEnabled{false};
    // The background states the engine reports, as the guard reads them.
    std::atomic<bool> backgroundSyncing{false};
    std::atomic<bool> backgroundWallet{false};
    std::atomic<int> backgroundSyncType{0};
    // Daemon answers.
    std::atomic<bool> connects{true};
    std::atomic<std::uint32_t> rpcVersion{3u << 16};
    std::atomic<std::uint64_t> daemonHeight{0};
    std::atomic<std::uint64_t> daemonTargetHeight{0};
    std::atomic<std::uint64_t> localHeight{0};
    std::atomic<bool> synced{false};
    std::atomic<bool> watchOnly{false};
    // Whether the last daemon set-up carried a login, and its user name.
    std::optional<std::string> daemonUser;
    // Events a refresh raises, in order, each with its own call.
    std::vector<std::function<void(monero_wallet::EngineEvents&)>> refreshEvents;
    // A refresh of `batches` batches, each waiting for `releaseBatch` while `blockEachBatch` is set; the
    // switch ends it after the batch in hand.
    std::atomic<int> batches{1};
    std::atomic<int> batchesDone{0};
    std::atomic<bool> blockEachBatch{false};
    std::mutex batchLock;
    std::condition_variable batchChanged;
    int released = 0;
    void releaseBatch();

    // The wallet's outputs, as outputs() lists them and the frozen check by key image reads them.
    std::vector<monero_wallet::Output> outputs;
    // What the last transaction build was asked for (a sweep names its address).
    struct Creation {
        std::vector<monero_wallet::Destination> destinations;
        std::string sweepAddress;
        std::size_t ringMembers = 0;
        std::uint32_t priority = 0;
        std::vector<std::uint8_t> extra;
        std::uint32_t account = 0;
        std::set<std::uint32_t> subaddresses;
        std::vector<monero_wallet::Key> preferredInputs;
    };
    std::optional<Creation> lastCreation;
    monero_wallet::HistoryRecords history;
    std::optional<monero_wallet::Engine::FeeShape> lastFeeShape;
    std::atomic<bool> forkRules{false};
    std::atomic<std::uint32_t> defaultMixin{0};
    std::atomic<std::uint32_t> multisigThreshold{0};
    // What the air-gapped operations were last handed.
    std::string imported;
    std::vector<monero_wallet::Key> scanned;
    monero_wallet::Engine::MultisigStatus multisig;
    std::vector<std::string> multisigImages;

    void fail(const std::string& operation, monero_wallet::EngineError error);
    int count(const std::string& operation);
};

class FakeMoneroEngine final : public monero_wallet::Engine {
public:
    explicit FakeMoneroEngine(std::shared_ptr<FakeMoneroEngineScript> script,
                              monero_wallet::NetworkType nettype = monero_wallet::NetworkType::Mainnet);

    monero_wallet::NetworkType nettype() const override { return m_nettype; }
    void setSeedLanguage(const std::string& language) override;
    std::string seedLanguage() const override;
    void generateRandom(const std::string& path, const std::string& password) override;
    void generateFromRecoveryKey(const std::string& path, const std::string& password,
                                 const monero_wallet::Key& recoveryKey) override;
    void generateFromKeys(const std::string& path, const std::string& password, const std::string& address,
                          const monero_wallet::Key& spendKey, const monero_wallet::Key& viewKey) override;
    void generateViewOnly(const std::string& path, const std::string& password, const std::string& address,
                          const monero_wallet::Key& viewKey) override;
    void restoreFromDevice(const std::string& path, const std::string& password,
                           const std::string& deviceName) override;
    void load(const std::string& path, const std::string& password) override;
    void copyViewOnlyStateTo(Engine& viewOnly) const override;
    void store() override;
    void storeTo(const std::string& path, const std::string& password) override;
    void changePassword(const std::string& oldPassword, const std::string& newPassword) override;
    void stop() override;
    void deinit() override;
    void setRefreshEnabled(bool enabled) override;
    bool refreshEnabled() const override;
    void refresh(bool trustedDaemon) override;
    void setRingDatabase(const std::string& directory) override;
    void setRefreshFromBlockHeight(std::uint64_t height) override;
    std::uint64_t refreshFromBlockHeight() const override;
    std::string address(std::uint32_t account, std::uint32_t index) const override;
    std::string integratedAddress(const std::array<unsigned char, 8>& paymentId) const override;
    monero_wallet::Key secretViewKey() const override;
    monero_wallet::Key publicViewKey() const override;
    monero_wallet::Key secretSpendKey() const override;
    monero_wallet::Key publicSpendKey() const override;
    monero_wallet::Key multisigSignerKey() const override;
    std::string path() const override;
    std::string cacheFileName() const override;
    std::string keysFileName() const override;
    monero_wallet::DeviceType deviceType() const override;
    bool watchOnly() const override;
    void setDevicePin(const std::string& pin) override;
    void setDevicePassphrase(const std::string& passphrase) override;
    void setSubaddressLookahead(std::uint32_t accounts, std::uint32_t addresses) override;
    std::uint64_t estimateBlockchainHeight() const override;
    std::uint64_t approximateBlockchainHeight() const override;
    bool isDeterministic() const override;
    std::string legacySeed(const std::string& offset) const override;
    bool isSynced() override;
    void setDaemon(const std::string& address, bool trusted) override;
    std::uint64_t balance(std::uint32_t account) override;
    std::uint64_t unlockedBalance(std::uint32_t account) override;
    std::uint64_t scannedHeight() const override;
    std::vector<monero_wallet::Output> outputs() const override;
    std::unique_ptr<monero_wallet::Transactions>
    createTransactions(const std::vector<monero_wallet::Destination>& destinations, std::size_t ringMembers,
                       std::uint32_t priority, const std::vector<std::uint8_t>& extra, std::uint32_t account,
                       const std::set<std::uint32_t>& subaddresses,
                       const std::vector<monero_wallet::Key>& preferredInputs) override;
    std::unique_ptr<monero_wallet::Transactions>
    createSweep(const std::string& address, std::size_t ringMembers, std::uint32_t priority,
                const std::vector<std::uint8_t>& extra, std::uint32_t account,
                const std::set<std::uint32_t>& subaddresses,
                const std::vector<monero_wallet::Key>& preferredInputs) override;
    bool frozenByKeyImage(const monero_wallet::Key& keyImage) const override;
    std::unique_ptr<monero_wallet::Transactions> createUnmixableSweep() override;
    std::uint32_t adjustPriority(std::uint32_t priority) override;
    std::uint64_t adjustMixin(std::uint64_t mixin) override;
    std::uint32_t defaultMixin() const override { return m_script->defaultMixin; }
    void setDefaultMixin(std::uint32_t mixin) override { m_script->defaultMixin = mixin; }
    std::uint64_t estimateFee(const FeeShape& shape) override;
    std::uint64_t baseFee(std::uint32_t priority) override;
    std::uint64_t feeQuantizationMask() override { return 10000; }
    std::uint64_t minRingSize() override { return 16; }
    bool deviceSignsTransactions() const override { return false; }
    std::uint32_t multisigThreshold() const override { return m_script->multisigThreshold; }
    std::vector<monero_wallet::Key> makeMultisigSet(monero_wallet::Transactions& transactions) override;
    std::string multisigSetText(const monero_wallet::Transactions& transactions,
                                const std::vector<monero_wallet::Key>& signers) const override;
    bool signMultisig(monero_wallet::Transactions& transactions,
                      std::vector<monero_wallet::Key>& signers) override;
    DeviceSignData deviceSignData(const monero_wallet::Transactions& transactions,
                                  std::size_t index) const override;
    std::uint8_t currentHardFork() override { return 16; }
    void commitLast(monero_wallet::Transactions& transactions) override;
    bool saveToFile(const monero_wallet::Transactions& transactions, const std::string& path) const override;
    std::string unsignedText(const monero_wallet::Transactions& transactions) const override;
    std::unique_ptr<monero_wallet::UnsignedTransactions>
    loadUnsignedText(const std::string& text) const override;
    std::string signToText(monero_wallet::UnsignedTransactions& transactions) override;
    std::unique_ptr<monero_wallet::Transactions> loadSignedText(const std::string& text) override;
    std::uint64_t viewOnlyBalance(std::uint32_t account,
                                  const std::vector<monero_wallet::Key>& spent) override;
    void relayRawTransaction(const std::string& hex) override;
    void freezeByPublicKey(const monero_wallet::Key& outputKey) override;
    void thawByPublicKey(const monero_wallet::Key& outputKey) override;
    bool frozenByPublicKey(const monero_wallet::Key& outputKey) const override;
    void freezeByIndex(std::uint64_t index) override;
    void thawByIndex(std::uint64_t index) override;
    bool transferUnlocked(std::uint64_t unlockTime, std::uint64_t blockHeight) override;
    monero_wallet::HistoryRecords history() const override;
    std::vector<monero_wallet::TransferKeys> transferKeys() const override;
    std::string cacheJson() override;
    monero_wallet::SignedKeyImages exportKeyImages() const override;
    monero_wallet::KeyImageImport importKeyImages(const monero_wallet::SignedKeyImages& images,
                                                  bool checkSpent) override;
    monero_wallet::KeyImageImport coldKeyImageSync() override;
    void deviceShowAddress(std::uint32_t account, std::uint32_t index,
                           const std::optional<std::array<unsigned char, 8>>& paymentId) override;
    bool reconnectDevice() override;
    std::uint64_t bytesReceived() const override;
    std::uint64_t bytesSent() const override;
    // Exports give fixed payloads; imports keep what they were given in the script.
    std::string exportOutputs(bool all) const override;
    std::size_t importOutputs(const std::string& payload) override;
    bool saveFile(const std::string& path, const std::string& payload) const override;
    std::string exportKeyImagesPayload(bool all) const override;
    bool exportKeyImagesFile(const std::string& path, bool all) const override;
    monero_wallet::KeyImageImport importKeyImagesPayload(const std::string& payload) override;
    monero_wallet::KeyImageImport importKeyImagesFile(const std::string& path) override;
    bool hasUnknownKeyImages() const override;
    std::unique_ptr<monero_wallet::UnsignedTransactions>
    loadUnsignedFile(const std::string& path) const override;
    std::unique_ptr<monero_wallet::Transactions> loadSignedFile(const std::string& path) override;
    void scanTransactions(const std::vector<monero_wallet::Key>& txids) override;
    bool signToFile(monero_wallet::UnsignedTransactions& transactions, const std::string& path) override;
    // Proofs: the fake holds no transaction and signs nothing; each call raises its scripted error.
    bool txKeys(const monero_wallet::Key& txid, std::vector<monero_wallet::Key>& keys) override;
    PaymentCheck checkTxKey(const monero_wallet::Key& txid, const monero_wallet::Key& txKey,
                            const std::vector<monero_wallet::Key>& additionalKeys,
                            const monero_wallet::ParsedAddress& address) override;
    std::string txProof(const monero_wallet::Key& txid, const monero_wallet::ParsedAddress& address,
                        const std::string& message) override;
    bool checkTxProof(const monero_wallet::Key& txid, const monero_wallet::ParsedAddress& address,
                      const std::string& message, const std::string& signature, PaymentCheck& check) override;
    std::string spendProof(const monero_wallet::Key& txid, const std::string& message) override;
    bool checkSpendProof(const monero_wallet::Key& txid, const std::string& message,
                         const std::string& signature) override;
    std::string reserveProof(const std::optional<std::pair<std::uint32_t, std::uint64_t>>& accountAmount,
                             const std::string& message) override;
    bool checkReserveProof(const monero_wallet::ParsedAddress& address, const std::string& message,
                           const std::string& signature, std::uint64_t& total, std::uint64_t& spent) override;
    std::optional<std::pair<std::uint32_t, std::uint32_t>>
    subaddressIndex(const monero_wallet::ParsedAddress& address) const override;
    std::string signMessage(const std::string& message, std::uint32_t account,
                            std::uint32_t index) const override;
    MessageCheck verifyMessage(const std::string& message, const monero_wallet::ParsedAddress& address,
                               const std::string& signature) const override;
    bool multisigReady() const override;
    std::string signMultisigParticipant(const std::string& message) const override;
    bool verifyWithPublicKey(const std::string& message, const monero_wallet::Key& publicKey,
                             const std::string& signature) const override;
    // Multisig: the state the script sets; the rest records its call and raises the scripted error.
    MultisigStatus multisigStatus() const override;
    std::string multisigFirstMessage() override;
    std::string makeMultisig(const std::string& password, const std::vector<std::string>& messages,
                             std::uint32_t threshold) override;
    std::string exchangeMultisigKeys(const std::string& password,
                                     const std::vector<std::string>& messages) override;
    std::string exportMultisigImages() override;
    std::size_t importMultisigImages(const std::vector<std::string>& images) override;
    bool hasMultisigPartialKeyImages() const override;
    std::unique_ptr<monero_wallet::Transactions>
    loadMultisigTransactions(const std::string& set, std::vector<monero_wallet::Key>& signers) override;
    void rescanBlockchain(bool hard, bool refresh, bool keepKeyImages) override;
    void setEvents(monero_wallet::EngineEvents* events) override { m_events = events; }
    bool init(const std::string& address, const std::optional<std::pair<std::string, std::string>>& login,
              const std::string& proxy, std::uint64_t upperTransactionWeightLimit, bool trusted,
              bool sslRequired) override;
    bool checkConnection(std::uint32_t timeoutMs, std::uint32_t* version) override;
    std::string daemonAddress() const override { return m_daemon; }
    std::uint64_t daemonHeight(std::string& error) override;
    std::uint64_t daemonTargetHeight(std::string& error) override;
    void setTrustedDaemon(bool trusted) override { m_trusted = trusted; }
    bool trustedDaemon() const override { return m_trusted; }
    bool setProxy(const std::string& address) override;
    void setLightWallet(bool lightWallet) override { m_lightWallet = lightWallet; }
    bool lightWallet() const override { return m_lightWallet; }
    std::uint64_t lightWalletScannedHeight() const override { return 0; }
    std::uint64_t lightWalletChainHeight() const override { return 0; }
    bool lightWalletLogin(bool& newAddress) override;
    bool lightWalletImportWalletRequest(monero_wallet::ImportWalletAnswer& answer) override;
    void addSubaddressAccount(const std::string& label) override;
    std::size_t numSubaddressAccounts() const override;
    std::size_t numSubaddresses(std::uint32_t account) const override;
    void addSubaddress(std::uint32_t account, const std::string& label) override;
    std::string subaddressLabel(std::uint32_t account, std::uint32_t index) const override;
    void setSubaddressLabel(std::uint32_t account, std::uint32_t index, const std::string& label) override;
    void setAttribute(const std::string& key, const std::string& value) override;
    std::optional<std::string> attribute(const std::string& key) const override;
    void setTxNote(const monero_wallet::Key& txid, const std::string& note) override;
    std::string txNote(const monero_wallet::Key& txid) const override;
    std::vector<std::string> txNotes(const std::vector<monero_wallet::Key>& txids) const override;
    std::vector<monero_wallet::AddressBookEntry> addressBook() const override;
    bool addAddressBookRow(const monero_wallet::AddressBookEntry& entry) override;
    bool setAddressBookRow(std::size_t row, const monero_wallet::AddressBookEntry& entry) override;
    bool deleteAddressBookRow(std::size_t row) override;
    bool parseUri(const std::string&, Uri&, std::string&) override { return false; }
    std::string makeUri(const Uri&, std::string&) const override { return {}; }
    void rescanSpent() override { step("rescanSpent"); }
    void setOffline(bool offline) override { m_offline = offline; }
    bool offline() const override { return m_offline; }
    std::uint64_t hardForkEarliestHeight(std::uint8_t) override { return 0; }
    bool useForkRules(std::uint8_t, std::int64_t) override { return m_script->forkRules; }
    void setSegregatePreForkOutputs(bool) override {}
    void setSegregationHeight(std::uint64_t) override {}
    void setKeyReuseMitigation2(bool) override {}
    bool setBlackballedOutputs(const std::vector<OutputName>& outputs, bool add) override;
    bool blackballOutput(const OutputName&) override { return false; }
    bool unblackballOutput(const OutputName&) override { return false; }
    bool ring(const monero_wallet::Key&, std::vector<std::uint64_t>&) override { return false; }
    bool rings(const monero_wallet::Key&,
               std::vector<std::pair<monero_wallet::Key, std::vector<std::uint64_t>>>&) override {
        return false;
    }
    bool setRing(const monero_wallet::Key&, const std::vector<std::uint64_t>&, bool) override {
        return false;
    }
    bool lockKeysFile() override { return false; }
    bool unlockKeysFile() override { return false; }
    bool keysFileLocked() const override { return false; }
    // What the last call that marks outputs as spent was given.
    std::vector<OutputName> blackballed;
    bool blackballAdded = false;
    int backgroundSyncType() const override { return m_script->backgroundSyncType; }
    bool backgroundSyncing() const override { return m_script->backgroundSyncing; }
    bool backgroundWallet() const override { return m_script->backgroundWallet; }
    bool multisig() const override { return false; }

private:
    // Records the call and raises the scripted error, if any.
    void step(const std::string& operation) const;

    std::shared_ptr<FakeMoneroEngineScript> m_script;
    monero_wallet::NetworkType m_nettype;
    std::string m_path;
    std::string m_language;
    std::uint64_t m_refreshFrom = 0;
    std::atomic<monero_wallet::EngineEvents*> m_events{nullptr};
    // Accounts as lists of labels; attributes and notes as maps.
    std::vector<std::vector<std::string>> m_labels{{"Primary account"}};
    std::map<std::string, std::string> m_attributes;
    std::map<monero_wallet::Key, std::string> m_notes;
    std::string m_daemon;
    bool m_trusted = false;
    bool m_lightWallet = false;
    bool m_offline = false;
};

} // namespace qv::test
