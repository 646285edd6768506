// The forwarders of drazmel's C boundary: each export copies its texts in, makes one call on the layer and
// hands a result back; an exception escaping the layer ends the process with a report naming the export.

#include "wallet2_api_c.h"

#include "drazmel_checksums.h"
#include "wallet.h"
#include "wallet2_api.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void lastResort(const char* function, int line, const char* message) {
    if (message != nullptr)
        std::fprintf(stderr, "Exception caught in function: %s at %s:%d\nMessage: %s\n", function, __FILE__,
                     line, message);
    else
        std::fprintf(stderr, "Unknown exception caught in function: %s at %s:%d\n", function, __FILE__, line);
    std::fflush(stderr);
    std::abort();
}

template <class Call> auto guarded(const char* function, int line, Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception& e) {
        lastResort(function, line, e.what());
    } catch (...) {
        lastResort(function, line, nullptr);
    }
}

} // namespace

// The body of an export that reaches the layer, run inside the catch-all with the export's name and line.
#define GUARDED(...) return guarded(__func__, __LINE__, [&]() { __VA_ARGS__ })

namespace {

// A copy the caller owns and releases with MONERO_free, whatever language it is written in.
const char* owned(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

Monero::NetworkType network(int type) {
    return static_cast<Monero::NetworkType>(static_cast<uint8_t>(type));
}

Monero::WalletManager* manager(void* handle) {
    return static_cast<Monero::WalletManager*>(handle);
}
Monero::Wallet* wallet(void* handle) {
    return static_cast<Monero::Wallet*>(handle);
}

// The wallet that keeps what an export hands out on its behalf; every wallet of the layer is one.
Monero::WalletImpl& keeper(void* handle) {
    auto* impl = dynamic_cast<Monero::WalletImpl*>(wallet(handle));
    if (impl == nullptr)
        throw std::invalid_argument("not a wallet of this library");
    return *impl;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += separator;
        text += items[i];
    }
    return text;
}

template <class Number>
std::string joinedNumbers(const std::vector<Number>& numbers, const std::string& separator) {
    std::vector<std::string> texts;
    texts.reserve(numbers.size());
    for (const Number number : numbers)
        texts.push_back(std::to_string(number));
    return joined(texts, separator);
}

std::string joinedSet(const std::set<uint32_t>& members, const std::string& separator) {
    return "{" + joinedNumbers(std::vector<uint32_t>(members.begin(), members.end()), separator) + "}";
}

// "{", each set in braces, "}"; no sets at all is the empty text.
std::string joinedSets(const std::vector<std::set<uint32_t>>& sets, const std::string& separator) {
    if (sets.empty())
        return {};
    std::vector<std::string> texts;
    for (const auto& members : sets)
        texts.push_back(joinedSet(members, separator));
    return "{" + joined(texts, separator) + "}";
}

// The empty text is no item; otherwise every separator ends an item and what follows the last is one more.
std::vector<std::string> splitList(const std::string& text, const std::string& separator) {
    std::vector<std::string> items;
    if (text.empty())
        return items;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size())
        items.push_back(text.substr(start, at - start));
    items.push_back(text.substr(start));
    return items;
}

std::set<std::string> splitSet(const std::string& text, const std::string& separator) {
    const std::vector<std::string> items = splitList(text, separator);
    return {items.begin(), items.end()};
}

// An item that is no number (an empty last one included) throws, which ends in the last-resort path.
std::vector<uint64_t> splitNumbers(const std::string& text, const std::string& separator) {
    std::vector<uint64_t> numbers;
    for (const std::string& item : splitList(text, separator))
        numbers.push_back(std::stoull(item));
    return numbers;
}

Monero::PendingTransaction::Priority priority(int code) {
    return code >= 1 && code <= 3 ? static_cast<Monero::PendingTransaction::Priority>(code)
                                  : Monero::PendingTransaction::Priority_Default;
}

Monero::PendingTransaction* pending(void* handle) {
    return static_cast<Monero::PendingTransaction*>(handle);
}
Monero::UnsignedTransaction* unsignedTx(void* handle) {
    return static_cast<Monero::UnsignedTransaction*>(handle);
}
Monero::Subaddress* subaddresses(void* handle) {
    return static_cast<Monero::Subaddress*>(handle);
}
Monero::SubaddressRow* subaddressRow(void* handle) {
    return static_cast<Monero::SubaddressRow*>(handle);
}
Monero::SubaddressAccount* accounts(void* handle) {
    return static_cast<Monero::SubaddressAccount*>(handle);
}
Monero::SubaddressAccountRow* accountRow(void* handle) {
    return static_cast<Monero::SubaddressAccountRow*>(handle);
}
Monero::AddressBook* book(void* handle) {
    return static_cast<Monero::AddressBook*>(handle);
}
Monero::AddressBookRow* bookRow(void* handle) {
    return static_cast<Monero::AddressBookRow*>(handle);
}
Monero::MultisigState* multisigState(void* handle) {
    return static_cast<Monero::MultisigState*>(handle);
}
Monero::TransactionHistory* history(void* handle) {
    return static_cast<Monero::TransactionHistory*>(handle);
}
Monero::TransactionInfo* info(void* handle) {
    return static_cast<Monero::TransactionInfo*>(handle);
}
Monero::Coins* coins(void* handle) {
    return static_cast<Monero::Coins*>(handle);
}
Monero::CoinsInfo* coin(void* handle) {
    return static_cast<Monero::CoinsInfo*>(handle);
}

// Records what the refresh thread reports for the application to poll; nothing else.
class PolledListener final : public Monero::WalletListener {
public:
    void moneySpent(const std::string&, uint64_t) override { m_newTransaction = true; }
    void moneyReceived(const std::string&, uint64_t) override { m_newTransaction = true; }
    void unconfirmedMoneyReceived(const std::string&, uint64_t) override { m_newTransaction = true; }
    void newBlock(uint64_t height) override { m_height = height; }
    void updated() override { m_newTransaction = true; }
    void refreshed() override { m_needToRefresh = true; }

    std::atomic<uint64_t> m_height{0};
    std::atomic<bool> m_newTransaction{false};
    std::atomic<bool> m_needToRefresh{false};
};

PolledListener* listener(void* handle) {
    return static_cast<PolledListener*>(handle);
}

} // namespace

