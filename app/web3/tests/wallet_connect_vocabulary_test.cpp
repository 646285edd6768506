// WalletConnect's chains, methods, names and keys over the real EVM chain registry, with wallets whose
// addresses and keys the tests set.

#include "app_core/app_store.h"
#include "core/app_database.h"
#include "web3/wallet_connect/key_service_impl.h"
#include "web3/wallet_connect/methods_utils.h"
#include "web3/wallet_connect/wallet_connect_chains.h"
#include "web3/web3_registrations.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "wallet_connect_proxies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace qv {

// Failures show the whole record; the keys here are test values.
void PrintTo(const ChainKeyModel& key, std::ostream* os) {
    *os << key.toString().toStdString() << " privateKey=" << key.privateKey.toStdString();
}

namespace {

const QString kEvmAddress = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
const QString kEvmKey = QStringLiteral("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kSolanaAddress = QStringLiteral("9WzDXwBbmkg8ZTbNMqUxvQRAyrZzDsGYdLVL9zYtAWWM");
const QString kSolanaSeed =
    QStringLiteral("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");

const QStringList kEvmKeyChains = {"eip155:1",    "eip155:56",    "eip155:137",
                                   "eip155:8453", "eip155:42161", "eip155:4663"};
const QStringList kSolanaKeyChains = {"solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp",
                                      "solana:4sGjMW1sUnHzSxGspuhpqLDx6wiyjNtZ"};

class WalletConnectVocabulary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        evmGlobal().registerFactory([] { return std::make_unique<test::RegistryEvmProxy>(); });
        solanaGlobal().registerFactory([] { return std::make_unique<test::AddressSolanaProxy>(); });
    }
    void SetUp() override {
        ASSERT_NE(evm(), nullptr);
        ASSERT_NE(solana(), nullptr);
        registryProxy().extraChains.clear();
    }
    static test::RegistryEvmProxy& registryProxy() { return dynamic_cast<test::RegistryEvmProxy&>(*evm()); }
};

TEST_F(WalletConnectVocabulary, SortsEveryWalletTypeIntoItsSetMethodsAndChain) {
    const QStringList evmMethods = {"eth_sign",
                                    "eth_signTransaction",
                                    "eth_signTypedData",
                                    "eth_signTypedData_v4",
                                    "wallet_switchEthereumChain",
                                    "wallet_addEthereumChain",
                                    "personal_sign",
                                    "eth_sendTransaction"};
    const QStringList solanaMethods = {"solana_signMessage", "solana_signTransaction",
                                       "solana_signAllTransactions"};
    const std::map<WalletType, QString> ownChains = {
        {WalletType::ethereum, "eip155:1"},       {WalletType::polygon, "eip155:137"},
        {WalletType::base, "eip155:8453"},        {WalletType::arbitrum, "eip155:42161"},
        {WalletType::bsc, "eip155:56"},           {WalletType::robinhood, "eip155:4663"},
        {WalletType::solana, kSolanaKeyChains[0]}};

    for (WalletType type : enumValues<WalletType>()) {
        SCOPED_TRACE(enumName(type).toStdString());
        const bool isEvm = ownChains.count(type) && type != WalletType::solana;
        EXPECT_EQ(isEVMCompatibleChain(type), isEvm);
        // The store's test and the list the pages name must never drift apart.
        EXPECT_EQ(isWalletConnectCompatibleChain(type), ownChains.count(type) == 1);
        EXPECT_EQ(getChainSupportedMethodsOnWalletType(type), isEvm                        ? evmMethods
                                                              : type == WalletType::solana ? solanaMethods
                                                                                           : QStringList());
        const auto own = ownChains.find(type);
        EXPECT_EQ(getChainNameSpaceAndIdBasedOnWalletType(type),
                  own == ownChains.end() ? QString() : own->second);
    }
    const std::vector<WalletType> compatible = {
        WalletType::ethereum, WalletType::polygon,   WalletType::base,  WalletType::arbitrum,
        WalletType::bsc,      WalletType::robinhood, WalletType::solana};
    EXPECT_EQ(walletConnectCompatibleTypes(), compatible);
    EXPECT_EQ(evmCompatibleTypes(), std::vector<WalletType>(compatible.begin(), compatible.end() - 1));
}

