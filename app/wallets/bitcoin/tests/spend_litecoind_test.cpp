// Every kind of transaction the spending engine signs goes through a real node: testmempoolaccept,
// the broadcast of commit, a block, and the wallet's own sync seeing it confirmed.

#include "spend_test_support.h"

#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "psbt/psbt_conversion.h"
#include "qvcommon/bip352.h"

namespace qv::test {
namespace {

using btc::SpendKind;

class SpendLitecoind : public SpendFixture {
protected:
    // Freezes or releases the wallet's coin of a transaction through the user's coin records.
    void setFrozen(const QString& txid, bool frozen) {
        bool found = false;
        for (auto& [key, info] : coins->entriesOf(wallet->walletInfo()->id)) {
            if (info->hash() != txid)
                continue;
            info->isFrozen = frozen;
            coins->put(key, *info);
            found = true;
        }
        ASSERT_TRUE(found);
    }
    // The fee the transaction pays: its inputs' values (from the plan) minus its outputs.
    static qint64 paidFee(const PendingBitcoinTransaction& p) {
        qint64 in = 0, out = 0;
        for (const auto& u : p.utxos())
            in += u.value;
        for (const auto& o : p.tx().outputs)
            out += qint64(o.value);
        return in - out;
    }
    // Accepted by the node, broadcast by commit, mined, and synced by the wallet as confirmed.
    void sendAndConfirm(PendingBitcoinTransaction& pending) {
        ASSERT_EQ(accepted(pending.hex()), "ok");
        runTask(pending.commit());
        ASSERT_EQ(node->rpc("getrawmempool").toArray().contains(pending.id()), true);
        mine(1);
        EXPECT_GE(confirmationsOf(pending.id()), 1);
        const auto records = runTask(wallet->fetchTransactions());
        bool seen = false;
        for (const auto& r : records)
            if (r->id() == pending.id()) {
                seen = true;
                EXPECT_GE(r->confirmations(), 1);
                EXPECT_FALSE(r->isPending());
            }
        EXPECT_TRUE(seen) << "the wallet's sync does not list " << pending.id().toStdString();
    }
    std::shared_ptr<PendingBitcoinTransaction> create(BitcoinTransactionCredentials c) {
        return runTask(wallet->createBitcoinTransaction(std::move(c)));
    }
    static SpendKind kindOf(BitcoinAddressType t) {
        switch (t) {
        case BitcoinAddressType::p2pkh:
            return SpendKind::p2pkh;
        case BitcoinAddressType::p2shP2wpkh:
            return SpendKind::p2shP2wpkh;
        case BitcoinAddressType::p2wsh:
            return SpendKind::p2wsh;
        case BitcoinAddressType::p2tr:
            return SpendKind::p2tr;
        default:
            return SpendKind::p2wpkh;
        }
    }
};

TEST_F(SpendLitecoind, EachInputTypeAloneIsAcceptedMinedAndSynced) {
    for (const auto type : bitcoinAccountZeroTypes()) {
        SCOPED_TRACE(addressTypeText(type).toStdString());
        makeWallet(randomRoot());
        fund(record(type), 0.001);
        auto pending = create(request({output(nodeAddress(), 50000)}, 3));
        ASSERT_EQ(pending->utxos().size(), 1u);
        EXPECT_TRUE(pending->hasChange());
        EXPECT_EQ(paidFee(*pending), pending->fee().amount().convert_to<qint64>());
        // The estimate never undershoots the rate once signed.
        EXPECT_GE(paidFee(*pending), 3 * qint64(pending->tx().vsize()));
        EXPECT_EQ(pending->hasTaprootInputs(), type == BitcoinAddressType::p2tr);
        // Confirmed coin: the replace-by-fee signal on the first input.
        EXPECT_EQ(pending->tx().inputs[0].sequence, btc::kRbfSequence);
        sendAndConfirm(*pending);
    }
}

TEST_F(SpendLitecoind, AllFiveInputTypesMixedInOneTransaction) {
    makeWallet(randomRoot());
    for (const auto type : bitcoinAccountZeroTypes())
        fund(record(type), 0.0003);
    auto pending = create(request({output(nodeAddress(), 145000)}, 2));
    ASSERT_EQ(pending->utxos().size(), 5u);
    std::set<btc::UtxoScriptType> kinds;
    for (const auto& u : pending->utxos())
        kinds.insert(u.scriptType);
    EXPECT_EQ(kinds.size(), 5u);
    EXPECT_TRUE(pending->hasTaprootInputs());
    sendAndConfirm(*pending);
}

TEST_F(SpendLitecoind, PaymentsToEveryAddressTypeAndASilentPaymentWithAMemo) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.01);
    const HdNode other = HdNode::fromSeed(randomRoot()).derive(0);
    const auto& net = btc::bitcoinRegtest();
    const auto sp = qvcommon::bip352::deriveKeys(HdNode::fromSeed(randomRoot()), 1);
    const QString silent = QString::fromStdString(
        qvcommon::bip352::encodeAddress(qvcommon::bip352::kTestnetHrp, sp.scanPublicKey, sp.spendPublicKey));
    auto pending =
        create(request({output(nodeAddress(QStringLiteral("legacy")), 10000, false, QStringLiteral("thanks")),
                        output(nodeAddress(QStringLiteral("p2sh-segwit")), 11000),
                        output(nodeAddress(), 12000), output(generateP2WSHAddress(other, 0, net), 13000),
                        output(generateP2TRAddress(other, 1, net), 14000), output(silent, 15000)},
                       2));
    // Six payments, change and the memo.
    ASSERT_EQ(pending->outputCount(), 8);
    int memos = 0;
    for (const auto& o : pending->tx().outputs)
        if (btc::opReturnPayload(o.script) == qvcommon::toBytes("thanks"))
            ++memos;
    EXPECT_EQ(memos, 1);
    const auto stealth = pending->stealthAddresses();
    ASSERT_EQ(stealth.size(), 6u);
    EXPECT_EQ(stealth[5], silent);
    EXPECT_FALSE(stealth[0].has_value());
    sendAndConfirm(*pending);
}

