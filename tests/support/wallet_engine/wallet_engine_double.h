#pragma once
// A wallet engine double for every wallet type, for the tests of what opens, creates, restores and
// groups wallets. It is a real engine in what the application can see of its files: a wallet's file
// lies where the real one would (pathForWallet), encrypted under the wallet's password through the
// application's wallet-file utility, and holds the seed (a BIP-39 phrase, from common/) and the
// address derived from it. It does not sync, send or hold any balance.
//
// Use:
//   auto engine = std::make_shared<test::WalletEngineDouble>();
//   auto service = engine->service(WalletType::bitcoin);         // a WalletService of that type
//   engine->script.failChangePassword.insert("Main");            // scripted faults, by wallet name
//   test::WalletEngineDouble::corruptFiles("Main", WalletType::bitcoin);
//   engine->opens("Main"), engine->closes("Main"), engine->openWallets()
// Credentials: the proxy doubles (proxy_doubles.h) build DoubleCredentials; a service also accepts
// plain WalletCredentials (a new seed is made then).

#include "core/wallet_addresses.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_info.h"
#include "core/wallet_service.h"

#include "stub_wallet.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv::test {

// What a proxy double builds: every field a create or restore of any type may carry, and the
// builder that made it (for tests of which builder a view model chose).
class DoubleCredentials : public WalletCredentials {
public:
    QString builder;                   // e.g. "createBitcoinNewWalletCredentials"
    std::optional<QString> mnemonic;   // new wallets: the group's phrase; restores: the phrase
    std::optional<QString> privateKey; // private-key restores
    std::optional<QString> viewKey;    // keys restores (an xpub for Bitcoin)
    std::optional<QString> spendKey;
    std::optional<QString> address;
    std::optional<QString> scanSecret;
    std::optional<QString> spendPubkey;
    std::optional<QString> language;  // Monero
    std::optional<int> seedType;      // Monero: 1 polyseed, 3 bip39, else legacy
    std::optional<int> networkNumber; // Zcash
    std::shared_ptr<HardwareWalletService> hardwareWalletService; // restores from a device
};

// Faults, by wallet name.
struct EngineScript {
    QSet<QString> failChangePassword;    // changePassword throws before touching the file
    QSet<QString> needsDevice;           // requireHardwareWalletConnection answers true; opening fails
    QSet<QString> ledgerError;           // opening fails with a Ledger status text
    bool failCreateAfterWriting = false; // create and restores write the files, then throw
    QMap<QString, QString> openNotices;  // opening gives the wallet this notice for the user
    // Runs when a create or restore reaches the engine, before anything is written.
    std::function<void(const WalletCredentials&)> onCall;
};

class WalletEngineDouble;

// The address the double derives for a phrase: BIP-84 m/84'/0'/0'/0/0 as a "bc" address.
QString doubleAddressFor(const QString& mnemonic, const std::optional<QString>& passphrase = std::nullopt);
// The address for a keys-only wallet: a "bc" address from the key text's digest.
QString doubleAddressForKey(const QString& key);
// A new 12-word BIP-39 phrase.
QString newDoublePhrase();

// One opened wallet. Its file is rewritten by save and changePassword.
class DoubleWallet : public WalletBase {
public:
    struct Contents {
        QString mnemonic; // empty for keys-only wallets
        std::optional<QString> passphrase;
        std::optional<QString> privateKey;
        QString address;
    };
    DoubleWallet(std::shared_ptr<WalletEngineDouble> engine, std::shared_ptr<WalletInfo> info,
                 WalletType type, Contents contents, QString password);

    bool isClosed() const { return m_closed; }
    const QString& name() const { return m_name; }
    // The passwords given to changePassword, in order.
    QStringList changedPasswords;

    WalletAddresses& walletAddresses() override { return m_addresses; }
    QString seed() const override { return m_contents.mnemonic; }
    QString passphrase() const override { return m_contents.passphrase.value_or(QString()); }
    QString password() const override { return m_password; }
    std::optional<QString> privateKey() const override { return m_contents.privateKey; }
    WalletKeysData walletKeysData() const override;
    QCoro::Task<void> connectToNode(std::shared_ptr<Node>) override { co_return; }
    QCoro::Task<void> startSync() override { co_return; }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
        createTransaction(std::shared_ptr<const TransactionCredentials>) override;
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override { co_return {}; }
    QCoro::Task<void> updateBalance() override { co_return; }
    QCoro::Task<void> save() override;
    QCoro::Task<void> rescan(int) override { co_return; }
    QCoro::Task<void> changePassword(QString password) override;
    QCoro::Task<QString> signMessage(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<bool> verifyMessage(QString, QString, std::optional<QString>) override { co_return false; }
    QCoro::Task<void> close(bool shouldCleanup) override;

    // The file form of the contents (JSON text with "mnemonic", the base service's getSeeds reads it).
    static QString fileText(const Contents& contents);

private:
    std::weak_ptr<WalletEngineDouble> m_engine; // the engine keeps its wallets
    QString m_name;
    Contents m_contents;
    QString m_password;
    OneAddressBook m_addresses;
    bool m_closed = false;
};

// The shared state of one test: the script, the counts and every wallet made or opened.
class WalletEngineDouble : public std::enable_shared_from_this<WalletEngineDouble> {
public:
    EngineScript script;

    // A new service of the type over this engine.
    std::unique_ptr<WalletService> service(WalletType type);

    int opens(const QString& name) const { return m_opens.value(name); }
    int closes(const QString& name) const { return m_closes.value(name); }
    // Credentials the services received, in order (create and every restore).
    const std::vector<std::shared_ptr<WalletCredentials>>& received() const { return m_received; }
    // Every wallet made or opened, in order; closed ones stay listed (and alive) for the test's checks.
    const std::vector<std::shared_ptr<DoubleWallet>>& wallets() const { return m_wallets; }
    // Those not closed yet.
    std::vector<std::shared_ptr<DoubleWallet>> openWallets() const;

    // Overwrites the wallet's file with bytes no password opens.
    static void corruptFiles(const QString& name, WalletType type);
    // Writes a wallet's file as a create would, without any record or service (a wallet of an earlier
    // run). Returns the address.
    static QString writeWalletFile(const QString& name, WalletType type, const QString& password,
                                   const DoubleWallet::Contents& contents);

    // ---- used by the doubles ----
    void countOpen(const QString& name) { ++m_opens[name]; }
    void countClose(const QString& name) { ++m_closes[name]; }
    void keep(const std::shared_ptr<DoubleWallet>& wallet) { m_wallets.push_back(wallet); }
    // The wallet's scripted device or Ledger fault, thrown as opening would.
    void throwOpenFault(const QString& name) const;
    void receive(std::shared_ptr<WalletCredentials> credentials) {
        if (script.onCall)
            script.onCall(*credentials);
        m_received.push_back(std::move(credentials));
    }

private:
    QMap<QString, int> m_opens;
    QMap<QString, int> m_closes;
    std::vector<std::shared_ptr<DoubleWallet>> m_wallets;
    std::vector<std::shared_ptr<WalletCredentials>> m_received;
};

// The Ledger status text the double fails with (the exception handler knows it as a Ledger error).
inline const char* kDoubleLedgerError = "Exception: 6985 Wrong Device Status";

} // namespace qv::test
