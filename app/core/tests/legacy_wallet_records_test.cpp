#include "core/app_database.h"
#include "core/legacy_wallet_records.h"
#include "core/wallet_info.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace qv;
using qvbox::Value;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

int count(const char* table) {
    return appDatabase()
        .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
        .first()
        .value("n")
        .toInt();
}

legacy::WalletInfo alpha() {
    legacy::WalletInfo w;
    w.id = "bitcoin_alpha";
    w.name = "alpha";
    w.type = WalletType::bitcoin;
    w.isRecovery = true;
    w.restoreHeight = 800000;
    w.timestamp = 1'600'000'000'000;
    w.dirPath = "/old/dir";
    w.path = "/old/dir/alpha";
    w.address = "bc1qalpha";
    w.addresses = {{"0", "bc1q0"}, {"1", "bc1q1"}};
    w.yatEid = "eid";
    w.showIntroQovaPayCard = false;
    w.addressInfos = {{0, {AddressInfo{0, "bc1qa", "rent"}, AddressInfo{std::nullopt, "bc1qb", ""}}},
                      {1, {AddressInfo{1, "bc1qc", "savings"}}}};
    w.usedAddresses = {"u1", "u2", "u1"};
    w.hiddenAddresses = {"h1"};
    w.manualAddresses = {"m1"};
    w.derivationType = DerivationType::bip39; // the nested record has no type of its own
    w.derivationPath = "m/0'";
    w.derivationInfo =
        legacy::DerivationInfo{"addr", "1.0", 4, std::nullopt, "m/84'/0'/0'", "p2wpkh", "desc"};
    w.hardwareWalletType = HardwareWalletType::trezor;
    w.network = "mainnet";
    w.addressPageType = "p2wpkh";
    w.isNonSeedWallet = false;
    return w;
}

class LegacyBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath("qova.db"));
        store = std::make_unique<qvbox::BoxStore>(dir.filePath("boxes").toStdString());
        // The start-up registers these two before the move.
        store->registerAdapter(std::make_shared<WalletTypeAdapter>());
        store->registerAdapter(std::make_shared<AddressInfoAdapter>());
    }
    void TearDown() override { closeAppDatabase(); }
    void fillBox(const std::vector<legacy::WalletInfo>& records) {
        // Writing needs the record adapters that performBoxMigration registers itself.
        qvbox::BoxStore writer(dir.filePath("boxes").toStdString());
        writer.registerAdapter(std::make_shared<WalletTypeAdapter>());
        writer.registerAdapter(std::make_shared<AddressInfoAdapter>());
        writer.registerAdapter(std::make_shared<WalletInfoAdapter>());
        writer.registerAdapter(std::make_shared<DerivationInfoAdapter>());
        writer.registerAdapter(std::make_shared<DerivationTypeAdapter>());
        writer.registerAdapter(std::make_shared<HardwareWalletTypeAdapter>());
        auto box = writer.openBox("WalletInfo");
        for (const auto& r : records)
            box->add(Value::object(r));
    }

    QTemporaryDir dir;
    std::unique_ptr<qvbox::BoxStore> store;
};

TEST(LegacyWalletRecords, EnumerationBytes) {
    struct Case {
        std::uint8_t byte;
        WalletType type;
    };
    for (const Case& c :
         {Case{0, WalletType::monero}, Case{8, WalletType::bitcoinCash}, Case{20, WalletType::robinhood},
          Case{21, WalletType::monero}, Case{200, WalletType::monero}}) {
        const qvbox::Bytes bytes{c.byte};
        qvbox::BinaryReader reader(bytes);
        EXPECT_EQ(WalletTypeAdapter().read(reader), c.type) << int(c.byte);
    }
    const qvbox::Bytes four{4}, nine{9};
    qvbox::BinaryReader d(four), h(nine);
    EXPECT_EQ(DerivationTypeAdapter().read(d), DerivationType::electrum);
    EXPECT_EQ(HardwareWalletTypeAdapter().read(h), HardwareWalletType::ledger);
    qvbox::BinaryWriter w;
    HardwareWalletTypeAdapter().write(w, HardwareWalletType::trezor);
    EXPECT_EQ(w.bytes(), qvbox::Bytes{6});
}

TEST(LegacyWalletRecords, RecordFormAndShortInput) {
    qvbox::TypeRegistry registry;
    for (std::shared_ptr<const qvbox::TypeAdapter> a :
         {std::shared_ptr<const qvbox::TypeAdapter>(std::make_shared<WalletTypeAdapter>()),
          std::shared_ptr<const qvbox::TypeAdapter>(std::make_shared<AddressInfoAdapter>()),
          std::shared_ptr<const qvbox::TypeAdapter>(std::make_shared<DerivationTypeAdapter>()),
          std::shared_ptr<const qvbox::TypeAdapter>(std::make_shared<DerivationInfoAdapter>()),
          std::shared_ptr<const qvbox::TypeAdapter>(std::make_shared<HardwareWalletTypeAdapter>())})
        registry.registerAdapter(a);
    qvbox::BinaryWriter writer(&registry);
    WalletInfoAdapter().write(writer, alpha());
    const qvbox::Bytes bytes = writer.take();

    qvbox::BinaryReader fields(bytes, &registry);
    EXPECT_EQ(fields.readByte(), 26); // fields 0 to 26 without 9
    qvbox::BinaryReader reader(bytes, &registry);
    const legacy::WalletInfo back = WalletInfoAdapter().read(reader);
    EXPECT_EQ(back.type, WalletType::bitcoin);
    EXPECT_EQ(back.addressInfos.at(1).at(0).label, "savings");
    EXPECT_FALSE(back.addressInfos.at(0).at(1).accountIndex.has_value());
    EXPECT_EQ(back.derivationInfo->scriptType, QString("p2wpkh"));
    EXPECT_FALSE(back.derivationInfo->derivationType.has_value());
    EXPECT_EQ(back.hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_EQ(back.usedAddresses, (QStringList{"u1", "u2", "u1"}));

    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        qvbox::BinaryReader cut(qvcommon::ByteView(bytes.data(), n), &registry);
        EXPECT_THROW(WalletInfoAdapter().read(cut), qvbox::RangeError) << n;
    }
    // An empty record reads with every default.
    const qvbox::Bytes empty{0};
    qvbox::BinaryReader none(empty, &registry);
    const legacy::WalletInfo blank = WalletInfoAdapter().read(none);
    EXPECT_FALSE(blank.type.has_value());
    EXPECT_FALSE(blank.isNonSeedWallet);
    EXPECT_TRUE(blank.addressInfos.empty());
}

