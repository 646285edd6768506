#pragma once
// Our seam over the Monero wallet library (Debian's monero 0.18.0.0 built from source): the wallet
// engine, its errors and the library's process-wide helpers, with no library type in sight. What that
// version lacks is built over its public interface; what cannot be built fails as "not available".

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace monero_wallet {

using Key = std::array<unsigned char, 32>;

// A daemon's answer past this is refused where it crosses it, as an unreachable daemon: the largest
// answer a wallet asks for, a batch of at most 20,000 pruned transactions, stays well below it.
inline constexpr std::size_t kMaxDaemonAnswerBytes = 32u << 20;

// The library's network types, with its own numbers.
enum class NetworkType : int { Mainnet = 0, Testnet = 1, Stagenet = 2 };
// The library's key-device types, with its own numbers.
enum class DeviceType : int { Software = 0, Ledger = 1, Trezor = 2 };

// An error raised by the library, carried over with what callers print of it.
struct EngineError : std::runtime_error {
    enum class Kind {
        Standard,       // a plain standard exception of the library
        Wallet,         // any other wallet error
        NotEnoughMoney, // available, amount, fee
        NotEnoughUnlockedMoney,
        NotEnoughOutsToMix, // scantOutputs
        TxNotPossible,      // available, amount, fee
        TxRejected,         // txHash, daemonStatus, reason
        DaemonBusy,
        NoConnectionToDaemon,
        InvalidPassword,
        FileExists,
        FileNotFound,
        FileReadError,
        FileSaveError,
        NotAvailable, // an operation this build cannot do
        // The rest of the library's transfer errors, each by its own type, derived ones first.
        WalletRpc, // details: the library's to_string(), which names the failed request
        GetOuts,   // the daemon's outputs to mix could not be fetched
        TxNotConstructed,
        TxSumOverflow,
        ZeroAmount,
        ZeroDestination,
        TxTooBig,
        Transfer,       // any other transfer error
        WalletInternal, // the library's internal error
        NonStandard,    // something thrown that is no standard exception
    };
    EngineError(Kind kind, const std::string& what, std::string details = {})
        : std::runtime_error(what), kind(kind), details(std::move(details)) {}
    Kind kind;
    std::string details; // the library's to_string() of a wallet error; empty for a standard exception
    std::uint64_t available = 0;
    std::uint64_t amount = 0;
    std::uint64_t fee = 0;
    std::size_t scantOutputs = 0;
    // NotEnoughOutsToMix: (amount, outputs found) in the library's order, and the ring members asked for.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> scantTable;
    std::size_t mixinCount = 0;
    std::string txHash;
    std::string daemonStatus;
    std::string reason;
};

// One output the wallet received, as the library lists it.
struct Output {
    Key publicKey{};
    Key keyImage{};
    std::uint64_t amount = 0;
    std::uint64_t blockHeight = 0;
    std::uint32_t account = 0;
    std::uint32_t index = 0;
    bool spent = false;
    bool frozen = false;
    bool keyImageKnown = false;
    Key txid{};
    std::uint64_t internalOutputIndex = 0;
    std::uint64_t globalOutputIndex = 0;
    std::uint64_t spentHeight = 0;
    bool rct = false;
    std::uint64_t pkIndex = 0;
    std::uint64_t unlockTime = 0;
    bool unlocked = false; // the library's verdict that it is spendable now
    bool coinbase = false; // its transaction has one input, a generation input
};

// The wallet's payment records, as the library keeps them.
struct HistoryDestination {
    std::uint64_t amount = 0;
    std::string original; // the address as the sender gave it; may be empty
    Key spendPublicKey{};
    Key viewPublicKey{};
    bool isSubaddress = false;
    bool isIntegrated = false;
};
struct IncomingPayment {
    Key txHash{};
    Key paymentId{}; // a short id fills the first 8 bytes
    std::uint64_t amount = 0;
    std::uint64_t fee = 0;
    std::uint64_t blockHeight = 0;
    std::uint64_t unlockTime = 0;
    std::uint64_t timestamp = 0;
    bool coinbase = false;
    std::uint32_t account = 0;
    std::uint32_t index = 0;
};
struct OutgoingTransfer {
    Key txHash{};
    Key paymentId{};
    std::uint64_t amountIn = 0;
    std::uint64_t amountOut = 0;
    std::uint64_t change = 0; // the largest value when unknown
    std::uint64_t blockHeight = 0;
    std::uint64_t timestamp = 0;
    std::uint32_t account = 0;
    std::set<std::uint32_t> indices;
    std::vector<HistoryDestination> destinations;
    bool failed = false;
};
struct HistoryRecords {
    std::vector<IncomingPayment> confirmedIn;
    std::vector<OutgoingTransfer> confirmedOut;
    std::vector<OutgoingTransfer> unconfirmedOut;
    std::vector<IncomingPayment> poolIn;
};

// Transactions the library built or loaded, held for the engine that made them.
class Transactions {
public:
    struct Summary {
        std::string hash; // 64 lower-case hexadecimal digits
        std::string hex;  // the whole transaction
        std::uint64_t fee = 0;
        std::vector<Key> inputKeyImages;
        std::uint64_t amount = 0; // paid to the destinations, change not counted
        std::uint64_t dust = 0;
        std::uint32_t account = 0;
        std::set<std::uint32_t> subaddressIndices; // of the account, whose outputs it spends
    };
    struct State;
    Transactions(); // none
    explicit Transactions(std::unique_ptr<State> state);
    ~Transactions();
    Transactions(const Transactions&) = delete;
    Transactions& operator=(const Transactions&) = delete;
    std::vector<Summary> summaries() const;
    std::size_t count() const;
    // The transaction's secret key, wiped by the caller after use; the additional keys stay inside.
    Key txKey(std::size_t index) const;
    // Takes the last transaction out, once it was broadcast.
    void dropLast();
    State& state() const { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

// What the signer reviews of one unsigned transaction, in the library's construction data.
struct ConstructionData {
    struct Source {
        std::uint64_t amount = 0;
        std::size_t ringSize = 0;
    };
    struct Destination {
        std::uint64_t amount = 0;
        Key spendPublicKey{};
        Key viewPublicKey{};
        bool isSubaddress = false;
    };
    std::vector<Source> sources;
    Destination change;
    std::vector<Destination> splitDestinations; // change included
    std::vector<Destination> requestedDestinations;
    std::uint32_t account = 0;
    // The extra bytes as the library reads them: whether they parsed whole, and the first nonce's payment id
    // (from the fields read before a parse failure too).
    bool extraParsed = false;
    std::optional<std::array<unsigned char, 8>> encryptedPaymentId;
    std::optional<Key> paymentId;
};

// A set of unsigned transactions as a view-only wallet handed it over, ready for the full wallet to sign.
class UnsignedTransactions {
public:
    struct State;
    explicit UnsignedTransactions(std::unique_ptr<State> state);
    ~UnsignedTransactions();
    UnsignedTransactions(const UnsignedTransactions&) = delete;
    UnsignedTransactions& operator=(const UnsignedTransactions&) = delete;
    std::size_t count() const;
    ConstructionData construction(std::size_t n) const;
    // The outputs the set brings for the signer to import before it signs.
    std::size_t outputsToImport() const;
    State& state() const { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

// What a device needs of one received output to compute its key image, in the wallet's transfer order.
struct TransferKeys {
    Key outputKey{};
    Key txPublicKey{};
    std::optional<Key> additionalTxPublicKey; // the transaction's extra key at the output's index, if any
    std::uint64_t internalOutputIndex = 0;
    std::uint32_t account = 0;
    std::uint32_t index = 0;
};

// Key images with their signatures, entry i for transfer i.
using SignedKeyImages = std::vector<std::pair<Key, std::array<unsigned char, 64>>>;

struct KeyImageImport {
    std::uint64_t height = 0;
    std::uint64_t spent = 0;
    std::uint64_t unspent = 0;
};

struct Destination {
    std::string address;
    std::uint64_t amount = 0;
};

struct WalletFiles {
    bool keysFileExists = false;
    bool walletFileExists = false;
};

// What the library reports while it refreshes or drives a device, called on the library's threads. A
// refresh raises its events with the engine's data lock held: a receiver may read the engine, but must
// not wait on another thread that does.
class EngineEvents {
public:
    virtual ~EngineEvents() = default;
    virtual void newBlock(std::uint64_t height) = 0;
    virtual void moneyReceived(std::uint64_t height, const Key& txHash, std::uint64_t amount,
                               std::uint64_t burnt, std::uint32_t account, std::uint32_t index) = 0;
    virtual void unconfirmedMoneyReceived(std::uint64_t height, const Key& txHash, std::uint64_t amount,
                                          std::uint32_t account, std::uint32_t index) = 0;
    virtual void moneySpent(std::uint64_t height, const Key& txHash, std::uint64_t amount,
                            std::uint32_t account, std::uint32_t index) = 0;
    virtual void lightWalletNewBlock(std::uint64_t height) = 0;
    virtual void lightWalletMoneyReceived(std::uint64_t height, const Key& txHash, std::uint64_t amount) = 0;
    virtual void lightWalletUnconfirmedMoneyReceived(std::uint64_t height, const Key& txHash,
                                                     std::uint64_t amount) = 0;
    virtual void lightWalletMoneySpent(std::uint64_t height, const Key& txHash, std::uint64_t amount) = 0;
    virtual void deviceButtonRequest(std::uint64_t code) = 0;
    virtual void deviceButtonPressed() = 0;
    virtual std::optional<std::string> devicePinRequest() = 0;
    virtual std::optional<std::string> devicePassphraseRequest(bool& onDevice) = 0;
    virtual void deviceProgress(double progress, bool indeterminate) = 0;
};

// The light-wallet server's answer to an import request.
struct ImportWalletAnswer {
    std::string paymentId;
    std::uint64_t fee = 0;
    bool newRequest = false;
    bool requestFulfilled = false;
    std::string paymentAddress;
    std::string status;
};

// One saved destination of the wallet's address book, as the library keeps it.
struct AddressBookEntry {
    Key spendPublicKey{};
    Key viewPublicKey{};
    std::optional<std::array<unsigned char, 8>> paymentId;
    std::string description;
    bool isSubaddress = false;
};

// The library's parsed form of an address.
struct ParsedAddress {
    Key spendPublicKey{};
    Key viewPublicKey{};
    bool isSubaddress = false;
    std::optional<std::array<unsigned char, 8>> paymentId;
};

// One wallet engine: its keys, files, outputs and its own daemon connection. Every operation may throw
// EngineError; none lets a library exception of another type out.
class Engine {
public:
    virtual ~Engine() = default;

    virtual NetworkType nettype() const = 0;
    virtual void setSeedLanguage(const std::string& language) = 0;
    virtual std::string seedLanguage() const = 0;

    // Creating: each writes the keys file and the cache file at the path.
    virtual void generateRandom(const std::string& path, const std::string& password) = 0;
    // A deterministic wallet whose spend key is `recoveryKey`.
    virtual void generateFromRecoveryKey(const std::string& path, const std::string& password,
                                         const Key& recoveryKey) = 0;
    virtual void generateFromKeys(const std::string& path, const std::string& password,
                                  const std::string& address, const Key& spendKey, const Key& viewKey) = 0;
    virtual void generateViewOnly(const std::string& path, const std::string& password,
                                  const std::string& address, const Key& viewKey) = 0;
    virtual void restoreFromDevice(const std::string& path, const std::string& password,
                                   const std::string& deviceName) = 0;
    virtual void load(const std::string& path, const std::string& password) = 0;

    // Copies outputs (without multisig nonces), scanned block hashes, payments and key images into a
    // view-only engine made by generateViewOnly.
    virtual void copyViewOnlyStateTo(Engine& viewOnly) const = 0;

    virtual void store() = 0;
    virtual void storeTo(const std::string& path, const std::string& password) = 0;
    virtual void changePassword(const std::string& oldPassword, const std::string& newPassword) = 0;
    virtual void stop() = 0;
    virtual void deinit() = 0;

    // The refresh switch: while off, no refresh pass fetches further blocks, and one running ends after the
    // batch of blocks in hand.
    virtual void setRefreshEnabled(bool enabled) = 0;
    virtual bool refreshEnabled() const = 0;
    // Fetches and scans blocks to the daemon's tip in batches, each under the engine's data lock; a reader
    // of the engine's data (balances, heights, outputs, lists, stores) waits for one batch at most.
    virtual void refresh(bool trustedDaemon) = 0;
    virtual bool isSynced() = 0;
    virtual void rescanBlockchain(bool hard, bool refresh, bool keepKeyImages) = 0;
    // The receiver of the library's events; null drops them. Not owned.
    virtual void setEvents(EngineEvents* events) = 0;

    // The daemon of refresh and of every daemon operation. With `sslRequired` the connection is TLS only,
    // its certificate checked against the system's authorities (SSL_CERT_FILE included); otherwise TLS is
    // tried first. False when the library refused the settings.
    virtual bool init(const std::string& address,
                      const std::optional<std::pair<std::string, std::string>>& login,
                      const std::string& proxy, std::uint64_t upperTransactionWeightLimit, bool trusted,
                      bool sslRequired) = 0;
    // The daemon answered within the time; its RPC version when it did.
    virtual bool checkConnection(std::uint32_t timeoutMs, std::uint32_t* version) = 0;
    virtual std::string daemonAddress() const = 0;
    // The daemon's heights from the library's cache; `error` is empty on success.
    virtual std::uint64_t daemonHeight(std::string& error) = 0;
    virtual std::uint64_t daemonTargetHeight(std::string& error) = 0;
    virtual void setTrustedDaemon(bool trusted) = 0;
    virtual bool trustedDaemon() const = 0;
    virtual bool setProxy(const std::string& address) = 0;
    virtual void setLightWallet(bool lightWallet) = 0;
    virtual bool lightWallet() const = 0;
    virtual std::uint64_t lightWalletScannedHeight() const = 0;
    virtual std::uint64_t lightWalletChainHeight() const = 0;
    virtual bool lightWalletLogin(bool& newAddress) = 0;
    virtual bool lightWalletImportWalletRequest(ImportWalletAnswer& answer) = 0;

    // Accounts (major index) and their subaddresses (minor index); labels live with the wallet.
    virtual void addSubaddressAccount(const std::string& label) = 0;
    virtual std::size_t numSubaddressAccounts() const = 0;
    virtual std::size_t numSubaddresses(std::uint32_t account) const = 0;
    virtual void addSubaddress(std::uint32_t account, const std::string& label) = 0;
    virtual std::string subaddressLabel(std::uint32_t account, std::uint32_t index) const = 0;
    virtual void setSubaddressLabel(std::uint32_t account, std::uint32_t index, const std::string& label) = 0;

    // Free-form values and per-transaction notes, saved with the cache.
    virtual void setAttribute(const std::string& key, const std::string& value) = 0;
    virtual std::optional<std::string> attribute(const std::string& key) const = 0;
    virtual void setTxNote(const Key& txid, const std::string& note) = 0;
    virtual std::string txNote(const Key& txid) const = 0;
    // The notes of many transactions at once, in the order asked.
    virtual std::vector<std::string> txNotes(const std::vector<Key>& txids) const = 0;

    // The address book: the library appends, replaces and removes by position (later ones move down).
    virtual std::vector<AddressBookEntry> addressBook() const = 0;
    virtual bool addAddressBookRow(const AddressBookEntry& entry) = 0;
    virtual bool setAddressBookRow(std::size_t row, const AddressBookEntry& entry) = 0;
    virtual bool deleteAddressBookRow(std::size_t row) = 0;

    // Payment URIs ("monero:"), as the library reads and writes them.
    struct Uri {
        std::string address;
        std::string paymentId;
        std::uint64_t amount = 0;
        std::string description;
        std::string recipientName;
        std::vector<std::string> unknownParameters;
    };
    virtual bool parseUri(const std::string& uri, Uri& out, std::string& error) = 0;
    virtual std::string makeUri(const Uri& uri, std::string& error) const = 0;

    // Spent state, offline mode, forks and options.
    virtual void rescanSpent() = 0;
    virtual void setOffline(bool offline) = 0;
    virtual bool offline() const = 0;
    virtual std::uint64_t hardForkEarliestHeight(std::uint8_t version) = 0;
    virtual bool useForkRules(std::uint8_t version, std::int64_t earlyBlocks) = 0;
    virtual void setSegregatePreForkOutputs(bool segregate) = 0;
    virtual void setSegregationHeight(std::uint64_t height) = 0;
    virtual void setKeyReuseMitigation2(bool mitigation) = 0;

    // Outputs known to be spent elsewhere, named (amount, offset); and rings per key image.
    using OutputName = std::pair<std::uint64_t, std::uint64_t>;
    virtual bool setBlackballedOutputs(const std::vector<OutputName>& outputs, bool add) = 0;
    virtual bool blackballOutput(const OutputName& output) = 0;
    virtual bool unblackballOutput(const OutputName& output) = 0;
    virtual bool ring(const Key& keyImage, std::vector<std::uint64_t>& ring) = 0;
    virtual bool rings(const Key& txid, std::vector<std::pair<Key, std::vector<std::uint64_t>>>& rings) = 0;
    virtual bool setRing(const Key& keyImage, const std::vector<std::uint64_t>& ring, bool relative) = 0;

    virtual bool lockKeysFile() = 0;
    virtual bool unlockKeysFile() = 0;
    virtual bool keysFileLocked() const = 0;

    // Background sync: 0.18.0.0 has none, so its engine reports type 0 and neither state.
    virtual int backgroundSyncType() const = 0;
    virtual bool backgroundSyncing() const = 0;
    virtual bool backgroundWallet() const = 0;
    virtual bool multisig() const = 0;

    virtual void setRingDatabase(const std::string& directory) = 0;
    virtual void setRefreshFromBlockHeight(std::uint64_t height) = 0;
    virtual std::uint64_t refreshFromBlockHeight() const = 0;

    virtual std::string address(std::uint32_t account, std::uint32_t index) const = 0;
    virtual std::string integratedAddress(const std::array<unsigned char, 8>& paymentId) const = 0;
    virtual Key secretViewKey() const = 0;
    virtual Key publicViewKey() const = 0;
    virtual Key secretSpendKey() const = 0;
    virtual Key publicSpendKey() const = 0;
    virtual Key multisigSignerKey() const = 0;
    virtual std::string path() const = 0;
    virtual std::string cacheFileName() const = 0;
    virtual std::string keysFileName() const = 0;
    virtual DeviceType deviceType() const = 0;
    virtual bool watchOnly() const = 0;
    virtual void setDevicePin(const std::string& pin) = 0;
    virtual void setDevicePassphrase(const std::string& passphrase) = 0;
    virtual void setSubaddressLookahead(std::uint32_t accounts, std::uint32_t addresses) = 0;
    // The chain height the library estimates for now, from the wall clock.
    virtual std::uint64_t estimateBlockchainHeight() const = 0;
    // The library's estimate from the clock alone, with its safety margin, never asking the daemon.
    virtual std::uint64_t approximateBlockchainHeight() const = 0;
    // Whether the view key derives from the spend key.
    virtual bool isDeterministic() const = 0;
    // The legacy mnemonic of the spend key encrypted with the offset, in the seed language; empty for a
    // wallet that has none (not deterministic, no seed language).
    virtual std::string legacySeed(const std::string& offset) const = 0;

    // The daemon of refresh and of every daemon operation: no login, TLS detected.
    virtual void setDaemon(const std::string& address, bool trusted) = 0;
    // Balances of an account without frozen outputs, counting outputs as spent only once seen spent.
    virtual std::uint64_t balance(std::uint32_t account) = 0;
    virtual std::uint64_t unlockedBalance(std::uint32_t account) = 0;
    // The height the wallet has scanned up to.
    virtual std::uint64_t scannedHeight() const = 0;
    virtual std::vector<Output> outputs() const = 0;

    // Transactions paying the destinations from the account. `preferredInputs` lists the key images of the
    // only outputs the library may spend; empty leaves the choice to the library. Outputs frozen by the
    // caller stay unspent either way.
    virtual std::unique_ptr<Transactions> createTransactions(const std::vector<Destination>& destinations,
                                                             std::size_t ringMembers, std::uint32_t priority,
                                                             const std::vector<std::uint8_t>& extra,
                                                             std::uint32_t account,
                                                             const std::set<std::uint32_t>& subaddresses,
                                                             const std::vector<Key>& preferredInputs) = 0;
    // Sends everything of the account (or of the preferred inputs) to one address.
    virtual std::unique_ptr<Transactions>
    createSweep(const std::string& address, std::size_t ringMembers, std::uint32_t priority,
                const std::vector<std::uint8_t>& extra, std::uint32_t account,
                const std::set<std::uint32_t>& subaddresses, const std::vector<Key>& preferredInputs) = 0;
    // Whether the output of a key image is frozen; raises the library's error for one it does not hold.
    virtual bool frozenByKeyImage(const Key& keyImage) const = 0;
    // The sweep of outputs too small to mix.
    virtual std::unique_ptr<Transactions> createUnmixableSweep() = 0;
    // The library's choices of priority (asking the daemon's pool when it has none of its own) and of ring
    // members within its limits.
    virtual std::uint32_t adjustPriority(std::uint32_t priority) = 0;
    virtual std::uint64_t adjustMixin(std::uint64_t mixin) = 0;
    virtual std::uint32_t defaultMixin() const = 0;
    virtual void setDefaultMixin(std::uint32_t mixin) = 0;
    // The library's fee estimate from the shape of a transaction.
    struct FeeShape {
        bool perByteFee = false;
        bool ringCt = false;
        int inputs = 0;
        int mixin = 0;
        int outputs = 0;
        std::size_t extraSize = 0;
        bool bulletproof = false;
        bool clsag = false;
        bool bulletproofPlus = false;
        bool viewTags = false;
        std::uint64_t baseFee = 0;
        std::uint64_t quantizationMask = 0;
    };
    virtual std::uint64_t estimateFee(const FeeShape& shape) = 0;
    virtual std::uint64_t baseFee(std::uint32_t priority) = 0;
    virtual std::uint64_t feeQuantizationMask() = 0;
    virtual std::uint64_t minRingSize() = 0;
    // Whether the wallet's key device signs whole transactions itself.
    virtual bool deviceSignsTransactions() const = 0;
    // A multisig wallet's signatures required to send; 0 for a wallet that is not multisig.
    virtual std::uint32_t multisigThreshold() const = 0;
    // Turns built transactions into the library's multisig set: they carry this wallet's partial signature;
    // the signers' public keys come back.
    virtual std::vector<Key> makeMultisigSet(Transactions& transactions) = 0;
    // The multisig set of the transactions with these signers, as the library writes it.
    virtual std::string multisigSetText(const Transactions& transactions,
                                        const std::vector<Key>& signers) const = 0;
    // Adds this wallet's signature: false when the library refused; on success the transactions and the
    // signers are the signed set's.
    virtual bool signMultisig(Transactions& transactions, std::vector<Key>& signers) = 0;
    // What a device that signs transactions itself is given for one transaction of the set.
    struct DeviceSignData {
        struct Destination {
            std::uint64_t amount = 0;
            Key spendPublicKey{};
            Key viewPublicKey{};
            bool isSubaddress = false;
            bool isIntegrated = false;
            std::string original;
        };
        struct RingMember {
            std::uint64_t index = 0;
            Key dest{};
            Key commitment{};
        };
        struct Source {
            std::vector<RingMember> ring;
            std::uint64_t realOutput = 0;
            Key realOutTxKey{};
            std::vector<Key> realOutAdditionalTxKeys;
            std::uint64_t realOutputInTxIndex = 0;
            std::uint64_t amount = 0;
            bool rct = false;
            Key mask{}; // the real output's commitment mask: a secret of the wallet
            std::uint32_t subaddressMinor = 0;
        };
        // The first transfer whose key image the set leaves to the signer.
        std::size_t transferOffset = 0;
        std::uint32_t version = 0;
        std::vector<unsigned char> paymentId; // as the transaction's extra holds it
        std::uint64_t unlockTime = 0;
        std::vector<Destination> outputs; // change included
        Destination change;
        std::uint64_t fee = 0;
        std::uint32_t account = 0;
        std::set<std::uint32_t> minorIndices;
        int rangeProofType = 0;
        std::vector<Source> sources;
    };
    virtual DeviceSignData deviceSignData(const Transactions& transactions, std::size_t index) const = 0;
    virtual std::uint8_t currentHardFork() = 0;
    // Broadcasts the last transaction of the list through the wallet's daemon and takes it out.
    virtual void commitLast(Transactions& transactions) = 0;
    // Writes the set as the library's unsigned-transaction file; false when it could not.
    virtual bool saveToFile(const Transactions& transactions, const std::string& path) const = 0;
    // The text a view-only wallet hands to the signer for transactions it built.
    virtual std::string unsignedText(const Transactions& transactions) const = 0;
    virtual std::unique_ptr<UnsignedTransactions> loadUnsignedText(const std::string& text) const = 0;
    // Signs every transaction of the set; the signed set as text, empty when the library refused.
    virtual std::string signToText(UnsignedTransactions& transactions) = 0;
    virtual std::unique_ptr<Transactions> loadSignedText(const std::string& text) = 0;

    // Built over 0.18.0.0's public interface, which lacks them.
    // The unlocked balance of an account without the outputs whose key images are listed.
    virtual std::uint64_t viewOnlyBalance(std::uint32_t account, const std::vector<Key>& spentKeyImages) = 0;
    // Hands a signed transaction (hexadecimal) to the daemon; TxRejected with its status and reason.
    virtual void relayRawTransaction(const std::string& hex) = 0;
    // Freezing by an output's public key; an unknown key raises a Wallet error.
    virtual void freezeByPublicKey(const Key& outputKey) = 0;
    virtual void thawByPublicKey(const Key& outputKey) = 0;
    virtual bool frozenByPublicKey(const Key& outputKey) const = 0;
    // By position in the transfer list; one past it raises "Invalid transfer_details index".
    virtual void freezeByIndex(std::uint64_t index) = 0;
    virtual void thawByIndex(std::uint64_t index) = 0;
    // Whether an output of that unlock time, mined at that height, is spendable now.
    virtual bool transferUnlocked(std::uint64_t unlockTime, std::uint64_t blockHeight) = 0;
    // The four lists of payments, each of every account, in the library's order.
    virtual HistoryRecords history() const = 0;

    virtual std::vector<TransferKeys> transferKeys() const = 0;
    // The wallet's cache as one JSON document, or a one-member error document. Nothing may change the
    // cache meanwhile.
    virtual std::string cacheJson() = 0;
    // Every transfer's key image and signature; a wallet without the spend key raises.
    virtual SignedKeyImages exportKeyImages() const = 0;
    // From transfer 0; with the spent check the daemon is asked which of them are spent.
    virtual KeyImageImport importKeyImages(const SignedKeyImages& images, bool checkSpent) = 0;

    // Operations on the wallet's key device; a wallet without one raises the library's error.
    virtual KeyImageImport coldKeyImageSync() = 0;
    virtual void deviceShowAddress(std::uint32_t account, std::uint32_t index,
                                   const std::optional<std::array<unsigned char, 8>>& paymentId) = 0;
    virtual bool reconnectDevice() = 0;
    // Bytes exchanged with the daemon by the library's network client.
    virtual std::uint64_t bytesReceived() const = 0;
    virtual std::uint64_t bytesSent() const = 0;

    // The air-gapped exchange in the library's own payload formats, each also as the library's file. With
    // `all` everything is exported, otherwise what was not exported before.
    virtual std::string exportOutputs(bool all) const = 0;
    // The number of outputs imported.
    virtual std::size_t importOutputs(const std::string& payload) = 0;
    // Writes an export as the library writes its files; false when it could not.
    virtual bool saveFile(const std::string& path, const std::string& payload) const = 0;
    // Signed key images; a wallet without the spend key raises.
    virtual std::string exportKeyImagesPayload(bool all) const = 0;
    virtual bool exportKeyImagesFile(const std::string& path, bool all) const = 0;
    virtual KeyImageImport importKeyImagesPayload(const std::string& payload) = 0;
    virtual KeyImageImport importKeyImagesFile(const std::string& path) = 0;
    virtual bool hasUnknownKeyImages() const = 0;
    // Each raises a Wallet error when the library cannot read the set.
    virtual std::unique_ptr<UnsignedTransactions> loadUnsignedFile(const std::string& path) const = 0;
    virtual std::unique_ptr<Transactions> loadSignedFile(const std::string& path) = 0;
    // Scans the transactions again, each once.
    virtual void scanTransactions(const std::vector<Key>& txids) = 0;
    // Signs every transaction of the set into the library's signed-set file; false when it refused.
    virtual bool signToFile(UnsignedTransactions& transactions, const std::string& path) = 0;

    // Payment proofs and message signatures, in the library's own text forms.
    // The transaction's secret key, then its additional ones; false when the wallet holds none. The caller
    // wipes them.
    virtual bool txKeys(const Key& txid, std::vector<Key>& keys) = 0;
    struct PaymentCheck {
        std::uint64_t received = 0;
        bool inPool = false;
        std::uint64_t confirmations = 0;
    };
    virtual PaymentCheck checkTxKey(const Key& txid, const Key& txKey, const std::vector<Key>& additionalKeys,
                                    const ParsedAddress& address) = 0;
    virtual std::string txProof(const Key& txid, const ParsedAddress& address,
                                const std::string& message) = 0;
    virtual bool checkTxProof(const Key& txid, const ParsedAddress& address, const std::string& message,
                              const std::string& signature, PaymentCheck& check) = 0;
    virtual std::string spendProof(const Key& txid, const std::string& message) = 0;
    virtual bool checkSpendProof(const Key& txid, const std::string& message,
                                 const std::string& signature) = 0;
    // Of the whole balance, or of at least the amount in the account.
    virtual std::string
    reserveProof(const std::optional<std::pair<std::uint32_t, std::uint64_t>>& accountAmount,
                 const std::string& message) = 0;
    virtual bool checkReserveProof(const ParsedAddress& address, const std::string& message,
                                   const std::string& signature, std::uint64_t& total,
                                   std::uint64_t& spent) = 0;
    // (account, index) of one of the wallet's own addresses.
    virtual std::optional<std::pair<std::uint32_t, std::uint32_t>>
    subaddressIndex(const ParsedAddress& address) const = 0;
    // Signed with the spend key of that address.
    virtual std::string signMessage(const std::string& message, std::uint32_t account,
                                    std::uint32_t index) const = 0;
    struct MessageCheck {
        bool valid = false;
        unsigned version = 0;
        bool old = false;
        int keyType = -1; // the library's: 0 the spend key, 1 the view key
    };
    virtual MessageCheck verifyMessage(const std::string& message, const ParsedAddress& address,
                                       const std::string& signature) const = 0;
    virtual bool multisigReady() const = 0;
    virtual std::string signMultisigParticipant(const std::string& message) const = 0;
    virtual bool verifyWithPublicKey(const std::string& message, const Key& publicKey,
                                     const std::string& signature) const = 0;

    // Multisig set-up and images. This version keeps multisig behind a wallet setting, which these turn on.
    struct MultisigStatus {
        bool multisig = false;
        bool ready = false;
        std::uint32_t threshold = 0;
        std::uint32_t total = 0;
    };
    virtual MultisigStatus multisigStatus() const = 0;
    virtual std::string multisigFirstMessage() = 0;
    virtual std::string makeMultisig(const std::string& password, const std::vector<std::string>& messages,
                                     std::uint32_t threshold) = 0;
    // Empty once the exchange is complete.
    virtual std::string exchangeMultisigKeys(const std::string& password,
                                             const std::vector<std::string>& messages) = 0;
    virtual std::string exportMultisigImages() = 0;
    // The number of outputs updated.
    virtual std::size_t importMultisigImages(const std::vector<std::string>& images) = 0;
    virtual bool hasMultisigPartialKeyImages() const = 0;
    // A multisig transaction set from another participant with its signers; a Wallet error when the library
    // cannot read it.
    virtual std::unique_ptr<Transactions> loadMultisigTransactions(const std::string& set,
                                                                   std::vector<Key>& signers) = 0;
};

std::unique_ptr<Engine> makeEngine(NetworkType nettype, std::uint64_t kdfRounds, bool unattended);

// The library's process-wide helpers. None of them throws.
namespace library {

// Digits after the point of amount texts (12 unless a loaded keys file says otherwise).
unsigned decimalPoint();
void randomBytes(unsigned char* out, std::size_t size);
std::optional<ParsedAddress> parseAddress(const std::string& text, NetworkType nettype);
// The Monero base58 text of 32 bytes: blocks of 8 bytes as 11 characters, 44 in all.
std::string base58(const Key& bytes);
// The public key of a secret key, when it is a valid scalar.
std::optional<Key> publicKeyOf(const Key& secret);

// A 25-word (or 13/24) legacy mnemonic: its key and the name of the word list it came from.
struct LegacySeed {
    Key key{};
    std::string language;
};
std::optional<LegacySeed> decodeLegacySeed(const std::string& words);
Key decryptSeedKey(const Key& key, const std::string& offset);
// The library's key from a wallet password, as it derives the key of a keys file.
Key passwordKey(const std::string& password, std::uint64_t kdfRounds);
// The text of an address made of its public keys: integrated when a payment id is given.
std::string addressText(NetworkType nettype, const Key& spendPublicKey, const Key& viewPublicKey,
                        bool isSubaddress, const std::optional<std::array<unsigned char, 8>>& paymentId);
// The library's default data directory.
std::string defaultDataDir();
// A file as the library reads its imports, at most `maxSize` bytes; nothing when it could not.
std::optional<std::string> loadFile(const std::string& path, std::size_t maxSize);
// The name of the English word list, which also stands for its older form.
std::string englishLanguageName();

WalletFiles walletFiles(const std::string& path);
// The shared ring-database directory of a network type, in the home directory.
std::string sharedRingDatabase(NetworkType nettype);
// Whether the keys file opens with the password; the derived spend secret never leaves.
bool verifyPassword(const std::string& keysFile, const std::string& password, bool noSpendKey,
                    std::uint64_t kdfRounds);
// Opens the keys file with the password and reads the device it records (software when none): whether
// it opened, and that device; nothing when the library raised an error.
struct DeviceQuery {
    bool opened = false;
    DeviceType device = DeviceType::Software;
};
std::optional<DeviceQuery> queryDevice(const std::string& keysFile, const std::string& password,
                                       std::uint64_t kdfRounds);

void setStrictFilePermissions();
void initLogging(const char* argv0, const char* defaultLogBaseName, const std::string& logPath, bool console,
                 std::size_t maxFileSize, std::size_t maxFiles);
enum class LogLevel { Trace, Debug, Info, Warning, Error };
void log(LogLevel level, const std::string& category, const std::string& message);
void setLogLevel(int level);
void setLogCategories(const std::string& categories);

bool isLocalAddress(const std::string& address); // throws nothing; false for an unparsable address
std::optional<std::pair<std::uint32_t, std::uint32_t>> parseSubaddressLookahead(const std::string& text);
void onStartup();

struct OpenAliasAnswer {
    std::vector<std::string> addresses;
    bool dnssecValid = false;
};
OpenAliasAnswer resolveOpenAlias(const std::string& name);

struct UpdateInfo {
    std::string version;
    std::string hash;
};
std::optional<UpdateInfo> checkUpdates(const std::string& software, const std::string& buildTag);
int compareVersions(const std::string& a, const std::string& b);
std::string updateUrl(const std::string& software, const std::string& subdir, const std::string& buildTag,
                      const std::string& version, bool user);

} // namespace library

// The library's HTTP client for daemon queries that need no wallet. Requests are serialised inside.
class DaemonClient {
public:
    DaemonClient();
    ~DaemonClient();
    DaemonClient(const DaemonClient&) = delete;
    DaemonClient& operator=(const DaemonClient&) = delete;

    // No login; TLS detected, certificates checked against the system's authorities.
    void setServer(const std::string& address);
    // Empty: direct; otherwise a SOCKS proxy. Drops the open connection.
    void setProxy(const std::string& address);

    struct Answer {
        int httpCode = 0;
        std::string body;
    };
    // One POST; nothing when it could not be sent or answered.
    std::optional<Answer> post(const std::string& path, const std::string& body, int timeoutMs);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace monero_wallet
