#include "lifecycle/rescan_view_model.h"
#include "lifecycle/restore_from_qr_code.h"
#include "lifecycle/wallet_keys_view_model.h"
#include "lifecycle/wallet_seed_view_model.h"

#include "core/qova_exception.h"
#include "core/transaction_history.h"

#include "lifecycle_test_support.h"

#include <QSet>

namespace qv {
namespace {

using test::DoubleWallet;
using test::runTask;

const QString kPhrase12 =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon about");

// A wallet that records the heights it was asked to rescan from.
class RescanWallet : public DoubleWallet {
public:
    using DoubleWallet::DoubleWallet;
    QCoro::Task<void> rescan(int height) override {
        rescannedFrom.append(height);
        co_return;
    }
    QList<int> rescannedFrom;
};

class WalletRecoveryTest : public test::LifecycleTest {
protected:
    std::shared_ptr<DoubleWallet> wallet(WalletType type, DoubleWallet::Contents contents, qint64 height = 0,
                                         bool reminder = false) {
        auto info = std::make_shared<WalletInfo>();
        info->name = QStringLiteral("W");
        info->type = type;
        info->id = WalletBase::idFor(info->name, type);
        info->restoreHeight = height;
        info->showSeedBackupReminder = reminder;
        info->save();
        return std::make_shared<DoubleWallet>(engine, info, type, std::move(contents), QStringLiteral("pw"));
    }
    void makeCurrent(std::shared_ptr<WalletBase> w) {
        reactive::runInAction([&] { appStore->wallet.set(std::move(w)); });
    }
    // The restore code the keys page shows, read back as the scanner would.
    RestoredWallet roundTrip(WalletType type, DoubleWallet::Contents contents, qint64 height) {
        makeCurrent(wallet(type, std::move(contents), height));
        WalletKeysViewModel keys(appStore);
        return readRestoreCode(runTask(keys.getUrl()), std::nullopt);
    }
};

TEST_F(WalletRecoveryTest, BitcoinRowsAndSilentPaymentRows) {
    auto* proxy = test::bitcoinDouble();
    proxy->walletKeys = {{QStringLiteral("wif"), QString()},
                         {QStringLiteral("privateKey"), QStringLiteral("prv")},
                         {QStringLiteral("publicKey"), QString()},
                         {QStringLiteral("xpub"), QStringLiteral("xpub1")}};
    proxy->silentPaymentKeys = {{QStringLiteral("publicSpendKey"), QStringLiteral("ps")},
                                {QStringLiteral("privateViewKey"), QStringLiteral("pv")},
                                {QStringLiteral("privateSpendKey"), QString()}};
    makeCurrent(wallet(WalletType::bitcoin, {kPhrase12, std::nullopt, std::nullopt, {}}));
    WalletKeysViewModel btc(appStore);
    std::vector<QString> titles;
    for (std::size_t i = 0; i < btc.items.size(); ++i)
        titles.push_back(btc.items.at(i).title);
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Private key"), QStringLiteral("Public key"),
                                            QStringLiteral("xPub")}));
    ASSERT_EQ(btc.silentPaymentsItems.size(), 2u);
    EXPECT_EQ(btc.silentPaymentsItems.at(0).key, QStringLiteral("bitcoin_wallet_public_spend_key_item_key"));
    EXPECT_EQ(btc.silentPaymentsItems.at(1).key, QStringLiteral("bitcoin_wallet_private_view_key_item_key"));
    EXPECT_TRUE(btc._title.get().endsWith(QLatin1Char(' ')));
    EXPECT_EQ(btc._title.get(), QStringLiteral("Bitcoin Wallet Recovery "));

    makeCurrent(wallet(WalletType::dogecoin, {kPhrase12, std::nullopt, std::nullopt, {}}));
    WalletKeysViewModel doge(appStore);
    EXPECT_EQ(doge.items.size(), 3u);
    EXPECT_TRUE(doge.silentPaymentsItems.empty());
}

TEST_F(WalletRecoveryTest, PrivateKeyRowAndHeightParameter) {
    makeCurrent(wallet(WalletType::ethereum, {QString(), std::nullopt, QStringLiteral("0xabc"), {}}));
    WalletKeysViewModel eth(appStore);
    ASSERT_EQ(eth.items.size(), 1u);
    EXPECT_EQ(eth.items.at(0).key, QStringLiteral("ethereum_wallet_private_key_item_key"));
    EXPECT_EQ(runTask(eth.getUrl()), QStringLiteral("ethereum-wallet:?private_key=0xabc"));

    makeCurrent(wallet(WalletType::bitcoin, {kPhrase12, std::nullopt, std::nullopt, {}}, 0));
    EXPECT_FALSE(runTask(WalletKeysViewModel(appStore).getUrl()).contains(QStringLiteral("height")));
    makeCurrent(wallet(WalletType::bitcoin, {kPhrase12, std::nullopt, std::nullopt, {}}, 840000));
    EXPECT_TRUE(runTask(WalletKeysViewModel(appStore).getUrl()).endsWith(QStringLiteral("&height=840000")));
}

