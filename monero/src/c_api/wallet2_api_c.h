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

// The polled listener: events only set fields the application reads and resets. A wallet has one: made
// and installed on the first call, the same one on every later call, freed when the wallet is closed.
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

// Subaddresses and accounts, directly and through the wallet's two lists and their rows.
DRAZMEL_API size_t MONERO_Wallet_numSubaddressAccounts(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_addSubaddressAccount(void* wallet_ptr, const char* label);
DRAZMEL_API size_t MONERO_Wallet_numSubaddresses(void* wallet_ptr, uint32_t accountIndex);
DRAZMEL_API void MONERO_Wallet_addSubaddress(void* wallet_ptr, uint32_t accountIndex, const char* label);
DRAZMEL_API const char* MONERO_Wallet_getSubaddressLabel(void* wallet_ptr, uint32_t accountIndex,
                                                         uint32_t addressIndex);
DRAZMEL_API void MONERO_Wallet_setSubaddressLabel(void* wallet_ptr, uint32_t accountIndex,
                                                  uint32_t addressIndex, const char* label);
DRAZMEL_API void MONERO_Wallet_setSubaddressLookahead(void* wallet_ptr, uint32_t major, uint32_t minor);
DRAZMEL_API void MONERO_Subaddress_refresh(void* subaddress_ptr, uint32_t accountIndex);
DRAZMEL_API int MONERO_Subaddress_getAll_size(void* subaddress_ptr);
DRAZMEL_API void* MONERO_Subaddress_getAll_byIndex(void* subaddress_ptr, int index);
DRAZMEL_API void MONERO_Subaddress_addRow(void* subaddress_ptr, uint32_t accountIndex, const char* label);
DRAZMEL_API void MONERO_Subaddress_setLabel(void* subaddress_ptr, uint32_t accountIndex,
                                            uint32_t addressIndex, const char* label);
DRAZMEL_API size_t MONERO_SubaddressRow_getRowId(void* subaddressRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressRow_getAddress(void* subaddressRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressRow_getLabel(void* subaddressRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressRow_extra(void* subaddressRow_ptr);
DRAZMEL_API void MONERO_SubaddressAccount_refresh(void* subaddressAccount_ptr);
DRAZMEL_API int MONERO_SubaddressAccount_getAll_size(void* subaddressAccount_ptr);
DRAZMEL_API void* MONERO_SubaddressAccount_getAll_byIndex(void* subaddressAccount_ptr, int index);
DRAZMEL_API void MONERO_SubaddressAccount_addRow(void* subaddressAccount_ptr, const char* label);
DRAZMEL_API void MONERO_SubaddressAccount_setLabel(void* subaddressAccount_ptr, uint32_t accountIndex,
                                                   const char* label);
DRAZMEL_API size_t MONERO_SubaddressAccountRow_getRowId(void* subaddressAccountRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressAccountRow_getAddress(void* subaddressAccountRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressAccountRow_getLabel(void* subaddressAccountRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressAccountRow_getBalance(void* subaddressAccountRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressAccountRow_getUnlockedBalance(void* subaddressAccountRow_ptr);
DRAZMEL_API const char* MONERO_SubaddressAccountRow_extra(void* subaddressAccountRow_ptr);

// Transactions, prepared and signed sets, key images, outputs and multisig. A pending transaction or
// unsigned set handle belongs to its wallet: valid until the wallet is closed, then freed with it.
DRAZMEL_API void* MONERO_Wallet_createTransaction(void* wallet_ptr, const char* dst_addr,
                                                  const char* payment_id, uint64_t amount,
                                                  uint32_t mixin_count, int pendingTransactionPriority,
                                                  uint32_t subaddr_account, const char* preferredInputs,
                                                  const char* separator);
DRAZMEL_API void* MONERO_Wallet_createTransactionMultDest(
    void* wallet_ptr, const char* dst_addr_list, const char* dst_addr_list_separator, const char* payment_id,
    bool amount_sweep_all, const char* amount_list, const char* amount_list_separator, uint32_t mixin_count,
    int pendingTransactionPriority, uint32_t subaddr_account, const char* preferredInputs,
    const char* preferredInputs_separator);
DRAZMEL_API void* MONERO_Wallet_loadUnsignedTx(void* wallet_ptr, const char* unsigned_filename);
DRAZMEL_API void* MONERO_Wallet_loadUnsignedTxUR(void* wallet_ptr, const char* input);
DRAZMEL_API bool MONERO_Wallet_submitTransaction(void* wallet_ptr, const char* fileName);
DRAZMEL_API bool MONERO_Wallet_submitTransactionUR(void* wallet_ptr, const char* input);
DRAZMEL_API bool MONERO_Wallet_submitTransactionHex(void* wallet_ptr, const char* hex);
DRAZMEL_API bool MONERO_Wallet_hasUnknownKeyImages(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_exportKeyImages(void* wallet_ptr, const char* filename, bool all);
DRAZMEL_API const char* MONERO_Wallet_exportKeyImagesUR(void* wallet_ptr, size_t max_fragment_length,
                                                        bool all);
DRAZMEL_API bool MONERO_Wallet_importKeyImages(void* wallet_ptr, const char* filename);
DRAZMEL_API bool MONERO_Wallet_importKeyImagesUR(void* wallet_ptr, const char* input);
DRAZMEL_API bool MONERO_Wallet_exportOutputs(void* wallet_ptr, const char* filename, bool all);
DRAZMEL_API const char* MONERO_Wallet_exportOutputsUR(void* wallet_ptr, size_t max_fragment_length, bool all);
DRAZMEL_API bool MONERO_Wallet_importOutputs(void* wallet_ptr, const char* filename);
DRAZMEL_API bool MONERO_Wallet_importOutputsUR(void* wallet_ptr, const char* input);
// The wallet owns the record: valid until the next call on that wallet or until the wallet is closed.
DRAZMEL_API void* MONERO_Wallet_multisig(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_getMultisigInfo(void* wallet_ptr);
DRAZMEL_API const char* MONERO_Wallet_makeMultisig(void* wallet_ptr, const char* info,
                                                   const char* info_separator, uint32_t threshold);
DRAZMEL_API const char* MONERO_Wallet_exchangeMultisigKeys(void* wallet_ptr, const char* info,
                                                           const char* info_separator,
                                                           bool force_update_use_with_caution);
DRAZMEL_API const char* MONERO_Wallet_exportMultisigImages(void* wallet_ptr);
DRAZMEL_API size_t MONERO_Wallet_importMultisigImages(void* wallet_ptr, const char* info,
                                                      const char* info_separator);
DRAZMEL_API bool MONERO_Wallet_hasMultisigPartialKeyImages(void* wallet_ptr);
DRAZMEL_API void* MONERO_Wallet_restoreMultisigTransaction(void* wallet_ptr, const char* signData);

// Background sync, member lists, attributes, notes, keys, signing and options.
DRAZMEL_API bool MONERO_Wallet_setupBackgroundSync(void* wallet_ptr, int background_sync_type,
                                                   const char* wallet_password,
                                                   const char* background_cache_password);
DRAZMEL_API int MONERO_Wallet_getBackgroundSyncType(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_startBackgroundSync(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_stopBackgroundSync(void* wallet_ptr, const char* wallet_password);
DRAZMEL_API bool MONERO_Wallet_isBackgroundSyncing(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_isBackgroundWallet(void* wallet_ptr);
DRAZMEL_API void* MONERO_Wallet_history(void* wallet_ptr);
DRAZMEL_API void* MONERO_Wallet_addressBook(void* wallet_ptr);
DRAZMEL_API void* MONERO_Wallet_coins(void* wallet_ptr);
DRAZMEL_API void* MONERO_Wallet_subaddress(void* wallet_ptr);
DRAZMEL_API void* MONERO_Wallet_subaddressAccount(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_setCacheAttribute(void* wallet_ptr, const char* key, const char* val);
DRAZMEL_API const char* MONERO_Wallet_getCacheAttribute(void* wallet_ptr, const char* key);
DRAZMEL_API const char* MONERO_Wallet_serializeCacheToJson(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_setUserNote(void* wallet_ptr, const char* txid, const char* note);
DRAZMEL_API const char* MONERO_Wallet_getUserNote(void* wallet_ptr, const char* txid);
DRAZMEL_API const char* MONERO_Wallet_getTxKey(void* wallet_ptr, const char* txid);
DRAZMEL_API const char* MONERO_Wallet_signMessage(void* wallet_ptr, const char* message, const char* address);
DRAZMEL_API bool MONERO_Wallet_verifySignedMessage(void* wallet_ptr, const char* message, const char* address,
                                                   const char* signature);
DRAZMEL_API uint32_t MONERO_Wallet_defaultMixin(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setDefaultMixin(void* wallet_ptr, uint32_t arg);
DRAZMEL_API bool MONERO_Wallet_rescanSpent(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setOffline(void* wallet_ptr, bool offline);
DRAZMEL_API bool MONERO_Wallet_isOffline(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_segregatePreForkOutputs(void* wallet_ptr, bool segregate);
DRAZMEL_API void MONERO_Wallet_segregationHeight(void* wallet_ptr, uint64_t height);
DRAZMEL_API void MONERO_Wallet_keyReuseMitigation2(void* wallet_ptr, bool mitigation);
DRAZMEL_API bool MONERO_Wallet_lockKeysFile(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_unlockKeysFile(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_isKeysFileLocked(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_getBytesReceived(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_getBytesSent(void* wallet_ptr);

// The address book and its rows, the multisig state record and a device-progress record.
DRAZMEL_API size_t MONERO_AddressBookRow_getRowId(void* addressBookRow_ptr);
DRAZMEL_API const char* MONERO_AddressBookRow_getAddress(void* addressBookRow_ptr);
DRAZMEL_API const char* MONERO_AddressBookRow_getPaymentId(void* addressBookRow_ptr);
DRAZMEL_API const char* MONERO_AddressBookRow_getDescription(void* addressBookRow_ptr);
DRAZMEL_API const char* MONERO_AddressBookRow_extra(void* addressBookRow_ptr);
DRAZMEL_API int MONERO_AddressBook_getAll_size(void* addressBook_ptr);
DRAZMEL_API void* MONERO_AddressBook_getAll_byIndex(void* addressBook_ptr, int index);
DRAZMEL_API bool MONERO_AddressBook_addRow(void* addressBook_ptr, const char* dst_addr,
                                           const char* payment_id, const char* description);
DRAZMEL_API bool MONERO_AddressBook_deleteRow(void* addressBook_ptr, size_t rowId);
DRAZMEL_API bool MONERO_AddressBook_setDescription(void* addressBook_ptr, size_t rowId,
                                                   const char* description);
DRAZMEL_API void MONERO_AddressBook_refresh(void* addressBook_ptr);
DRAZMEL_API const char* MONERO_AddressBook_errorString(void* addressBook_ptr);
DRAZMEL_API int MONERO_AddressBook_errorCode(void* addressBook_ptr);
DRAZMEL_API int MONERO_AddressBook_lookupPaymentID(void* addressBook_ptr, const char* payment_id);
DRAZMEL_API bool MONERO_MultisigState_isMultisig(void* multisigState_ptr);
DRAZMEL_API bool MONERO_MultisigState_isReady(void* multisigState_ptr);
DRAZMEL_API uint32_t MONERO_MultisigState_threshold(void* multisigState_ptr);
DRAZMEL_API uint32_t MONERO_MultisigState_total(void* multisigState_ptr);
DRAZMEL_API double MONERO_DeviceProgress_progress(void* deviceProgress_ptr);
DRAZMEL_API bool MONERO_DeviceProgress_indeterminate(void* deviceProgress_ptr);

// Hardware devices, the Ledger relay and the Trezor key-image exchange.
DRAZMEL_API int MONERO_Wallet_getDeviceType(void* wallet_ptr);
DRAZMEL_API uint64_t MONERO_Wallet_coldKeyImageSync(void* wallet_ptr, uint64_t spent, uint64_t unspent);
DRAZMEL_API const char* MONERO_Wallet_deviceShowAddress(void* wallet_ptr, uint32_t accountIndex,
                                                        uint32_t addressIndex);
DRAZMEL_API bool MONERO_Wallet_reconnectDevice(void* wallet_ptr);
DRAZMEL_API void MONERO_Wallet_setLedgerCallback(void (*sendToLedgerDevice)(unsigned char* command,
                                                                            unsigned int cmd_len));
DRAZMEL_API void MONERO_Wallet_setDeviceReceivedData(unsigned char* data, size_t len);
DRAZMEL_API void MONERO_Wallet_setDeviceSendData(unsigned char* data, size_t len);
DRAZMEL_API bool MONERO_Wallet_getStateIsConnected(void);
DRAZMEL_API unsigned char* MONERO_Wallet_getSendToDevice(void);
DRAZMEL_API size_t MONERO_Wallet_getSendToDeviceLength(void);
DRAZMEL_API unsigned char* MONERO_Wallet_getReceivedFromDevice(void);
DRAZMEL_API size_t MONERO_Wallet_getReceivedFromDeviceLength(void);
DRAZMEL_API bool MONERO_Wallet_getWaitsForDeviceSend(void);
DRAZMEL_API bool MONERO_Wallet_getWaitsForDeviceReceive(void);
DRAZMEL_API const char* MONERO_Wallet_exportTrezorTdis(void* wallet_ptr);
DRAZMEL_API bool MONERO_Wallet_importTrezorEncryptedKeyImagesJson(void* wallet_ptr, const char* answer);

// Pending and unsigned transactions.
DRAZMEL_API int MONERO_PendingTransaction_status(void* pendingTx_ptr);
DRAZMEL_API const char* MONERO_PendingTransaction_errorString(void* pendingTx_ptr);
DRAZMEL_API bool MONERO_PendingTransaction_commit(void* pendingTx_ptr, const char* filename, bool overwrite);
DRAZMEL_API const char* MONERO_PendingTransaction_commitUR(void* pendingTx_ptr, int max_fragment_length);
DRAZMEL_API const char* MONERO_PendingTransaction_commitTrezor(void* pendingTx_ptr, int index);
DRAZMEL_API uint64_t MONERO_PendingTransaction_amount(void* pendingTx_ptr);
DRAZMEL_API uint64_t MONERO_PendingTransaction_dust(void* pendingTx_ptr);
DRAZMEL_API uint64_t MONERO_PendingTransaction_fee(void* pendingTx_ptr);
DRAZMEL_API const char* MONERO_PendingTransaction_txid(void* pendingTx_ptr, const char* separator);
DRAZMEL_API uint64_t MONERO_PendingTransaction_txCount(void* pendingTx_ptr);
DRAZMEL_API const char* MONERO_PendingTransaction_subaddrAccount(void* pendingTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_PendingTransaction_subaddrIndices(void* pendingTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_PendingTransaction_multisigSignData(void* pendingTx_ptr);
DRAZMEL_API void MONERO_PendingTransaction_signMultisigTx(void* pendingTx_ptr);
DRAZMEL_API const char* MONERO_PendingTransaction_signersKeys(void* pendingTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_PendingTransaction_hex(void* pendingTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_PendingTransaction_txKey(void* pendingTx_ptr, const char* separator);
DRAZMEL_API int MONERO_UnsignedTransaction_status(void* unsignedTx_ptr);
DRAZMEL_API const char* MONERO_UnsignedTransaction_errorString(void* unsignedTx_ptr);
DRAZMEL_API const char* MONERO_UnsignedTransaction_amount(void* unsignedTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_UnsignedTransaction_fee(void* unsignedTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_UnsignedTransaction_mixin(void* unsignedTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_UnsignedTransaction_confirmationMessage(void* unsignedTx_ptr);
DRAZMEL_API const char* MONERO_UnsignedTransaction_paymentId(void* unsignedTx_ptr, const char* separator);
DRAZMEL_API const char* MONERO_UnsignedTransaction_recipientAddress(void* unsignedTx_ptr,
                                                                    const char* separator);
DRAZMEL_API uint64_t MONERO_UnsignedTransaction_minMixinCount(void* unsignedTx_ptr);
DRAZMEL_API uint64_t MONERO_UnsignedTransaction_txCount(void* unsignedTx_ptr);
DRAZMEL_API bool MONERO_UnsignedTransaction_sign(void* unsignedTx_ptr, const char* signedFileName);
DRAZMEL_API const char* MONERO_UnsignedTransaction_signUR(void* unsignedTx_ptr, int max_fragment_length);

// History and its rows.
DRAZMEL_API int MONERO_TransactionHistory_count(void* txHistory_ptr);
DRAZMEL_API void* MONERO_TransactionHistory_transaction(void* txHistory_ptr, int index);
DRAZMEL_API void* MONERO_TransactionHistory_transactionById(void* txHistory_ptr, const char* id);
DRAZMEL_API void MONERO_TransactionHistory_refresh(void* txHistory_ptr);
DRAZMEL_API void MONERO_TransactionHistory_setTxNote(void* txHistory_ptr, const char* txid, const char* note);
DRAZMEL_API int MONERO_TransactionInfo_direction(void* txInfo_ptr);
DRAZMEL_API bool MONERO_TransactionInfo_isPending(void* txInfo_ptr);
DRAZMEL_API bool MONERO_TransactionInfo_isFailed(void* txInfo_ptr);
DRAZMEL_API bool MONERO_TransactionInfo_isCoinbase(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_amount(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_fee(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_blockHeight(void* txInfo_ptr);
DRAZMEL_API const char* MONERO_TransactionInfo_description(void* txInfo_ptr);
DRAZMEL_API const char* MONERO_TransactionInfo_subaddrIndex(void* txInfo_ptr, const char* separator);
DRAZMEL_API uint32_t MONERO_TransactionInfo_subaddrAccount(void* txInfo_ptr);
DRAZMEL_API const char* MONERO_TransactionInfo_label(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_confirmations(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_unlockTime(void* txInfo_ptr);
DRAZMEL_API const char* MONERO_TransactionInfo_hash(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_timestamp(void* txInfo_ptr);
DRAZMEL_API const char* MONERO_TransactionInfo_paymentId(void* txInfo_ptr);
DRAZMEL_API int MONERO_TransactionInfo_transfers_count(void* txInfo_ptr);
DRAZMEL_API uint64_t MONERO_TransactionInfo_transfers_amount(void* txInfo_ptr, int index);
DRAZMEL_API const char* MONERO_TransactionInfo_transfers_address(void* txInfo_ptr, int address);

// Coins and their rows.
DRAZMEL_API int MONERO_Coins_count(void* coins_ptr);
DRAZMEL_API void* MONERO_Coins_coin(void* coins_ptr, int index);
DRAZMEL_API int MONERO_Coins_getAll_size(void* coins_ptr);
DRAZMEL_API void* MONERO_Coins_getAll_byIndex(void* coins_ptr, int index);
DRAZMEL_API void MONERO_Coins_refresh(void* coins_ptr);
DRAZMEL_API void MONERO_Coins_setFrozenByPublicKey(void* coins_ptr, const char* public_key);
DRAZMEL_API void MONERO_Coins_setFrozen(void* coins_ptr, int index);
DRAZMEL_API void MONERO_Coins_thaw(void* coins_ptr, int index);
DRAZMEL_API void MONERO_Coins_thawByPublicKey(void* coins_ptr, const char* public_key);
DRAZMEL_API bool MONERO_Coins_isTransferUnlocked(void* coins_ptr, uint64_t unlockTime, uint64_t blockHeight);
DRAZMEL_API void MONERO_Coins_setDescription(void* coins_ptr, const char* public_key,
                                             const char* description);
DRAZMEL_API uint64_t MONERO_CoinsInfo_blockHeight(void* coinsInfo_ptr);
DRAZMEL_API const char* MONERO_CoinsInfo_hash(void* coinsInfo_ptr);
DRAZMEL_API size_t MONERO_CoinsInfo_internalOutputIndex(void* coinsInfo_ptr);
DRAZMEL_API uint64_t MONERO_CoinsInfo_globalOutputIndex(void* coinsInfo_ptr);
DRAZMEL_API bool MONERO_CoinsInfo_spent(void* coinsInfo_ptr);
DRAZMEL_API bool MONERO_CoinsInfo_frozen(void* coinsInfo_ptr);
DRAZMEL_API uint64_t MONERO_CoinsInfo_spentHeight(void* coinsInfo_ptr);
DRAZMEL_API uint64_t MONERO_CoinsInfo_amount(void* coinsInfo_ptr);
DRAZMEL_API bool MONERO_CoinsInfo_rct(void* coinsInfo_ptr);
DRAZMEL_API bool MONERO_CoinsInfo_keyImageKnown(void* coinsInfo_ptr);
DRAZMEL_API size_t MONERO_CoinsInfo_pkIndex(void* coinsInfo_ptr);
DRAZMEL_API uint32_t MONERO_CoinsInfo_subaddrIndex(void* coinsInfo_ptr);
DRAZMEL_API uint32_t MONERO_CoinsInfo_subaddrAccount(void* coinsInfo_ptr);
DRAZMEL_API const char* MONERO_CoinsInfo_address(void* coinsInfo_ptr);
DRAZMEL_API const char* MONERO_CoinsInfo_addressLabel(void* coinsInfo_ptr);
DRAZMEL_API const char* MONERO_CoinsInfo_keyImage(void* coinsInfo_ptr);
DRAZMEL_API uint64_t MONERO_CoinsInfo_unlockTime(void* coinsInfo_ptr);
DRAZMEL_API bool MONERO_CoinsInfo_unlocked(void* coinsInfo_ptr);
DRAZMEL_API const char* MONERO_CoinsInfo_pubKey(void* coinsInfo_ptr);
DRAZMEL_API bool MONERO_CoinsInfo_coinbase(void* coinsInfo_ptr);
DRAZMEL_API const char* MONERO_CoinsInfo_description(void* coinsInfo_ptr);

#ifdef __cplusplus
}
#endif
