// The restore view model's derivation probe through the real Bitcoin proxy, on the current Bitcoin node
// of the settings: an Electrum fake on loopback indexing a litecoind regtest chain in which two
// derivations of the published test phrase have history.

#include "app_core/app_store.h"
#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/proxy_globals.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/seed_settings_view_model.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "loopback_node.h"
#include "phrase_scripts.h"
#include "run_task.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

class BitcoinDerivationProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        preferences =
            std::shared_ptr<qvprefs::Preferences>(harness.prefs.get(), [](qvprefs::Preferences*) {});
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    }

    void useNode(quint16 port) {
        Node node = test::loopbackNode(port, WalletType::bitcoin);
        node.id = 41;
        settings->saveCurrentNode(node, WalletType::bitcoin);
    }

    // No wallet service is needed to probe: the restore itself is not run here.
    std::shared_ptr<WalletRestoreViewModel> restoreVm() {
        auto creation = std::make_shared<WalletCreationService>(
            WalletType::bitcoin, preferences, settings, std::make_shared<KeyService>(*harness.secure),
            [](WalletType) { return std::unique_ptr<WalletService>(); });
        return std::make_shared<WalletRestoreViewModel>(
            WalletType::bitcoin, std::nullopt, std::nullopt, appStore, creation,
            std::make_shared<SeedSettingsViewModel>(*settings, seeds));
    }

    static RestoreCredentialMap inputs(const QString& phrase) {
        return {{QStringLiteral("walletType"), WalletType::bitcoin},
                {QStringLiteral("name"), QStringLiteral("Restored")},
                {QStringLiteral("seed"), phrase}};
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<AppStore> appStore;
    SeedSettingsStore seeds;
};

// Two payments to the BIP-84 address and one to the BIP-44 address of the phrase: the BIP-84 row
// comes first with the published first receive address, then the BIP-44 row, then the unused ones.
TEST_F(BitcoinDerivationProbeTest, CandidatesAreOrderedByHistoryOnTheCurrentNode) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    node.mine(101);
    const QString segwit = test::segwitScriptOf(kPhrase, "m/84'/0'/0'");
    const QString legacy = test::legacyScriptOf(kPhrase, "m/44'/0'/0'");
    node.fundScript(segwit, 0.25);
    node.fundScript(segwit, 0.5);
    node.fundScript(legacy, 0.1);
    node.mine(1);

    test::FakeElectrumServer server;
    test::LitecoindChainSource chain(node, server);
    chain.sync();
    useNode(server.port());

    const QList<DerivationInfo> found = runTask(restoreVm()->getDerivationInfo(inputs(kPhrase)));
    ASSERT_GE(found.size(), 2);
    EXPECT_EQ(found[0].derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_EQ(found[0].address, QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
    EXPECT_EQ(found[0].transactionsCount, 2);
    EXPECT_EQ(found[0].balance, QStringLiteral("75000000"));
    EXPECT_EQ(found[1].derivationPath, QStringLiteral("m/44'/0'/0'"));
    EXPECT_EQ(found[1].transactionsCount, 1);
    for (int i = 2; i < found.size(); ++i)
        EXPECT_EQ(found[i].transactionsCount, 0) << found[i].derivationPath.value_or(QString()).toStdString();
}

// An Electrum seed has one derivation: the probe answers it without opening a connection.
TEST_F(BitcoinDerivationProbeTest, AnElectrumPhraseGivesItsOneRowWithoutConnecting) {
    test::FakeElectrumServer server;
    useNode(server.port());
    const QList<DerivationInfo> found = runTask(restoreVm()->getDerivationInfo(inputs(QStringLiteral(
        "wild father tree among universe such mobile favorite target dynamic credit identify"))));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].derivationType, DerivationType::electrum);
    EXPECT_EQ(found[0].derivationPath, QStringLiteral("m/0'"));
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(BitcoinDerivationProbeTest, AnUnreachableNodeFailsTheProbeWithItsError) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    useNode(port);
    try {
        runTask(restoreVm()->getDerivationInfo(inputs(kPhrase)));
        ADD_FAILURE() << "the probe did not fail";
    } catch (const std::exception& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
}

} // namespace
} // namespace qv