TEST_F(WalletRecoveryTest, WalletUriReadsBack) {
    struct Case {
        WalletType type;
        DoubleWallet::Contents contents;
        qint64 height;
    };
    const Case cases[] = {
        {WalletType::bitcoin, {kPhrase12, QStringLiteral("pä ss"), std::nullopt, {}}, 840000},
        {WalletType::dogecoin, {kPhrase12, QString(""), std::nullopt, {}}, 0},
        {WalletType::bitcoinCash, {kPhrase12, std::nullopt, std::nullopt, {}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumToString(c.type).toStdString());
        const RestoredWallet back = roundTrip(c.type, c.contents, c.height);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.restoreMode, WalletRestoreMode::seed);
        EXPECT_EQ(back.mnemonicSeed, kPhrase12);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.passphrase, c.contents.passphrase);
    }
    makeCurrent(wallet(WalletType::dogecoin, {kPhrase12, QString(""), std::nullopt, {}}));
    EXPECT_TRUE(runTask(WalletKeysViewModel(appStore).getUrl()).endsWith(QStringLiteral("&passphrase")));
    EXPECT_THROW(walletUriScheme(WalletType::none), BadWalletTypeException);
}

TEST_F(WalletRecoveryTest, SeedQuiz) {
    // "abandon" eleven times and "about": the asked word may be repeated.
    auto w = wallet(WalletType::bitcoin,
                    {kPhrase12 + QStringLiteral(" ") + kPhrase12, std::nullopt, std::nullopt, {}}, 0, true);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        WalletSeedViewModel quiz(w, std::mt19937(seed));
        ASSERT_EQ(quiz.verificationIndices.size(), 2u);
        EXPECT_NE(quiz.verificationIndices.at(0), quiz.verificationIndices.at(1));
        const QString correct = quiz.currentCorrectWord();
        int correctOffered = 0;
        for (std::size_t i = 0; i < quiz.currentOptions.size(); ++i)
            correctOffered += quiz.currentOptions.at(i) == correct;
        EXPECT_EQ(correctOffered, 1);
    }
    // Distinct words: six options.
    const QString distinct = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    auto info = w->walletInfo();
    WalletSeedViewModel quiz(wallet(WalletType::bitcoin, {distinct, std::nullopt, std::nullopt, {}}, 0, true),
                             std::mt19937(7));
    EXPECT_EQ(quiz.currentOptions.size(), 6u);
    const std::vector<QString> before = quiz.currentOptions.values();
    EXPECT_FALSE(quiz.isChosenWordCorrect(QStringLiteral("nope")));
    EXPECT_EQ(quiz.wrongEntries.get(), 1);
    EXPECT_EQ(quiz.currentOptions.values(), before);
    EXPECT_TRUE(quiz.isChosenWordCorrect(quiz.currentCorrectWord()));
    EXPECT_EQ(quiz.wrongEntries.get(), 0);
    EXPECT_EQ(quiz.currentStepIndex.get(), 1);
    EXPECT_FALSE(quiz.isVerificationComplete.get());
    EXPECT_TRUE(quiz.isChosenWordCorrect(quiz.currentCorrectWord()));
    EXPECT_TRUE(quiz.isVerificationComplete.get());
    const auto stored = WalletInfo::getAll();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.back()->showSeedBackupReminder);

    WalletSeedViewModel none(
        wallet(WalletType::bitcoin, {QStringLiteral("single"), std::nullopt, std::nullopt, {}}),
        std::mt19937(1));
    EXPECT_TRUE(none.verificationIndices.empty());
    EXPECT_FALSE(none.isChosenWordCorrect(QStringLiteral("single")));
    EXPECT_FALSE(none.isVerificationComplete.get());
}

