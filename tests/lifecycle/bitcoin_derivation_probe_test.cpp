// The restore view model's derivation probe through the real Bitcoin proxy, on the current Bitcoin node
// of the settings: an Electrum fake on loopback indexing a litecoind regtest chain in which two
// derivations of the published test phrase have history.

#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/proxy_globals.h"

#include "bitcoin_restore_test.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "phrase_scripts.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

// No wallet service is needed to probe: the restore itself is not run here.
class BitcoinDerivationProbeTest : public test::BitcoinRestoreTest {
protected:
    static RestoreCredentialMap inputs(const QString& phrase) {
        return {{QStringLiteral("walletType"), WalletType::bitcoin},
                {QStringLiteral("name"), QStringLiteral("Restored")},
                {QStringLiteral("seed"), phrase}};
    }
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

    const QList<DerivationInfo> found = runTask(restoreViewModel()->getDerivationInfo(inputs(kPhrase)));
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
    const QList<DerivationInfo> found = runTask(restoreViewModel()->getDerivationInfo(inputs(QStringLiteral(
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
        runTask(restoreViewModel()->getDerivationInfo(inputs(kPhrase)));
        ADD_FAILURE() << "the probe did not fail";
    } catch (const std::exception& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
}

} // namespace
} // namespace qv
