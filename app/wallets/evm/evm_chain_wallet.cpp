#include "wallets/evm/evm_chain_wallet.h"

#include "core/erc20_token.h"
#include "core/wallet_directories.h"
#include "core/wallet_keys_file.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/clients/corvane_history_client.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "core_services/settle.h"
#include "wallets/evm/contract/erc20.h"
#include "wallets/evm/evm_chain_client_factory.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/hardware/evm_chain_bitbox_credentials.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"
#include "wallets/evm/hardware/evm_chain_trezor_credentials.h"
#include "wallets/evm/tokens/evm_chain_default_tokens.h"
#include "wallets/evm/utils/evm_address.h"
#include "wallets/evm/utils/evm_chain_utils.h"
#include "wallets/evm/utils/ordered_json.h"
#include "wallets/evm/utils/personal_message.h"

#include <qvreactive/core.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace qv::evmchain {

namespace {

// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kBalanceInWei = QStringLiteral("balanceInWei");
const QString kFeesFailed = QStringLiteral("Failed to retrieve gas price from node");

std::shared_ptr<Balance> balanceOf(const BigInt& amount, const CryptoCurrency::Ptr& currency) {
    return std::make_shared<Balance>(Money(amount, currency), Money::zero(currency));
}

QString text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString lowerAddress(const EvmSigner& signer) {
    return QString::fromStdString(toLowerAddress(signer.address()));
}

// {"balanceInWei": "<decimal>"}; anything else reads as zero.
BigInt readBalanceRecord(const QJsonValue& value) {
    const QJsonObject record = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    const QString wei = record.value(kBalanceInWei).toString();
    return readDecimalText(wei, 80).value_or(BigInt(0));
}

} // namespace

QString InsufficientGasFeeException::textOf(const std::optional<BigInt>& required, const BigInt& available) {
    const QString advice = QStringLiteral("Please add ETH to your wallet to cover transaction fees.");
    if (!required)
        return QStringLiteral("Insufficient ETH for gas fees. ") + advice;
    // Wei as ETH with 8 decimals, the last one rounded.
    auto eth = [](const BigInt& wei) {
        const BigInt units = (wei + BigInt(5000000000)) / BigInt(10000000000);
        const QString digits = QString::fromStdString(units.str()).rightJustified(9, u'0');
        return digits.left(digits.size() - 8) + u'.' + digits.right(8);
    };
    return QStringLiteral("Insufficient ETH for gas fees. Required: ~%1 ETH, Available: %2 ETH. ")
               .arg(eth(*required), eth(available)) +
           advice;
}

// ---- addresses ----

EVMChainWalletAddresses::EVMChainWalletAddresses(std::shared_ptr<WalletInfo> walletInfo,
                                                 std::function<int()> chainId)
    : WalletAddresses(std::move(walletInfo)), m_chainId(std::move(chainId)) {}

void EVMChainWalletAddresses::setAddress(const QString& address) {
    reactive::runInAction([&] { addressValue.set(address); });
}

QCoro::Task<void> EVMChainWalletAddresses::init() {
    setAddress(walletInfo()->address);
    co_await updateAddressesInBox();
}

QCoro::Task<void> EVMChainWalletAddresses::updateAddressesInBox() {
    reactive::runInAction([&] {
        addressesMap.clear();
        addressesMap.set(address(), QString());
    });
    saveAddressesInBox();
    co_return;
}

std::shared_ptr<PaymentURI> EVMChainWalletAddresses::getPaymentUri(const QString& amount) {
    return std::make_shared<ERC681URI>(address(), amount, m_chainId(), std::nullopt, 18);
}

// ---- construction, files ----

EVMChainWallet::EVMChainWallet(std::shared_ptr<WalletInfo> walletInfo, Keys keys, QString password,
                               std::shared_ptr<EncryptionFileUtils> encryption, int chainId,
                               std::optional<BigInt> initialBalance)
    : WalletBase(walletInfo, walletInfo->derivationInfo, walletInfo->type, walletInfo->hardwareWalletType),
      selectedChainId(reactive::Name("EVMChainWalletBase.selectedChainId"), chainId), m_keys(std::move(keys)),
      m_password(std::move(password)), m_encryption(std::move(encryption)),
      m_client(EVMChainClientFactory::createClient(chainId)),
      m_addresses(walletInfo, [this] { return selectedChainId.get(); }) {
    syncStatus.setName(reactive::Name("EVMChainWalletBase.syncStatus"));
    balance.setName(reactive::Name("EVMChainWalletBase.balance"));
    syncStatus.set(std::make_shared<NotConnectedSyncStatus>());
    balance.set(currency(), balanceOf(initialBalance.value_or(0), currency()));
    m_history = std::make_shared<EVMChainTransactionHistory>(walletInfo, m_password, m_encryption,
                                                             [this] { return selectedChainId.get(); });
    setTransactionHistory(m_history);
}

EVMChainWallet::~EVMChainWallet() {
    *m_alive = false;
    if (m_timer)
        m_timer->stop();
}

const ChainConfig* EVMChainWallet::selectedChainConfig() const {
    return EvmChainRegistry::instance().getChainConfig(selectedChainId.get());
}

CryptoCurrency::Ptr EVMChainWallet::currency() const {
    const ChainConfig* config = selectedChainConfig();
    return config ? config->nativeCurrency : WalletBase::currency();
}

bool EVMChainWallet::hasPriorityFee() const {
    return evmchain::hasPriorityFee(selectedChainId.get());
}

EVMChainTransactionHistory& EVMChainWallet::history() const {
    return *m_history;
}

qvcommon::SecureBytes EVMChainWallet::getPrivateKey(const Keys& keys) {
    if (keys.privateKey && !keys.privateKey->isEmpty()) {
        QString hex = keys.privateKey->trimmed();
        if (hex.startsWith(QStringLiteral("0x")))
            hex = hex.mid(2);
        return qvcommon::toSecure(qvcommon::fromHex(hex.toStdString()));
    }
    const QByteArray words = keys.mnemonic.value_or(QString()).toUtf8();
    const QByteArray passphrase = keys.passphrase.value_or(QString()).toUtf8();
    const qvcommon::SecureBytes seed =
        qvcommon::bip39::toSeed(std::string_view(words.constData(), words.size()),
                                std::string_view(passphrase.constData(), passphrase.size()));
    // Always this path: the derivation stored with the wallet does not apply to software keys.
    return qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath("m/44'/60'/0'/0/0").privateKey();
}