TEST_F(SpendLitecoind, SendAllSpendsEveryCoinWithoutChange) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.0004);
    fund(record(BitcoinAddressType::p2tr), 0.0006);
    auto pending = create(request({output(nodeAddress(), 0, true)}, 4));
    EXPECT_TRUE(pending->isSendAll());
    EXPECT_FALSE(pending->hasChange());
    ASSERT_EQ(pending->outputCount(), 1);
    EXPECT_EQ(qint64(pending->tx().outputs[0].value) + paidFee(*pending), 100000);
    EXPECT_EQ(pending->amount().amount(), BigInt(pending->tx().outputs[0].value));
    sendAndConfirm(*pending);
}

TEST_F(SpendLitecoind, ThreeHundredInputs) {
    makeWallet(randomRoot());
    std::vector<AddressRecordPtr> receive;
    for (const auto& r : book->allAddresses())
        if (!r->isHidden && r->type == BitcoinAddressType::p2wpkh)
            receive.push_back(r);
    ASSERT_GE(receive.size(), 20u);
    for (int i = 0; i < 300; ++i) {
        node->fundScript(scriptHexOf(receive[std::size_t(i % 20)]->address), 0.00002);
        // The node's own chain of unconfirmed spends stays short.
        if (i % 20 == 19)
            node->mine(1);
    }
    mine(1);
    auto pending = create(request({output(nodeAddress(), 0, true)}, 1));
    EXPECT_EQ(pending->utxos().size(), 300u);
    sendAndConfirm(*pending);
}

