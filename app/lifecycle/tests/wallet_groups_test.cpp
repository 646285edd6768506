#include "lifecycle/wallet_change_listener_view_model.h"
#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_snapshot.h"
#include "settings/preferences_key.h"

#include "core/state_error.h"

#include "lifecycle_test_support.h"

#include <QCryptographicHash>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

class WalletGroupsTest : public test::LifecycleTest {
protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        manager = std::make_unique<WalletManager>(preferences);
    }
    std::shared_ptr<WalletInfo> record(const QString& name, WalletType type, int sortOrder,
                                       std::optional<QString> identifier = std::nullopt,
                                       std::optional<QString> parentAddress = std::nullopt,
                                       const QString& address = QString()) {
        auto r = std::make_shared<WalletInfo>();
        r->name = name;
        r->type = type;
        r->id = WalletBase::idFor(name, type);
        r->sortOrder = sortOrder;
        r->hashedWalletIdentifier = std::move(identifier);
        r->parentAddress = std::move(parentAddress);
        r->address = address;
        r->save();
        return r;
    }
    std::shared_ptr<test::DoubleWallet> open(const std::shared_ptr<WalletInfo>& info, const QString& phrase) {
        return std::make_shared<test::DoubleWallet>(
            engine, info, info->type,
            test::DoubleWallet::Contents{phrase, {}, {}, test::doubleAddressFor(phrase)},
            QStringLiteral("pw"));
    }
    static QStringList keysOf(const WalletManager& manager) {
        QStringList out;
        for (const WalletGroup& g : manager.walletGroups)
            out << g.groupKey;
        return out;
    }
    std::unique_ptr<WalletManager> manager;
};

TEST_F(WalletGroupsTest, IdentifierIsTheSaltedDigestOfTheSeed) {
    const QByteArray expected =
        QCryptographicHash::hash(QByteArrayLiteral("e3c19b07d5a84f62c0b7e91d4a36f58b.") + kPhrase.toUtf8(),
                                 QCryptographicHash::Sha256);
    auto wallet = open(record(QStringLiteral("A"), WalletType::bitcoin, 0), kPhrase);
    EXPECT_EQ(createHashedWalletIdentifier(*wallet), QString::fromLatin1(expected.toHex()));

    // Without a seed, the primary address stands for it.
    auto keysOnly = std::make_shared<test::DoubleWallet>(
        engine, record(QStringLiteral("K"), WalletType::solana, 1), WalletType::solana,
        test::DoubleWallet::Contents{{}, {}, {}, QStringLiteral("addr-k")}, QStringLiteral("pw"));
    EXPECT_EQ(createHashedWalletIdentifier(*keysOnly), hashedWalletIdentifierOf(QStringLiteral("addr-k")));
}

TEST_F(WalletGroupsTest, OnePhraseGroupsAcrossCoinsAnotherDoesNot) {
    const QString other = test::newDoublePhrase();
    record(QStringLiteral("Btc"), WalletType::bitcoin, 0, hashedWalletIdentifierOf(kPhrase));
    record(QStringLiteral("Other"), WalletType::bitcoin, 1, hashedWalletIdentifierOf(other));
    record(QStringLiteral("Xmr"), WalletType::monero, 2, hashedWalletIdentifierOf(kPhrase));
    manager->updateWalletGroups();
    ASSERT_EQ(manager->walletGroups.size(), 2u);
    const WalletGroup& shared = manager->walletGroups[0];
    ASSERT_EQ(shared.wallets.size(), 2);
    EXPECT_EQ(shared.wallets[0]->name, QStringLiteral("Btc"));
    EXPECT_EQ(shared.wallets[1]->name, QStringLiteral("Xmr"));
    EXPECT_EQ(manager->walletGroups[1].wallets.size(), 1);
}

// A record with neither identifier nor address keeps one stable key of its own: a random key could
// put it into another wallet's group.
TEST_F(WalletGroupsTest, ARecordWithoutIdentifierOrAddressIsKeyedByItsId) {
    record(QStringLiteral("Legacy"), WalletType::monero, 0);
    record(QStringLiteral("Legacy2"), WalletType::bitcoin, 1, std::nullopt, QString());
    manager->updateWalletGroups();
    const QStringList first = keysOf(*manager);
    EXPECT_EQ(first, (QStringList{QStringLiteral("monero_Legacy"), QStringLiteral("bitcoin_Legacy2")}));
    manager->updateWalletGroups();
    EXPECT_EQ(keysOf(*manager), first);
}