QCoro::Task<std::unique_ptr<EVMChainWallet>>
EVMChainWallet::open(QString name, QString password, std::shared_ptr<WalletInfo> walletInfo,
                     std::shared_ptr<EncryptionFileUtils> encryption) {
    const WalletType type = walletInfo->type;
    const bool hasKeysFile = WalletKeysFile::hasKeysFile(name, type);
    const QString path = pathForWallet(name, type);
    QJsonObject content;
    try {
        const QString text = co_await encryption->read(path, password);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw FormatException(QStringLiteral("The wallet file holds no JSON object"));
        content = doc.object();
    } catch (const std::exception& e) {
        // The keys file alone reopens the wallet (at zero, on its type's chain).
        if (!hasKeysFile)
            throw;
        printV(QStringLiteral("EVM wallet file of %1 does not read, opening from its keys: %2")
                   .arg(name, text(e)));
        content = {};
    }

    Keys keys;
    if (hasKeysFile) {
        const WalletKeysData data = co_await WalletKeysFile::readKeysFile(name, type, password, encryption);
        keys = {data.mnemonic, data.privateKey, data.passphrase};
    } else {
        auto optionalText = [&](const char* key) -> std::optional<QString> {
            const QJsonValue v = content.value(QLatin1String(key));
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        keys = {optionalText("mnemonic"), optionalText("private_key"), optionalText("passphrase")};
    }

    const ChainConfig* typeChain = EvmChainRegistry::instance().getChainConfigByWalletType(type);
    if (!typeChain)
        throw BadWalletTypeException(QStringLiteral("Chain config not found for wallet type: ") +
                                     enumToString(type));
    const QJsonValue saved = content.value(QStringLiteral("selected_chain_id"));
    const int chainId = saved.isDouble() ? saved.toInt() : typeChain->chainId;
    if (!EvmChainRegistry::instance().getChainConfig(chainId))
        throw BadChainIdException(QStringLiteral("Chain config not found for chainId: %1").arg(chainId));
    const BigInt initial = readBalanceRecord(content.value(QStringLiteral("balance")));
    co_return std::make_unique<EVMChainWallet>(walletInfo, keys, password, encryption, chainId, initial);
}

QCoro::Task<void> EVMChainWallet::init() {
    if (m_signer)
        throw std::logic_error("an EVM wallet is initialised once");
    co_await m_addresses.init();
    co_await m_history->init();
    initErc20Tokens();
    checkForExistingScamTokens();
    if (const std::optional<HardwareWalletType> device = hardwareWalletType()) {
        // The device holds the key: the stored address is the account's, and the device is attached
        // later through the proxy.
        const QString stored = walletInfo()->address;
        switch (*device) {
        case HardwareWalletType::ledger:
            m_signer = std::make_shared<EvmLedgerCredentials>(stored);
            break;
        case HardwareWalletType::bitbox:
            m_signer = std::make_shared<EvmBitboxCredentials>(stored);
            break;
        case HardwareWalletType::trezor:
            m_signer = std::make_shared<EvmTrezorCredentials>(stored);
            break;
        default:
            throw UnimplementedError(QStringLiteral("EVM wallets cannot be kept on this kind of device"));
        }
        m_addresses.setAddress(stored);
    } else {
        const qvcommon::SecureBytes key = getPrivateKey(m_keys);
        m_signer = std::make_shared<EvmKeySigner>(key);
        m_addresses.setAddress(QString::fromStdString(toChecksumAddress(m_signer->address())));
    }
    if (!balance.contains(currency()))
        balance.set(currency(), balanceOf(0, currency()));
    co_await save();
}

std::optional<QString> EVMChainWallet::privateKey() const {
    auto keySigner = std::dynamic_pointer_cast<EvmKeySigner>(m_signer);
    if (!keySigner)
        return std::nullopt;
    return QString::fromStdString(qvcommon::toHex(keySigner->privateKey()));
}

WalletKeysData EVMChainWallet::walletKeysData() const {
    WalletKeysData data;
    data.privateKey = privateKey();
    data.mnemonic = m_keys.mnemonic;
    data.passphrase = m_keys.passphrase;
    return data;
}

QString EVMChainWallet::toJSON() const {
    auto optional = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    const auto entry = balance.get(currency());
    const BigInt wei = entry ? (*entry)->available().amount() : BigInt(0);
    const QString balanceRecord = orderedJsonText({{kBalanceInWei, QString::fromStdString(wei.str())}});
    const std::optional<QString> key = privateKey();
    return orderedJsonText({{QStringLiteral("mnemonic"), optional(m_keys.mnemonic)},
                            {QStringLiteral("private_key"), optional(key)},
                            {QStringLiteral("balance"), balanceRecord},
                            {QStringLiteral("passphrase"), optional(m_keys.passphrase)},
                            {QStringLiteral("selected_chain_id"), selectedChainId.get()}});
}

QCoro::Task<void> EVMChainWallet::save() {
    if (!WalletKeysFile::hasKeysFile(walletInfo()->name, type())) {
        co_await WalletKeysFile::saveKeysFile(*this, m_password, m_encryption);
        co_await WalletKeysFile::saveKeysFile(*this, m_password, m_encryption, true);
    }
    co_await m_addresses.updateAddressesInBox();
    const QString path = pathForWallet(walletInfo()->name, type());
    const QString content = toJSON();
    co_await m_encryption->write(path, m_password, content);
    co_await m_history->save();
}

QCoro::Task<void> EVMChainWallet::changePassword(QString password) {
    m_password = password;
    m_history = std::make_shared<EVMChainTransactionHistory>(walletInfo(), m_password, m_encryption,
                                                             [this] { return selectedChainId.get(); });
    co_await m_history->init();
    co_await WalletKeysFile::saveKeysFile(*this, m_password, m_encryption);
    co_await WalletKeysFile::saveKeysFile(*this, m_password, m_encryption, true);
    co_await save();
}

// ---- connection and sync ----

QCoro::Task<void> EVMChainWallet::connectToNode(std::shared_ptr<Node> node) {
    const reactive::AsyncAction action(reactive::Name("EVMChainWalletBase.connectToNode"));
    reactive::runInAction([&] { syncStatus.set(std::make_shared<ConnectingSyncStatus>()); });
    m_refusedNode.reset();
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<EVMChainClient> client = m_client;
    bool connected = node && client && client->connect(*node);
    if (connected) {
        // A node of another chain would show that chain's balances as this one's: it is refused before
        // anything is read from it. A node that does not answer now is asked again before any signing.
        try {
            co_await client->verifyChainId();
        } catch (const EvmWrongChainException& e) {
            printV(QStringLiteral("EVM node refused: %1").arg(e.message()));
            if (!*alive)
                co_return;
            client->stop();
            if (m_timer)
                m_timer->stop();
            m_refusedNode = e.message();
            connected = false;
        } catch (const std::exception& e) {
            printV(QStringLiteral("EVM node did not give its chain ID: %1").arg(text(e)));
        }
        if (!*alive)
            co_return;
    }
    if (connected)
        setTransactionUpdateTimer();
    reactive::runInAction([&] {
        if (connected)
            syncStatus.set(std::make_shared<ConnectedSyncStatus>());
        else
            syncStatus.set(std::make_shared<FailedSyncStatus>(m_refusedNode));
    });
}

QCoro::Task<void> EVMChainWallet::startSync() {
    const reactive::AsyncAction action(reactive::Name("EVMChainWalletBase.startSync"));
    reactive::runInAction([&] { syncStatus.set(std::make_shared<AttemptingSyncStatus>()); });
    bool synced = false;
    try {
        const bool healthy = co_await checkNodeHealth();
        if (healthy) {
            co_await updateBalance();
            const EVMChainTransactionPriority* priority =
                hasPriorityFee() ? &EVMChainTransactionPriority::medium() : nullptr;
            // History and fee estimates run at the same time; both are awaited before the sync counts.
            QCoro::Task<void> history = updateTransactionsHistory();
            QCoro::Task<void> fees = getEstimatedFees(priority);
            std::exception_ptr failure;
            co_await settle(history, failure);
            co_await settle(fees, failure);
            if (failure)
                std::rethrow_exception(failure);
            synced = true;
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM sync failed: %1").arg(text(e)));
    }
    reactive::runInAction([&] {
        if (synced)
            syncStatus.set(std::make_shared<SyncedSyncStatus>());
        else
            syncStatus.set(std::make_shared<FailedSyncStatus>(m_refusedNode));
    });
}

const QString& EVMChainWallet::usdcContractAddress(int chainId) {
    static const QString none;
    static const std::vector<std::pair<int, QString>> table = {
        {1, QStringLiteral("0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48")},
        {56, QStringLiteral("0x8ac76a51cc950d9822d68b83fe1ad97b32cd580d")},
        {137, QStringLiteral("0x2791bca1f2de4661ed88a30c99a7a9449aa84174")},
        {4663, QStringLiteral("0x5fc5360d0400a0fd4f2af552add042d716f1d168")},
        {8453, QStringLiteral("0x833589fcd6edb6e08f4c7c32d4f71b54bda02913")},
        {42161, QStringLiteral("0xaf88d065e77c8cC2239327C5EDb3A432268e5831")},
    };
    for (const auto& [id, contract] : table) {
        if (id == chainId)
            return contract;
    }
    return none;
}

QCoro::Task<bool> EVMChainWallet::checkNodeHealth() {
    if (!m_signer || !m_client || !m_client->getWeb3Client())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<EVMChainClient> client = m_client;
    try {
        co_await client->verifyChainId();
    } catch (const EvmWrongChainException& e) {
        printV(QStringLiteral("EVM node refused: %1").arg(e.message()));
        if (*alive && client == m_client) {
            client->stop();
            if (m_timer)
                m_timer->stop();
            m_refusedNode = e.message();
        }
        co_return false;
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM node health check failed: %1").arg(text(e)));
        co_return false;
    }
    if (!*alive || client != m_client)
        co_return false;
    try {
        co_await m_client->getBalance(lowerAddress(*m_signer));
        const QString& usdc = usdcContractAddress(selectedChainId.get());
        if (!usdc.isEmpty()) {
            ERC20 token(usdc, *m_client->getWeb3Client(), selectedChainId.get());
            co_await token.balanceOf(lowerAddress(*m_signer));
        }
        co_return true;
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM node health check failed: %1").arg(text(e)));
        co_return false;
    }
}

BigInt EVMChainWallet::nativeBalance() const {
    const auto entry = balance.get(currency());
    return entry ? (*entry)->available().amount() : BigInt(0);
}

QCoro::Task<BigInt> EVMChainWallet::fetchNativeBalance() {
    const BigInt kept = nativeBalance();
    if (!m_signer || !m_client || !m_client->getWeb3Client())
        co_return kept;
    try {
        co_return co_await m_client->getBalance(lowerAddress(*m_signer));
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM balance read failed: %1").arg(text(e)));
        co_return kept;
    }
}

QCoro::Task<void> EVMChainWallet::updateBalance() {
    const int chainId = selectedChainId.get();
    const std::shared_ptr<bool> alive = m_alive;
    const BigInt wei = co_await fetchNativeBalance();
    if (!*alive)
        co_return;
    // A chain switch during the read: the amount belongs to the chain that was left.
    if (chainId != selectedChainId.get())
        co_return;
    reactive::runInAction([&] { balance.set(currency(), balanceOf(wei, currency())); });
    co_await fetchErc20Balances();
    if (!*alive || chainId != selectedChainId.get())
        co_return;
    co_await save();
}

QCoro::Task<void> EVMChainWallet::selectChain(int chainId, std::shared_ptr<Node> node) {
    const reactive::AsyncAction action(reactive::Name("EVMChainWalletBase.selectChain"));
    if (!EvmChainRegistry::instance().getChainConfig(chainId))
        throw BadChainIdException(QStringLiteral("Chain config not found for chainId: %1").arg(chainId));
    if (chainId == selectedChainId.get())
        co_return;
    if (m_client)
        m_client->stop();
    reactive::runInAction([&] {
        balance.clear();
        selectedChainId.set(chainId);
        historyStatus.set(EvmHistoryStatus::idle);
        historyHasMore.set(false);
    });
    m_client = EVMChainClientFactory::createClient(chainId);
    initErc20Tokens();
    co_await connectToNode(node);
    co_await m_history->init();
    co_await save();
    co_await startSync();
}

QCoro::Task<void> EVMChainWallet::close(bool) {
    if (m_client)
        m_client->stop();
    if (m_timer)
        m_timer->stop();
    co_return;
}

QCoro::Task<void> EVMChainWallet::rescan(int) {
    // An account-based chain has nothing to rescan: every read asks the node for the current state.
    co_return;
}

// ---- history ----

void EVMChainWallet::setHistoryStatus(EvmHistoryStatus status, std::optional<EvmHistoryFailure> failure) {
    reactive::runInAction([&] {
        historyStatus.set(status);
        historyFailure.set(failure);
    });
}

bool EVMChainWallet::checkIfScanProviderIsEnabled() const {
    QString key;
    switch (selectedChainId.get()) {
    case 56:
        key = QStringLiteral("use_bscscan");
        break;
    case 137:
        key = QStringLiteral("use_polygonscan");
        break;
    case 4663:
        key = QStringLiteral("use_robinhood_scan");
        break;
    case 8453:
        key = QStringLiteral("use_base_scan");
        break;
    case 42161:
        key = QStringLiteral("use_arbitrum_scan");
        break;
    default:
        key = QStringLiteral("use_etherscan");
    }
    if (!preferenceReader)
        return true;
    try {
        return preferenceReader(key).value_or(true);
    } catch (const std::exception& e) {
        printV(QStringLiteral("Could not read the %1 preference: %2").arg(key, text(e)));
        return false;
    }
}

std::optional<QString> EVMChainWallet::labelForInput(const QString& input, const BigInt& value) {
    if (input.isEmpty() || input == QStringLiteral("0x"))
        return QString();
    static const std::vector<std::pair<QString, QString>> labels = {
        {QStringLiteral("0x095ea7b3"), QStringLiteral("approval")},
        {QStringLiteral("0xa9059cbb"), QStringLiteral("transfer")},
        {QStringLiteral("0x23b872dd"), QStringLiteral("transferFrom")},
        {QStringLiteral("0x9be111d1"), QStringLiteral("smartSwap")},
        {QStringLiteral("0x5327a3d2"), QStringLiteral("crossChainSwap")},
        {QStringLiteral("0x205030b2"), QStringLiteral("routerExecution")},
        {QStringLiteral("0x5ad29efa"), QStringLiteral("relayedExecution")},
        {QStringLiteral("0x574da717"), QStringLiteral("transferOut")},
        {QStringLiteral("0x2e1a7d4d"), QStringLiteral("withdraw")},
        {QStringLiteral("0x7ff36ab5"), QStringLiteral("swapExactETHForTokens")},
        {QStringLiteral("0x40c10f19"), QStringLiteral("mint")},
        {QStringLiteral("0x44bc937b"), QStringLiteral("depositWithExpiry")},
        {QStringLiteral("0xd0e30db0"), QStringLiteral("deposit")},
        {QStringLiteral("0xe8e33700"), QStringLiteral("addLiquidity")},
        {QStringLiteral("0xd505accf"), QStringLiteral("permit")},
    };
    std::optional<QString> label;
    if (input.size() >= 10) {
        const QString selector = input.left(10).toLower();
        for (const auto& [s, l] : labels) {
            if (s == selector)
                label = l;
        }
        if (value == 0 && (!label || label->isEmpty()))
            label = QStringLiteral("contractInteraction");
    }
    return label;
}

std::shared_ptr<EVMChainTransactionInfo> EVMChainWallet::rowOf(const EVMChainTransactionModel& record,
                                                               const QString& address) const {
    auto row = std::make_shared<EVMChainTransactionInfo>();
    const int decimals = record.tokenDecimal.value_or(18);
    Erc20Token::Args args;
    args.contractAddress = record.contractAddress;
    args.decimal = decimals;
    args.symbol = record.tokenSymbol;
    row->setAmount(Money(record.value, std::make_shared<Erc20Token>(args)));
    row->setDirection(record.from.toLower() == address ? TransactionDirection::outgoing
                                                       : TransactionDirection::incoming);
    row->setFee(Money(BigInt(record.gasUsed) * record.gasPrice, currency()));
    row->setId(record.hash);
    row->setHeight(int(std::min<qint64>(record.blockNumber, std::numeric_limits<int>::max())));
    row->setDate(record.date);
    row->setConfirmations(int(std::min<qint64>(record.confirmations, std::numeric_limits<int>::max())));
    row->setTo(record.to);
    row->setFrom(record.from);
    row->setEvmSignatureName(record.evmSignatureName);
    row->contractAddress = record.contractAddress;
    row->chainId = record.chainId;
    row->exponent = decimals;
    row->setIsPending(false);
    row->tokenSymbol = record.tokenSymbol;
    return row;
}

QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> EVMChainWallet::fetchTransactions() {
    if (!checkIfScanProviderIsEnabled())
        co_return std::vector<std::shared_ptr<TransactionInfo>>();
    if (!m_signer || !m_client)
        throw NotConnectedException();
    const QString address = lowerAddress(*m_signer);
    std::vector<QString> tokens;
    for (const auto& key : balance.keys()) {
        if (auto token = std::dynamic_pointer_cast<const Erc20Token>(key))
            tokens.push_back(token->contractAddress());
    }
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<EVMChainClient> client = m_client;
    std::vector<EVMChainTransactionModel> records;
    if (client->chainId() == 56) {
        CorvaneHistoryClient service(client->httpClient(), 10);
        const CorvaneHistorySnapshot snapshot = co_await service.fetch(address);
        if (!*alive || selectedChainId.get() != client->chainId())
            co_return std::vector<std::shared_ptr<TransactionInfo>>();
        for (const EVMChainTransactionModel& row : snapshot.rows) {
            if (row.evmSignatureName == QStringLiteral("corvaneReward") || row.from.toLower() == address ||
                row.value >= BigInt("10000000000000"))
                records.push_back(row);
        }
        for (const EVMChainTransactionModel& row : snapshot.tokenRows) {
            const QString contract = row.contractAddress.toLower();
            if (std::any_of(tokens.begin(), tokens.end(),
                            [&](const QString& t) { return t.toLower() == contract; }))
                records.push_back(row);
        }
        reactive::runInAction([&] { historyHasMore.set(snapshot.hasMore); });
        m_pendingHistoryStatus = snapshot.stale ? EvmHistoryStatus::stale : EvmHistoryStatus::partial;
    } else {
        records = co_await client->fetchTransactions(address);
        if (!*alive)
            co_return std::vector<std::shared_ptr<TransactionInfo>>();
        const std::vector<EVMChainTransactionModel> internal =
            co_await client->fetchInternalTransactions(address);
        for (const QString& contract : tokens) {
            const std::vector<EVMChainTransactionModel> transfers =
                co_await client->fetchTransactions(address, contract);
            records.insert(records.end(), transfers.begin(), transfers.end());
        }
        if (!*alive)
            co_return std::vector<std::shared_ptr<TransactionInfo>>();
        records.insert(records.end(), internal.begin(), internal.end());
        reactive::runInAction([&] { historyHasMore.set(false); });
    }

    for (EVMChainTransactionModel& record : records) {
        if (record.contractAddress.isEmpty() && record.evmSignatureName != QStringLiteral("corvaneReward"))
            record.evmSignatureName = labelForInput(record.input, record.value);
    }
    std::vector<QString> order;
    std::map<QString, std::shared_ptr<EVMChainTransactionInfo>> rows;
    for (const EVMChainTransactionModel& record : records) {
        if (record.isError)
            continue;
        auto row = rowOf(record, address);
        const auto stored = m_history->transactions.get(record.hash);
        const bool storedIncoming = stored && (*stored)->direction() == TransactionDirection::incoming;
        const bool isOutgoing = row->direction() == TransactionDirection::outgoing;
        auto current = rows.find(record.hash);
        if (storedIncoming && isOutgoing) {
            if (current == rows.end())
                order.push_back(record.hash);
            rows[record.hash] = std::dynamic_pointer_cast<EVMChainTransactionInfo>(*stored);
            continue;
        }
        if (current == rows.end()) {
            order.push_back(record.hash);
            rows[record.hash] = row;
            continue;
        }
        const auto& kept = current->second;
        const bool keptOutgoing = kept->direction() == TransactionDirection::outgoing;
        const bool rowIsToken = row->contractAddress && !row->contractAddress->isEmpty();
        const bool keptIsNative = !kept->contractAddress || kept->contractAddress->isEmpty();
        if ((!isOutgoing && keptOutgoing) || (isOutgoing && keptOutgoing && rowIsToken && keptIsNative) ||
            kept->isPending())
            current->second = row;
    }
    std::vector<std::shared_ptr<TransactionInfo>> out;
    out.reserve(order.size());
    for (const QString& hash : order) {
        if (rows[hash])
            out.push_back(rows[hash]);
    }
    co_return out;
}

QCoro::Task<void> EVMChainWallet::updateTransactionsHistory() {
    if (m_isTransactionUpdating)
        co_return;
    m_isTransactionUpdating = true;
    const std::shared_ptr<bool> alive = m_alive;
    co_await readExplorerHistory();
    if (!*alive)
        co_return;
    // With or without an explorer, the wallet's own broadcasts are followed on its node.
    try {
        co_await followOwnTransactions();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Following the wallet's transactions failed: %1").arg(text(e)));
    }
    if (*alive)
        m_isTransactionUpdating = false;
}

QCoro::Task<void> EVMChainWallet::readExplorerHistory() {
    const int chainId = selectedChainId.get();
    const std::shared_ptr<bool> alive = m_alive;
    try {
        if (!checkIfScanProviderIsEnabled()) {
            if (chainId == selectedChainId.get())
                setHistoryStatus(EvmHistoryStatus::disabled);
            co_return;
        }
        setHistoryStatus(EvmHistoryStatus::loading);
        m_pendingHistoryStatus = EvmHistoryStatus::ready;
        const std::vector<std::shared_ptr<TransactionInfo>> rows = co_await fetchTransactions();
        if (!*alive || chainId != selectedChainId.get())
            co_return;
        // Rows of another chain go; this chain's rows that the fetch did not return stay.
        for (const auto& [id, row] : m_history->transactions.entries()) {
            auto evmRow = std::dynamic_pointer_cast<EVMChainTransactionInfo>(row);
            if (!evmRow || evmRow->chainId != chainId)
                m_history->transactions.remove(id);
        }
        m_history->addMany(rows);
        co_await m_history->save();
        if (!*alive)
            co_return;
        if (chainId == selectedChainId.get())
            setHistoryStatus(m_pendingHistoryStatus);
    } catch (const EvmHistoryException& e) {
        printV(QStringLiteral("EVM history update failed: %1").arg(e.message()));
        if (*alive && chainId == selectedChainId.get())
            setHistoryStatus(EvmHistoryStatus::unavailable, e.failure());
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM history update failed: %1").arg(text(e)));
        if (*alive && chainId == selectedChainId.get())
            setHistoryStatus(EvmHistoryStatus::unavailable, EvmHistoryFailure::unavailable);
    }
}

QCoro::Task<void> EVMChainWallet::followOwnTransactions() {
    const std::shared_ptr<EVMChainClient> client = m_client;
    if (!m_signer || !client || !client->getWeb3Client())
        co_return;
    const int chainId = selectedChainId.get();
    std::vector<std::shared_ptr<EVMChainTransactionInfo>> waiting;
    for (const auto& [id, row] : m_history->transactions.entries()) {
        auto evmRow = std::dynamic_pointer_cast<EVMChainTransactionInfo>(row);
        if (evmRow && evmRow->chainId == chainId && evmRow->isPending() &&
            evmRow->direction() == TransactionDirection::outgoing)
            waiting.push_back(evmRow);
    }
    if (waiting.empty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const QString address = lowerAddress(*m_signer);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const BigInt head = co_await client->getBlockNumber();
    std::optional<BigInt> minedCount;
    std::vector<std::shared_ptr<TransactionInfo>> changed;
    for (const auto& row : waiting) {
        const EVMChainClient::TransactionFollowUp seen = co_await client->followTransaction(row->id());
        if (!*alive || chainId != selectedChainId.get() || client != m_client)
            co_return;
        // A copy, so that the history's observers see the row change.
        auto updated = std::make_shared<EVMChainTransactionInfo>(*row);
        switch (seen.state) {
        case EVMChainClient::TransactionFollowUp::State::mined: {
            updated->setIsPending(false);
            updated->setHeight(int(std::min<BigInt>(seen.blockNumber, std::numeric_limits<int>::max())));
            const BigInt depth = head >= seen.blockNumber ? head - seen.blockNumber + 1 : BigInt(1);
            updated->setConfirmations(int(std::min<BigInt>(depth, std::numeric_limits<int>::max())));
            if (seen.fee)
                updated->setFee(Money(*seen.fee, currency()));
            if (!seen.succeeded)
                updated->additionalInfo().insert(QStringLiteral("isFailed"), true);
            break;
        }
        case EVMChainClient::TransactionFollowUp::State::waiting:
            if (updated->nonce == seen.nonce)
                continue;
            updated->nonce = seen.nonce;
            break;
        case EVMChainClient::TransactionFollowUp::State::unknown: {
            if (!updated->nonce)
                updated->nonce = client->signedNonce(updated->id());
            bool dropped = false;
            if (updated->nonce) {
                // Its nonce taken by another mined transaction: this one can never be mined.
                if (!minedCount)
                    minedCount = co_await client->getMinedTransactionCount(address);
                if (!*alive || chainId != selectedChainId.get() || client != m_client)
                    co_return;
                dropped = *minedCount > *updated->nonce;
            } else {
                // No nonce to judge by (a row from before it was kept): the node has not known it for long.
                dropped =
                    updated->date().isValid() && updated->date().secsTo(now) > kUnknownTransactionLimitSecs;
            }
            if (!dropped && updated->nonce == row->nonce)
                continue;
            if (dropped) {
                updated->setIsPending(false);
                updated->additionalInfo().insert(QStringLiteral("isDropped"), true);
            }
            break;
        }
        }
        changed.push_back(updated);
    }
    if (changed.empty())
        co_return;
    m_history->addMany(changed);
    co_await m_history->save();
}

void EVMChainWallet::updateScanProviderUsageState(bool enabled) {
    if (!enabled)
        return;
    [](EVMChainWallet* w) -> QCoro::Task<void> { co_await w->updateTransactionsHistory(); }(this);
    setTransactionUpdateTimer();
}

QCoro::Task<void> EVMChainWallet::removeTokenTransactionsInHistory(const Erc20Token& token) {
    const QString symbol = token.title();
    reactive::runInAction([&] {
        for (const auto& [id, row] : m_history->transactions.entries()) {
            auto evmRow = std::dynamic_pointer_cast<EVMChainTransactionInfo>(row);
            if (evmRow && evmRow->tokenSymbol == symbol)
                m_history->transactions.remove(id);
        }
    });
    co_await m_history->save();
}

void EVMChainWallet::setTransactionUpdateTimer() {
    if (m_timer)
        m_timer->stop();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(std::chrono::seconds(20));
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        // Neither is awaited: the next tick comes whatever they take.
        [](EVMChainWallet* w) -> QCoro::Task<void> { co_await w->updateTransactionsHistory(); }(this);
        [](EVMChainWallet* w) -> QCoro::Task<void> { co_await w->updateBalance(); }(this);
    });
    m_timer->start();
}

// ---- fees ----

QCoro::Task<GasParamsHandler> EVMChainWallet::calculateActualEstimatedFeeForCreateTransaction(
    Money amount, std::optional<QString> contractAddress, const EVMChainTransactionPriority* priority,
    QString to, std::optional<qvcommon::Bytes> data) {
    try {
        if (!m_signer || !m_client)
            throw NotConnectedException();
        const std::optional<BigInt> baseFee = co_await m_client->getGasBaseFee();
        const BigInt gasPrice = co_await m_client->getGasUnitPrice();
        if (gasPrice < 1) {
            printV(
                QStringLiteral("Invalid gas price received: %1").arg(QString::fromStdString(gasPrice.str())));
            throw EVMChainTransactionFeesException(kFeesFailed);
        }
        const int chainId = selectedChainId.get();
        const BigInt tip = hasPriorityFee() ? getTotalPriorityFee(chainId, priority) : BigInt(0);
        const BigInt price = bufferedGasPrice(chainId, gasPrice, baseFee, tip);
        const BigInt value = baseUnits(amount, amount.currency()->decimals());
        const BigInt units = co_await m_client->getEstimatedGasUnitsForTransaction(
            lowerAddress(*m_signer), to, value, contractAddress, data);
        co_return GasParamsHandler{units, units * price, price, price};
    } catch (const EVMChainTransactionFeesException& e) {
        printV(QStringLiteral("Error calculating estimated fee: %1").arg(text(e)));
        throw;
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error calculating estimated fee: %1").arg(text(e)));
        throw EVMChainTransactionFeesException(QStringLiteral("Failed to calculate transaction fees: ") +
                                               text(e));
    }
}

QCoro::Task<void> EVMChainWallet::getEstimatedFees(const EVMChainTransactionPriority* priority) {
    const int chainId = selectedChainId.get();
    const BigInt tip = hasPriorityFee() ? getTotalPriorityFee(chainId, priority) : BigInt(0);
    BigInt nativeFee = 0;
    BigInt tokenFee = 0;
    try {
        if (!m_signer || !m_client)
            throw NotConnectedException();
        const BigInt gasPrice = co_await m_client->getGasUnitPrice();
        const std::optional<BigInt> baseFee = co_await m_client->getGasBaseFee();
        const BigInt price = estimateGasPrice(chainId, gasPrice, baseFee, tip);
        const QString self = lowerAddress(*m_signer);
        const BigInt nativeUnits = co_await m_client->getEstimatedGasUnitsForTransaction(self, self, 0);
        nativeFee = nativeUnits * price;
        const QString& usdc = usdcContractAddress(chainId);
        const BigInt tokenUnits =
            usdc.isEmpty() ? nativeUnits
                           : co_await m_client->getEstimatedGasUnitsForTransaction(self, self, 0, usdc);
        tokenFee = tokenUnits * price;
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM fee estimate failed: %1").arg(text(e)));
    }
    if (chainId != selectedChainId.get())
        co_return;
    reactive::runInAction([&] {
        nativeTxEstimatedFee.set(QString::fromStdString(nativeFee.str()));
        erc20TxEstimatedFee.set(QString::fromStdString(tokenFee.str()));
    });
}

QCoro::Task<void> EVMChainWallet::updateEstimatedFeesParams(const TransactionPriority* priority) {
    co_await getEstimatedFees(dynamic_cast<const EVMChainTransactionPriority*>(priority));
}

qint64 EVMChainWallet::calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) {
    const std::optional<QString> fee = nativeTxEstimatedFee.get();
    bool ok = false;
    const qint64 wei = fee ? fee->toLongLong(&ok) : 0;
    return ok ? wei : 0;
}