extern "C" {

const int MONERO_NetworkType_MAINNET = Monero::MAINNET;
const int MONERO_NetworkType_TESTNET = Monero::TESTNET;
const int MONERO_NetworkType_STAGENET = Monero::STAGENET;
const int MONERO_PendingTransactionStatus_Ok = Monero::PendingTransaction::Status_Ok;
const int MONERO_PendingTransactionStatus_Error = Monero::PendingTransaction::Status_Error;
const int MONERO_PendingTransactionStatus_Critical = Monero::PendingTransaction::Status_Critical;
const int MONERO_Priority_Default = Monero::PendingTransaction::Priority_Default;
const int MONERO_Priority_Low = Monero::PendingTransaction::Priority_Low;
const int MONERO_Priority_Medium = Monero::PendingTransaction::Priority_Medium;
const int MONERO_Priority_High = Monero::PendingTransaction::Priority_High;
const int MONERO_Priority_Last = Monero::PendingTransaction::Priority_Last;
const int MONERO_UnsignedTransactionStatus_Ok = Monero::UnsignedTransaction::Status_Ok;
const int MONERO_UnsignedTransactionStatus_Error = Monero::UnsignedTransaction::Status_Error;
const int MONERO_UnsignedTransactionStatus_Critical = Monero::UnsignedTransaction::Status_Critical;
const int MONERO_TransactionInfoDirection_In = 0;
const int MONERO_TransactionInfoDirection_Out = 1;
const int MONERO_AddressBookErrorCodeStatus_Ok = Monero::AddressBook::Status_Ok;
const int MONERO_AddressBookErrorCodeGeneral_Error = Monero::AddressBook::General_Error;
const int MONERO_AddressBookErrorCodeInvalid_Address = Monero::AddressBook::Invalid_Address;
const int MONERO_AddressBookErrorCodeInvalidPaymentId = Monero::AddressBook::InvalidPaymentId;
const int MONERO_WalletDevice_Software = Monero::Wallet::Device_Software;
const int MONERO_WalletDevice_Ledger = Monero::Wallet::Device_Ledger;
const int MONERO_WalletDevice_Trezor = Monero::Wallet::Device_Trezor;
const int MONERO_WalletStatus_Ok = Monero::Wallet::Status_Ok;
const int MONERO_WalletStatus_Error = Monero::Wallet::Status_Error;
const int MONERO_WalletStatus_Critical = Monero::Wallet::Status_Critical;
const int MONERO_WalletConnectionStatus_Disconnected = Monero::Wallet::ConnectionStatus_Disconnected;
const int MONERO_WalletConnectionStatus_Connected = Monero::Wallet::ConnectionStatus_Connected;
const int MONERO_WalletConnectionStatus_WrongVersion = Monero::Wallet::ConnectionStatus_WrongVersion;
const int MONERO_WalletBackgroundSync_Off = Monero::Wallet::BackgroundSync_Off;
const int MONERO_WalletBackgroundSync_ReusePassword = Monero::Wallet::BackgroundSync_ReusePassword;
const int MONERO_WalletBackgroundSync_CustomPassword = Monero::Wallet::BackgroundSync_CustomPassword;
const int MONERO_LogLevel_Silent = -1;
const int MONERO_LogLevel_0 = 0;
const int MONERO_LogLevel_1 = 1;
const int MONERO_LogLevel_2 = 2;
const int MONERO_LogLevel_3 = 3;
const int MONERO_LogLevel_4 = 4;
const int MONERO_LogLevel_Min = MONERO_LogLevel_Silent;
const int MONERO_LogLevel_Max = MONERO_LogLevel_4;

void MONERO_free(void* pointer) {
    std::free(pointer);
}

const char* MONERO_checksum_wallet2_api_c_h(void) {
    return DRAZMEL_CHECKSUM_HEADER;
}
const char* MONERO_checksum_wallet2_api_c_cpp(void) {
    return DRAZMEL_CHECKSUM_SOURCE;
}
const char* MONERO_checksum_wallet2_api_c_exp(void) {
    return DRAZMEL_CHECKSUM_EXPORTS;
}

void MONERO_DEBUG_test0(void) {}
int32_t MONERO_DEBUG_test1(int32_t x) {
    return x;
}
uint32_t MONERO_DEBUG_test2(uint32_t x) {
    return x;
}
uint64_t MONERO_DEBUG_test3(uint64_t x) {
    return x;
}
// Released with MONERO_free like every other result, so it comes from malloc.
int32_t* MONERO_DEBUG_test4(int32_t x) {
    auto* held = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
    if (held)
        *held = x;
    return held;
}
const char* MONERO_DEBUG_test5(void) {
    return "This is a const char* text";
}
const char* MONERO_DEBUG_test5_std(void) {
    return "This is a text";
}
bool MONERO_DEBUG_isPointerNull(void* pointer) {
    return pointer != nullptr;
}

// Factory and manager.

void* MONERO_WalletManagerFactory_getWalletManager(void) {
    GUARDED(return static_cast<void*>(Monero::WalletManagerFactory::getWalletManager()););
}
void MONERO_WalletManagerFactory_setLogLevel(int level) {
    GUARDED(Monero::WalletManagerFactory::setLogLevel(level););
}
void MONERO_WalletManagerFactory_setLogCategories(const char* categories) {
    GUARDED(Monero::WalletManagerFactory::setLogCategories(std::string(categories)););
}
void* MONERO_WalletManager_createWallet(void* wm_ptr, const char* path, const char* password,
                                        const char* language, int networkType) {
    GUARDED(return manager(wm_ptr)->createWallet(path, password, language, network(networkType), 1););
}
void* MONERO_WalletManager_openWallet(void* wm_ptr, const char* path, const char* password, int networkType) {
    GUARDED(return manager(wm_ptr)->openWallet(path, password, network(networkType), 1, nullptr););
}
void* MONERO_WalletManager_recoveryWallet(void* wm_ptr, const char* path, const char* password,
                                          const char* mnemonic, int networkType, uint64_t restoreHeight,
                                          uint64_t kdfRounds, const char* seedOffset) {
    GUARDED(return manager(wm_ptr)->recoveryWallet(path, password, mnemonic, network(networkType),
                                                   restoreHeight, kdfRounds, seedOffset););
}
void* MONERO_WalletManager_createWalletFromKeys(void* wm_ptr, const char* path, const char* password,
                                                const char* language, int nettype, uint64_t restoreHeight,
                                                const char* addressString, const char* viewKeyString,
                                                const char* spendKeyString, uint64_t) {
    GUARDED(return manager(wm_ptr)->createWalletFromKeys(path, password, language, network(nettype),
                                                         restoreHeight, addressString, viewKeyString,
                                                         spendKeyString, 1););
}
void* MONERO_WalletManager_createWalletFromDevice(void* wm_ptr, const char* path, const char* password,
                                                  int nettype, const char* deviceName, uint64_t restoreHeight,
                                                  const char* subaddressLookahead, const char*, const char*,
                                                  uint64_t kdf_rounds) {
    GUARDED(return manager(wm_ptr)->createWalletFromDevice(path, password, network(nettype), deviceName,
                                                           restoreHeight, subaddressLookahead, kdf_rounds,
                                                           nullptr););
}
void* MONERO_WalletManager_createDeterministicWalletFromSpendKey(void* wm_ptr, const char* path,
                                                                 const char* password, const char* language,
                                                                 int nettype, uint64_t restoreHeight,
                                                                 const char* spendKeyString,
                                                                 uint64_t kdf_rounds) {
    GUARDED(return manager(wm_ptr)->createDeterministicWalletFromSpendKey(
        path, password, language, network(nettype), restoreHeight, spendKeyString, kdf_rounds););
}
void* MONERO_WalletManager_createWalletFromPolyseed(void* wm_ptr, const char* path, const char* password,
                                                    int nettype, const char* mnemonic, const char* passphrase,
                                                    bool newWallet, uint64_t restore_height,
                                                    uint64_t kdf_rounds) {
    GUARDED(return manager(wm_ptr)->createWalletFromPolyseed(
        path, password, network(nettype), mnemonic, passphrase, newWallet, restore_height, kdf_rounds););
}
bool MONERO_WalletManager_closeWallet(void* wm_ptr, void* wallet_ptr, bool store) {
    GUARDED(return manager(wm_ptr)->closeWallet(wallet(wallet_ptr), store););
}
bool MONERO_WalletManager_walletExists(void* wm_ptr, const char* path) {
    GUARDED(return manager(wm_ptr)->walletExists(path););
}
bool MONERO_WalletManager_verifyWalletPassword(void* wm_ptr, const char* keys_file_name, const char* password,
                                               bool no_spend_key, uint64_t kdf_rounds) {
    GUARDED(
        return manager(wm_ptr)->verifyWalletPassword(keys_file_name, password, no_spend_key, kdf_rounds););
}
int MONERO_WalletManager_queryWalletDevice(void* wm_ptr, const char* keys_file_name, const char* password,
                                           uint64_t kdf_rounds) {
    GUARDED(Monero::Wallet::Device device = Monero::Wallet::Device_Software;
            // A keys file that cannot be read leaves the device unset: report that, never a device.
            if (!manager(wm_ptr)->queryWalletDevice(device, keys_file_name, password, kdf_rounds)) return -1;
            return static_cast<int>(device););
}
const char* MONERO_WalletManager_findWallets(void* wm_ptr, const char* path, const char* separator) {
    GUARDED(return owned(joined(manager(wm_ptr)->findWallets(path), separator)););
}
const char* MONERO_WalletManager_errorString(void* wm_ptr) {
    GUARDED(return owned(manager(wm_ptr)->errorString()););
}
void MONERO_WalletManager_setDaemonAddress(void* wm_ptr, const char* address) {
    GUARDED(manager(wm_ptr)->setDaemonAddress(address););
}
bool MONERO_WalletManager_setProxy(void* wm_ptr, const char* address) {
    GUARDED(return manager(wm_ptr)->setProxy(address););
}
uint64_t MONERO_WalletManager_blockchainHeight(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->blockchainHeight(););
}
uint64_t MONERO_WalletManager_blockchainTargetHeight(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->blockchainTargetHeight(););
}
uint64_t MONERO_WalletManager_networkDifficulty(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->networkDifficulty(););
}
double MONERO_WalletManager_miningHashRate(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->miningHashRate(););
}
uint64_t MONERO_WalletManager_blockTarget(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->blockTarget(););
}
bool MONERO_WalletManager_isMining(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->isMining(););
}
bool MONERO_WalletManager_startMining(void* wm_ptr, const char* address, uint32_t threads,
                                      bool backgroundMining, bool ignoreBattery) {
    GUARDED(return manager(wm_ptr)->startMining(address, threads, backgroundMining, ignoreBattery););
}
bool MONERO_WalletManager_stopMining(void* wm_ptr) {
    GUARDED(return manager(wm_ptr)->stopMining(););
}
const char* MONERO_WalletManager_resolveOpenAlias(void* wm_ptr, const char* address, bool dnssec_valid) {
    GUARDED(bool valid = dnssec_valid; return owned(manager(wm_ptr)->resolveOpenAlias(address, valid)););
}

