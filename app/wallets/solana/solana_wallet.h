#pragma once
// The engine of one open Solana wallet: its key pair and address, the SOL and token balances, the history
// kept current per source (the wallet's address and each enabled token's account), the 30-second refresh,
// the node health check, sends, NFT transfers, the polling after a broadcast and message signing. The
// periodic refresh and the polls wait on an injectable scheduler, so tests drive them on a fake clock.

#include "core/encryption_file_utils.h"
#include "core/output_info.h"
#include "core/spl_token.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_balance.h"
#include "wallets/solana/solana_transaction_history.h"
#include "wallets/solana/tokens/solana_tokens.h"

#include <qvreactive/observable.h>
#include <qvreactive/scheduler.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace qvprefs {
class Preferences;
}

namespace qv {

// What the send flow asks of a Solana wallet: the outputs (exactly one is supported) and the asset.
class SolanaTransactionCredentials final : public TransactionCredentials {
public:
    SolanaTransactionCredentials(QList<OutputInfo> outputs, CryptoCurrency::Ptr currency)
        : outputs(std::move(outputs)), currency(std::move(currency)) {}
    QList<OutputInfo> outputs;
    CryptoCurrency::Ptr currency;
};

class SolanaWalletAddresses final : public WalletAddresses {
public:
    explicit SolanaWalletAddresses(std::shared_ptr<WalletInfo> walletInfo)
        : WalletAddresses(std::move(walletInfo)) {}
    reactive::Observable<QString> addressValue{reactive::Name("SolanaWalletAddressesBase.address"),
                                               QString()};
    QString address() const override { return addressValue.get(); }
    void setAddress(const QString& address) override;
    QCoro::Task<void> init() override;
    // The single address mapped to ""; a failure to store it is logged and ignored.
    QCoro::Task<void> updateAddressesInBox() override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;
};

class SolanaWallet final : public WalletBase {
public:
    struct Keys {
        std::optional<QString> mnemonic;
        std::optional<QString> passphrase;
        std::optional<QString> privateKeyText; // as entered at restore: a base58 keypair or a hex seed
    };
    // The preferences store when it is open; null before start-up has opened it (reads are then absent
    // and writes are dropped, logged).
    using PreferencesSource = std::function<std::shared_ptr<qvprefs::Preferences>()>;

    static constexpr const char* lastSyncedSignaturePrefix = "solana_last_synced_signature_";
    static constexpr const char* nativeSource = "native";
    static constexpr std::chrono::seconds refreshPeriod{30};
    static constexpr int pollAttempts = 5;

    SolanaWallet(std::shared_ptr<WalletInfo> walletInfo, Keys keys, QString password,
                 std::shared_ptr<EncryptionFileUtils> encryption, PreferencesSource preferences,
                 std::optional<SolanaBalance> initialBalance = std::nullopt);
    ~SolanaWallet() override;

    // Reads the wallet file; when it does not read and a key file exists, the key file alone (at zero
    // SOL). init() is the caller's.
    static QCoro::Task<std::unique_ptr<SolanaWallet>> open(QString name, QString password,
                                                           std::shared_ptr<WalletInfo> walletInfo,
                                                           std::shared_ptr<EncryptionFileUtils> encryption,
                                                           PreferencesSource preferences);
    // The phrase's m/44'/501'/0'/0' key when there is a phrase, else the entered key text; CryptoError
    // when neither gives a key.
    static qvcommon::SecureBytes getPrivateKey(const Keys& keys);

    // The clock of the refresh timer, the polls and the client's pauses; the thread's default scheduler
    // when none is set. Set before connecting.
    void setScheduler(reactive::Scheduler* scheduler);

    reactive::Observable<std::optional<Money>> estimatedFee{reactive::Name("SolanaWalletBase.estimatedFee"),
                                                            std::nullopt};

    // Runs once: loads the tokens (marking suspicious ones once), derives the keys, loads the history,
    // saves.
    QCoro::Task<void> init();
    // The built-in tokens stored again, each keeping the wallet's enabled choice.
    void addInitialTokens() { m_tokens->addInitialTokens(); }
    QCoro::Task<void> save() override;
    // The wallet file's content.
    QString toJSON() const;
    // The observable state as text, for diagnostics: the fee estimate, the sync status, the balances.
    QString toString() const;