// ---- sends ----

QCoro::Task<std::shared_ptr<PendingTransaction>>
EVMChainWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    auto request = std::dynamic_pointer_cast<const EVMChainTransactionCredentials>(credentials);
    if (!request || request->outputs.isEmpty() || !request->currency)
        throw TransactionGenerationException(QStringLiteral("Nothing to send"));
    // One transaction pays one recipient: several outputs would all go to the first one's address.
    if (request->outputs.size() > 1)
        throw TransactionGenerationException(
            QStringLiteral("An EVM transaction pays one recipient. Send to each recipient separately."));
    if (!m_signer || !m_client)
        throw TransactionGenerationException(QStringLiteral("Failed to create the transaction."));
    const OutputInfo& output = request->outputs.first();
    const std::optional<QString> data = output.memo ? memoCallData(*output.memo) : std::nullopt;

    const CryptoCurrency& selected = *request->currency;
    CryptoCurrency::Ptr txCurrency;
    for (const auto& key : balance.keys()) {
        if (key->title() == selected.title() &&
            (key->tag() == selected.tag() || key->tag() == selected.title())) {
            txCurrency = key;
            break;
        }
    }
    if (!txCurrency)
        throw TransactionGenerationException(
            QStringLiteral("Currency %1 %2 is not accessible in the wallet, try to enable it first.")
                .arg(selected.title(), selected.tag().value_or(QString())));
    const QString to =
        output.isParsedAddress && output.extractedAddress ? *output.extractedAddress : output.address;
    auto token = std::dynamic_pointer_cast<const Erc20Token>(txCurrency);
    const std::optional<QString> contract =
        token ? std::optional<QString>(token->contractAddress()) : std::nullopt;
    const CryptoCurrency::Ptr nativeCurrency = currency();
    const BigInt native = nativeBalance();
    const auto entry = balance.get(txCurrency);
    const BigInt available = entry ? (*entry)->available().amount() : BigInt(0);

    BigInt amount = output.sendAll ? (token ? available : BigInt(0))
                                   : baseUnits(output.cryptoAmount, txCurrency->decimals());
    // A memo's bytes cost gas: estimated without them, the node refuses the transaction as underpriced.
    // A token transfer carries the transfer call instead, so its memo is not estimated.
    std::optional<qvcommon::Bytes> memoBytes;
    if (data && !token)
        memoBytes = EVMChainClient::hexToBytes(*data);
    GasParamsHandler gas = co_await calculateActualEstimatedFeeForCreateTransaction(
        Money(amount, txCurrency), contract, request->priority, to, memoBytes);
    BigInt fee = gas.estimatedFeeInWei;
    if (output.sendAll && !token) {
        fee = sendAllFee(selectedChainId.get(), fee);
        amount = native - fee;
    }
    const QString insufficient =
        QStringLiteral("Transaction failed due to insufficient %1 balance to cover the fees.")
            .arg(nativeCurrency->title());
    if (fee > native)
        throw EVMChainTransactionFeesException(insufficient);
    if (available < amount || amount < 0)
        throw EVMChainTransactionCreationException(*txCurrency);
    if (!token && amount + fee > native)
        throw EVMChainTransactionFeesException(insufficient);

    // A Ledger shows a token transfer only once it has the token's description.
    if (auto ledger = std::dynamic_pointer_cast<EvmLedgerCredentials>(m_signer); ledger && contract)
        co_await ledger->provideERC20Info(*contract, selectedChainId.get());
    auto pending = co_await m_client->signTransaction(Money(amount, txCurrency), contract, txCurrency, data,
                                                      gas.estimatedGasUnits, Money(fee, nativeCurrency),
                                                      gas.gasPrice, gas.gasPrice, request->priority, m_signer,
                                                      to, request->useBlinkProtection);
    co_return pending;
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>> EVMChainWallet::createApprovalTransaction(
    Money amount, QString spender, const EVMChainTransactionPriority* priority, bool useBlinkProtection) {
    if (!m_signer || !m_client)
        throw TransactionGenerationException(QStringLiteral("Failed to create the transaction."));
    std::shared_ptr<const Erc20Token> token;
    for (const auto& key : balance.keys()) {
        if (key->title() == amount.currency()->symbol()) {
            token = std::dynamic_pointer_cast<const Erc20Token>(key);
            break;
        }
    }
    // A token the wallet does not list yet is approved by the amount's own token.
    if (!token)
        token = std::dynamic_pointer_cast<const Erc20Token>(amount.currency());
    if (!token)
        throw TransactionGenerationException(QStringLiteral("Only a token can be approved"));
    const QString contract = token->contractAddress();
    const BigInt units = baseUnits(amount, amount.currency()->decimals());
    const qvcommon::Bytes data =
        EVMChainClient::getEncodedDataForApprovalTransaction(contract, spender, units);
    GasParamsHandler gas = co_await calculateActualEstimatedFeeForCreateTransaction(
        Money::zero(currency()), contract, priority, contract, data);
    // An approval that the node does not estimate still needs room to run.
    const BigInt gasLimit = gas.estimatedGasUnits < 65000 ? BigInt(65000) : gas.estimatedGasUnits;
    co_return co_await m_client->signApprovalTransaction(
        amount, contract, gasLimit, Money(gas.estimatedFeeInWei, currency()), gas.gasPrice, gas.gasPrice,
        priority, m_signer, spender, useBlinkProtection);
}