// The polled listener.

void* MONERO_qv_getWalletListener(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(
                       keeper(wallet_ptr).keptListener([] { return std::make_unique<PolledListener>(); })););
}
uint64_t MONERO_qv_WalletListener_height(void* listener_ptr) {
    return listener(listener_ptr)->m_height;
}
bool MONERO_qv_WalletListener_isNewTransactionExist(void* listener_ptr) {
    return listener(listener_ptr)->m_newTransaction;
}
void MONERO_qv_WalletListener_resetIsNewTransactionExist(void* listener_ptr) {
    listener(listener_ptr)->m_newTransaction = false;
}
bool MONERO_qv_WalletListener_isNeedToRefresh(void* listener_ptr) {
    return listener(listener_ptr)->m_needToRefresh;
}
void MONERO_qv_WalletListener_resetNeedToRefresh(void* listener_ptr) {
    listener(listener_ptr)->m_needToRefresh = false;
}

// Identity, keys, seeds and status.

int MONERO_Wallet_status(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->status(););
}
const char* MONERO_Wallet_errorString(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->errorString()););
}
const char* MONERO_Wallet_seed(void* wallet_ptr, const char* seed_offset) {
    GUARDED(return owned(wallet(wallet_ptr)->seed(seed_offset)););
}
const char* MONERO_Wallet_getSeedLanguage(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->getSeedLanguage()););
}
void MONERO_Wallet_setSeedLanguage(void* wallet_ptr, const char* arg) {
    GUARDED(wallet(wallet_ptr)->setSeedLanguage(arg););
}
const char* MONERO_Wallet_getPolyseed(void* wallet_ptr, const char* passphrase) {
    GUARDED(std::string words; std::string offset = passphrase;
            wallet(wallet_ptr)->getPolyseed(words, offset); return owned(words););
}
const char* MONERO_Wallet_createPolyseed(const char* language) {
    GUARDED(std::string words; std::string error; Monero::Wallet::createPolyseed(words, error, language);
            return owned(words););
}
bool MONERO_Wallet_setPassword(void* wallet_ptr, const char* password) {
    GUARDED(return wallet(wallet_ptr)->setPassword(password););
}
const char* MONERO_Wallet_getPassword(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->getPassword()););
}
bool MONERO_Wallet_setDevicePin(void* wallet_ptr, const char* pin) {
    GUARDED(return wallet(wallet_ptr)->setDevicePin(pin););
}
bool MONERO_Wallet_setDevicePassphrase(void* wallet_ptr, const char* passphrase) {
    GUARDED(return wallet(wallet_ptr)->setDevicePassphrase(passphrase););
}
const char* MONERO_Wallet_address(void* wallet_ptr, uint64_t accountIndex, uint64_t addressIndex) {
    GUARDED(return owned(wallet(wallet_ptr)
                             ->address(static_cast<uint32_t>(accountIndex),
                                       static_cast<uint32_t>(addressIndex))););
}
const char* MONERO_Wallet_integratedAddress(void* wallet_ptr, const char* payment_id) {
    GUARDED(return owned(wallet(wallet_ptr)->integratedAddress(payment_id)););
}
const char* MONERO_Wallet_path(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->path()););
}
const char* MONERO_Wallet_filename(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->filename()););
}
const char* MONERO_Wallet_keysFilename(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->keysFilename()););
}
int MONERO_Wallet_nettype(void* wallet_ptr) {
    GUARDED(return static_cast<int>(wallet(wallet_ptr)->nettype()););
}
bool MONERO_Wallet_watchOnly(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->watchOnly(););
}
bool MONERO_Wallet_isDeterministic(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->isDeterministic(););
}
const char* MONERO_Wallet_secretViewKey(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->secretViewKey()););
}
const char* MONERO_Wallet_publicViewKey(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->publicViewKey()););
}
const char* MONERO_Wallet_secretSpendKey(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->secretSpendKey()););
}
const char* MONERO_Wallet_publicSpendKey(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->publicSpendKey()););
}
const char* MONERO_Wallet_publicMultisigSignerKey(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->publicMultisigSignerKey()););
}
bool MONERO_Wallet_createWatchOnly(void* wallet_ptr, const char* path, const char* password,
                                   const char* language) {
    GUARDED(return wallet(wallet_ptr)->createWatchOnly(path, password, language););
}

// Daemon, refresh, balances and heights.

bool MONERO_Wallet_init(void* wallet_ptr, const char* daemon_address, uint64_t upper_transaction_size_limit,
                        const char* daemon_username, const char* daemon_password, bool use_ssl,
                        bool lightWallet, const char* proxy_address) {
    GUARDED(return wallet(wallet_ptr)
                ->init(daemon_address, upper_transaction_size_limit, daemon_username, daemon_password,
                       use_ssl, lightWallet, proxy_address););
}
void MONERO_Wallet_init3(void*, const char* argv0, const char* default_log_base_name, const char* log_path,
                         bool console) {
    GUARDED(Monero::Wallet::init(argv0, default_log_base_name, log_path, console););
}
bool MONERO_Wallet_connectToDaemon(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->connectToDaemon(););
}
int MONERO_Wallet_connected(void* wallet_ptr) {
    GUARDED(return static_cast<int>(wallet(wallet_ptr)->connected()););
}
void MONERO_Wallet_setTrustedDaemon(void* wallet_ptr, bool arg) {
    GUARDED(wallet(wallet_ptr)->setTrustedDaemon(arg););
}
bool MONERO_Wallet_trustedDaemon(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->trustedDaemon(););
}
bool MONERO_Wallet_setProxy(void* wallet_ptr, const char* address) {
    GUARDED(return wallet(wallet_ptr)->setProxy(address););
}
void MONERO_Wallet_setRefreshFromBlockHeight(void* wallet_ptr, uint64_t refresh_from_block_height) {
    GUARDED(wallet(wallet_ptr)->setRefreshFromBlockHeight(refresh_from_block_height););
}
uint64_t MONERO_Wallet_getRefreshFromBlockHeight(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->getRefreshFromBlockHeight(););
}
void MONERO_Wallet_setRecoveringFromSeed(void* wallet_ptr, bool recoveringFromSeed) {
    GUARDED(wallet(wallet_ptr)->setRecoveringFromSeed(recoveringFromSeed););
}
void MONERO_Wallet_setRecoveringFromDevice(void* wallet_ptr, bool recoveringFromDevice) {
    GUARDED(wallet(wallet_ptr)->setRecoveringFromDevice(recoveringFromDevice););
}
void MONERO_Wallet_startRefresh(void* wallet_ptr) {
    GUARDED(wallet(wallet_ptr)->startRefresh(););
}
void MONERO_Wallet_pauseRefresh(void* wallet_ptr) {
    GUARDED(wallet(wallet_ptr)->pauseRefresh(););
}
bool MONERO_Wallet_refresh(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->refresh(););
}
void MONERO_Wallet_refreshAsync(void* wallet_ptr) {
    GUARDED(wallet(wallet_ptr)->refreshAsync(););
}
bool MONERO_Wallet_rescanBlockchain(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->rescanBlockchain(););
}
void MONERO_Wallet_rescanBlockchainAsync(void* wallet_ptr) {
    GUARDED(wallet(wallet_ptr)->rescanBlockchainAsync(););
}
void MONERO_Wallet_setAutoRefreshInterval(void* wallet_ptr, int millis) {
    GUARDED(wallet(wallet_ptr)->setAutoRefreshInterval(millis););
}
int MONERO_Wallet_autoRefreshInterval(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->autoRefreshInterval(););
}
void MONERO_Wallet_stop(void* wallet_ptr) {
    GUARDED(wallet(wallet_ptr)->stop(););
}
bool MONERO_Wallet_store(void* wallet_ptr, const char* path) {
    GUARDED(return wallet(wallet_ptr)->store(path););
}
bool MONERO_Wallet_synchronized(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->synchronized(););
}
uint64_t MONERO_Wallet_balance(void* wallet_ptr, uint32_t accountIndex) {
    GUARDED(return wallet(wallet_ptr)->balance(accountIndex););
}
uint64_t MONERO_Wallet_unlockedBalance(void* wallet_ptr, uint32_t accountIndex) {
    GUARDED(return wallet(wallet_ptr)->unlockedBalance(accountIndex););
}
uint64_t MONERO_Wallet_viewOnlyBalance(void* wallet_ptr, uint32_t accountIndex) {
    GUARDED(return wallet(wallet_ptr)->viewOnlyBalance(accountIndex, {}););
}
uint64_t MONERO_Wallet_blockChainHeight(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->blockChainHeight(););
}
uint64_t MONERO_Wallet_approximateBlockChainHeight(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->approximateBlockChainHeight(););
}
uint64_t MONERO_Wallet_estimateBlockChainHeight(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->estimateBlockChainHeight(););
}
uint64_t MONERO_Wallet_daemonBlockChainHeight(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->daemonBlockChainHeight(););
}
uint64_t MONERO_Wallet_daemonBlockChainTargetHeight(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->daemonBlockChainTargetHeight(););
}
bool MONERO_Wallet_useForkRules(void* wallet_ptr, uint8_t version, int64_t early_blocks) {
    GUARDED(return wallet(wallet_ptr)->useForkRules(version, early_blocks););
}

