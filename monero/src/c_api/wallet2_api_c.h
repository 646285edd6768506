#pragma once
// The C boundary of drazmel: every name declared here leaves the library, nothing else does (the export
// list is generated from this file). Handles are opaque pointers to layer objects; strings go in as
// NUL-terminated UTF-8 the callee copies, and come out as malloc copies the caller releases with
// MONERO_free (the checksums and the two constant diagnostic texts excepted).

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DRAZMEL_API __attribute__((visibility("default")))

// Numeric codes of the layer's enumerations.
DRAZMEL_API extern const int MONERO_NetworkType_MAINNET;
DRAZMEL_API extern const int MONERO_NetworkType_TESTNET;
DRAZMEL_API extern const int MONERO_NetworkType_STAGENET;
DRAZMEL_API extern const int MONERO_PendingTransactionStatus_Ok;
DRAZMEL_API extern const int MONERO_PendingTransactionStatus_Error;
DRAZMEL_API extern const int MONERO_PendingTransactionStatus_Critical;
DRAZMEL_API extern const int MONERO_Priority_Default;
DRAZMEL_API extern const int MONERO_Priority_Low;
DRAZMEL_API extern const int MONERO_Priority_Medium;
DRAZMEL_API extern const int MONERO_Priority_High;
DRAZMEL_API extern const int MONERO_Priority_Last;
DRAZMEL_API extern const int MONERO_UnsignedTransactionStatus_Ok;
DRAZMEL_API extern const int MONERO_UnsignedTransactionStatus_Error;
DRAZMEL_API extern const int MONERO_UnsignedTransactionStatus_Critical;
DRAZMEL_API extern const int MONERO_TransactionInfoDirection_In;
DRAZMEL_API extern const int MONERO_TransactionInfoDirection_Out;
DRAZMEL_API extern const int MONERO_AddressBookErrorCodeStatus_Ok;
DRAZMEL_API extern const int MONERO_AddressBookErrorCodeGeneral_Error;
DRAZMEL_API extern const int MONERO_AddressBookErrorCodeInvalid_Address;
DRAZMEL_API extern const int MONERO_AddressBookErrorCodeInvalidPaymentId;
DRAZMEL_API extern const int MONERO_WalletDevice_Software;
DRAZMEL_API extern const int MONERO_WalletDevice_Ledger;
DRAZMEL_API extern const int MONERO_WalletDevice_Trezor;
DRAZMEL_API extern const int MONERO_WalletStatus_Ok;
DRAZMEL_API extern const int MONERO_WalletStatus_Error;
DRAZMEL_API extern const int MONERO_WalletStatus_Critical;
DRAZMEL_API extern const int MONERO_WalletConnectionStatus_Disconnected;
DRAZMEL_API extern const int MONERO_WalletConnectionStatus_Connected;
DRAZMEL_API extern const int MONERO_WalletConnectionStatus_WrongVersion;
DRAZMEL_API extern const int MONERO_WalletBackgroundSync_Off;
DRAZMEL_API extern const int MONERO_WalletBackgroundSync_ReusePassword;
DRAZMEL_API extern const int MONERO_WalletBackgroundSync_CustomPassword;
DRAZMEL_API extern const int MONERO_LogLevel_Silent;
DRAZMEL_API extern const int MONERO_LogLevel_0;
DRAZMEL_API extern const int MONERO_LogLevel_1;
DRAZMEL_API extern const int MONERO_LogLevel_2;
DRAZMEL_API extern const int MONERO_LogLevel_3;
DRAZMEL_API extern const int MONERO_LogLevel_4;
DRAZMEL_API extern const int MONERO_LogLevel_Min;
DRAZMEL_API extern const int MONERO_LogLevel_Max;

// Memory, build checksums and the diagnostics a binding tests its calls with.
DRAZMEL_API void MONERO_free(void* pointer);
DRAZMEL_API const char* MONERO_checksum_wallet2_api_c_h(void);
DRAZMEL_API const char* MONERO_checksum_wallet2_api_c_cpp(void);
DRAZMEL_API const char* MONERO_checksum_wallet2_api_c_exp(void);
DRAZMEL_API void MONERO_DEBUG_test0(void);
DRAZMEL_API int32_t MONERO_DEBUG_test1(int32_t x);
DRAZMEL_API uint32_t MONERO_DEBUG_test2(uint32_t x);
DRAZMEL_API uint64_t MONERO_DEBUG_test3(uint64_t x);
DRAZMEL_API int32_t* MONERO_DEBUG_test4(int32_t x);
DRAZMEL_API const char* MONERO_DEBUG_test5(void);
DRAZMEL_API const char* MONERO_DEBUG_test5_std(void);
// True for a non-null pointer: the name reads the other way round, callers rely on the value.
DRAZMEL_API bool MONERO_DEBUG_isPointerNull(void* pointer);

