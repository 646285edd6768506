// The pending transaction's ways out (broadcast failures by the server's text, a commit override, the
// air-gapped payloads) and the repaired rules of spending: owned input addresses on the outgoing
// record, PSBT transactions that can be bumped, a PSBT refused without its previous transaction.

#include "spend_test_support.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/psbt/psbt_utils.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"

#include "psbt/psbt_conversion.h"
#include "wait_until.h"

namespace qv::test {
namespace {

struct CommitCase {
    const char* serverText;
    bool hasChange;
    bool isSendAll;
    const char* kind; // the exception's class, by the test below
    const char* message;
};

const char* kindOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const BitcoinTransactionCommitFailedDustChange&) {
        return "DustChange";
    } catch (const BitcoinTransactionCommitFailedDustOutputSendAll&) {
        return "DustOutputSendAll";
    } catch (const BitcoinTransactionCommitFailedDustOutput&) {
        return "DustOutput";
    } catch (const BitcoinTransactionCommitFailedVoutNegative&) {
        return "VoutNegative";
    } catch (const BitcoinTransactionCommitFailedBIP68Final&) {
        return "BIP68Final";
    } catch (const BitcoinTransactionCommitFailedLessThanMin&) {
        return "LessThanMin";
    } catch (const BitcoinTransactionCommitFailed&) {
        return "Failed";
    } catch (...) {
        return "other";
    }
}

QString messageOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const QovaException& q) {
        return q.message();
    }
}

TEST(CommitFailureTable, TheFirstMatchingRuleOfTheServersTextWins) {
    const CommitCase cases[] = {
        {"dust", true, true, "DustChange",
         "Transaction rejected by network rules, low change amount (dust). Try sending ALL or reducing the "
         "amount."},
        {"dust", false, true, "DustOutputSendAll",
         "Transaction rejected by network rules, low output amount (dust). Please check the balance of coins "
         "selected under Coin Control."},
        {"tx-size dust", false, false, "DustOutput",
         "Transaction rejected by network rules, low output amount (dust). Please increase the amount."},
        {"bad-txns-vout-negative", true, false, "VoutNegative",
         "Not enough balance to pay for this transaction's fees. Please check the balance of coins under "
         "Coin "
         "Control."},
        {"non-BIP68-final", false, false, "BIP68Final",
         "Transaction has unconfirmed inputs and failed to replace by fee."},
        {"min fee not met", false, false, "LessThanMin",
         "Selected Fee is less than the minimum, please increase the fees to be able to send the "
         "transaction"},
        {"dust, min fee not met", false, false, "DustOutput",
         "Transaction rejected by network rules, low output amount (dust). Please increase the amount."},
        {"DUST", true, false, "Failed", "DUST"},
        {"", false, false, "Failed", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverText);
        const auto e = commitFailureFor(QString::fromLatin1(c.serverText), c.hasChange, c.isSendAll);
        EXPECT_STREQ(kindOf(e), c.kind);
        EXPECT_EQ(messageOf(e), QString::fromLatin1(c.message));
    }
    EXPECT_EQ(BitcoinTransactionCommitFailed().message(), QStringLiteral("unknown error"));
}

class SpendUnit : public SpendFixture {
protected:
    // A payment of 30,000 sats sent through a signed PSBT; its txid.
    QString sendThroughPsbt() {
        auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)})));
        auto psbt = runTask(wallet->buildPsbt({}, qvcommon::Bytes(4, 0), pending->derivedOutputs(),
                                              *pending->publicKeys(), pending->utxos()));
        const qvcommon::Bytes v0 = qvcommon::asPsbtV0(psbt);
        const QString base64 = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(v0.data()), qsizetype(v0.size())).toBase64());
        const QString signedPsbt =
            runTask(wallet->signPsbt(base64, runTask(wallet->getUtxoWithPrivateKeys(false))));
        const QString txid = runTask(wallet->commitPsbt(signedPsbt));
        chain->sync();
        return txid;
    }
    // A record of the payment without its addresses.
    std::shared_ptr<ElectrumTransactionInfo> bareRecord(const QString& txid, qint64 amount = 0) const {
        return std::make_shared<ElectrumTransactionInfo>(
            WalletType::bitcoin, txid, Money(amount, wallet->currency()), std::nullopt,
            TransactionDirection::outgoing, true, QDateTime::currentDateTime(), 0,
            ElectrumTransactionInfo::Options{});
    }
};

