#include "wallets/monero/proxy/qv_monero.h"

#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "core/state_error.h"
#include "core/transaction_priority.h"
#include "core_services/print_v.h"
#include "proxies/output_conversion.h"
#include "proxies/proxy_guards.h"
#include "wallets/monero/drazmel.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_ledger.h"
#include "wallets/monero/monero_wallet.h"
#include "wallets/monero/monero_wallet_api.h"
#include "wallets/monero/monero_wallet_keys.h"
#include "wallets/monero/monero_wallet_manager.h"
#include "wallets/monero/monero_wallet_service.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include <polyseed/polyseed.h>
#include <qvcommon/monero_mnemonic.h>
#include <qvreactive/core.h>

namespace qv {

namespace {

monero::MoneroWallet& moneroWallet(WalletBase& wallet) {
    return hardCast<monero::MoneroWallet>(wallet, "wallet");
}

Account toAccount(const monero::MoneroAccount& account) {
    return Account{account.id, account.label, account.balance};
}

Account currentAccountOf(WalletBase& wallet) {
    const std::optional<monero::MoneroAccount> account =
        moneroWallet(wallet).moneroWalletAddresses().account.get();
    if (!account)
        throw StateError(QStringLiteral("The Monero wallet has no current account yet"));
    return toAccount(*account);
}

template <std::size_t N> QStringList toList(const std::array<std::string_view, N>& words) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(N));
    for (const std::string_view word : words)
        list << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    return list;
}

class QVMoneroAccountList : public MoneroAccountList {
public:
    explicit QVMoneroAccountList(std::shared_ptr<WalletBase> wallet) : m_wallet(std::move(wallet)) {}

    QList<Account> accounts() override {
        QList<Account> copies;
        for (const monero::MoneroAccount& account :
             moneroWallet(*m_wallet).moneroWalletAddresses().accountList.accounts.values())
            copies << toAccount(account);
        return copies;
    }
    void addAccount(WalletBase& wallet, QString label) override {
        startDetached(moneroWallet(wallet).moneroWalletAddresses().accountList.addAccount(std::move(label)));
    }
    void setLabelAccount(WalletBase& wallet, int accountIndex, QString label) override {
        auto& addresses = moneroWallet(wallet).moneroWalletAddresses();
        startDetached(addresses.accountList.setLabelAccount(accountIndex, label));
        const std::optional<monero::MoneroAccount> current = addresses.account.get();
        if (current && current->id == accountIndex)
            reactive::runInAction([&] {
                addresses.account.set(monero::MoneroAccount{current->id, label, current->balance});
            });
    }

private:
    // Started without waiting; a failure is only logged, as nobody waits to be told.
    static void startDetached(QCoro::Task<void> task) { runDetached(std::move(task)); }
    static QCoro::Task<void> runDetached(QCoro::Task<void> task) {
        try {
            co_await task;
        } catch (const std::exception& e) {
            printV(QStringLiteral("Monero account change failed: ") + QString::fromUtf8(e.what()));
        }
    }
    std::shared_ptr<WalletBase> m_wallet;
};

class QVMoneroSubaddressList : public MoneroSubaddressList {
public:
    explicit QVMoneroSubaddressList(std::shared_ptr<WalletBase> wallet) : m_wallet(std::move(wallet)) {}

    QList<Subaddress> subaddresses() override {
        QList<Subaddress> copies;
        for (const monero::MoneroSubaddress& s :
             moneroWallet(*m_wallet).moneroWalletAddresses().subaddressList.subaddresses.values())
            copies << Subaddress{s.id, s.address, s.label, s.balance, s.txCount};
        return copies;
    }
    QCoro::Task<void> update(WalletBase& wallet, int accountIndex) override {
        co_await moneroWallet(wallet).moneroWalletAddresses().subaddressList.update(accountIndex);
    }
    QCoro::Task<void> addSubaddress(WalletBase& wallet, int accountIndex, QString label) override {
        co_await moneroWallet(wallet).moneroWalletAddresses().subaddressList.addSubaddress(accountIndex,
                                                                                           label);
    }
    QCoro::Task<void> setLabelSubaddress(WalletBase& wallet, int accountIndex, int addressIndex,
                                         QString label) override {
        co_await moneroWallet(wallet).moneroWalletAddresses().subaddressList.setLabelSubaddress(
            accountIndex, addressIndex, label);
    }

private:
    std::shared_ptr<WalletBase> m_wallet;
};