// Factory and manager.
DRAZMEL_API void* MONERO_WalletManagerFactory_getWalletManager(void);
DRAZMEL_API void MONERO_WalletManagerFactory_setLogLevel(int level);
DRAZMEL_API void MONERO_WalletManagerFactory_setLogCategories(const char* categories);
DRAZMEL_API void* MONERO_WalletManager_createWallet(void* wm_ptr, const char* path, const char* password,
                                                    const char* language, int networkType);
DRAZMEL_API void* MONERO_WalletManager_openWallet(void* wm_ptr, const char* path, const char* password,
                                                  int networkType);
DRAZMEL_API void* MONERO_WalletManager_recoveryWallet(void* wm_ptr, const char* path, const char* password,
                                                      const char* mnemonic, int networkType,
                                                      uint64_t restoreHeight, uint64_t kdfRounds,
                                                      const char* seedOffset);
DRAZMEL_API void* MONERO_WalletManager_createWalletFromKeys(void* wm_ptr, const char* path,
                                                            const char* password, const char* language,
                                                            int nettype, uint64_t restoreHeight,
                                                            const char* addressString,
                                                            const char* viewKeyString,
                                                            const char* spendKeyString, uint64_t kdf_rounds);
DRAZMEL_API void*
MONERO_WalletManager_createWalletFromDevice(void* wm_ptr, const char* path, const char* password, int nettype,
                                            const char* deviceName, uint64_t restoreHeight,
                                            const char* subaddressLookahead, const char* viewKeyString,
                                            const char* spendKeyString, uint64_t kdf_rounds);
DRAZMEL_API void* MONERO_WalletManager_createDeterministicWalletFromSpendKey(
    void* wm_ptr, const char* path, const char* password, const char* language, int nettype,
    uint64_t restoreHeight, const char* spendKeyString, uint64_t kdf_rounds);
DRAZMEL_API void* MONERO_WalletManager_createWalletFromPolyseed(void* wm_ptr, const char* path,
                                                                const char* password, int nettype,
                                                                const char* mnemonic, const char* passphrase,
                                                                bool newWallet, uint64_t restore_height,
                                                                uint64_t kdf_rounds);
DRAZMEL_API bool MONERO_WalletManager_closeWallet(void* wm_ptr, void* wallet_ptr, bool store);
DRAZMEL_API bool MONERO_WalletManager_walletExists(void* wm_ptr, const char* path);
DRAZMEL_API bool MONERO_WalletManager_verifyWalletPassword(void* wm_ptr, const char* keys_file_name,
                                                           const char* password, bool no_spend_key,
                                                           uint64_t kdf_rounds);
// -1 when the keys file cannot be read or opened with the password.
DRAZMEL_API int MONERO_WalletManager_queryWalletDevice(void* wm_ptr, const char* keys_file_name,
                                                       const char* password, uint64_t kdf_rounds);
DRAZMEL_API const char* MONERO_WalletManager_findWallets(void* wm_ptr, const char* path,
                                                         const char* separator);
DRAZMEL_API const char* MONERO_WalletManager_errorString(void* wm_ptr);
DRAZMEL_API void MONERO_WalletManager_setDaemonAddress(void* wm_ptr, const char* address);
DRAZMEL_API bool MONERO_WalletManager_setProxy(void* wm_ptr, const char* address);
DRAZMEL_API uint64_t MONERO_WalletManager_blockchainHeight(void* wm_ptr);
DRAZMEL_API uint64_t MONERO_WalletManager_blockchainTargetHeight(void* wm_ptr);
DRAZMEL_API uint64_t MONERO_WalletManager_networkDifficulty(void* wm_ptr);
DRAZMEL_API double MONERO_WalletManager_miningHashRate(void* wm_ptr);
DRAZMEL_API uint64_t MONERO_WalletManager_blockTarget(void* wm_ptr);
DRAZMEL_API bool MONERO_WalletManager_isMining(void* wm_ptr);
DRAZMEL_API bool MONERO_WalletManager_startMining(void* wm_ptr, const char* address, uint32_t threads,
                                                  bool backgroundMining, bool ignoreBattery);
DRAZMEL_API bool MONERO_WalletManager_stopMining(void* wm_ptr);
DRAZMEL_API const char* MONERO_WalletManager_resolveOpenAlias(void* wm_ptr, const char* address,
                                                              bool dnssec_valid);