QCoro::Task<std::optional<BigInt>> EVMChainWallet::getAllowance(QString contractAddress, QString spender) {
    try {
        if (!m_signer || !m_client || !m_client->getWeb3Client())
            throw NotConnectedException();
        ERC20 token(contractAddress, *m_client->getWeb3Client(), selectedChainId.get());
        const BigInt allowed = co_await token.allowance(lowerAddress(*m_signer), spender);
        co_return allowed;
    } catch (const std::exception& e) {
        printV(QStringLiteral("getAllowance error: %1").arg(text(e)));
        co_return std::nullopt;
    }
}

QCoro::Task<std::shared_ptr<Erc20Token>> EVMChainWallet::getErc20Token(QString contractAddress,
                                                                       std::optional<QString> chainName) {
    if (!m_client || !m_client->getWeb3Client())
        throw NotConnectedException();
    const std::shared_ptr<EVMChainClient> client = m_client; // kept across a chain switch during the reads
    std::shared_ptr<Erc20Token> token = co_await client->getErc20Token(contractAddress, chainName);
    co_return token;
}

QCoro::Task<bool> EVMChainWallet::isApprovalRequired(QString contractAddress, QString spender,
                                                     BigInt amount) {
    const QString contract = contractAddress.toLower();
    if (contract == QStringLiteral("0x0000000000000000000000000000000000000000") ||
        contract == QStringLiteral("0xeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee") || amount <= 0)
        co_return false;
    try {
        const std::optional<BigInt> allowed = co_await getAllowance(contractAddress, spender);
        if (!allowed) {
            printV(QStringLiteral("Could not fetch allowance for %1, assuming approval is required")
                       .arg(contractAddress));
            co_return true;
        }
        co_return *allowed < amount;
    } catch (const std::exception& e) {
        printV(QStringLiteral("approval-check error: %1").arg(text(e)));
        co_return true;
    }
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
EVMChainWallet::createCallDataTransaction(QString to, QString dataHex, Money value,
                                          const EVMChainTransactionPriority* priority,
                                          std::optional<QString> sourceTokenAddress,
                                          std::optional<BigInt> sourceTokenAmount, bool useBlinkProtection) {
    if (!m_signer || !m_client)
        throw TransactionGenerationException(QStringLiteral("Failed to create the transaction."));
    const CryptoCurrency::Ptr nativeCurrency = currency();
    const qvcommon::Bytes data = EVMChainClient::hexToBytes(dataHex);
    GasParamsHandler gas =
        co_await calculateActualEstimatedFeeForCreateTransaction(value, std::nullopt, priority, to, data);
    if (gas.estimatedGasUnits <= 0 || gas.estimatedFeeInWei <= 0 || gas.gasPrice <= 0 ||
        gas.maxFeePerGas <= 0)
        throw EVMChainTransactionFeesException(
            QStringLiteral("Failed to estimate network fees. Please try again."));
    const bool paysNative = value.currency()->raw() == nativeCurrency->raw();
    const BigInt needed =
        gas.estimatedFeeInWei + (paysNative ? baseUnits(value, nativeCurrency->decimals()) : BigInt(0));
    if (needed > nativeBalance())
        throw TransactionGenerationException(
            QStringLiteral("Not enough %1 to cover value and fees.").arg(nativeCurrency->title()));
    if (sourceTokenAddress && sourceTokenAmount && *sourceTokenAmount > 0) {
        const QString source = sourceTokenAddress->toLower();
        if (source != QStringLiteral("0x0000000000000000000000000000000000000000") &&
            source != QStringLiteral("0xeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee")) {
            std::shared_ptr<const Erc20Token> token;
            BigInt held = 0;
            for (const auto& [key, entry] : balance.entries()) {
                auto candidate = std::dynamic_pointer_cast<const Erc20Token>(key);
                if (candidate && candidate->contractAddress().toLower() == source) {
                    token = candidate;
                    held = entry->available().amount();
                    break;
                }
            }
            if (!token)
                throw TransactionGenerationException(
                    QStringLiteral("Insufficient token balance (Token not found in wallet)."));
            if (held < *sourceTokenAmount)
                throw TransactionGenerationException(
                    QStringLiteral("Insufficient %1 balance to cover the transaction amount.")
                        .arg(token->symbol()));
        }
    }
    co_return co_await m_client->signTransaction(value, std::nullopt, nativeCurrency, dataHex,
                                                 gas.estimatedGasUnits,
                                                 Money(gas.estimatedFeeInWei, nativeCurrency), gas.gasPrice,
                                                 gas.gasPrice, priority, m_signer, to, useBlinkProtection);
}

QCoro::Task<std::optional<EVMChainWallet::WalletConnectBufferedFeeData>>
EVMChainWallet::getWCBufferedFeeQuote(const TransactionPriority& priority) {
    // Read before the first suspension: the caller's priority need not outlive it, and the chain is the
    // one of the client asked.
    const auto* evmPriority = dynamic_cast<const EVMChainTransactionPriority*>(&priority);
    const int chainId = selectedChainId.get();
    try {
        if (!m_client)
            throw NotConnectedException();
        std::shared_ptr<EVMChainClient> client = m_client;
        // The client reports a missing or unreadable base fee as none.
        auto baseFeeRead = client->getGasBaseFee();
        const std::optional<BigInt> baseFee = co_await std::move(baseFeeRead);
        auto gasPriceRead = client->getGasUnitPrice();
        const BigInt gasPrice = co_await std::move(gasPriceRead);
        if (gasPrice < 1) {
            printV(QString::fromLatin1("WC fee quote: invalid gas price ") +
                   QString::fromStdString(gasPrice.str()));
            co_return std::nullopt;
        }
        const BigInt tip = evmPriority && evmchain::hasPriorityFee(chainId)
                               ? getTotalPriorityFee(chainId, evmPriority)
                               : BigInt(0);
        const BigInt maxFee = bufferedGasPrice(chainId, gasPrice, baseFee, tip);
        co_return WalletConnectBufferedFeeData{maxFee, tip, baseFee};
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("getWalletConnectBufferedFeeQuote: ") + text(e));
    }
    co_return std::nullopt;
}