class QVMoneroWalletDetails : public MoneroWalletDetails {
public:
    explicit QVMoneroWalletDetails(std::shared_ptr<WalletBase> wallet) : m_wallet(std::move(wallet)) {}
    Account account() override { return currentAccountOf(*m_wallet); }

private:
    std::shared_ptr<WalletBase> m_wallet;
};

} // namespace

std::unique_ptr<WalletService>
QVMonero::createMoneroWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo) {
    return std::make_unique<monero::MoneroWalletService>(std::move(unspentCoinsInfo));
}

std::shared_ptr<WalletCredentials>
QVMonero::createMoneroNewWalletCredentials(QString language, std::optional<QString> mnemonic, QString name,
                                           std::optional<QString> passphrase, QString password,
                                           int seedType) {
    auto credentials = std::make_shared<monero::MoneroNewWalletCredentials>();
    credentials->name = std::move(name);
    credentials->password = std::move(password);
    credentials->language = std::move(language);
    credentials->seedType = seedType == 1   ? monero::SeedType::polyseed
                            : seedType == 3 ? monero::SeedType::bip39
                                            : monero::SeedType::legacy;
    credentials->passphrase = std::move(passphrase);
    credentials->mnemonic = std::move(mnemonic);
    return credentials;
}

std::shared_ptr<WalletCredentials>
QVMonero::createMoneroRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name,
                                                       std::optional<QString> passphrase, QString password) {
    auto credentials = std::make_shared<monero::MoneroRestoreWalletFromSeedCredentials>();
    credentials->name = std::move(name);
    credentials->password = std::move(password);
    credentials->height = height;
    credentials->mnemonic = std::move(mnemonic);
    credentials->passphrase = std::move(passphrase);
    return credentials;
}

QCoro::Task<std::vector<HardwareAccountData>> MoneroDeviceService::getAvailableAccounts(int) {
    throw UnimplementedError(QStringLiteral("A Monero device service lists no accounts"));
    co_return {};
}

std::shared_ptr<WalletCredentials> QVMonero::createMoneroRestoreWalletFromHardwareCredentials(
    std::shared_ptr<HardwareWalletService> service, int height, QString name,
    std::optional<QString> passphrase, QString password) {
    auto device = hardCast<MoneroDeviceService>(service, "hardware wallet service");
    auto credentials = std::make_shared<monero::MoneroRestoreWalletFromHardwareCredentials>();
    credentials->name = std::move(name);
    credentials->password = std::move(password);
    credentials->passphrase = std::move(passphrase);
    credentials->height = height;
    credentials->hardwareWalletService = device->service();
    return credentials;
}

std::shared_ptr<HardwareWalletService>
QVMonero::getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) {
    return std::make_shared<MoneroDeviceService>(std::make_shared<monero::MoneroLedgerService>(std::move(connection)));
}

std::shared_ptr<HardwareWalletService> QVMonero::getTrezorHardwareWalletService(std::shared_ptr<TrezorMonero> trezor) {
    return std::make_shared<MoneroDeviceService>(std::make_shared<monero::MoneroTrezorService>(std::move(trezor)));
}

std::shared_ptr<TransactionCredentials>
QVMonero::createMoneroTransactionCreationCredentials(const SendOutputs& outputs,
                                                     const TransactionPriority& priority) {
    auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
    credentials->priority = &hardCast<const MoneroTransactionPriority>(priority, "priority");
    credentials->outputs = convertOutputs(outputs, OutputFamily::monero);
    return credentials;
}

