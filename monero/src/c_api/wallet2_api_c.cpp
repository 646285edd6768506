// The forwarders of drazmel's C boundary: each export copies its texts in, makes one call on the layer and
// hands a result back; an exception escaping the layer ends the process with a report naming the export.

#include "wallet2_api_c.h"

#include "drazmel_checksums.h"
#include "wallet2_api.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <set>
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

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += separator;
        text += items[i];
    }
    return text;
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
int32_t* MONERO_DEBUG_test4(int32_t x) {
    return new int32_t(x);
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
    GUARDED(auto* made = new PolledListener(); wallet(wallet_ptr)->setListener(made);
            return static_cast<void*>(made););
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

} // extern "C"