// ---- messages ----

QCoro::Task<QString> EVMChainWallet::signMessage(QString message, std::optional<QString>) {
    if (!m_signer)
        throw QovaException(QStringLiteral("The wallet has no signer yet"));
    const QByteArray bytes = message.toUtf8();
    qvcommon::Bytes data(bytes.begin(), bytes.end());
    qvcommon::Bytes signature;
    if (auto key = std::dynamic_pointer_cast<EvmKeySigner>(m_signer)) {
        signature = key->signPersonalMessage(data);
    } else {
        auto device = std::dynamic_pointer_cast<CredentialsWithKnownAddress>(m_signer);
        signature = co_await device->signPersonalMessage(std::move(data));
    }
    co_return QString::fromStdString(qvcommon::toHex(signature));
}

QCoro::Task<bool> EVMChainWallet::verifyMessage(QString message, QString signature,
                                                std::optional<QString> address) {
    const QByteArray bytes = message.toUtf8();
    const bool valid =
        verifyPersonalMessage(qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                 std::size_t(bytes.size())),
                              signature.toStdString(), address.value_or(QString()).toStdString());
    co_return valid;
}

} // namespace qv::evmchain

namespace qv::evmchain {

// ---- tokens ----

namespace {

Erc20Token::Args argsOf(const Erc20Token& token) {
    Erc20Token::Args args;
    args.contractAddress = token.contractAddress();
    args.decimal = token.decimal();
    args.name = token.name();
    args.symbol = token.symbol();
    args.chainId = token.chainId();
    args.enabled = token.enabled();
    args.groups = token.groups();
    args.iconPath = token.iconPath();
    args.id = token.id();
    args.isPotentialScam = token.isPotentialScam();
    args.tag = token.tag();
    args.walletName = token.walletName();
    return args;
}

bool sameContract(const Erc20Token& token, const QString& lowerContract) {
    return token.contractAddress().toLower() == lowerContract;
}

} // namespace

std::shared_ptr<Erc20Token> EVMChainWallet::cachedToken(const QString& contractAddress) const {
    const QString lower = contractAddress.toLower();
    for (const auto& token : m_erc20Currencies) {
        if (sameContract(*token, lower))
            return token;
    }
    return nullptr;
}

void EVMChainWallet::upsertCachedToken(const std::shared_ptr<Erc20Token>& token) {
    const QString lower = token->contractAddress().toLower();
    m_erc20Currencies.removeIf([&](const auto& cached) { return sameContract(*cached, lower); });
    m_erc20Currencies.append(token);
}

void EVMChainWallet::removeTokenBalance(const QString& contractAddress) {
    const QString lower = contractAddress.toLower();
    reactive::runInAction([&] {
        for (const auto& key : balance.keys()) {
            auto token = std::dynamic_pointer_cast<const Erc20Token>(key);
            if (token && sameContract(*token, lower))
                balance.remove(key);
        }
    });
}

void EVMChainWallet::initErc20Tokens() {
    m_erc20Currencies = Erc20Token::getAllForWallet(walletInfo()->name, selectedChainId.get());
    addInitialTokens();
}

void EVMChainWallet::addInitialTokens() {
    const int chainId = selectedChainId.get();
    for (const auto& row : EVMChainDefaultTokens::getDefaultTokensByChainId(chainId)) {
        const auto cached = cachedToken(row->contractAddress());
        Erc20Token::Changes changes;
        changes.enabled = cached ? cached->enabled() : row->enabled();
        changes.walletName = walletInfo()->name;
        changes.chainId = chainId;
        auto token = row->copyWith(changes);
        token->save();
        upsertCachedToken(token);
    }
}

std::shared_ptr<Erc20Token> EVMChainWallet::createNewErc20TokenObject(const Erc20Token& token,
                                                                      std::optional<QString> iconPath,
                                                                      bool isPotentialScam) const {
    const int chainId = selectedChainId.get();
    Erc20Token::Args args;
    args.contractAddress = token.contractAddress();
    args.decimal = token.decimal();
    args.name = token.name();
    args.symbol = token.symbol();
    args.chainId = chainId;
    args.enabled = token.enabled();
    args.groups = EVMChainDefaultTokens::getDefaultGroupsByAddress(chainId, token.contractAddress());
    args.iconPath = std::move(iconPath);
    args.isPotentialScam = isPotentialScam;
    args.tag = token.tag().value_or(chainTagOf(chainId));
    args.walletName = walletInfo()->name;
    return std::make_shared<Erc20Token>(std::move(args));
}

QCoro::Task<std::shared_ptr<Erc20Token>>
EVMChainWallet::addErc20Token(std::shared_ptr<const Erc20Token> token) {
    const int chainId = selectedChainId.get();
    const bool scam = token->isPotentialScam() || isTokenPropertiesSuspicious(*token);
    // A suspected scam shows no icon: a borrowed logo is part of the disguise.
    std::optional<QString> icon;
    if (!scam) {
        if (token->iconPath() && !token->iconPath()->isEmpty())
            icon = token->iconPath();
        else if (auto known =
                     EVMChainDefaultTokens::getDefaultIconPathByAddress(chainId, token->contractAddress()))
            icon = known;
        else
            icon = currencyTableIconFor(token->symbol());
    }
    auto row = createNewErc20TokenObject(*token, icon, scam);
    if (row->enabled()) {
        if (!m_signer || !m_client || !m_client->getWeb3Client())
            throw NotConnectedException();
        const std::shared_ptr<bool> alive = m_alive;
        const std::shared_ptr<EVMChainClient> client = m_client;
        auto amount = co_await client->fetchERC20Balances(lowerAddress(*m_signer), row);
        if (!*alive)
            co_return row;
        row->save();
        // The chain was switched during the read: the row is stored for its chain, the new one's
        // cache and balances stay as they are.
        if (chainId != selectedChainId.get())
            co_return row;
        removeTokenBalance(row->contractAddress());
        reactive::runInAction([&] { balance.set(row, amount); });
    } else {
        row->save();
        removeTokenBalance(row->contractAddress());
    }
    upsertCachedToken(row);
    co_return row;
}

QCoro::Task<void> EVMChainWallet::deleteErc20Token(std::shared_ptr<const Erc20Token> token,
                                                   bool shouldUpdateBalance) {
    try {
        Erc20Token::deleteForWallet(walletInfo()->name, selectedChainId.get(), token->contractAddress());
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error deleting token: %1").arg(text(e)));
    }
    const QString lower = token->contractAddress().toLower();
    m_erc20Currencies.removeIf([&](const auto& cached) { return sameContract(*cached, lower); });
    removeTokenBalance(lower);
    co_await removeTokenTransactionsInHistory(*token);
    if (shouldUpdateBalance)
        [](EVMChainWallet* w) -> QCoro::Task<void> { co_await w->updateBalance(); }(this);
}

bool EVMChainWallet::isTokenMatchingChain(const Erc20Token& token) const {
    if (token.tag()) {
        if (const ChainConfig* config = EvmChainRegistry::instance().getChainConfigByTag(*token.tag()))
            return config->chainId == selectedChainId.get();
    }
    const CryptoCurrency::Ptr native = currency();
    if (!native->tag())
        return token.tag() == native->title();
    return token.tag().value_or(QString()).toLower() == native->tag()->toLower();
}

QCoro::Task<void> EVMChainWallet::fetchErc20Balances() {
    const int chainId = selectedChainId.get();
    const std::shared_ptr<bool> alive = m_alive;
    QSet<QString> cachedMatching;
    for (const auto& token : m_erc20Currencies) {
        if (isTokenMatchingChain(*token))
            cachedMatching.insert(token->contractAddress().toLower());
    }
    reactive::runInAction([&] {
        for (const auto& key : balance.keys()) {
            auto token = std::dynamic_pointer_cast<const Erc20Token>(key);
            if (token && !cachedMatching.contains(token->contractAddress().toLower()))
                balance.remove(key);
        }
    });
    const QList<std::shared_ptr<Erc20Token>> tokens = m_erc20Currencies;
    const std::shared_ptr<EVMChainClient> client = m_client;
    for (const auto& token : tokens) {
        if (!isTokenMatchingChain(*token)) {
            printV(QStringLiteral("NOTEE!!!: Token %1 is not matching the currency %2")
                       .arg(token->title(), currency()->title()));
            try {
                co_await deleteErc20Token(token, false);
            } catch (const std::exception& e) {
                removeTokenBalance(token->contractAddress());
                printV(QStringLiteral("Error deleting token %1: %2").arg(token->title(), text(e)));
            }
        } else if (!token->enabled()) {
            removeTokenBalance(token->contractAddress());
        } else {
            if (!m_signer || !client || !client->getWeb3Client())
                continue;
            try {
                auto amount = co_await client->fetchERC20Balances(lowerAddress(*m_signer), token);
                if (!*alive || chainId != selectedChainId.get())
                    co_return;
                // Only a token still in the list gets its balance: a delete during the read wins.
                if (cachedToken(token->contractAddress()) != token)
                    continue;
                reactive::runInAction([&] { balance.set(token, amount); });
            } catch (const std::exception& e) {
                if (!*alive)
                    co_return;
                printV(QStringLiteral("Token balance of %1 kept: %2").arg(token->title(), text(e)));
            }
        }
        if (!*alive || chainId != selectedChainId.get())
            co_return;
    }
}

bool EVMChainWallet::isTokenPropertiesSuspicious(const Erc20Token& token,
                                                 const TokenScamCheckSets* cached) const {
    if (cached)
        return evmchain::isTokenPropertiesSuspicious(token, currency()->title(), *cached);
    return evmchain::isTokenPropertiesSuspicious(token, currency()->title(),
                                                 TokenScamCheckSets::forChain(selectedChainId.get()));
}

QCoro::Task<MoralisDiscoveryResult> EVMChainWallet::discoverTokensFromMoralis() {
    MoralisDiscoveryResult result;
    const int chainId = selectedChainId.get();
    const QString address = m_signer ? lowerAddress(*m_signer) : m_addresses.address();
    const std::optional<QString> chainName = moralisChainName(chainId);
    if (address.isEmpty() || !chainName)
        co_return result;
    try {
        const std::shared_ptr<bool> alive = m_alive;
        const std::shared_ptr<EVMChainClient> client = m_client;
        if (!client)
            throw NotConnectedException();
        const QList<MoralisWalletTokenBalance> balances =
            co_await client->fetchWalletTokensFromMoralis(address, *chainName);
        // A chain switch or a closed wallet during the request: the records belong to what was left.
        if (!*alive || chainId != selectedChainId.get() || balances.isEmpty())
            co_return MoralisDiscoveryResult{};
        // Only the built-in tokens are re-enabled; on BNB Smart Chain only those on by default, since its
        // table also lists wrapped and bridged tokens a user may have switched off on purpose.
        QSet<QString> protectedContracts;
        for (const auto& row : EVMChainDefaultTokens::getDefaultTokensByChainId(chainId)) {
            if (chainId != 56 || row->enabled())
                protectedContracts.insert(row->contractAddress().toLower());
        }
        for (const MoralisWalletTokenBalance& record : balances) {
            const QString contract = record.tokenAddress.toLower();
            if (const std::shared_ptr<Erc20Token> cached = cachedToken(contract)) {
                if (!protectedContracts.contains(contract) || cached->enabled())
                    continue;
                Erc20Token::Changes on;
                on.enabled = true;
                const std::shared_ptr<Erc20Token> enabled = cached->copyWith(on);
                enabled->save();
                upsertCachedToken(enabled);
                co_await addErc20Token(enabled);
                if (!*alive || chainId != selectedChainId.get())
                    co_return MoralisDiscoveryResult{};
                continue;
            }
            Erc20Token::Args args;
            args.contractAddress = contract;
            args.decimal = record.decimals;
            args.name = record.name;
            args.symbol = record.symbol;
            args.iconPath = record.logo;
            args.tag = chainTagOf(chainId);
            args.isPotentialScam = record.possibleSpam;
            result.tokens.append(DiscoveredToken{std::make_shared<Erc20Token>(std::move(args)),
                                                 record.verifiedContract, record.usdPrice, record.usdValue});
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error discovering tokens from Moralis: %1").arg(text(e)));
        co_return MoralisDiscoveryResult{};
    }
    co_return result;
}

QString EVMChainWallet::scamCheckDoneKey() const {
    return QStringLiteral("evm_scam_check_v2_done_") + walletInfo()->name;
}

void EVMChainWallet::checkForExistingScamTokens() {
    const QString key = scamCheckDoneKey();
    if (preferenceReader && preferenceReader(key).value_or(false))
        return;
    const TokenScamCheckSets sets = TokenScamCheckSets::forChain(selectedChainId.get());
    for (auto& token : m_erc20Currencies) {
        const bool suspicious = isTokenPropertiesSuspicious(*token, &sets);
        if (suspicious == token->isPotentialScam())
            continue;
        Erc20Token::Args args = argsOf(*token);
        args.isPotentialScam = suspicious;
        if (suspicious) {
            args.iconPath.reset();
        } else if (!args.iconPath || args.iconPath->isEmpty()) {
            args.iconPath = currencyTableIconFor(token->symbol());
            if (!args.iconPath)
                printV(QStringLiteral("Token %1 does not have an icon path").arg(token->symbol()));
        }
        token = std::make_shared<Erc20Token>(std::move(args));
        token->save();
    }
    if (preferenceWriter)
        preferenceWriter(key, true);
}

} // namespace qv::evmchain