TEST_F(SpendUnit, ARefusedBroadcastFailsWithItsKindAndRecordsNothing) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)})));
    server->onBroadcast = [](const QString&, QString* error) {
        *error = QStringLiteral("bad-txns-vout-negative");
        return QString();
    };
    EXPECT_THROW(runTask(pending->commit()), BitcoinTransactionCommitFailedVoutNegative);
    EXPECT_FALSE(wallet->history().find(pending->id()));
}

// A process that ends the moment the server takes a send finds the send on restart: its record was
// written, marked with the raw transaction, before the broadcast, and the coin it spends is not spent
// again although the server still lists it. The restarted wallet's sync hands the send to the server
// once more: taken, it loses its mark once the server holds it; refused, it goes and the coin is back.
TEST_F(SpendUnit, ASendIsStoredBeforeTheServerHasItAndItsCoinIsNotSpentAgain) {
    for (const bool refusedLater : {false, true}) {
        SCOPED_TRACE(refusedLater ? "refused after the restart" : "taken after the restart");
        const qvcommon::SecureBytes seed = randomRoot();
        makeWallet(seed);
        const QString name = wallet->walletInfo()->name;
        const QString funding = fund(record(BitcoinAddressType::p2wpkh), 0.001);
        auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)})));
        const QString id = pending->id();

        // The server takes the request and the process ends before any answer: the files are as they
        // were at that moment.
        std::optional<std::map<QString, std::pair<QString, QByteArray>>> atBroadcast;
        server->silent = [&](const FakeElectrumServer::Request& r) {
            if (r.method != QLatin1String("blockchain.transaction.broadcast"))
                return false;
            if (!atBroadcast)
                atBroadcast = files->files;
            return true;
        };
        auto commit = pending->commit();
        ASSERT_TRUE(waitUntil([&] { return atBroadcast.has_value(); }));
        wallet->electrumClient().close();
        EXPECT_THROW(runTask(std::move(commit)), BitcoinTransactionCommitFailed);
        server->silent = {};
        wallet.reset();
        files->files = *atBroadcast;

        makeWallet(seed, false, btc::bitcoinRegtest(), WalletType::bitcoin, false, name);
        runTask(wallet->history().init());
        const auto stored = wallet->history().find(id);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->isPending());
        EXPECT_EQ(stored->direction(), TransactionDirection::outgoing);
        EXPECT_EQ(stored->additionalInfo().value(QString::fromLatin1(kHandedOverHexInfo)).toString(),
                  pending->hex());
        runTask(wallet->updateAllUnspents());
        const auto spendsFunding = [&] {
            return std::ranges::any_of(wallet->unspentCoins(),
                                       [&](const auto& coin) { return coin->hash() == funding; });
        };
        EXPECT_FALSE(spendsFunding()) << "the server still lists the coin the stored send spends";
        EXPECT_ANY_THROW(runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)}))));

        if (refusedLater)
            server->broadcastError = QStringLiteral("bad-txns-inputs-missingorspent");
        runTask(wallet->startSync());
        if (refusedLater) {
            EXPECT_FALSE(wallet->history().find(id));
            EXPECT_TRUE(spendsFunding());
            server->broadcastError.clear();
        } else {
            EXPECT_EQ(confirmationsOf(id), 0) << "in the node's mempool";
            chain->sync();
            runTask(wallet->startSync());
            const auto settled = wallet->history().find(id);
            ASSERT_TRUE(settled);
            EXPECT_FALSE(settled->additionalInfo().contains(QString::fromLatin1(kHandedOverHexInfo)));
            EXPECT_FALSE(spendsFunding());
        }
        wallet.reset();
    }
}