// The polled listener: events only set fields the application reads and resets.
DRAZMEL_API void* MONERO_qv_getWalletListener(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_qv_WalletListener_height(void* listener_ptr);
DRAZMEL_API bool MONERO_qv_WalletListener_isNewTransactionExist(void* listener_ptr);
DRAZMEL_API void MONERO_qv_WalletListener_resetIsNewTransactionExist(void* listener_ptr);
DRAZMEL_API bool MONERO_qv_WalletListener_isNeedToRefresh(void* listener_ptr);
DRAZMEL_API void MONERO_qv_WalletListener_resetNeedToRefresh(void* listener_ptr);

// Wallet identity, keys, seeds and status.
DRAZMEL_API int MONERO_Wallet_status(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_errorString(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_seed(void* wallet_ptr, const char* seed_offset);
DRAZMEL_API const char* MONERO_Wallet_getSeedLanguage(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setSeedLanguage(void* wallet_ptr, const char* arg);
DRAZMEL_API const char* MONERO_Wallet_getPolyseed(void* wallet_ptr, const char* passphrase);
DRAZMEL_API const char* MONERO_Wallet_createPolyseed(const char* language);
DRAZMEL_API bool MONERO_Wallet_setPassword(void* wallet_ptr, const char* password);
DRAZMEL_API const char* MONERO_Wallet_getPassword(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_setDevicePin(void* wallet_ptr, const char* pin);
DRAZMEL_API bool MONERO_Wallet_setDevicePassphrase(void* wallet_ptr, const char* passphrase);
DRAZMEL_API const char* MONERO_Wallet_address(void* wallet_ptr, uint64_t accountIndex, uint64_t addressIndex);
DRAZMEL_API const char* MONERO_Wallet_integratedAddress(void* wallet_ptr, const char* payment_id);
DRAZMEL_API const char* MONERO_Wallet_path(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_filename(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_keysFilename(void* wallet_ptr);
DRAZMEL_API int MONERO_Wallet_nettype(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_watchOnly(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_isDeterministic(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_secretViewKey(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_publicViewKey(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_secretSpendKey(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_publicSpendKey(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_publicMultisigSignerKey(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_createWatchOnly(void* wallet_ptr, const char* path, const char* password,
                                               const char* language);

// Daemon, refresh, balances and heights.
DRAZMEL_API bool MONERO_Wallet_init(void* wallet_ptr, const char* daemon_address,
                                    uint64_t upper_transaction_size_limit, const char* daemon_username,
                                    const char* daemon_password, bool use_ssl, bool lightWallet,
                                    const char* proxy_address);
DRAZMEL_API void MONERO_Wallet_init3(void* wallet_ptr, const char* argv0, const char* default_log_base_name,
                                     const char* log_path, bool console);
DRAZMEL_API bool MONERO_Wallet_connectToDaemon(void* wallet_ptr);
DRAZMEL_API int MONERO_Wallet_connected(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setTrustedDaemon(void* wallet_ptr, bool arg);
DRAZMEL_API bool MONERO_Wallet_trustedDaemon(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_setProxy(void* wallet_ptr, const char* address);
DRAZMEL_API void MONERO_Wallet_setRefreshFromBlockHeight(void* wallet_ptr,
                                                         uint64_t refresh_from_block_height);
DRAZMEL_API uint64_t MONERO_Wallet_getRefreshFromBlockHeight(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setRecoveringFromSeed(void* wallet_ptr, bool recoveringFromSeed);
DRAZMEL_API void MONERO_Wallet_setRecoveringFromDevice(void* wallet_ptr, bool recoveringFromDevice);
DRAZMEL_API void MONERO_Wallet_startRefresh(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_pauseRefresh(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_refresh(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_refreshAsync(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_rescanBlockchain(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_rescanBlockchainAsync(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setAutoRefreshInterval(void* wallet_ptr, int millis);
DRAZMEL_API int MONERO_Wallet_autoRefreshInterval(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_stop(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_store(void* wallet_ptr, const char* path);
DRAZMEL_API bool MONERO_Wallet_synchronized(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_balance(void* wallet_ptr, uint32_t accountIndex);
DRAZMEL_API uint64_t MONERO_Wallet_unlockedBalance(void* wallet_ptr, uint32_t accountIndex);
DRAZMEL_API uint64_t MONERO_Wallet_viewOnlyBalance(void* wallet_ptr, uint32_t accountIndex);
DRAZMEL_API uint64_t MONERO_Wallet_blockChainHeight(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_approximateBlockChainHeight(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_estimateBlockChainHeight(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_daemonBlockChainHeight(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_daemonBlockChainTargetHeight(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_useForkRules(void* wallet_ptr, uint8_t version, int64_t early_blocks);

// Wallet-independent functions.
DRAZMEL_API const char* MONERO_Wallet_displayAmount(uint64_t amount);
DRAZMEL_API uint64_t MONERO_Wallet_amountFromString(const char* amount);
DRAZMEL_API uint64_t MONERO_Wallet_amountFromDouble(double amount);
DRAZMEL_API uint64_t MONERO_Wallet_maximumAllowedAmount(void);
DRAZMEL_API const char* MONERO_Wallet_genPaymentId(void);
DRAZMEL_API bool MONERO_Wallet_paymentIdValid(const char* paiment_id);
DRAZMEL_API bool MONERO_Wallet_addressValid(const char* str, int nettype);
DRAZMEL_API bool MONERO_Wallet_keyValid(const char* secret_key_string, const char* address_string,
                                        bool isViewKey, int nettype);
DRAZMEL_API const char* MONERO_Wallet_keyValid_error(const char* secret_key_string,
                                                     const char* address_string, bool isViewKey, int nettype);
DRAZMEL_API const char* MONERO_Wallet_paymentIdFromAddress(const char* strarg, int nettype);

#ifdef __cplusplus
}
#endif