TEST_F(WalletConnectVocabulary, NamesChainsInCaip2FormAndEnumerationsByTheirMembers) {
    const std::pair<EVMChainId, QString> evmChains[] = {
        {EVMChainId::ethereum, "eip155:1"}, {EVMChainId::polygon, "eip155:137"},
        {EVMChainId::base, "eip155:8453"},  {EVMChainId::arbitrum, "eip155:42161"},
        {EVMChainId::bsc, "eip155:56"},     {EVMChainId::robinhood, "eip155:4663"}};
    for (const auto& [member, caip2] : evmChains)
        EXPECT_EQ(EVMChainIdX::chain(member), caip2) << enumToString(member).toStdString();
    const std::pair<SolanaChainId, QString> solanaChains[] = {
        {SolanaChainId::mainnet, "solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp"},
        {SolanaChainId::mainnetLegacy, "solana:4sGjMW1sUnHzSxGspuhpqLDx6wiyjNtZ"},
        {SolanaChainId::devnet, "solana:EtWTRABZaYq6iMfeYKouRu166VU2xqa1"},
        {SolanaChainId::testnet, "solana:4uhcVJyU9pJkvQyS88uRDiswHXSCkY3z"}};
    for (const auto& [member, caip2] : solanaChains)
        EXPECT_EQ(SolanaChainIdX::chain(member), caip2) << enumToString(member).toStdString();

    EXPECT_EQ(enumToString(EVMChainId::robinhood), "EVMChainId.robinhood");
    EXPECT_EQ(enumToString(SolanaChainId::mainnetLegacy), "SolanaChainId.mainnetLegacy");
    EXPECT_EQ(enumToString(EVMSupportedMethods::ethSignTypedDataV4),
              "EVMSupportedMethods.ethSignTypedDataV4");
    EXPECT_EQ(enumToString(SolanaSupportedMethods::solSignAllTransaction),
              "SolanaSupportedMethods.solSignAllTransaction");

    struct Case {
        WalletType type;
        std::optional<int> chainId;
        QString caip2;
        QString shortName;
    };
    const Case cases[] = {
        {WalletType::zcash, std::nullopt, "", "eth"},
        {WalletType::solana, std::nullopt, kSolanaKeyChains[0], "mainnet"},
        {WalletType::solana, 137, "eip155:137", "mainnet"}, // a chain id wins for the identifier only
        {WalletType::bitcoin, 4663, "eip155:4663", "robinhood"},
        {WalletType::ethereum, 4663, "eip155:4663", "robinhood"},
        {WalletType::bsc, std::nullopt, "eip155:56", "bsc"},
        {WalletType::ethereum, 137, "eip155:137", "polygon"},
        {WalletType::base, 424242, "eip155:1", "eth"}, // the registry does not know the id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.type).toStdString() + " " + (c.chainId ? std::to_string(*c.chainId) : "-"));
        EXPECT_EQ(getChainNameSpaceAndIdBasedOnWalletType(c.type, c.chainId), c.caip2);
        EXPECT_EQ(getChainNameBasedOnWalletType(c.type, c.chainId), c.shortName);
    }
}