TEST_F(WalletGroupsTest, LegacyGroupMovesToTheHashedIdentifierWithItsName) {
    const auto parent = record(QStringLiteral("Parent"), WalletType::bitcoin, 0, std::nullopt, std::nullopt,
                               QStringLiteral("addr-p"));
    record(QStringLiteral("Child"), WalletType::litecoin, 1, std::nullopt, QStringLiteral("addr-p"));
    record(QStringLiteral("Alone"), WalletType::dogecoin, 2, std::nullopt, std::nullopt,
           QStringLiteral("addr-x"));
    preferences->setString(PreferencesKey::walletGroupName(QStringLiteral("addr-p")),
                           QStringLiteral("Family"));
    preferences->setString(PreferencesKey::walletGroupName(QStringLiteral("addr-x")),
                           QStringLiteral("Hidden"));

    auto wallet = open(parent, kPhrase);
    manager->ensureGroupHasHashedIdentifier(*wallet);

    const QString identifier = hashedWalletIdentifierOf(kPhrase);
    EXPECT_EQ(WalletInfo::get(QStringLiteral("Parent"), WalletType::bitcoin)->hashedWalletIdentifier,
              identifier);
    EXPECT_EQ(WalletInfo::get(QStringLiteral("Child"), WalletType::litecoin)->hashedWalletIdentifier,
              identifier);
    EXPECT_EQ(wallet->walletInfo()->hashedWalletIdentifier, identifier);
    EXPECT_FALSE(
        WalletInfo::get(QStringLiteral("Alone"), WalletType::dogecoin)->hashedWalletIdentifier.has_value());
    EXPECT_EQ(preferences->getString(PreferencesKey::walletGroupName(identifier)), QStringLiteral("Family"));
    EXPECT_FALSE(preferences->containsKey(PreferencesKey::walletGroupName(QStringLiteral("addr-p"))));

    ASSERT_EQ(manager->walletGroups.size(), 2u);
    EXPECT_EQ(manager->walletGroups[0].groupName, QStringLiteral("Family"));
    EXPECT_EQ(manager->getGroupName(*parent), QStringLiteral("Family"));
    // A group of one shows no name, though one is stored.
    EXPECT_EQ(manager->walletGroups[1].groupName, std::nullopt);

    // Renaming a group of one stores the name without showing it.
    manager->setGroupName(QStringLiteral("addr-x"), QStringLiteral("Solo"));
    EXPECT_EQ(preferences->getString(PreferencesKey::walletGroupName(QStringLiteral("addr-x"))),
              QStringLiteral("Solo"));
    EXPECT_EQ(manager->walletGroups[1].groupName, std::nullopt);
    EXPECT_THROW(manager->setGroupName(QStringLiteral("no-such-key"), QStringLiteral("X")), StateError);
}

TEST_F(WalletGroupsTest, AWalletWithAnIdentifierOnlyRebuildsTheGroups) {
    const auto r = record(QStringLiteral("Has"), WalletType::bitcoin, 0, QStringLiteral("given-id"));
    auto wallet = open(r, kPhrase);
    EXPECT_TRUE(manager->walletGroups.empty());
    manager->ensureGroupHasHashedIdentifier(*wallet);
    EXPECT_EQ(WalletInfo::get(QStringLiteral("Has"), WalletType::bitcoin)->hashedWalletIdentifier,
              QStringLiteral("given-id"));
    ASSERT_EQ(manager->walletGroups.size(), 1u);
    EXPECT_EQ(manager->walletGroups[0].groupKey, QStringLiteral("given-id"));
}

TEST_F(WalletGroupsTest, SnapshotListsRecordsOfExactlyOneType) {
    record(QStringLiteral("Eth"), WalletType::ethereum, 0);
    record(QStringLiteral("Bsc"), WalletType::bsc, 1);
    record(QStringLiteral("Eth2"), WalletType::ethereum, 2);
    runTask(appStore->changeCurrentWallet(
        open(WalletInfo::get(QStringLiteral("Bsc"), WalletType::bsc), kPhrase)));
    const WalletSnapshot snapshot = WalletSnapshot::capture(*appStore);
    EXPECT_EQ(snapshot.currentWalletType, WalletType::bsc);
    EXPECT_TRUE(snapshot.currentIsEvm);
    EXPECT_EQ(snapshot.currentEvmChainId, 56);
    EXPECT_TRUE(snapshot.hasEvm);
    EXPECT_FALSE(snapshot.hasTron);
    const auto eth = snapshot.walletsOfType(WalletType::ethereum);
    ASSERT_EQ(eth.size(), 2);
    EXPECT_EQ(eth[0]->name, QStringLiteral("Eth"));
    EXPECT_EQ(eth[1]->name, QStringLiteral("Eth2"));
}

class CountingListener : public WalletChangeListenerViewModel {
public:
    using WalletChangeListenerViewModel::WalletChangeListenerViewModel;
    std::vector<std::shared_ptr<WalletBase>> changes;

protected:
    void onWalletChange(const std::shared_ptr<WalletBase>& wallet) override { changes.push_back(wallet); }
};

TEST_F(WalletGroupsTest, ChangeListenerFollowsEachRealSwitchOnce) {
    EXPECT_THROW(CountingListener{appStore}, StateError);
    const auto first = open(record(QStringLiteral("One"), WalletType::bitcoin, 0), kPhrase);
    const auto second = open(record(QStringLiteral("Two"), WalletType::bitcoin, 1), kPhrase);
    reactive::runInAction([&] { appStore->wallet.set(first); });
    CountingListener listener(appStore);
    EXPECT_EQ(listener.wallet.get(), first);
    EXPECT_TRUE(listener.changes.empty());

    reactive::runInAction([&] { appStore->wallet.set(second); });
    reactive::runInAction([&] { appStore->wallet.set(second); });
    ASSERT_EQ(listener.changes.size(), 1u);
    EXPECT_EQ(listener.changes[0], second);
    EXPECT_EQ(listener.wallet.get(), second);
}

} // namespace
} // namespace qv