// A send signed elsewhere, as a PSBT (a payjoin's final or fallback transaction goes the same way) or
// as an air-gapped signer's raw transaction, is stored before the server has it too: a process ended at
// the broadcast finds it on restart and its coin is not spent again; a refusal takes it out again.
TEST_F(SpendUnit, ASendSignedElsewhereIsStoredBeforeTheServerHasItAndDroppedWhenRefused) {
    for (const bool asPsbt : {true, false}) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(asPsbt ? "PSBT" : "signer's raw transaction") +
                         (refused ? ", refused" : ", ended at the broadcast"));
            const qvcommon::SecureBytes seed = randomRoot();
            makeWallet(seed);
            const QString name = wallet->walletInfo()->name;
            const QString funding = fund(record(BitcoinAddressType::p2wpkh), 0.001);
            const std::vector<OutputInfo> outputs{output(nodeAddress(), 30000)};
            auto pending = runTask(wallet->createBitcoinTransaction(request(outputs)));
            QString id = pending->id();
            QString signedPsbt;
            if (asPsbt) {
                auto psbt = runTask(wallet->buildPsbt({}, qvcommon::Bytes(4, 0), pending->derivedOutputs(),
                                                      *pending->publicKeys(), pending->utxos()));
                const qvcommon::Bytes v0 = qvcommon::asPsbtV0(psbt);
                const QString base64 = QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(v0.data()), qsizetype(v0.size())).toBase64());
                signedPsbt =
                    runTask(wallet->signPsbt(base64, runTask(wallet->getUtxoWithPrivateKeys(false))));
                id = btc::getTxIdFromPsbtV0(signedPsbt);
            }
            // Started at once, as coroutines are; by value, as it outlives nothing it names.
            const auto commit = [](TestSpendingWallet* w, bool psbt, QString base64,
                                   QString hex) -> QCoro::Task<void> {
                if (psbt) {
                    (void)co_await w->commitPsbt(std::move(base64));
                } else {
                    QStringList texts{std::move(hex)};
                    co_await w->commitPsbtUR(std::move(texts));
                }
            };
            const auto spendsFunding = [&] {
                return std::ranges::any_of(wallet->unspentCoins(),
                                           [&](const auto& coin) { return coin->hash() == funding; });
            };

            if (refused) {
                server->broadcastError = QStringLiteral("bad-txns-inputs-missingorspent");
                EXPECT_ANY_THROW(runTask(commit(wallet.get(), asPsbt, signedPsbt, pending->hex())));
                server->broadcastError.clear();
                EXPECT_FALSE(wallet->history().find(id));
                runTask(wallet->updateAllUnspents());
                EXPECT_TRUE(spendsFunding());
                wallet.reset();
                continue;
            }
            std::optional<std::map<QString, std::pair<QString, QByteArray>>> atBroadcast;
            server->silent = [&](const FakeElectrumServer::Request& r) {
                if (r.method != QLatin1String("blockchain.transaction.broadcast"))
                    return false;
                if (!atBroadcast)
                    atBroadcast = files->files;
                return true;
            };
            auto started = commit(wallet.get(), asPsbt, signedPsbt, pending->hex());
            ASSERT_TRUE(waitUntil([&] { return atBroadcast.has_value(); }));
            wallet->electrumClient().close();
            EXPECT_ANY_THROW(runTask(std::move(started)));
            server->silent = {};
            wallet.reset();
            files->files = *atBroadcast;

            makeWallet(seed, false, btc::bitcoinRegtest(), WalletType::bitcoin, false, name);
            runTask(wallet->history().init());
            const auto stored = wallet->history().find(id);
            ASSERT_TRUE(stored);
            EXPECT_TRUE(stored->isPending());
            EXPECT_EQ(stored->direction(), TransactionDirection::outgoing);
            EXPECT_EQ(stored->amount().amount(), BigInt(30000)) << "what the wallet pays out";
            EXPECT_FALSE(
                stored->additionalInfo().value(QString::fromLatin1(kHandedOverHexInfo)).toString().isEmpty());
            runTask(wallet->updateAllUnspents());
            EXPECT_FALSE(spendsFunding()) << "the server still lists the coin the stored send spends";
            wallet.reset();
        }
    }
}