TEST_F(LegacyBoxTest, OldRecordsBecomeRowsAndLeaveTheBox) {
    legacy::WalletInfo untyped;
    untyped.id = "x";
    untyped.name = "no type";
    legacy::WalletInfo again = alpha();
    again.restoreHeight = 900000;
    again.usedAddresses = {"u9"};
    legacy::WalletInfo beta;
    beta.id = "monero_beta";
    beta.name = "beta";
    beta.type = WalletType::monero;
    fillBox({alpha(), untyped, beta, again});

    test::runTask(performBoxMigration(*store));

    // The second record with the same id replaced the first one's row.
    const auto a = WalletInfo::get("alpha", WalletType::bitcoin);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->restoreHeight, 900000);
    EXPECT_EQ(count("WalletInfo"), 2);
    const auto b = WalletInfo::get("beta", WalletType::monero);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->showCombinedBalance, true);
    EXPECT_EQ(b->getDerivationInfo()->derivationType, DerivationType::unknown);
    EXPECT_EQ(b->getDerivationInfo()->derivationPath, QString(""));

    // The record that could not be moved stays, and only it.
    auto box = store->openBox("WalletInfo");
    ASSERT_EQ(box->size(), 1u);
    EXPECT_EQ(s(box->values().at(0).as<legacy::WalletInfo>()->name), "no type");

    // Running again changes nothing.
    const int wallets = count("WalletInfo"), derivations = count("WalletInfoDerivationInfo");
    test::runTask(performBoxMigration(*store));
    EXPECT_EQ(count("WalletInfo"), wallets);
    EXPECT_EQ(count("WalletInfoDerivationInfo"), derivations);
    EXPECT_EQ(box->size(), 1u);
}

TEST_F(LegacyBoxTest, EveryPartOfARecordArrives) {
    fillBox({alpha()});
    test::runTask(performBoxMigration(*store));
    const auto a = WalletInfo::get("alpha", WalletType::bitcoin);
    ASSERT_TRUE(a);
    EXPECT_EQ(s(a->id), "bitcoin_alpha");
    EXPECT_TRUE(a->isRecovery);
    EXPECT_EQ(a->timestamp, 1'600'000'000'000);
    EXPECT_EQ(s(a->address), "bc1qalpha");
    EXPECT_EQ(a->yatEid, QString("eid"));
    EXPECT_EQ(a->showIntroQovaPayCard, false);
    EXPECT_EQ(a->hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_EQ(a->network, QString("mainnet"));
    EXPECT_EQ(a->addressPageType, QString("p2wpkh"));

    // The nested record's path, and the record's own type because the nested one has none.
    const auto derivation = a->getDerivationInfo();
    EXPECT_EQ(derivation->derivationType, DerivationType::bip39);
    EXPECT_EQ(derivation->derivationPath, QString("m/84'/0'/0'"));
    EXPECT_EQ(s(derivation->address), ""); // not carried over
    EXPECT_FALSE(derivation->scriptType.has_value());

    EXPECT_EQ(a->getUsedAddresses(), (QSet<QString>{"u1", "u2"}));
    EXPECT_EQ(count("WalletInfoAddress"), 4); // u1 once, u2, h1, m1
    EXPECT_EQ(a->getHiddenAddresses(), QSet<QString>{"h1"});
    EXPECT_EQ(a->getManualAddresses(), QSet<QString>{"m1"});
    const auto infos = a->getAddressInfos();
    ASSERT_EQ(infos.size(), 2u);
    ASSERT_EQ(infos.at(0).size(), 2);
    EXPECT_EQ(s(infos.at(0).at(0)->mapValueLabel), "rent");
    EXPECT_EQ(infos.at(0).at(1)->mapValueAccountIndex, 0); // an info without account
    EXPECT_EQ(infos.at(1).at(0)->mapValueAccountIndex, 1);
    EXPECT_EQ(infos.at(1).at(0)->mapKey, 1);
    const auto map = a->getAddresses();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(s(map[1].second), "bc1q1");
}

TEST_F(LegacyBoxTest, AnEmptyOrMissingBoxIsNothingToDo) {
    test::runTask(performBoxMigration(*store));
    EXPECT_EQ(count("WalletInfo"), 0);
    EXPECT_EQ(store->openBox("WalletInfo")->size(), 0u);
}

} // namespace