TEST_F(WalletConnectVocabulary, NamesNetworksForDisplayAndTheCompatibleOnesInOneSentence) {
    struct Case {
        WalletType type;
        std::optional<int> chainId;
        QString name;
    };
    const Case cases[] = {
        {WalletType::none, std::nullopt, ""},
        {WalletType::ethereum, 137, "Polygon"}, // the given chain wins over the type
        {WalletType::ethereum, std::nullopt, "Ethereum"},
        {WalletType::bsc, std::nullopt, "BNB Smart Chain"},
        {WalletType::robinhood, std::nullopt, "Robinhood Chain"},
        {WalletType::arbitrum, 8453, "Base"},
        {WalletType::polygon, 424242, "Polygon"}, // unknown chain: the type's own name
        {WalletType::bitcoin, 137, "Bitcoin"},    // chain ids name EVM networks only
        {WalletType::bitcoinCash, std::nullopt, "Bitcoin Cash"},
        {WalletType::solana, std::nullopt, "Solana"},
        {WalletType::monero, std::nullopt, "Monero"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(networkDisplayName(c.type, c.chainId), c.name) << enumName(c.type).toStdString();

    registryProxy().extraChains = {{10, QString()}};
    EXPECT_EQ(networkDisplayName(WalletType::base, 10), "Base") << "a chain without a name";

    EXPECT_EQ(walletConnectCompatibleChainsLabel(),
              "Ethereum, Polygon, Base, Arbitrum, BNB Smart Chain, Robinhood Chain, and Solana");
}

TEST_F(WalletConnectVocabulary, CutsTextsToAtMostNCodeUnits) {
    struct Case {
        QString text;
        qsizetype n;
        QString cut;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"", 3, ""},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 2, QString::fromUtf8("\xC3\xA9t")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeSubString(c.text, c.n), c.cut) << c.text.toStdString() << " " << c.n;
}

TEST_F(WalletConnectVocabulary, ComparesAccountsAsWalletConnectDoes) {
    struct Case {
        QString first;
        QString second;
        bool same;
    };
    const Case cases[] = {
        {kEvmAddress, kEvmAddress.toLower(), true},
        {"0xABCDEF", "0xabcdef", true},
        {"0xabc", "0xabd", false},
        {"0Xabc", "0xabc", false}, // only the lower-case prefix marks a hex address
        {kSolanaAddress, kSolanaAddress, true},
        {kSolanaAddress, kSolanaAddress.toLower(), false}, // Base58 is case-sensitive
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MethodsUtils::isSameAccount(c.first, c.second), c.same) << c.first.toStdString();
        EXPECT_EQ(MethodsUtils::isSameAccount(c.second, c.first), c.same) << c.second.toStdString();
    }
}

QJsonObject sessionWith(const QJsonObject& namespaces) {
    return QJsonObject{{"topic", "7f1c"}, {"namespaces", namespaces}};
}

TEST_F(WalletConnectVocabulary, ASessionBelongsToTheWalletOfOneOfItsAccounts) {
    const QJsonObject evmAndSolana = sessionWith(QJsonObject{
        {"eip155", QJsonObject{{"accounts", QJsonArray{"eip155:1:0x1111111111111111111111111111111111111111",
                                                       "eip155:137:" + kEvmAddress}}}},
        {"solana", QJsonObject{{"accounts", QJsonArray{kSolanaKeyChains[0] + ":" + kSolanaAddress}}}}});
    const QJsonObject malformed = sessionWith(
        QJsonObject{{"eip155", QJsonObject{{"accounts", QJsonArray{42, QJsonObject{}, "eip155:1:0xdead"}}}},
                    {"solana", QJsonArray{kSolanaAddress}},
                    {"cosmos", QJsonObject{{"accounts", kSolanaAddress}}}});

    struct Case {
        const char* what;
        std::optional<QJsonObject> session;
        QString address;
        bool owned;
    };
    const Case cases[] = {
        {"an EVM account in other case", evmAndSolana, kEvmAddress.toLower(), true},
        {"the Solana account", evmAndSolana, kSolanaAddress, true},
        {"the Solana account in other case", evmAndSolana, kSolanaAddress.toUpper(), false},
        {"another address", evmAndSolana, "0x2222222222222222222222222222222222222222", false},
        {"an address that is only a chain reference", evmAndSolana, "137", false},
        {"an empty address", evmAndSolana, "", false},
        {"no session", std::nullopt, kEvmAddress, false},
        {"a session without namespaces", QJsonObject{{"topic", "7f1c"}}, kEvmAddress, false},
        {"malformed namespaces keep their good accounts", malformed, "0xDEAD", true},
        {"malformed namespaces hold no other account", malformed, kSolanaAddress, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MethodsUtils::isSessionOwnedByWallet(c.session, c.address), c.owned) << c.what;
}

TEST_F(WalletConnectVocabulary, OffersEachWalletTypeItsAccountOnItsChains) {
    struct Case {
        const char* what;
        WalletType type;
        std::optional<HardwareWalletType> hardware;
        QString address;
        std::optional<QString> key;
        QList<ChainKeyModel> keys;
    };
    const Case cases[] = {
        {"an EVM wallet",
         WalletType::polygon,
         std::nullopt,
         kEvmAddress,
         kEvmKey,
         {{kEvmKeyChains, kEvmKey, kEvmAddress.toLower()}}},
        {"an EVM hardware wallet",
         WalletType::ethereum,
         HardwareWalletType::ledger,
         kEvmAddress,
         std::nullopt,
         {{kEvmKeyChains, "", kEvmAddress.toLower()}}},
        {"a Solana wallet",
         WalletType::solana,
         std::nullopt,
         kSolanaAddress,
         kSolanaSeed,
         {{kSolanaKeyChains, kSolanaSeed, kSolanaAddress}}},
        {"a Monero wallet", WalletType::monero, std::nullopt, "48edfHu7", "secret", {}},
        {"a Bitcoin wallet", WalletType::bitcoin, std::nullopt, "bc1qxy2k", "secret", {}},
        {"a Tron wallet", WalletType::tron, std::nullopt, "TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7", "secret", {}},
    };
    KeyServiceImpl service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedKeyWallet wallet(c.type, c.hardware);
        wallet.address = c.address;
        wallet.key = c.key;
        EXPECT_EQ(service.getKeys(wallet), c.keys);
        EXPECT_EQ(service.getKeysForChain(wallet), c.keys) << "on the wallet's own chain";
    }
}