TEST_F(SpendUnit, ACommitOverrideRunsInsteadOfTheBroadcastAndTheListeners) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)})));
    int overrides = 0;
    pending->commitOverride = [&]() -> QCoro::Task<void> {
        ++overrides;
        co_return;
    };
    runTask(pending->commit());
    EXPECT_EQ(overrides, 1);
    EXPECT_TRUE(server->requestsFor(QStringLiteral("blockchain.transaction.broadcast")).isEmpty());
    EXPECT_FALSE(wallet->history().find(pending->id()));
}

TEST_F(SpendUnit, TheOutgoingRecordListsTheOwnedInputAddresses) {
    makeWallet(randomRoot());
    const auto a = record(BitcoinAddressType::p2wpkh);
    const auto b = record(BitcoinAddressType::p2tr);
    fund(a, 0.0003);
    fund(b, 0.0003);
    auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 50000)})));
    const auto info = pending->transactionInfo();
    ASSERT_TRUE(info->inputAddresses());
    QStringList addresses = *info->inputAddresses();
    addresses.sort();
    QStringList expected{a->address, b->address};
    expected.sort();
    EXPECT_EQ(addresses, expected);
    EXPECT_TRUE(info->isPending());
    EXPECT_EQ(info->direction(), TransactionDirection::outgoing);
}

TEST_F(SpendUnit, TheAirGappedPayloadsNeedTheUnsignedPsbt) {
    makeWallet(randomRoot(), true);
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)})));
    EXPECT_TRUE(pending->isViewOnly());
    EXPECT_ANY_THROW(runTask(pending->commitUR()));
    pending->unsignedPsbt = qvcommon::Bytes(80, 0x42);
    const auto payloads = runTask(pending->commitUR());
    ASSERT_EQ(payloads.size(), 2);
    EXPECT_TRUE(payloads.value(QStringLiteral("Pastelle bcur")).startsWith(QStringLiteral("ur:psbt/")));
    EXPECT_TRUE(payloads.value(QStringLiteral("ColdCard bbqr")).startsWith(QStringLiteral("B$HP0100")));
    EXPECT_FALSE(payloads.value(QStringLiteral("ColdCard bbqr")).contains(QLatin1Char('\n')));
}

TEST_F(SpendUnit, APsbtWithoutItsPreviousTransactionIsRefused) {
    makeWallet(randomRoot(), true);
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto pending = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 30000)})));
    auto utxos = pending->utxos();
    utxos[0].txHash = std::string(64, 'a'); // a transaction the server does not know
    try {
        runTask(wallet->buildPsbt({}, qvcommon::Bytes(4, 0), pending->derivedOutputs(),
                                  *pending->publicKeys(), utxos));
        FAIL() << "built a PSBT without the previous transaction";
    } catch (const QovaException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("could not be fetched")))
            << e.message().toStdString();
    }
}

TEST_F(SpendUnit, APsbtTransactionSignallingWithAnotherSequenceCanBeBumped) {
    makeWallet(randomRoot(), false, btc::bitcoinRegtest(), WalletType::bitcoin, true);
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    const QString txid = sendThroughPsbt();
    auto record = bareRecord(txid);
    const auto hex = runTask(wallet->canReplaceByFee(record));
    ASSERT_TRUE(hex.has_value());
    const auto tx = btc::Transaction::parse(qvcommon::fromHex(hex->toStdString()));
    EXPECT_EQ(tx.inputs[0].sequence, 0xFFFFFFFDu);
    mine(1);
    EXPECT_FALSE(runTask(wallet->canReplaceByFee(record)).has_value());
}