QStringList QVMonero::getMoneroWordList(const QString& language) {
    static const QString kPolyseedPrefix = QStringLiteral("POLYSEED_");
    if (language.startsWith(kPolyseedPrefix)) {
        const QString name = QString(language).remove(kPolyseedPrefix);
        const auto* polyseed = qvcommon::polyseed::languageByName(name.toUtf8().toStdString());
        if (polyseed == nullptr)
            throw MoneroWalletException(QStringLiteral("No polyseed language is named ") + name);
        return toList(*polyseed->words);
    }
    // The library's own name of simplified Chinese is matched as the lists are: in lower case.
    const auto* legacy = qvcommon::monero_mnemonic::languageByName(language.toLower().toUtf8().toStdString());
    return toList(*(legacy != nullptr ? legacy : &qvcommon::monero_mnemonic::english())->words);
}

QList<QPair<QString, QString>> QVMonero::getKeys(WalletBase& wallet) {
    const monero::MoneroWalletKeys keys = moneroWallet(wallet).keys();
    return {{QStringLiteral("primaryAddress"), keys.primaryAddress},
            {QStringLiteral("privateSpendKey"), keys.privateSpendKey},
            {QStringLiteral("privateViewKey"), keys.privateViewKey},
            {QStringLiteral("publicSpendKey"), keys.publicSpendKey},
            {QStringLiteral("publicViewKey"), keys.publicViewKey},
            {QStringLiteral("passphrase"), keys.passphrase}};
}

QString QVMonero::getSeedLegacy(WalletBase& wallet, const QString& language) {
    // Refuses a wallet of another engine before the library is asked.
    (void)moneroWallet(wallet);
    return monero::getSeedLegacy(language);
}

std::optional<int> QVMonero::restoreHeight(WalletBase& wallet) {
    return moneroWallet(wallet).restoreHeight();
}

int QVMonero::getCurrentHeight() {
    return monero::getCurrentHeight();
}

QCoro::Task<void> QVMonero::updateUnspents(WalletBase& wallet) {
    co_await moneroWallet(wallet).updateUnspent();
}

std::vector<std::shared_ptr<Unspent>> QVMonero::getUnspents(WalletBase& wallet) {
    const auto& coins = moneroWallet(wallet).unspentCoins();
    return std::vector<std::shared_ptr<Unspent>>(coins.begin(), coins.end());
}

std::unique_ptr<MoneroAccountList> QVMonero::getAccountList(std::shared_ptr<WalletBase> wallet) {
    return std::make_unique<QVMoneroAccountList>(std::move(wallet));
}

std::unique_ptr<MoneroSubaddressList> QVMonero::getSubaddressList(std::shared_ptr<WalletBase> wallet) {
    return std::make_unique<QVMoneroSubaddressList>(std::move(wallet));
}

std::unique_ptr<MoneroWalletDetails> QVMonero::getMoneroWalletDetails(std::shared_ptr<WalletBase> wallet) {
    return std::make_unique<QVMoneroWalletDetails>(std::move(wallet));
}

Account QVMonero::getCurrentAccount(WalletBase& wallet) {
    return currentAccountOf(wallet);
}

void QVMonero::setCurrentAccount(WalletBase& wallet, int id, QString label, QString balance) {
    auto& addresses = moneroWallet(wallet).moneroWalletAddresses();
    reactive::runInAction([&] {
        addresses.account.set(monero::MoneroAccount{id, std::move(label), std::move(balance)});
    });
}

std::optional<int> QVMonero::transactionAccountIndex(const TransactionInfo& transaction) {
    const auto* monero = dynamic_cast<const monero::MoneroTransactionInfo*>(&transaction);
    return monero != nullptr ? std::optional<int>(monero->accountIndex()) : std::nullopt;
}

Money QVMonero::getFullBalance(int accountIndex) {
    const auto xmr = CryptoCurrency::deserialize(currency_raw::xmr);
    void* const wallet = monero::currentWallet();
    if (wallet == nullptr || accountIndex < 0)
        return Money::zero(xmr);
    return Money::fromInt(BigInt(DRAZMEL(MONERO_Wallet_balance)(wallet, static_cast<uint32_t>(accountIndex))),
                          xmr);
}