TEST_F(WalletConnectVocabulary, OffersTheAccountOnlyWhileTheSelectedChainIsOneOfItsChains) {
    registryProxy().extraChains = {{10, "OP Mainnet"}};
    KeyServiceImpl service;
    test::ScriptedKeyWallet wallet(WalletType::ethereum);
    wallet.address = kEvmAddress;
    wallet.key = kEvmKey;
    const QList<ChainKeyModel> account = {{kEvmKeyChains, kEvmKey, kEvmAddress.toLower()}};

    struct Case {
        std::optional<int> selected;
        bool offered;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{137, true}, Case{4663, true}, Case{10, false}}) {
        SCOPED_TRACE(c.selected ? std::to_string(*c.selected) : "no chain selected");
        wallet.selectedChain = c.selected;
        EXPECT_EQ(service.getKeys(wallet), account);
        EXPECT_EQ(service.getKeysForChain(wallet), c.offered ? account : QList<ChainKeyModel>());
    }
}

TEST_F(WalletConnectVocabulary, ReadsKeysFromTheWalletAtEveryCallAndNeverShowsThePrivateKey) {
    KeyServiceImpl service;
    test::ScriptedKeyWallet wallet(WalletType::solana);
    wallet.address = kSolanaAddress;
    wallet.key = kSolanaSeed;
    ASSERT_EQ(service.getKeys(wallet).value(0).privateKey, kSolanaSeed);

    wallet.address = QStringLiteral("4Nd1mBQtrMJVYVfKf2PJy9NZUZdTAsp7D4xWLs4gDB4T");
    wallet.key.reset();
    const QList<ChainKeyModel> keys = service.getKeys(wallet);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].publicKey, wallet.address);
    EXPECT_EQ(keys[0].privateKey, "");

    const ChainKeyModel evmKey{kEvmKeyChains, kEvmKey, kEvmAddress.toLower()};
    const QString text = evmKey.toString();
    EXPECT_FALSE(text.contains(kEvmKey));
    const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(parsed, (QJsonObject{{"chains", QJsonArray::fromStringList(kEvmKeyChains)},
                                   {"publicKey", kEvmAddress.toLower()}}));
}

TEST_F(WalletConnectVocabulary, TheModuleSharesOneKeyServiceUnderItsAbstractType) {
    QTemporaryDir dir; // the module's transfer store loads from the database at registration
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::nameAppDirectory(dir.path()));
    initDb();
    {
        ServiceRegistry registry;
        RegistrySetup setup{registry};
        web3Module().registerServices(setup);
        const std::shared_ptr<WalletConnectKeyService> service = registry.get<WalletConnectKeyService>();
        EXPECT_NE(std::dynamic_pointer_cast<KeyServiceImpl>(service), nullptr);
        EXPECT_EQ(registry.get<WalletConnectKeyService>(), service);
    }
    closeAppDatabase();
    test::leaveAppDirectory();
}

} // namespace
} // namespace qv