// Wallet-independent functions.

const char* MONERO_Wallet_displayAmount(uint64_t amount) {
    GUARDED(return owned(Monero::Wallet::displayAmount(amount)););
}
uint64_t MONERO_Wallet_amountFromString(const char* amount) {
    GUARDED(return Monero::Wallet::amountFromString(amount););
}
uint64_t MONERO_Wallet_amountFromDouble(double amount) {
    GUARDED(return Monero::Wallet::amountFromDouble(amount););
}
uint64_t MONERO_Wallet_maximumAllowedAmount(void) {
    GUARDED(return Monero::Wallet::maximumAllowedAmount(););
}
const char* MONERO_Wallet_genPaymentId(void) {
    GUARDED(return owned(Monero::Wallet::genPaymentId()););
}
bool MONERO_Wallet_paymentIdValid(const char* paiment_id) {
    GUARDED(return Monero::Wallet::paymentIdValid(paiment_id););
}
bool MONERO_Wallet_addressValid(const char* str, int nettype) {
    GUARDED(return Monero::Wallet::addressValid(str, network(nettype)););
}
bool MONERO_Wallet_keyValid(const char* secret_key_string, const char* address_string, bool isViewKey,
                            int nettype) {
    GUARDED(std::string error; return Monero::Wallet::keyValid(secret_key_string, address_string, isViewKey,
                                                               network(nettype), error););
}
const char* MONERO_Wallet_keyValid_error(const char* secret_key_string, const char* address_string,
                                         bool isViewKey, int nettype) {
    GUARDED(std::string error;
            Monero::Wallet::keyValid(secret_key_string, address_string, isViewKey, network(nettype), error);
            return owned(error););
}
const char* MONERO_Wallet_paymentIdFromAddress(const char* strarg, int nettype) {
    GUARDED(return owned(Monero::Wallet::paymentIdFromAddress(strarg, network(nettype))););
}

// Subaddresses and accounts.

size_t MONERO_Wallet_numSubaddressAccounts(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->numSubaddressAccounts(););
}
void MONERO_Wallet_addSubaddressAccount(void* wallet_ptr, const char* label) {
    GUARDED(wallet(wallet_ptr)->addSubaddressAccount(label););
}
size_t MONERO_Wallet_numSubaddresses(void* wallet_ptr, uint32_t accountIndex) {
    GUARDED(return wallet(wallet_ptr)->numSubaddresses(accountIndex););
}
void MONERO_Wallet_addSubaddress(void* wallet_ptr, uint32_t accountIndex, const char* label) {
    GUARDED(wallet(wallet_ptr)->addSubaddress(accountIndex, label););
}
const char* MONERO_Wallet_getSubaddressLabel(void* wallet_ptr, uint32_t accountIndex, uint32_t addressIndex) {
    GUARDED(return owned(wallet(wallet_ptr)->getSubaddressLabel(accountIndex, addressIndex)););
}
void MONERO_Wallet_setSubaddressLabel(void* wallet_ptr, uint32_t accountIndex, uint32_t addressIndex,
                                      const char* label) {
    GUARDED(wallet(wallet_ptr)->setSubaddressLabel(accountIndex, addressIndex, label););
}
void MONERO_Wallet_setSubaddressLookahead(void* wallet_ptr, uint32_t major, uint32_t minor) {
    GUARDED(wallet(wallet_ptr)->setSubaddressLookahead(major, minor););
}
void MONERO_Subaddress_refresh(void* subaddress_ptr, uint32_t accountIndex) {
    GUARDED(subaddresses(subaddress_ptr)->refresh(accountIndex););
}
int MONERO_Subaddress_getAll_size(void* subaddress_ptr) {
    GUARDED(return static_cast<int>(subaddresses(subaddress_ptr)->getAll().size()););
}
void* MONERO_Subaddress_getAll_byIndex(void* subaddress_ptr, int index) {
    GUARDED(
        return static_cast<void*>(subaddresses(subaddress_ptr)->getAll()[static_cast<std::size_t>(index)]););
}
void MONERO_Subaddress_addRow(void* subaddress_ptr, uint32_t accountIndex, const char* label) {
    GUARDED(subaddresses(subaddress_ptr)->addRow(accountIndex, label););
}
void MONERO_Subaddress_setLabel(void* subaddress_ptr, uint32_t accountIndex, uint32_t addressIndex,
                                const char* label) {
    GUARDED(subaddresses(subaddress_ptr)->setLabel(accountIndex, addressIndex, label););
}
size_t MONERO_SubaddressRow_getRowId(void* subaddressRow_ptr) {
    return subaddressRow(subaddressRow_ptr)->getRowId();
}
const char* MONERO_SubaddressRow_getAddress(void* subaddressRow_ptr) {
    return owned(subaddressRow(subaddressRow_ptr)->getAddress());
}
const char* MONERO_SubaddressRow_getLabel(void* subaddressRow_ptr) {
    return owned(subaddressRow(subaddressRow_ptr)->getLabel());
}
const char* MONERO_SubaddressRow_extra(void* subaddressRow_ptr) {
    return owned(subaddressRow(subaddressRow_ptr)->extra);
}
void MONERO_SubaddressAccount_refresh(void* subaddressAccount_ptr) {
    GUARDED(accounts(subaddressAccount_ptr)->refresh(););
}
int MONERO_SubaddressAccount_getAll_size(void* subaddressAccount_ptr) {
    GUARDED(return static_cast<int>(accounts(subaddressAccount_ptr)->getAll().size()););
}
void* MONERO_SubaddressAccount_getAll_byIndex(void* subaddressAccount_ptr, int index) {
    GUARDED(return static_cast<void*>(
                       accounts(subaddressAccount_ptr)->getAll()[static_cast<std::size_t>(index)]););
}
void MONERO_SubaddressAccount_addRow(void* subaddressAccount_ptr, const char* label) {
    GUARDED(accounts(subaddressAccount_ptr)->addRow(label););
}
void MONERO_SubaddressAccount_setLabel(void* subaddressAccount_ptr, uint32_t accountIndex,
                                       const char* label) {
    GUARDED(accounts(subaddressAccount_ptr)->setLabel(accountIndex, label););
}
size_t MONERO_SubaddressAccountRow_getRowId(void* subaddressAccountRow_ptr) {
    return accountRow(subaddressAccountRow_ptr)->getRowId();
}
const char* MONERO_SubaddressAccountRow_getAddress(void* subaddressAccountRow_ptr) {
    return owned(accountRow(subaddressAccountRow_ptr)->getAddress());
}
const char* MONERO_SubaddressAccountRow_getLabel(void* subaddressAccountRow_ptr) {
    return owned(accountRow(subaddressAccountRow_ptr)->getLabel());
}
const char* MONERO_SubaddressAccountRow_getBalance(void* subaddressAccountRow_ptr) {
    return owned(accountRow(subaddressAccountRow_ptr)->getBalance());
}
const char* MONERO_SubaddressAccountRow_getUnlockedBalance(void* subaddressAccountRow_ptr) {
    return owned(accountRow(subaddressAccountRow_ptr)->getUnlockedBalance());
}
const char* MONERO_SubaddressAccountRow_extra(void* subaddressAccountRow_ptr) {
    return owned(accountRow(subaddressAccountRow_ptr)->extra);
}

