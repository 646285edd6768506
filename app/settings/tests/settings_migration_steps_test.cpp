#include "migration_test_support.h"

#include "core/derivation_info.h"
#include "core/erc20_token.h"
#include "core/node.h"
#include "core/wallet_info.h"
#include "settings/settings_migration_steps.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Installation;
using test::runTask;

QString uriOf(qint64 id) {
    const auto node = Node::get(id);
    return node ? node->uriRaw() : QStringLiteral("<none>");
}

TEST(ChangeDefaultNode, MovesOnlyACurrentNodeThatMatchesAnOldAddress) {
    struct Case {
        const char* name;
        std::optional<QString> current; // address of the stored current node; none: an id of no node
        std::optional<QStringList> oldUri;
        QString expected;
    };
    const Case cases[] = {
        {"matching old address", QString("old.host.example:18081"), QStringList{"host.example"},
         "new.example:1"},
        {"other old address", QString("keep.example:18081"), QStringList{"host.example"},
         "keep.example:18081"},
        {"no old list", QString("keep.example:18081"), std::nullopt, "new.example:1"},
        {"id of no node", std::nullopt, QStringList{"host.example"}, "new.example:1"},
    };
    for (const Case& c : cases) {
        Installation install;
        install.prefs->setInt("key", c.current ? install.addNode(*c.current, WalletType::monero) : 999);
        changeDefaultNode(*install.prefs, "key", WalletType::monero, QString("new.example:1"), c.oldUri,
                          true);
        EXPECT_EQ(uriOf(*install.prefs->getInt("key")), c.expected) << c.name;
    }
}