// The check fills in the addresses of a record that has none. The stored entry gets them as a new
// record, so that its readers hear of it, also when the record asked about is the stored one; when the
// caller's record is an older copy, the entry keeps its own amount.
TEST_F(SpendUnit, AddressesFoundForABumpReachTheStoredEntryAsANewRecord) {
    makeWallet(randomRoot(), false, btc::bitcoinRegtest(), WalletType::bitcoin, true);
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    const QString txid = sendThroughPsbt();
    const auto revisionNow = [&] {
        return reactive::untracked([&] { return wallet->history().revision.get(); });
    };
    for (bool olderCopy : {false, true}) {
        SCOPED_TRACE(olderCopy ? "an older copy" : "the stored record");
        const auto stored = bareRecord(txid, 30000);
        wallet->history().addOne(stored);
        const auto revision = revisionNow();
        const auto asked = olderCopy ? bareRecord(txid) : stored;
        ASSERT_TRUE(runTask(wallet->canReplaceByFee(asked)).has_value());
        const auto after = wallet->history().find(txid);
        ASSERT_TRUE(after);
        EXPECT_NE(after.get(), stored.get());
        EXPECT_GT(revisionNow(), revision);
        EXPECT_EQ(after->amount().amount(), 30000);
        ASSERT_TRUE(after->outputAddresses());
        EXPECT_FALSE(after->outputAddresses()->isEmpty());
        EXPECT_EQ(asked->outputAddresses(), after->outputAddresses());
    }
}

TEST_F(SpendUnit, DustAndSendAllRules) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    EXPECT_THROW(runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 546)}))),
                 BitcoinTransactionNoDustException);
    EXPECT_NO_THROW(runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 547)}))));
    EXPECT_THROW(runTask(wallet->createBitcoinTransaction(
                     request({output(nodeAddress(), 1000, true), output(nodeAddress(), 1000)}))),
                 BitcoinTransactionWrongBalanceException);
    EXPECT_THROW(runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 200000)}))),
                 BitcoinTransactionWrongBalanceException);
    // Exactly what one output can carry without change: a send-all.
    auto all = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), 0, true)}, 3)));
    const qint64 max = all->amount().amount().convert_to<qint64>();
    auto exact = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), max)}, 3)));
    EXPECT_TRUE(exact->isSendAll());
    EXPECT_FALSE(exact->hasChange());
    // A change of dust size goes to the fee.
    auto nearly = runTask(wallet->createBitcoinTransaction(request({output(nodeAddress(), max - 300)}, 3)));
    EXPECT_FALSE(nearly->hasChange());
    EXPECT_EQ(nearly->fee().amount(), all->fee().amount() + 300);
}

TEST_F(SpendUnit, TheTestNetworkHasNoDustLimit) {
    makeWallet(randomRoot(), false, btc::bitcoinTestnet());
    EXPECT_FALSE(wallet->isBelowDust(1));
    makeWallet(randomRoot(), false, btc::bitcoinRegtest());
    EXPECT_TRUE(wallet->isBelowDust(546));
    EXPECT_FALSE(wallet->isBelowDust(547));
}

TEST_F(SpendUnit, LitecoinDustIsWhatItsNodesRelayForTheOutputsScript) {
    const qvcommon::Bytes p2wpkh = qvcommon::fromHex("00142222222222222222222222222222222222222222");
    const qvcommon::Bytes p2pkh = qvcommon::fromHex("76a914222222222222222222222222222222222222222288ac");
    const struct {
        const btc::Network& network;
        const qvcommon::Bytes& script;
        qint64 amount;
        bool dust;
    } cases[] = {
        {btc::litecoinRegtest(), p2wpkh, 546, true},   {btc::litecoinRegtest(), p2wpkh, 2939, true},
        {btc::litecoinRegtest(), p2wpkh, 2940, false}, {btc::litecoinRegtest(), p2pkh, 5459, true},
        {btc::litecoinRegtest(), p2pkh, 5460, false},  {btc::litecoinMainnet(), p2wpkh, 2939, true},
        {btc::bitcoinRegtest(), p2wpkh, 547, false},   {btc::bitcoinRegtest(), p2pkh, 546, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.network.name) + " " + std::to_string(c.amount));
        makeWallet(randomRoot(), false, c.network);
        EXPECT_EQ(wallet->isBelowDust(c.amount, c.script), c.dust);
    }
    // Without a script (a silent-payment output) the network's dust amount stands.
    makeWallet(randomRoot(), false, btc::litecoinRegtest());
    EXPECT_TRUE(wallet->isBelowDust(546));
    EXPECT_FALSE(wallet->isBelowDust(547));
}