// Transactions, prepared and signed sets, key images, outputs and multisig.

void* MONERO_Wallet_createTransaction(void* wallet_ptr, const char* dst_addr, const char* payment_id,
                                      uint64_t amount, uint32_t mixin_count, int pendingTransactionPriority,
                                      uint32_t subaddr_account, const char* preferredInputs,
                                      const char* separator) {
    GUARDED(const Monero::optional<uint64_t> sent =
                amount == 0 ? Monero::optional<uint64_t>() : Monero::optional<uint64_t>(amount);
            Monero::WalletImpl& owner = keeper(wallet_ptr);
            return static_cast<void*>(owner.keptPending(owner.createTransaction(
                dst_addr, payment_id, sent, mixin_count, priority(pendingTransactionPriority),
                subaddr_account, {}, splitSet(preferredInputs, separator)))););
}
void* MONERO_Wallet_createTransactionMultDest(void* wallet_ptr, const char* dst_addr_list,
                                              const char* dst_addr_list_separator, const char* payment_id,
                                              bool amount_sweep_all, const char* amount_list,
                                              const char* amount_list_separator, uint32_t mixin_count,
                                              int pendingTransactionPriority, uint32_t subaddr_account,
                                              const char* preferredInputs,
                                              const char* preferredInputs_separator) {
    GUARDED(const std::vector<std::string> destinations = splitList(dst_addr_list, dst_addr_list_separator);
            Monero::optional<std::vector<uint64_t>> amounts;
            if (!amount_sweep_all) amounts =
                Monero::optional<std::vector<uint64_t>>(splitNumbers(amount_list, amount_list_separator));
            Monero::WalletImpl& owner = keeper(wallet_ptr);
            return static_cast<void*>(owner.keptPending(owner.createTransactionMultDest(
                destinations, payment_id, amounts, mixin_count, priority(pendingTransactionPriority),
                subaddr_account, {}, splitSet(preferredInputs, preferredInputs_separator)))););
}
void* MONERO_Wallet_loadUnsignedTx(void* wallet_ptr, const char* unsigned_filename) {
    GUARDED(Monero::WalletImpl& owner = keeper(wallet_ptr);
            return static_cast<void*>(owner.keptUnsigned(owner.loadUnsignedTx(unsigned_filename))););
}
void* MONERO_Wallet_loadUnsignedTxUR(void* wallet_ptr, const char* input) {
    GUARDED(Monero::WalletImpl& owner = keeper(wallet_ptr);
            return static_cast<void*>(owner.keptUnsigned(owner.loadUnsignedTxUR(input))););
}
bool MONERO_Wallet_submitTransaction(void* wallet_ptr, const char* fileName) {
    GUARDED(return wallet(wallet_ptr)->submitTransaction(fileName););
}
bool MONERO_Wallet_submitTransactionUR(void* wallet_ptr, const char* input) {
    GUARDED(return wallet(wallet_ptr)->submitTransactionUR(input););
}
bool MONERO_Wallet_submitTransactionHex(void* wallet_ptr, const char* hex) {
    GUARDED(return wallet(wallet_ptr)->submitTransactionHex(hex););
}
bool MONERO_Wallet_hasUnknownKeyImages(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->hasUnknownKeyImages(););
}
bool MONERO_Wallet_exportKeyImages(void* wallet_ptr, const char* filename, bool all) {
    GUARDED(return wallet(wallet_ptr)->exportKeyImages(filename, all););
}
const char* MONERO_Wallet_exportKeyImagesUR(void* wallet_ptr, size_t max_fragment_length, bool all) {
    GUARDED(return owned(wallet(wallet_ptr)->exportKeyImagesUR(max_fragment_length, all)););
}
bool MONERO_Wallet_importKeyImages(void* wallet_ptr, const char* filename) {
    GUARDED(return wallet(wallet_ptr)->importKeyImages(filename););
}
bool MONERO_Wallet_importKeyImagesUR(void* wallet_ptr, const char* input) {
    GUARDED(return wallet(wallet_ptr)->importKeyImagesUR(input););
}
bool MONERO_Wallet_exportOutputs(void* wallet_ptr, const char* filename, bool all) {
    GUARDED(return wallet(wallet_ptr)->exportOutputs(filename, all););
}
const char* MONERO_Wallet_exportOutputsUR(void* wallet_ptr, size_t max_fragment_length, bool all) {
    GUARDED(return owned(wallet(wallet_ptr)->exportOutputsUR(max_fragment_length, all)););
}
bool MONERO_Wallet_importOutputs(void* wallet_ptr, const char* filename) {
    GUARDED(return wallet(wallet_ptr)->importOutputs(filename););
}
bool MONERO_Wallet_importOutputsUR(void* wallet_ptr, const char* input) {
    GUARDED(return wallet(wallet_ptr)->importOutputsUR(input););
}
void* MONERO_Wallet_multisig(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(keeper(wallet_ptr).keptMultisigState()););
}
const char* MONERO_Wallet_getMultisigInfo(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->getMultisigInfo()););
}
const char* MONERO_Wallet_makeMultisig(void* wallet_ptr, const char* info, const char* info_separator,
                                       uint32_t threshold) {
    GUARDED(return owned(wallet(wallet_ptr)->makeMultisig(splitList(info, info_separator), threshold)););
}
const char* MONERO_Wallet_exchangeMultisigKeys(void* wallet_ptr, const char* info, const char* info_separator,
                                               bool force_update_use_with_caution) {
    GUARDED(return owned(wallet(wallet_ptr)
                             ->exchangeMultisigKeys(splitList(info, info_separator),
                                                    force_update_use_with_caution)););
}
const char* MONERO_Wallet_exportMultisigImages(void* wallet_ptr) {
    GUARDED(std::string images; wallet(wallet_ptr)->exportMultisigImages(images); return owned(images););
}
size_t MONERO_Wallet_importMultisigImages(void* wallet_ptr, const char* info, const char* info_separator) {
    GUARDED(return wallet(wallet_ptr)->importMultisigImages(splitList(info, info_separator)););
}
bool MONERO_Wallet_hasMultisigPartialKeyImages(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->hasMultisigPartialKeyImages(););
}
void* MONERO_Wallet_restoreMultisigTransaction(void* wallet_ptr, const char* signData) {
    GUARDED(Monero::WalletImpl& owner = keeper(wallet_ptr);
            return static_cast<void*>(owner.keptPending(owner.restoreMultisigTransaction(signData))););
}

// Background sync, member lists, attributes, notes, keys, signing and options.