TEST(ChangeDefaultNode, CreatesAMissingTargetWithTlsOrReusesAStoredOne) {
    Installation install;
    changeDefaultNode(*install.prefs, "key", WalletType::tron, QString("tron.example"), std::nullopt, true);
    const auto created = Node::get(*install.prefs->getInt("key"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->uriRaw(), "tron.example");
    EXPECT_EQ(created->useSSL, true);
    EXPECT_TRUE(created->trusted);
    EXPECT_EQ(created->type(), WalletType::tron);

    changeDefaultNode(*install.prefs, "other", WalletType::tron, QString("tron.example"));
    EXPECT_EQ(install.prefs->getInt("other"), created->id);
    EXPECT_EQ(Node::getAll().size(), 1);

    changeDefaultNode(*install.prefs, "third", WalletType::bitcoin);
    EXPECT_EQ(uriOf(*install.prefs->getInt("third")), "electrum.blockstream.info:50002")
        << "the built-in default";
}

TEST(NodeListSteps, AddOnlyTheMissingBuiltInNodes) {
    Installation install;
    install.addNode("electrum.emzy.de:50002", WalletType::bitcoin);
    addWalletNodeList(WalletType::bitcoin);
    addWalletNodeList(WalletType::bitcoin);
    QStringList uris;
    for (const Node& n : Node::getAll())
        uris << n.uriRaw();
    uris.sort();
    EXPECT_EQ(uris, QStringList({"electrum.blockstream.info:50002", "electrum.emzy.de:50002"}));

    addNanoPowNodeList();
    addNanoPowNodeList();
    ASSERT_EQ(Node::getAllPow().size(), 1);
    EXPECT_EQ(Node::getAllPow().first().uriRaw(), "rpc.nano.to");
}

TEST(NodeRepairSteps, ReplaceUpdateAndFlagFixedAddresses) {
    Installation install;
    install.endpoints.replacedNodes = {{"retired.example:18081", "eu.example:18081"}};
    install.endpoints.sslNodes = {"tls.example:50002"};
    install.endpoints.autoSwitchingNodes = {"switch.example", "pow.example"};

    Node withLogin;
    withLogin.setUriRaw("retired.example:18081");
    withLogin.setTypeRaw(serializeToInt(WalletType::monero));
    withLogin.login = "user";
    withLogin.password = "secret";
    const qint64 replacedId = withLogin.save();
    const qint64 tlsId = install.addNode("tls.example:50002", WalletType::bitcoin);
    const qint64 switchId = install.addNode("switch.example", WalletType::ethereum);
    const qint64 oldEvmId = install.addNode("old-eth.example", WalletType::ethereum);
    Node pow;
    pow.setUriRaw("pow.example");
    pow.setTypeRaw(serializeToInt(WalletType::nano));
    pow.isPow = true;
    const qint64 powId = pow.save();

    replaceNodesMigration(install.endpoints);
    fixNodesUseSSLFlag(install.endpoints);
    updateNode("old-eth.example", "new-eth.example");
    migrateExistingNodesToUseAutoSwitching(install.endpoints);

    const auto replaced = Node::get(replacedId);
    EXPECT_EQ(replaced->uriRaw(), "eu.example:18081");
    EXPECT_FALSE(replaced->login.has_value() && !replaced->login->isEmpty());
    EXPECT_FALSE(replaced->password.has_value() && !replaced->password->isEmpty());
    EXPECT_EQ(Node::get(tlsId)->useSSL, true);
    EXPECT_TRUE(Node::get(tlsId)->trusted);
    EXPECT_EQ(Node::get(oldEvmId)->uriRaw(), "new-eth.example");
    EXPECT_EQ(Node::get(oldEvmId)->useSSL, true);
    EXPECT_TRUE(Node::get(switchId)->isEnabledForAutoSwitching);
    EXPECT_FALSE(Node::get(tlsId)->isEnabledForAutoSwitching);
    EXPECT_TRUE(Node::get(powId)->isEnabledForAutoSwitching);
    EXPECT_TRUE(Node::get(powId)->isPow);
}

TEST(RemoveMoneroWorld, DeletesPoolNodesAndMovesACurrentPoolNode) {
    struct Case {
        const char* name;
        const char* current; // nullptr: an id of no node
        bool moved;
    };
    const Case cases[] = {
        {"current in the pool", "node.moneroworld.com:18089", true},
        {"current elsewhere", "own.example:18081", false},
        {"no current node", nullptr, true},
    };
    for (const Case& c : cases) {
        Installation install;
        const qint64 pool = install.addNode("node.moneroworld.com:18089", WalletType::monero);
        const qint64 own = install.addNode("own.example:18081", WalletType::monero);
        const qint64 otherType = install.addNode("x.moneroworld.com:50002", WalletType::bitcoin);
        install.prefs->setInt("current_node_id",
                              c.current ? (QString(c.current) == "own.example:18081" ? own : pool) : 999);
        removeMoneroWorld(*install.prefs, install.endpoints);
        EXPECT_FALSE(Node::get(pool)) << c.name;
        EXPECT_TRUE(Node::get(own)) << c.name;
        EXPECT_TRUE(Node::get(otherType)) << c.name << ": only Monero nodes go";
        EXPECT_EQ(uriOf(*install.prefs->getInt("current_node_id")),
                  c.moved ? install.endpoints.productMoneroNode : QString("own.example:18081"))
            << c.name;
    }
}

TEST(ResetBitcoinElectrumServer, MovesAwayFromTheRetiredServerAndDeletesIt) {
    {
        Installation install;
        resetBitcoinElectrumServer(*install.prefs, install.endpoints);
        EXPECT_EQ(uriOf(*install.prefs->getInt("current_node_id_btc")),
                  install.endpoints.olderElectrumServer);
        const auto created = Node::get(*install.prefs->getInt("current_node_id_btc"));
        EXPECT_EQ(created->useSSL, false);
        EXPECT_TRUE(created->isEnabledForAutoSwitching);
    }
    {
        Installation install;
        const qint64 retired =
            install.addNode(install.endpoints.retiredElectrumXHost + ":50002", WalletType::bitcoin);
        install.prefs->setInt("current_node_id_btc", retired);
        resetBitcoinElectrumServer(*install.prefs, install.endpoints);
        EXPECT_FALSE(Node::get(retired));
        EXPECT_EQ(uriOf(*install.prefs->getInt("current_node_id_btc")),
                  install.endpoints.olderElectrumServer);
    }
    {
        Installation install;
        const qint64 own = install.addNode("own.example:50002", WalletType::bitcoin);
        install.addNode(install.endpoints.retiredElectrumXHost + ":50002", WalletType::bitcoin);
        install.prefs->setInt("current_node_id_btc", own);
        resetBitcoinElectrumServer(*install.prefs, install.endpoints);
        EXPECT_EQ(install.prefs->getInt("current_node_id_btc"), own);
        EXPECT_EQ(Node::getAll().size(), 2) << "the retired server went, the older one came";
    }
}

TEST(UpdateNanoNodeList, MovesTheRetiredHostToItsSuccessor) {
    Installation install;
    install.endpoints.retiredNanoHost = {"old-nano.example", "new-nano.example"};
    const qint64 retired = install.addNode("old-nano.example", WalletType::nano);
    updateNanoNodeList(install.endpoints);
    const auto moved = Node::get(retired);
    EXPECT_EQ(moved->uriRaw(), "new-nano.example");
    EXPECT_EQ(moved->path, "/api");
    EXPECT_EQ(moved->useSSL, true);
    EXPECT_EQ(Node::getAll().size(), 2) << "the listed public Nano node was added";
}

TEST(PreferenceSteps, DisplayModes) {
    const std::pair<std::optional<qint64>, qint64> cases[] = {
        {std::nullopt, 3}, {0, 3}, {1, 3}, {2, 2}, {3, 2}};
    for (const auto& [stored, expected] : cases) {
        auto prefs = qvprefs::Preferences::inMemory();
        if (stored)
            prefs->setInt("current_balance_display_mode", *stored);
        updateDisplayModes(*prefs);
        EXPECT_EQ(prefs->getInt("current_balance_display_mode"), expected) << stored.value_or(-1);
    }
}

TEST(PreferenceSteps, BitcoinPriorityIsRepairedOnlyWhenInvalidAndBitcoinIsBuilt) {
    test::BothCoins coins;
    test::BothCoins none;
    none.bitcoin = false;
    struct Case {
        std::optional<qint64> stored;
        const MigrationCoins* coins;
        std::optional<qint64> expected;
    };
    const Case cases[] = {{7, &coins, 1}, {std::nullopt, &coins, 1},
                          {3, &coins, 3}, {0, &coins, 0},
                          {7, &none, 7},  {7, nullptr, 7}};
    for (const Case& c : cases) {
        auto prefs = qvprefs::Preferences::inMemory();
        if (c.stored)
            prefs->setInt("current_fee_priority_bitcoin", *c.stored);
        validateBitcoinSavedTransactionPriority(*prefs, c.coins);
        EXPECT_EQ(prefs->getInt("current_fee_priority_bitcoin"), c.expected) << c.stored.value_or(-1);
    }
}

TEST(PreferenceSteps, PriorityKeysAndMoneroPriority) {
    test::BothCoins coins;
    auto prefs = qvprefs::Preferences::inMemory();
    prefs->setInt("current_fee_priority", 1);
    changeTransactionPriorityAndFeeRateKeys(*prefs, &coins);
    EXPECT_EQ(prefs->getInt("current_fee_priority"), 1) << "the old key stays";
    EXPECT_EQ(prefs->getInt("current_fee_priority_monero"), 1);
    EXPECT_EQ(prefs->getInt("current_fee_priority_bitcoin"), 1);
    updateMoneroPriority(*prefs, nullptr);
    EXPECT_EQ(prefs->getInt("current_fee_priority_monero"), 1) << "no Monero proxy, no change";
    updateMoneroPriority(*prefs, &coins);
    EXPECT_EQ(prefs->getInt("current_fee_priority_monero"), 0);
}

TEST(PreferenceSteps, ExchangeStatusAndBulletin) {
    for (const bool disabled : {true, false}) {
        auto prefs = qvprefs::Preferences::inMemory();
        prefs->setBool("disable_exchange", disabled);
        migrateExchangeStatus(*prefs);
        EXPECT_EQ(prefs->getInt("exchange_status"), disabled ? 2 : 0);
        EXPECT_FALSE(prefs->containsKey("disable_exchange"));
    }
    const std::pair<std::optional<qint64>, bool> bulletin[] = {
        {0, false}, {1, true}, {2, true}, {std::nullopt, false}};
    for (const auto& [mode, disabledBulletin] : bulletin) {
        auto prefs = qvprefs::Preferences::inMemory();
        if (mode)
            prefs->setInt("current_fiat_api_mode", *mode);
        disableServiceStatusFiatDisabled(*prefs);
        EXPECT_EQ(prefs->containsKey("disable_bulletin"), disabledBulletin) << mode.value_or(-1);
    }
}

TEST(PreferenceSteps, ProviderAvailabilityKeepsTheOtherEntries) {
    auto prefs = qvprefs::Preferences::inMemory();
    prefs->setString("exchange-providers-selection", R"({"A":true})");
    changeExchangeProviderAvailability(*prefs, false, "B");
    EXPECT_EQ(QJsonDocument::fromJson(prefs->getString("exchange-providers-selection")->toUtf8()).object(),
              QJsonObject({{"A", true}, {"B", false}}));

    prefs->setString("exchange-providers-selection", "not json");
    changeExchangeProviderAvailability(*prefs, true, "C");
    EXPECT_EQ(QJsonDocument::fromJson(prefs->getString("exchange-providers-selection")->toUtf8()).object(),
              QJsonObject({{"C", true}}));
}

TEST(SecureSteps, PinRewriteKeepsTheValueAndToleratesAnUnreachableStore) {
    Installation install;
    runTask(rewriteSecureStoragePin(*install.secure));
    EXPECT_FALSE(install.secureBackend->entries().contains("PIN_CODE_PASSWORD"));
    runTask(install.secure->write("PIN_CODE_PASSWORD", "enc-pin"));
    runTask(rewriteSecureStoragePin(*install.secure));
    EXPECT_EQ(install.secureBackend->entries().value("PIN_CODE_PASSWORD"), "enc-pin");
    install.secureBackend->setUnavailable(true);
    EXPECT_NO_THROW(runTask(rewriteSecureStoragePin(*install.secure)));
}

TEST(WalletRecordSteps, DerivationPathsAreFixedOnExactMatchOnly) {
    Installation install;
    const std::pair<const char*, const char*> cases[] = {{"m/0'/0", "m/0'"}, {"m/0'/0/1", "m/0'/0/1"}};
    for (const auto& [path, expected] : cases) {
        install.addWallet(path, WalletType::bitcoin);
        const auto info = WalletInfo::get(path, WalletType::bitcoin);
        info->getDerivationInfo()->derivationPath = QString(path);
        info->save();
    }
    install.addWallet("plain", WalletType::litecoin);
    fixBtcDerivationPaths();
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(WalletInfo::get(path, WalletType::bitcoin)->getDerivationInfo()->derivationPath,
                  QString(expected));
    EXPECT_EQ(WalletInfo::get("plain", WalletType::litecoin)->walletInfoDerivationInfoId, -1)
        << "no derivation record is made for a wallet without one";
}

TEST(WalletRecordSteps, MoneroAddressesComeFromTheAddressFiles) {
    Installation install;
    install.addWallet("a", WalletType::monero);
    install.addWallet("b", WalletType::monero);
    const auto a = WalletInfo::get("a", WalletType::monero);
    QDir().mkpath(a->dirPath);
    QFile file(a->path + ".address.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("4Address\n");
    file.close();
    addAddressesForMoneroWallets();
    EXPECT_EQ(WalletInfo::get("a", WalletType::monero)->address, "4Address\n");
    EXPECT_EQ(WalletInfo::get("b", WalletType::monero)->address, "");
}

TEST(TokenSteps, XautReachesEveryEthereumWalletOnceAndDisabled) {
    Installation install;
    install.addWallet("e1", WalletType::ethereum);
    install.addWallet("p1", WalletType::polygon);
    addXautTokenToExistingEthereumWallets();
    addXautTokenToExistingEthereumWallets();
    const auto tokens = Erc20Token::getAllForWallet("e1", 1);
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens.first()->contractAddress(), "0x68749665ff8d2d112fa859aa293f07a622782f38");
    EXPECT_EQ(tokens.first()->symbol(), "XAUT");
    EXPECT_EQ(tokens.first()->decimal(), 6);
    EXPECT_FALSE(tokens.first()->enabled());
    EXPECT_TRUE(Erc20Token::getAllForWallet("p1", 137).isEmpty());
    EXPECT_TRUE(Erc20Token::getAllForWallet("p1", 1).isEmpty());

    addXaut0TokenToExistingSolanaWallets(); // no Solana wallet: nothing, and no failure
    EXPECT_TRUE(install.backgroundErrors.isEmpty());
}

} // namespace
} // namespace qv