TEST_F(SpendLitecoind, ReplaceByFeeFromChange) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto first = create(request({output(nodeAddress(), 30000)}, 2));
    runTask(first->commit());
    chain->sync();
    const qint64 oldFee = paidFee(*first);
    const auto stored = wallet->history().find(first->id());
    ASSERT_TRUE(stored);
    ASSERT_TRUE(runTask(wallet->canReplaceByFee(stored)).has_value());
    EXPECT_TRUE(runTask(wallet->isChangeSufficientForFee(first->id(), oldFee + 2000)));
    auto bump = runTask(wallet->replaceByFee(first->id(), oldFee + 2000));
    EXPECT_EQ(paidFee(*bump), oldFee + 2000);
    EXPECT_EQ(bump->utxos().size(), 1u);
    EXPECT_EQ(bump->change()->amount, first->change()->amount - 2000);
    runTask(bump->commit());
    mine(1);
    EXPECT_GE(confirmationsOf(bump->id()), 1);
    const auto old = wallet->history().find(first->id());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->isReplaced(), std::optional<bool>(true));
    EXPECT_FALSE(old->isPending());
}

TEST_F(SpendLitecoind, ReplaceByFeeAddsASpareConfirmedCoinAndReturnsTheSurplusToChange) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.0002);
    const QString spare = fund(record(BitcoinAddressType::p2tr), 0.0005);
    runTask(wallet->updateAllUnspents());
    setFrozen(spare, true);
    auto first = create(request({output(nodeAddress(), 18000)}, 2));
    ASSERT_EQ(first->utxos().size(), 1u);
    ASSERT_TRUE(first->hasChange());
    runTask(first->commit());
    chain->sync();
    setFrozen(spare, false);
    runTask(wallet->updateAllUnspents());
    const qint64 oldFee = paidFee(*first);
    const qint64 change = first->change()->amount.convert_to<qint64>();
    ASSERT_GT(change, 546 + 100);
    const qint64 increase = change + 2000; // more than the change holds above dust
    auto bump = runTask(wallet->replaceByFee(first->id(), oldFee + increase));
    EXPECT_EQ(paidFee(*bump), oldFee + increase);
    ASSERT_EQ(bump->utxos().size(), 2u);
    // The change output keeps its dust floor plus what the spare coin left over.
    const qint64 surplus = 50000 - (increase - (change - 546));
    EXPECT_EQ(bump->change()->amount, BigInt(546 + surplus));
    runTask(bump->commit());
    mine(1);
    EXPECT_GE(confirmationsOf(bump->id()), 1);
    EXPECT_ANY_THROW(confirmationsOf(first->id())); // replaced: neither mined nor in the mempool
}

TEST_F(SpendLitecoind, ReplaceByFeeLowersTheRecipientWhenNothingElseIsLeft) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.0005);
    auto first = create(request({output(nodeAddress(), 0, true)}, 2));
    runTask(first->commit());
    chain->sync();
    const qint64 oldFee = paidFee(*first);
    auto bump = runTask(wallet->replaceByFee(first->id(), oldFee + 1500));
    EXPECT_EQ(paidFee(*bump), oldFee + 1500);
    EXPECT_EQ(qint64(bump->tx().outputs[0].value), qint64(first->tx().outputs[0].value) - 1500);
    runTask(bump->commit());
    mine(1);
    EXPECT_GE(confirmationsOf(bump->id()), 1);
}

TEST_F(SpendLitecoind, ChildSpendsTheUnconfirmedChangeWithoutTheRelativeLockSignal) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto parent = create(request({output(nodeAddress(), 30000)}, 2));
    runTask(parent->commit());
    chain->sync();
    auto child = create(request({output(nodeAddress(), 40000)}, 5));
    ASSERT_EQ(child->utxos().size(), 1u);
    EXPECT_EQ(QString::fromStdString(child->utxos()[0].txHash), parent->id());
    for (const auto& in : child->tx().inputs)
        EXPECT_EQ(in.sequence, btc::kFinalSequence);
    sendAndConfirm(*child);
    EXPECT_GE(confirmationsOf(parent->id()), 1);
}