bool MONERO_Wallet_setupBackgroundSync(void* wallet_ptr, int, const char* wallet_password,
                                       const char* background_cache_password) {
    // Whatever type the caller names, the wallet is set up for a background password of its own.
    GUARDED(return wallet(wallet_ptr)
                ->setupBackgroundSync(Monero::Wallet::BackgroundSync_CustomPassword, wallet_password,
                                      Monero::optional<std::string>(background_cache_password)););
}
int MONERO_Wallet_getBackgroundSyncType(void* wallet_ptr) {
    GUARDED(return static_cast<int>(wallet(wallet_ptr)->getBackgroundSyncType()););
}
bool MONERO_Wallet_startBackgroundSync(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->startBackgroundSync(););
}
bool MONERO_Wallet_stopBackgroundSync(void* wallet_ptr, const char* wallet_password) {
    GUARDED(return wallet(wallet_ptr)->stopBackgroundSync(wallet_password););
}
bool MONERO_Wallet_isBackgroundSyncing(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->isBackgroundSyncing(););
}
bool MONERO_Wallet_isBackgroundWallet(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->isBackgroundWallet(););
}
void* MONERO_Wallet_history(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(wallet(wallet_ptr)->history()););
}
void* MONERO_Wallet_addressBook(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(wallet(wallet_ptr)->addressBook()););
}
void* MONERO_Wallet_coins(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(wallet(wallet_ptr)->coins()););
}
void* MONERO_Wallet_subaddress(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(wallet(wallet_ptr)->subaddress()););
}
void* MONERO_Wallet_subaddressAccount(void* wallet_ptr) {
    GUARDED(return static_cast<void*>(wallet(wallet_ptr)->subaddressAccount()););
}
bool MONERO_Wallet_setCacheAttribute(void* wallet_ptr, const char* key, const char* val) {
    GUARDED(return wallet(wallet_ptr)->setCacheAttribute(key, val););
}
const char* MONERO_Wallet_getCacheAttribute(void* wallet_ptr, const char* key) {
    GUARDED(return owned(wallet(wallet_ptr)->getCacheAttribute(key)););
}
// Failures come back inside the document as its "error" member, never as a failed call.
const char* MONERO_Wallet_serializeCacheToJson(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->serializeCacheToJson()););
}
bool MONERO_Wallet_setUserNote(void* wallet_ptr, const char* txid, const char* note) {
    GUARDED(return wallet(wallet_ptr)->setUserNote(txid, note););
}
const char* MONERO_Wallet_getUserNote(void* wallet_ptr, const char* txid) {
    GUARDED(return owned(wallet(wallet_ptr)->getUserNote(txid)););
}
const char* MONERO_Wallet_getTxKey(void* wallet_ptr, const char* txid) {
    GUARDED(return owned(wallet(wallet_ptr)->getTxKey(txid)););
}
const char* MONERO_Wallet_signMessage(void* wallet_ptr, const char* message, const char* address) {
    GUARDED(return owned(wallet(wallet_ptr)->signMessage(message, address)););
}
bool MONERO_Wallet_verifySignedMessage(void* wallet_ptr, const char* message, const char* address,
                                       const char* signature) {
    GUARDED(return wallet(wallet_ptr)->verifySignedMessage(message, address, signature););
}
uint32_t MONERO_Wallet_defaultMixin(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->defaultMixin(););
}
void MONERO_Wallet_setDefaultMixin(void* wallet_ptr, uint32_t arg) {
    GUARDED(wallet(wallet_ptr)->setDefaultMixin(arg););
}
bool MONERO_Wallet_rescanSpent(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->rescanSpent(););
}
void MONERO_Wallet_setOffline(void* wallet_ptr, bool offline) {
    GUARDED(wallet(wallet_ptr)->setOffline(offline););
}
bool MONERO_Wallet_isOffline(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->isOffline(););
}
void MONERO_Wallet_segregatePreForkOutputs(void* wallet_ptr, bool segregate) {
    GUARDED(wallet(wallet_ptr)->segregatePreForkOutputs(segregate););
}
void MONERO_Wallet_segregationHeight(void* wallet_ptr, uint64_t height) {
    GUARDED(wallet(wallet_ptr)->segregationHeight(height););
}
void MONERO_Wallet_keyReuseMitigation2(void* wallet_ptr, bool mitigation) {
    GUARDED(wallet(wallet_ptr)->keyReuseMitigation2(mitigation););
}
bool MONERO_Wallet_lockKeysFile(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->lockKeysFile(););
}
bool MONERO_Wallet_unlockKeysFile(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->unlockKeysFile(););
}
bool MONERO_Wallet_isKeysFileLocked(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->isKeysFileLocked(););
}
uint64_t MONERO_Wallet_getBytesReceived(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->getBytesReceived(););
}
uint64_t MONERO_Wallet_getBytesSent(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->getBytesSent(););
}

// The address book, the multisig state record and a device-progress record.

size_t MONERO_AddressBookRow_getRowId(void* addressBookRow_ptr) {
    return bookRow(addressBookRow_ptr)->getRowId();
}
const char* MONERO_AddressBookRow_getAddress(void* addressBookRow_ptr) {
    return owned(bookRow(addressBookRow_ptr)->getAddress());
}
const char* MONERO_AddressBookRow_getPaymentId(void* addressBookRow_ptr) {
    return owned(bookRow(addressBookRow_ptr)->getPaymentId());
}
const char* MONERO_AddressBookRow_getDescription(void* addressBookRow_ptr) {
    return owned(bookRow(addressBookRow_ptr)->getDescription());
}
const char* MONERO_AddressBookRow_extra(void* addressBookRow_ptr) {
    return owned(bookRow(addressBookRow_ptr)->extra);
}
int MONERO_AddressBook_getAll_size(void* addressBook_ptr) {
    GUARDED(return static_cast<int>(book(addressBook_ptr)->getAll().size()););
}
void* MONERO_AddressBook_getAll_byIndex(void* addressBook_ptr, int index) {
    GUARDED(return static_cast<void*>(book(addressBook_ptr)->getAll()[static_cast<std::size_t>(index)]););
}
bool MONERO_AddressBook_addRow(void* addressBook_ptr, const char* dst_addr, const char* payment_id,
                               const char* description) {
    GUARDED(return book(addressBook_ptr)->addRow(dst_addr, payment_id, description););
}
bool MONERO_AddressBook_deleteRow(void* addressBook_ptr, size_t rowId) {
    GUARDED(return book(addressBook_ptr)->deleteRow(rowId););
}
bool MONERO_AddressBook_setDescription(void* addressBook_ptr, size_t rowId, const char* description) {
    GUARDED(return book(addressBook_ptr)->setDescription(rowId, description););
}
void MONERO_AddressBook_refresh(void* addressBook_ptr) {
    GUARDED(book(addressBook_ptr)->refresh(););
}
const char* MONERO_AddressBook_errorString(void* addressBook_ptr) {
    GUARDED(return owned(book(addressBook_ptr)->errorString()););
}
int MONERO_AddressBook_errorCode(void* addressBook_ptr) {
    GUARDED(return book(addressBook_ptr)->errorCode(););
}
int MONERO_AddressBook_lookupPaymentID(void* addressBook_ptr, const char* payment_id) {
    GUARDED(return book(addressBook_ptr)->lookupPaymentID(payment_id););
}
bool MONERO_MultisigState_isMultisig(void* multisigState_ptr) {
    return multisigState(multisigState_ptr)->isMultisig;
}
bool MONERO_MultisigState_isReady(void* multisigState_ptr) {
    return multisigState(multisigState_ptr)->isReady;
}
uint32_t MONERO_MultisigState_threshold(void* multisigState_ptr) {
    return multisigState(multisigState_ptr)->threshold;
}
uint32_t MONERO_MultisigState_total(void* multisigState_ptr) {
    return multisigState(multisigState_ptr)->total;
}
double MONERO_DeviceProgress_progress(void* deviceProgress_ptr) {
    GUARDED(return static_cast<Monero::DeviceProgress*>(deviceProgress_ptr)->progress(););
}
bool MONERO_DeviceProgress_indeterminate(void* deviceProgress_ptr) {
    GUARDED(return static_cast<Monero::DeviceProgress*>(deviceProgress_ptr)->indeterminate(););
}

// Hardware devices, the Ledger relay and the Trezor key-image exchange.