TEST_F(WalletRecoveryTest, RescanFlagsAndCalls) {
    auto* proxy = test::bitcoinDouble();
    proxy->rescans.clear();
    RescanViewModel btc(wallet(WalletType::bitcoin, {kPhrase12, std::nullopt, std::nullopt, {}}));
    EXPECT_TRUE(btc.isSilentPaymentsScan());
    EXPECT_FALSE(btc.isMwebScan());
    reactive::runInAction([&] { btc.doSingleScan.set(true); });
    runTask(btc.rescanCurrentWallet(840000));
    EXPECT_EQ(proxy->rescans, (QList<QPair<int, bool>>{{840000, true}}));
    EXPECT_EQ(btc.state.get(), RescanWalletState::none);

    auto info = wallet(WalletType::litecoin, {kPhrase12, std::nullopt, std::nullopt, {}})->walletInfo();
    auto litecoin = std::make_shared<RescanWallet>(
        engine, info, WalletType::litecoin, DoubleWallet::Contents{kPhrase12, std::nullopt, std::nullopt, {}},
        QStringLiteral("pw"));
    RescanViewModel ltc(litecoin);
    EXPECT_FALSE(ltc.isSilentPaymentsScan());
    EXPECT_TRUE(ltc.isMwebScan());
    EXPECT_FALSE(runTask(ltc.isBitcoinMempoolAPIEnabled()));
    runTask(ltc.rescanCurrentWallet(5));
    EXPECT_EQ(proxy->rescans.size(), 1);
    EXPECT_EQ(litecoin->rescannedFrom, QList<int>{5});

    RescanViewModel xmr(wallet(WalletType::monero, {kPhrase12, std::nullopt, std::nullopt, {}}, 3000));
    EXPECT_FALSE(xmr.isSilentPaymentsScan());
    EXPECT_FALSE(xmr.isMwebScan());
    EXPECT_EQ(runTask(xmr.savedRestoreHeight()), 3000);
    EXPECT_EQ(xmr.toString(),
              QStringLiteral("state: RescanWalletState.none,\nisButtonEnabled: false,\ndoSingleScan: "
                             "false,\nisSilentPaymentsScan: false,\nisMwebScan: false"));
}

// The height each view model offers, by wallet type: the keys from Monero's engine (or Zcash's keys, or
// the record for the other types), the rescan from Monero's record before its engine and from a Zcash
// account's birth. Engine stands for Monero's own restore height or Zcash's birth height.
TEST_F(WalletRecoveryTest, RestoreHeightsComeFromTheEnginesInTheirOrder) {
    struct Case {
        const char* what;
        WalletType type;
        qint64 record;
        std::optional<int> engine;
        std::optional<QString> zcashKeysHeight;
        std::optional<QString> keysHeight;
        std::optional<int> rescanHeight;
    };
    const std::optional<QString> none;
    const Case cases[] = {
        {"Monero: the engine's height on the keys, the record's on the rescan", WalletType::monero, 3000, 2500,
         none, QStringLiteral("2500"), 3000},
        {"Monero without a record height: the engine's on both", WalletType::monero, 0, 2500, none,
         QStringLiteral("2500"), 2500},
        {"Monero whose engine knows none: no height on the keys", WalletType::monero, 3000, std::nullopt, none,
         none, 3000},
        {"Monero with neither", WalletType::monero, 0, std::nullopt, none, none, std::nullopt},
        {"Zcash: the keys' height, and the account's birth on the rescan", WalletType::zcash, 5, 1700000,
         QStringLiteral("1800000"), QStringLiteral("1800000"), 1700000},
        {"Zcash without either: never the record's", WalletType::zcash, 5, std::nullopt, none, none,
         std::nullopt},
        {"Bitcoin: the record's on the keys, none on the rescan", WalletType::bitcoin, 840000, 2500, none,
         QStringLiteral("840000"), std::nullopt},
        {"Litecoin without a record height", WalletType::litecoin, 0, 2500, none, none, std::nullopt},
    };
    auto* monero = test::moneroDouble();
    auto* zcash = test::zcashDouble();
    test::bitcoinDouble()->walletKeys = {};
    test::bitcoinDouble()->silentPaymentKeys = {};
    monero->keys = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monero->engineRestoreHeight = c.engine;
        zcash->birthHeight = c.engine;
        zcash->keys = QList<QPair<QString, QString>>{{QStringLiteral("seed"), kPhrase12}};
        if (c.zcashKeysHeight)
            zcash->keys->append({QStringLiteral("restoreHeight"), *c.zcashKeysHeight});
        const auto w = wallet(c.type, {kPhrase12, std::nullopt, std::nullopt, {}}, c.record);
        makeCurrent(w);

        WalletKeysViewModel keys(appStore);
        EXPECT_EQ(runTask(keys.restoreHeight()), c.keysHeight);
        const QString url = runTask(keys.getUrl());
        if (c.keysHeight)
            EXPECT_TRUE(url.endsWith(QStringLiteral("&height=") + *c.keysHeight)) << url.toStdString();
        else
            EXPECT_FALSE(url.contains(QStringLiteral("height"))) << url.toStdString();

        EXPECT_EQ(runTask(RescanViewModel(w).savedRestoreHeight()), c.rescanHeight);
    }
    monero->engineRestoreHeight.reset();
    zcash->birthHeight.reset();
    zcash->keys.reset();
}

} // namespace
} // namespace qv