    WalletAddresses& walletAddresses() override { return m_addresses; }
    SolanaWalletClient& client() { return m_client; }
    std::shared_ptr<SolanaTransactionHistory> history() const { return m_history; }
    const QString& solanaAddress() const { return m_address; }
    const std::shared_ptr<SolanaRpcProvider>& solanaProvider() const { return m_client.provider(); }
    QString seed() const override { return m_keys.mnemonic.value_or(QString()); }
    QString passphrase() const override { return m_keys.passphrase.value_or(QString()); }
    QString password() const override { return m_password; }
    const Keys& keys() const { return m_keys; }
    std::optional<QString> privateKey() const override;
    WalletKeysData walletKeysData() const override;

    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    QCoro::Task<void> startSync() override;
    QCoro::Task<bool> checkNodeHealth();
    // The balances, the history and the fee estimate together; asked for while one runs, that run is
    // shared.
    QCoro::Task<void> refresh();
    bool isRefreshing() const { return static_cast<bool>(m_refreshInProgress); }
    bool hasRefreshTimer() const { return m_timerGeneration != 0 && !m_timerStopped; }
    QCoro::Task<void> updateBalance() override;
    // SOL and the enabled tokens (only those of `tokenMints` when it is given and not empty), then save.
    // A failed read keeps the entry it had.
    QCoro::Task<void> updateTokenBalance(std::optional<QStringList> tokenMints = std::nullopt);
    QCoro::Task<void> getEstimatedFees();

    // ---- history ----
    // Every source from its stored position on; a source's position moves only after its rows were
    // written.
    QCoro::Task<void> updateTransactionsHistory() override;
    // The enabled tokens' histories (only those of `mints` when given; an empty list: none), 5 at once.
    QCoro::Task<void> updateSPLTokenTransactions(std::optional<QStringList> mints = std::nullopt);
    QCoro::Task<void> addTransactionsToTransactionHistory(QList<SolanaTransactionModel> rows);
    // Looks the just-broadcast transaction up 5 times, waiting 1, 2, ... 5 s before each; not found, the
    // history is updated in full. Never raises.
    QCoro::Task<void> pollForTransaction(QString signature);
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override;
    std::optional<QString> _lastSyncedSignature(const QString& source) const;
    void _saveLastSyncedSignature(const QString& source, const std::optional<QString>& signature);
    void _clearLastSyncedSignature(const QString& source);

    // ---- sends ----
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    // One unit of an NFT mint, closing the wallet's emptied token account.
    QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
    sendNFT(QString destination, QString mintAddress, std::optional<QString> nftName = std::nullopt);
    // A service's swap transaction (Base64) signed by the wallet once its node shows it within the allowance
    // (SolanaWalletClient::signSwapTransaction); nothing is sent.
    QCoro::Task<QString> signSwapTransaction(QString base64Transaction,
                                             SolanaWalletClient::SwapAllowance allowance);
    // The wallet's own balance key for the chosen asset.
    static CryptoCurrency::Ptr resolveTransactionCurrency(const CryptoCurrency::Ptr& chosen,
                                                          const QList<CryptoCurrency::Ptr>& keys);
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }

    // ---- tokens ----
    SolanaTokens& tokens() { return *m_tokens; }
    QList<std::shared_ptr<SPLToken>> splTokenCurrencies() const { return m_tokens->splTokenCurrencies(); }

    QCoro::Task<void> rescan(int height) override;
    QCoro::Task<void> changePassword(QString password) override;
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;
    QCoro::Task<void> close(bool shouldCleanup) override;

private:
    struct SharedRefresh;
    QCoro::Task<void> runRefresh(std::shared_ptr<SharedRefresh> shared);
    QCoro::Task<void> refreshTick();
    void _setTransactionUpdateTimer();
    void armTimer(quint64 generation);
    reactive::Scheduler* scheduler() const;
    void _addTransactions(const QList<SolanaTransactionModel>& rows);
    QCoro::Task<void> _updateNativeSOLTransactions();
    QCoro::Task<void> updateTokenSource(std::shared_ptr<SPLToken> token);
    QCoro::Task<void> _updateStateWhenSyncForTheSourceEnds(QString source, TransactionSyncResult result);
    QList<std::shared_ptr<SPLToken>> enabledTokens(const std::optional<QStringList>& mints,
                                                   bool emptyMeansAll) const;
    QString sourceKey(const QString& source) const;
    Money solBalance() const;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Keys m_keys;
    QString m_password;
    std::shared_ptr<EncryptionFileUtils> m_encryption;
    PreferencesSource m_preferences;
    SolanaWalletClient m_client;
    SolanaWalletAddresses m_addresses;
    std::shared_ptr<SolanaTransactionHistory> m_history;
    qvcommon::SecureBytes m_privateKey;
    QString m_address;
    std::unique_ptr<SolanaTokens> m_tokens;
    reactive::Scheduler* m_scheduler = nullptr;
    quint64 m_timerGeneration = 0;
    bool m_timerStopped = true;
    // Once closed, nothing is written: a refresh or a send's follow-up still running would otherwise
    // write the wallet's files again, also after the wallet was removed.
    bool m_closed = false;
    std::shared_ptr<SharedRefresh> m_refreshInProgress;
};

} // namespace qv
