// The fee bump of the transaction details over a real engine wallet and the Bitcoin proxy: the node's
// mempool holds the original, every replacement the details build is put to testmempoolaccept, one is
// broadcast and mined, and the history then marks the original replaced.

#include "spend_test_support.h"

#include "core/transaction_description.h"
#include "dashboard/transaction_details_view_model.h"
#include "dashboard/transaction_list_item.h"
#include "proxies/proxy_globals.h"
#include "settings_test_support.h"
#include "wait_until.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include <algorithm>

namespace qv::test {
namespace {

class FeeBumpLitecoind : public SpendFixture {
protected:
    static void SetUpTestSuite() {
        registerBitcoinFamilyProxies();
        // The relay rule the floor follows: 1 sat/vB over the replaced fee.
        LitecoindOptions options;
        options.extraArgs << QStringLiteral("-incrementalrelayfee=0.00001");
        startSuiteNode(node, options);
    }

    void SetUp() override {
        SpendFixture::SetUp();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        notes = std::make_unique<qvbox::BoxStore>(m_notes.filePath(QStringLiteral("boxes")).toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = notes->openBox(TransactionDescription::boxName, qvcommon::SecureBytes(32, 5));
    }

    // The details of a record of the wallet, once their replace-by-fee check has answered.
    std::unique_ptr<TransactionDetailsViewModel> details(const QString& id) {
        std::shared_ptr<TransactionInfo> record = wallet->history().find(id);
        EXPECT_TRUE(record);
        // The fixture owns the wallet; the details only borrow it.
        std::shared_ptr<WalletBase> borrowed(wallet.get(), [](WalletBase*) {});
        auto vm =
            std::make_unique<TransactionDetailsViewModel>(record, false, appStore, borrowed, descriptions);
        runTask(vm->checkForRBF());
        return vm;
    }
    // A payment of 30,000 sat at 2 sat/vB, broadcast and in the node's mempool.
    QString unconfirmedPayment() {
        auto& spender = makeWallet(randomRoot());
        spender.feeRates = {2, 4, 9};
        fund(record(BitcoinAddressType::p2wpkh), 0.001);
        auto first = runTask(spender.createBitcoinTransaction(request({output(nodeAddress(), 30000)}, 2)));
        runTask(first->commit());
        chain->sync();
        EXPECT_TRUE(node->rpc("getrawmempool").toArray().contains(first->id()));
        return first->id();
    }
    // What the node says of the replacement at this fee, without broadcasting it.
    std::string nodeVerdict(const QString& id, qint64 fee) {
        auto replacement = runTask(bitcoin()->replaceByFee(*wallet, id, QString::number(fee)));
        return accepted(replacement->hex());
    }

    QTemporaryDir m_notes;
    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
};

TEST_F(FeeBumpLitecoind, BumpsAtSlowMediumAndCustomAreAcceptedAndTheMinedOneReplacesTheOriginal) {
    const QString id = unconfirmedPayment();
    const auto vm = details(id);
    ASSERT_TRUE(vm->canReplaceByFee.get());
    ASSERT_TRUE(vm->rawTransaction && !vm->rawTransaction->isEmpty());
    const std::shared_ptr<TransactionInfo> original = vm->transactionInfo;
    vm->addBumpFeesListItems(*original, *vm->rawTransaction);
    const qint64 oldFee = original->fee()->amount().convert_to<qint64>();
    const int vsize = bitcoin()->transactionVSize(*vm->rawTransaction);
    const int spent = int(original->inputAddresses().value_or(QStringList()).size());
    // Two bytes a signed-again input may grow by.
    EXPECT_EQ(vm->minimumReplacementFee(), oldFee + vsize + 2 * std::max(1, spent));

    // Slow at 2 sat/byte gives the original's own rate: the node refuses it, the raised fee passes.
    const qint64 slowFee =
        bitcoin()->getFeeAmountForPriority(*wallet, BitcoinTransactionPriority::slow(), 1, 2);
    ASSERT_LT(slowFee, oldFee + vsize);
    EXPECT_NE(nodeVerdict(id, slowFee), "ok");
    EXPECT_TRUE(vm->setNewFee(BitcoinTransactionPriority::slow(), 0)
                    .endsWith(QLatin1String("(minimum for a replacement)")));
    EXPECT_EQ(nodeVerdict(id, vm->newFee), "ok");

    // The engine's estimate over the counts the check refreshed.
    const int inputs = int(original->inputAddresses().value_or(QStringList()).size());
    const int outputs = int(original->outputAddresses().value_or(QStringList()).size());
    ASSERT_GE(inputs, 1);
    ASSERT_GE(outputs, 1);
    vm->setNewFee(BitcoinTransactionPriority::custom(), 10.4);
    EXPECT_EQ(vm->newFee, 10 * (68 * inputs + 34 * outputs + 10));
    EXPECT_EQ(nodeVerdict(id, vm->newFee), "ok");

    vm->setNewFee(BitcoinTransactionPriority::medium(), 0);
    const qint64 mediumFee = vm->newFee;
    EXPECT_EQ(nodeVerdict(id, mediumFee), "ok");
    EXPECT_EQ(runTask(vm->replaceByFee(QString::number(mediumFee))), ReplaceByFeeOutcome::replaced);
    mine(1);
    chain->sync();
    runTask(wallet->fetchTransactions());

    // The original is marked replaced in the history; the replacement is mined and offers no bump.
    const auto stored = wallet->history().find(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(getTransactionType(*wallet, *stored), QStringLiteral(" (replaced)"));
    QString replacementId;
    for (const auto& record : wallet->history().records())
        if (record->id() != id && record->direction() == TransactionDirection::outgoing)
            replacementId = record->id();
    ASSERT_FALSE(replacementId.isEmpty());
    EXPECT_GE(confirmationsOf(replacementId), 1);
    EXPECT_FALSE(details(replacementId)->canReplaceByFee.get());
}

TEST_F(FeeBumpLitecoind, ASilentPaymentIsNeverOffered) {
    const QString id = unconfirmedPayment();
    TransactionDescription d;
    d.id = transactionDescriptionKey(id, wallet->walletAddresses().primaryAddress());
    d.recipientAddress = QStringLiteral("sp1") + QString(113, QLatin1Char('q'));
    descriptions->add(qvbox::Value::object(d));
    EXPECT_FALSE(details(id)->canReplaceByFee.get());
}

} // namespace
} // namespace qv::test