int MONERO_Wallet_getDeviceType(void* wallet_ptr) {
    GUARDED(return static_cast<int>(wallet(wallet_ptr)->getDeviceType()););
}
uint64_t MONERO_Wallet_coldKeyImageSync(void* wallet_ptr, uint64_t spent, uint64_t unspent) {
    GUARDED(return wallet(wallet_ptr)->coldKeyImageSync(spent, unspent););
}
const char* MONERO_Wallet_deviceShowAddress(void* wallet_ptr, uint32_t accountIndex, uint32_t addressIndex) {
    GUARDED(const std::string paymentId;
            wallet(wallet_ptr)->deviceShowAddress(accountIndex, addressIndex, paymentId);
            return owned(paymentId););
}
bool MONERO_Wallet_reconnectDevice(void* wallet_ptr) {
    GUARDED(return wallet(wallet_ptr)->reconnectDevice(););
}
void MONERO_Wallet_setLedgerCallback(void (*sendToLedgerDevice)(unsigned char* command,
                                                                unsigned int cmd_len)) {
    GUARDED(Monero::Wallet::setLedgerCallback(sendToLedgerDevice););
}
void MONERO_Wallet_setDeviceReceivedData(unsigned char* data, size_t len) {
    GUARDED(Monero::Wallet::setDeviceReceivedData(data, len););
}
void MONERO_Wallet_setDeviceSendData(unsigned char* data, size_t len) {
    GUARDED(Monero::Wallet::setDeviceSendData(data, len););
}
bool MONERO_Wallet_getStateIsConnected(void) {
    return Monero::Wallet::getStateIsConnected();
}
unsigned char* MONERO_Wallet_getSendToDevice(void) {
    return Monero::Wallet::getSendToDevice();
}
size_t MONERO_Wallet_getSendToDeviceLength(void) {
    return Monero::Wallet::getSendToDeviceLength();
}
unsigned char* MONERO_Wallet_getReceivedFromDevice(void) {
    return Monero::Wallet::getReceivedFromDevice();
}
size_t MONERO_Wallet_getReceivedFromDeviceLength(void) {
    return Monero::Wallet::getReceivedFromDeviceLength();
}
bool MONERO_Wallet_getWaitsForDeviceSend(void) {
    return Monero::Wallet::getWaitsForDeviceSend();
}
bool MONERO_Wallet_getWaitsForDeviceReceive(void) {
    return Monero::Wallet::getWaitsForDeviceReceive();
}
const char* MONERO_Wallet_exportTrezorTdis(void* wallet_ptr) {
    GUARDED(return owned(wallet(wallet_ptr)->exportTrezorTdis()););
}
bool MONERO_Wallet_importTrezorEncryptedKeyImagesJson(void* wallet_ptr, const char* answer) {
    GUARDED(return wallet(wallet_ptr)->importTrezorEncryptedKeyImagesJson(answer););
}

// Pending and unsigned transactions.

int MONERO_PendingTransaction_status(void* pendingTx_ptr) {
    GUARDED(return pending(pendingTx_ptr)->status(););
}
const char* MONERO_PendingTransaction_errorString(void* pendingTx_ptr) {
    GUARDED(return owned(pending(pendingTx_ptr)->errorString()););
}
bool MONERO_PendingTransaction_commit(void* pendingTx_ptr, const char* filename, bool overwrite) {
    GUARDED(return pending(pendingTx_ptr)->commit(filename, overwrite););
}
const char* MONERO_PendingTransaction_commitUR(void* pendingTx_ptr, int max_fragment_length) {
    GUARDED(return owned(pending(pendingTx_ptr)->commitUR(max_fragment_length)););
}
const char* MONERO_PendingTransaction_commitTrezor(void* pendingTx_ptr, int index) {
    // Widened with its sign, as the caller's int becomes the layer's unsigned index.
    GUARDED(return owned(pending(pendingTx_ptr)
                             ->commitTrezor(static_cast<uint64_t>(static_cast<int64_t>(index)))););
}
uint64_t MONERO_PendingTransaction_amount(void* pendingTx_ptr) {
    GUARDED(return pending(pendingTx_ptr)->amount(););
}
uint64_t MONERO_PendingTransaction_dust(void* pendingTx_ptr) {
    GUARDED(return pending(pendingTx_ptr)->dust(););
}
uint64_t MONERO_PendingTransaction_fee(void* pendingTx_ptr) {
    GUARDED(return pending(pendingTx_ptr)->fee(););
}
const char* MONERO_PendingTransaction_txid(void* pendingTx_ptr, const char* separator) {
    GUARDED(return owned(joined(pending(pendingTx_ptr)->txid(), separator)););
}
uint64_t MONERO_PendingTransaction_txCount(void* pendingTx_ptr) {
    GUARDED(return pending(pendingTx_ptr)->txCount(););
}
const char* MONERO_PendingTransaction_subaddrAccount(void* pendingTx_ptr, const char* separator) {
    GUARDED(return owned(joinedNumbers(pending(pendingTx_ptr)->subaddrAccount(), separator)););
}
const char* MONERO_PendingTransaction_subaddrIndices(void* pendingTx_ptr, const char* separator) {
    GUARDED(return owned(joinedSets(pending(pendingTx_ptr)->subaddrIndices(), separator)););
}
const char* MONERO_PendingTransaction_multisigSignData(void* pendingTx_ptr) {
    GUARDED(return owned(pending(pendingTx_ptr)->multisigSignData()););
}
void MONERO_PendingTransaction_signMultisigTx(void* pendingTx_ptr) {
    GUARDED(pending(pendingTx_ptr)->signMultisigTx(););
}
const char* MONERO_PendingTransaction_signersKeys(void* pendingTx_ptr, const char* separator) {
    GUARDED(return owned(joined(pending(pendingTx_ptr)->signersKeys(), separator)););
}
const char* MONERO_PendingTransaction_hex(void* pendingTx_ptr, const char* separator) {
    GUARDED(return owned(joined(pending(pendingTx_ptr)->hex(), separator)););
}
const char* MONERO_PendingTransaction_txKey(void* pendingTx_ptr, const char* separator) {
    GUARDED(return owned(joined(pending(pendingTx_ptr)->txKey(), separator)););
}
int MONERO_UnsignedTransaction_status(void* unsignedTx_ptr) {
    GUARDED(return unsignedTx(unsignedTx_ptr)->status(););
}
const char* MONERO_UnsignedTransaction_errorString(void* unsignedTx_ptr) {
    GUARDED(return owned(unsignedTx(unsignedTx_ptr)->errorString()););
}
const char* MONERO_UnsignedTransaction_amount(void* unsignedTx_ptr, const char* separator) {
    GUARDED(return owned(joinedNumbers(unsignedTx(unsignedTx_ptr)->amount(), separator)););
}
const char* MONERO_UnsignedTransaction_fee(void* unsignedTx_ptr, const char* separator) {
    GUARDED(return owned(joinedNumbers(unsignedTx(unsignedTx_ptr)->fee(), separator)););
}
const char* MONERO_UnsignedTransaction_mixin(void* unsignedTx_ptr, const char* separator) {
    GUARDED(return owned(joinedNumbers(unsignedTx(unsignedTx_ptr)->mixin(), separator)););
}
const char* MONERO_UnsignedTransaction_confirmationMessage(void* unsignedTx_ptr) {
    GUARDED(return owned(unsignedTx(unsignedTx_ptr)->confirmationMessage()););
}
const char* MONERO_UnsignedTransaction_paymentId(void* unsignedTx_ptr, const char* separator) {
    GUARDED(return owned(joined(unsignedTx(unsignedTx_ptr)->paymentId(), separator)););
}
const char* MONERO_UnsignedTransaction_recipientAddress(void* unsignedTx_ptr, const char* separator) {
    GUARDED(return owned(joined(unsignedTx(unsignedTx_ptr)->recipientAddress(), separator)););
}
uint64_t MONERO_UnsignedTransaction_minMixinCount(void* unsignedTx_ptr) {
    GUARDED(return unsignedTx(unsignedTx_ptr)->minMixinCount(););
}
uint64_t MONERO_UnsignedTransaction_txCount(void* unsignedTx_ptr) {
    GUARDED(return unsignedTx(unsignedTx_ptr)->txCount(););
}
bool MONERO_UnsignedTransaction_sign(void* unsignedTx_ptr, const char* signedFileName) {
    GUARDED(return unsignedTx(unsignedTx_ptr)->sign(signedFileName););
}
const char* MONERO_UnsignedTransaction_signUR(void* unsignedTx_ptr, int max_fragment_length) {
    GUARDED(return owned(unsignedTx(unsignedTx_ptr)->signUR(max_fragment_length)););
}