bool QVMonero::isViewOnly() {
    return monero::isViewOnlyBySpendKey();
}

bool QVMonero::needExportOutputs(WalletBase& wallet, const Money& amount) {
    return moneroWallet(wallet).needExportOutputs(amount);
}

bool QVMonero::hasUnknownKeyImages(WalletBase& wallet) {
    return moneroWallet(wallet).hasUnknownKeyImages();
}

QList<QPair<QString, QString>> QVMonero::exportOutputsUR(WalletBase& wallet) {
    return moneroWallet(wallet).exportOutputsUR();
}

QCoro::Task<void> QVMonero::syncTrezor(WalletBase& wallet) {
    auto sync = moneroWallet(wallet).syncTrezor();
    co_await sync;
}

std::optional<QString> QVMonero::lastLedgerInstruction() {
    return monero::ledger::lastLedgerInstruction();
}

QCoro::Task<void> QVMonero::setLedgerConnection(WalletBase& wallet,
                                                std::shared_ptr<LedgerConnection> connection) {
    auto binding = moneroWallet(wallet).setLedgerConnection(std::move(connection));
    co_await binding;
}

void QVMonero::setHardwareWalletService(WalletBase& wallet, std::shared_ptr<HardwareWalletService> service) {
    auto& engine = moneroWallet(wallet);
    auto device = hardCast<MoneroDeviceService>(service, "hardware wallet service");
    engine.setHardwareWalletService(hardCast<monero::MoneroTrezorService>(device->service(), "hardware wallet service"));
}

void QVMonero::enableLedgerExchange(std::shared_ptr<LedgerConnection> connection) {
    monero::ledger::enableLedgerExchange(std::move(connection));
}

void QVMonero::disableLedgerExchange() {
    monero::ledger::disableLedgerExchange();
}

bool QVMonero::submitTransactionUR(WalletBase& wallet, const QString& urText) {
    return moneroWallet(wallet).submitTransactionUR(urText);
}

bool QVMonero::importKeyImagesUR(WalletBase& wallet, const QString& urText) {
    return moneroWallet(wallet).importKeyImagesUR(urText);
}

void QVMonero::checkIfMoneroCApiIsFine() {
    monero::checkIfMoneroCApiIsFine();
}

QVariantMap QVMonero::getWalletCacheDebug(WalletBase& wallet) {
    return moneroWallet(wallet).getWalletCacheDebug();
}

QCoro::Task<int> QVMonero::getNodeHeight(WalletBase& wallet) {
    co_return co_await moneroWallet(wallet).getNodeHeight();
}

QCoro::Task<void> QVMonero::startBackgroundSync(WalletBase& wallet) {
    monero::MoneroWallet& engine = moneroWallet(wallet);
    co_await engine.startBackgroundSync();
    // The engine logs the library's refusal and goes on syncing in the foreground; the caller is told.
    if (!engine.isBackgroundSyncRunning())
        throw MoneroWalletException(
            QStringLiteral("startBackgroundSync: the Monero library refused background sync; the wallet goes "
                           "on with normal sync"));
}

QCoro::Task<void> QVMonero::stopBackgroundSync(WalletBase& wallet, QString password) {
    co_await moneroWallet(wallet).stopBackgroundSync(std::move(password));
}

bool QVMonero::isBackgroundSyncing(WalletBase& wallet) {
    return moneroWallet(wallet).isBackgroundSyncRunning();
}

QMap<QString, QList<qint64>> QVMonero::callTimings() {
    return monero::DrazmelTimings::table();
}

void QVMonero::clearCallTimings() {
    monero::DrazmelTimings::clear();
}

std::unique_ptr<Monero> makeMoneroProxy() {
    return std::make_unique<QVMonero>();
}

void setMoneroLibraryDirectory(const QString& directory) {
    monero::Drazmel::setDirectory(directory);
}

} // namespace qv