TEST_F(SpendLitecoind, AnUnknownConfirmationCountCountsAsUnconfirmed) {
    makeWallet(randomRoot());
    fund(record(BitcoinAddressType::p2wpkh), 0.001);
    auto parent = create(request({output(nodeAddress(), 30000)}, 2));
    runTask(parent->commit());
    chain->sync();
    // The batched look-up of the parent gets no answer: its change coin's count is unknown.
    wallet->batchSupported = true;
    const QString parentId = parent->id();
    server->silent = [parentId](const FakeElectrumServer::Request& r) {
        return r.inBatch && r.method == QLatin1String("blockchain.transaction.get") &&
               r.params.at(0).toString() == parentId;
    };
    auto child = create(request({output(nodeAddress(), 40000)}, 5));
    ASSERT_EQ(child->utxos().size(), 1u);
    EXPECT_EQ(child->tx().inputs[0].sequence, btc::kFinalSequence);
    EXPECT_EQ(accepted(child->hex()), "ok");
}

TEST_F(SpendLitecoind, WatchOnlyPsbtSignedByTheSeedWalletAndCommitted) {
    const auto root = randomRoot();
    makeWallet(root, true);
    fund(record(BitcoinAddressType::p2wpkh), 0.0004);
    fund(record(BitcoinAddressType::p2tr), 0.0004);
    const QString to = nodeAddress();
    auto request = SpendFixture::request({output(to, 60000)}, 2);
    auto unsignedTx = create(request);
    EXPECT_TRUE(unsignedTx->isViewOnly());
    EXPECT_TRUE(unsignedTx->shouldCommitUR());
    auto psbt =
        runTask(wallet->buildPsbt(request.outputs, qvcommon::Bytes(4, 0), unsignedTx->derivedOutputs(),
                                  *unsignedTx->publicKeys(), unsignedTx->utxos()));
    const qvcommon::Bytes v0 = qvcommon::asPsbtV0(psbt);
    const QString base64 = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(v0.data()), qsizetype(v0.size())).toBase64());

    std::unique_ptr<TestSpendingWallet> watchOnly = std::move(wallet);
    makeWallet(root, false, btc::bitcoinRegtest(), WalletType::bitcoin, true);
    runTask(wallet->updateAllUnspents());
    const auto keys = runTask(wallet->getUtxoWithPrivateKeys());
    ASSERT_EQ(keys.size(), 2u);
    const QString signedPsbt = runTask(wallet->signPsbt(base64, keys));
    const auto bytes = QByteArray::fromBase64(signedPsbt.toLatin1());
    qvcommon::PsbtV2 signedContainer;
    btc::PsbtSigner::deserializeV0(signedContainer, qvcommon::Bytes(bytes.begin(), bytes.end()));
    const auto finalTx = btc::Transaction::parse(qvcommon::extract(signedContainer));
    EXPECT_EQ(accepted(QString::fromStdString(qvcommon::toHex(finalTx.serialize()))), "ok");
    runTask(watchOnly->commitPsbt(signedPsbt));
    mine(1);
    EXPECT_GE(confirmationsOf(QString::fromStdString(finalTx.txidHex())), 1);
}

TEST_F(SpendLitecoind, DogecoinPaysFromP2pkhWithItsOwnDust) {
    makeWallet(randomRoot(), false, btc::dogecoinTestnet(), WalletType::dogecoin);
    wallet->dust = 100000000;
    fund(record(BitcoinAddressType::p2pkh), 5.0);
    const auto small = [&] {
        create(request({output(nodeAddress(QStringLiteral("legacy")), 100000000)}, 2));
    };
    EXPECT_THROW(small(), BitcoinTransactionNoDustException);
    auto pending = create(request({output(nodeAddress(QStringLiteral("legacy")), 200000000)}, 2));
    EXPECT_EQ(pending->utxos()[0].scriptType, btc::UtxoScriptType::p2pkh);
    sendAndConfirm(*pending);
}

} // namespace
} // namespace qv::test