TEST_F(SpendUnit, TheLockTimeIsTheTipOnlyWhileSynced) {
    makeWallet(randomRoot());
    EXPECT_EQ(wallet->antiFeeSnipingLocktime(), std::uint32_t(chain->height()));
    wallet->notSynced();
    EXPECT_EQ(wallet->antiFeeSnipingLocktime(), 0u);
}

// Rounds that add one input at a time for the fee carry the earlier rounds' inputs forward: the plan
// they end with is the one a single round with that input count gives in the same transaction.
TEST_F(SpendUnit, TheRoundsForTheFeeEndWithTheInputsOfOneRoundOfTheirCount) {
    makeWallet(randomRoot());
    // 24 coins of 2,000 on P2WPKH and P2TR addresses, some unconfirmed: at 10 sat/vB a payment of
    // 20,000 first takes ten of them and then needs about six more rounds for the fee. With a window
    // of 1 no set of them pays it without change (1,320 and 1,420 after their input costs against a
    // target of 20,410), so every plan comes from the rounds.
    wallet->dust = 1;
    for (int i = 0; i < 24; ++i) {
        const auto type = i % 2 ? BitcoinAddressType::p2tr : BitcoinAddressType::p2wpkh;
        node->fundScript(scriptHexOf(record(type, i % 6)->address), 0.00002);
        if (i == 15)
            mine(1);
    }
    chain->sync();
    runTask(wallet->updateAllUnspents());
    ASSERT_EQ(wallet->unspentCoins().size(), 24u);

    PlanOutput out;
    out.address = nodeAddress();
    out.script = btc::outputScriptOfAddress(out.address.toStdString(), wallet->network());
    out.value = 20000;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        wallet->beginTransaction();
        const auto plan =
            runTask(wallet->estimateTxForAmount(20000, {out}, 10, UnspentCoinType::any, false, std::nullopt));
        ASSERT_GT(plan.utxos.size(), 11u);

        ElectrumSpendingWallet::CreateUtxosOptions o;
        o.credentialsAmount = 20000;
        o.feeRate = 10;
        o.inputsCount = int(plan.utxos.size());
        o.outputsVBytes = 31;
        const UtxoDetails one = wallet->createUTXOS(o);
        ASSERT_EQ(plan.utxos.size(), one.utxos.size());
        qint64 total = 0;
        for (std::size_t i = 0; i < one.utxos.size(); ++i) {
            const auto& a = plan.utxos[i];
            const auto& b = one.utxos[i];
            EXPECT_EQ(a.coin, b.coin);
            EXPECT_EQ(a.utxo.txHash + ":" + std::to_string(a.utxo.vout),
                      b.utxo.txHash + ":" + std::to_string(b.utxo.vout));
            EXPECT_EQ(a.utxo.ownerPublicKey, b.utxo.ownerPublicKey);
            EXPECT_EQ(a.utxo.ownerScript, b.utxo.ownerScript);
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.privateKey, b.privateKey);
            total += b.utxo.value;
        }
        EXPECT_EQ(total, one.inputTotal);
        EXPECT_EQ(plan.spendsUnconfirmed, one.spendsUnconfirmed);
        auto keys = plan.publicKeys;
        qint64 change = 0;
        for (const auto& planned : plan.outputs)
            if (planned.isChange) {
                change = planned.value;
                keys.erase(publicKeyHashOf(planned.address, wallet->network()));
            }
        ASSERT_EQ(keys.size(), one.publicKeys.size());
        for (const auto& [hash, key] : one.publicKeys) {
            ASSERT_TRUE(keys.contains(hash));
            EXPECT_EQ(keys.at(hash).publicKey, key.publicKey);
            EXPECT_EQ(keys.at(hash).derivationPath, key.derivationPath);
        }
        EXPECT_EQ(plan.fee.amount(), BigInt(one.inputTotal - 20000 - change));
    }
}

} // namespace

LitecoindRegtest* SpendFixture::node = nullptr;

} // namespace qv::test