// History and its rows.

int MONERO_TransactionHistory_count(void* txHistory_ptr) {
    GUARDED(return history(txHistory_ptr)->count(););
}
void* MONERO_TransactionHistory_transaction(void* txHistory_ptr, int index) {
    GUARDED(return static_cast<void*>(history(txHistory_ptr)->transaction(index)););
}
void* MONERO_TransactionHistory_transactionById(void* txHistory_ptr, const char* id) {
    GUARDED(return static_cast<void*>(history(txHistory_ptr)->transaction(std::string(id))););
}
void MONERO_TransactionHistory_refresh(void* txHistory_ptr) {
    GUARDED(history(txHistory_ptr)->refresh(););
}
void MONERO_TransactionHistory_setTxNote(void* txHistory_ptr, const char* txid, const char* note) {
    GUARDED(history(txHistory_ptr)->setTxNote(txid, note););
}
int MONERO_TransactionInfo_direction(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->direction(););
}
bool MONERO_TransactionInfo_isPending(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->isPending(););
}
bool MONERO_TransactionInfo_isFailed(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->isFailed(););
}
bool MONERO_TransactionInfo_isCoinbase(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->isCoinbase(););
}
uint64_t MONERO_TransactionInfo_amount(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->amount(););
}
uint64_t MONERO_TransactionInfo_fee(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->fee(););
}
uint64_t MONERO_TransactionInfo_blockHeight(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->blockHeight(););
}
const char* MONERO_TransactionInfo_description(void* txInfo_ptr) {
    GUARDED(return owned(info(txInfo_ptr)->description()););
}
const char* MONERO_TransactionInfo_subaddrIndex(void* txInfo_ptr, const char*) {
    // One set is always written with ", ", whatever separator the caller passed.
    GUARDED(const std::set<uint32_t> members = info(txInfo_ptr)->subaddrIndex();
            return owned(joinedNumbers(std::vector<uint32_t>(members.begin(), members.end()), ", ")););
}
uint32_t MONERO_TransactionInfo_subaddrAccount(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->subaddrAccount(););
}
const char* MONERO_TransactionInfo_label(void* txInfo_ptr) {
    GUARDED(return owned(info(txInfo_ptr)->label()););
}
uint64_t MONERO_TransactionInfo_confirmations(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->confirmations(););
}
uint64_t MONERO_TransactionInfo_unlockTime(void* txInfo_ptr) {
    GUARDED(return info(txInfo_ptr)->unlockTime(););
}
const char* MONERO_TransactionInfo_hash(void* txInfo_ptr) {
    GUARDED(return owned(info(txInfo_ptr)->hash()););
}
uint64_t MONERO_TransactionInfo_timestamp(void* txInfo_ptr) {
    GUARDED(return static_cast<uint64_t>(info(txInfo_ptr)->timestamp()););
}
const char* MONERO_TransactionInfo_paymentId(void* txInfo_ptr) {
    GUARDED(return owned(info(txInfo_ptr)->paymentId()););
}
int MONERO_TransactionInfo_transfers_count(void* txInfo_ptr) {
    GUARDED(return static_cast<int>(info(txInfo_ptr)->transfers().size()););
}
uint64_t MONERO_TransactionInfo_transfers_amount(void* txInfo_ptr, int index) {
    GUARDED(return info(txInfo_ptr)->transfers()[static_cast<std::size_t>(index)].amount;);
}
const char* MONERO_TransactionInfo_transfers_address(void* txInfo_ptr, int address) {
    GUARDED(return owned(info(txInfo_ptr)->transfers()[static_cast<std::size_t>(address)].address););
}

// Coins and their rows.

int MONERO_Coins_count(void* coins_ptr) {
    GUARDED(return coins(coins_ptr)->count(););
}
void* MONERO_Coins_coin(void* coins_ptr, int index) {
    GUARDED(return static_cast<void*>(coins(coins_ptr)->coin(index)););
}
int MONERO_Coins_getAll_size(void* coins_ptr) {
    GUARDED(return static_cast<int>(coins(coins_ptr)->getAll().size()););
}
void* MONERO_Coins_getAll_byIndex(void* coins_ptr, int index) {
    GUARDED(return static_cast<void*>(coins(coins_ptr)->getAll()[static_cast<std::size_t>(index)]););
}
void MONERO_Coins_refresh(void* coins_ptr) {
    GUARDED(coins(coins_ptr)->refresh(););
}
void MONERO_Coins_setFrozenByPublicKey(void* coins_ptr, const char* public_key) {
    GUARDED(coins(coins_ptr)->setFrozen(std::string(public_key)););
}
void MONERO_Coins_setFrozen(void* coins_ptr, int index) {
    GUARDED(coins(coins_ptr)->setFrozen(index););
}
void MONERO_Coins_thaw(void* coins_ptr, int index) {
    GUARDED(coins(coins_ptr)->thaw(index););
}
void MONERO_Coins_thawByPublicKey(void* coins_ptr, const char* public_key) {
    GUARDED(coins(coins_ptr)->thaw(std::string(public_key)););
}
bool MONERO_Coins_isTransferUnlocked(void* coins_ptr, uint64_t unlockTime, uint64_t blockHeight) {
    GUARDED(return coins(coins_ptr)->isTransferUnlocked(unlockTime, blockHeight););
}
void MONERO_Coins_setDescription(void* coins_ptr, const char* public_key, const char* description) {
    GUARDED(coins(coins_ptr)->setDescription(public_key, description););
}
uint64_t MONERO_CoinsInfo_blockHeight(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->blockHeight(););
}
const char* MONERO_CoinsInfo_hash(void* coinsInfo_ptr) {
    GUARDED(return owned(coin(coinsInfo_ptr)->hash()););
}
size_t MONERO_CoinsInfo_internalOutputIndex(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->internalOutputIndex(););
}
uint64_t MONERO_CoinsInfo_globalOutputIndex(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->globalOutputIndex(););
}
bool MONERO_CoinsInfo_spent(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->spent(););
}
bool MONERO_CoinsInfo_frozen(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->frozen(););
}
uint64_t MONERO_CoinsInfo_spentHeight(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->spentHeight(););
}
uint64_t MONERO_CoinsInfo_amount(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->amount(););
}
bool MONERO_CoinsInfo_rct(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->rct(););
}
bool MONERO_CoinsInfo_keyImageKnown(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->keyImageKnown(););
}
size_t MONERO_CoinsInfo_pkIndex(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->pkIndex(););
}
uint32_t MONERO_CoinsInfo_subaddrIndex(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->subaddrIndex(););
}
uint32_t MONERO_CoinsInfo_subaddrAccount(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->subaddrAccount(););
}
const char* MONERO_CoinsInfo_address(void* coinsInfo_ptr) {
    GUARDED(return owned(coin(coinsInfo_ptr)->address()););
}
const char* MONERO_CoinsInfo_addressLabel(void* coinsInfo_ptr) {
    GUARDED(return owned(coin(coinsInfo_ptr)->addressLabel()););
}
const char* MONERO_CoinsInfo_keyImage(void* coinsInfo_ptr) {
    GUARDED(return owned(coin(coinsInfo_ptr)->keyImage()););
}
uint64_t MONERO_CoinsInfo_unlockTime(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->unlockTime(););
}
bool MONERO_CoinsInfo_unlocked(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->unlocked(););
}
const char* MONERO_CoinsInfo_pubKey(void* coinsInfo_ptr) {
    GUARDED(return owned(coin(coinsInfo_ptr)->pubKey()););
}
bool MONERO_CoinsInfo_coinbase(void* coinsInfo_ptr) {
    GUARDED(return coin(coinsInfo_ptr)->coinbase(););
}
const char* MONERO_CoinsInfo_description(void* coinsInfo_ptr) {
    GUARDED(return owned(coin(coinsInfo_ptr)->description()););
}

} // extern "C"
