#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/imported_nft.h"
#include "core/legacy_token_boxes.h"
#include "core/spl_token.h"
#include "core/state_error.h"
#include "core/tron_token.h"
#include "core/wallet_base.h"

#include "run_task.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

using namespace qv;
using qvbox::Value;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

int rows(const char* table) {
    return appDatabase()
        .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)
        .first()
        .value("n")
        .toInt();
}

class TokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath("qova.db"));
    }
    void TearDown() override { closeAppDatabase(); }

    Erc20Token::Args erc20(const QString& contract, const QString& wallet, int chain) {
        Erc20Token::Args a;
        a.contractAddress = contract;
        a.decimal = 6;
        a.name = "Tether";
        a.symbol = "usdt";
        a.chainId = chain;
        a.walletName = wallet;
        return a;
    }
    void wallet(const QString& name, WalletType type) {
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), "", "", std::nullopt);
        info->address = "address";
        info->save();
    }

    QTemporaryDir dir;
};

TEST_F(TokenTest, Erc20RowsAndQueries) {
    Erc20Token mixed(erc20("0xAbCdEf", "W", 1));
    const qint64 first = mixed.save();
    EXPECT_EQ(mixed.id(), first);
    EXPECT_EQ(s(appDatabase()
                    .rawQuery("SELECT contractAddress FROM Erc20Token")
                    .first()
                    .value("contractAddress")
                    .toString()),
              "0xabcdef");
    // The same contract in another case, same wallet and chain: it takes the row's place under a new key.
    Erc20Token other(erc20("0xABCDEF", "W", 1));
    EXPECT_NE(other.save(), first);
    EXPECT_EQ(rows("Erc20Token"), 1);

    Erc20Token(erc20("0xpoly", "W", 137)).save();
    EXPECT_EQ(Erc20Token::getAllForWallet("W", 137).size(), 1);
    EXPECT_EQ(Erc20Token::getByContract("W", "0xPOLY"), nullptr); // chain 1 only
    ASSERT_NE(Erc20Token::getByContract("W", "0xABCDEF"), nullptr);
    EXPECT_EQ(s(Erc20Token::getByContract("W", "0xabcdef")->symbol()), "usdt");
    EXPECT_EQ(s(Erc20Token::getByContract("W", "0xabcdef")->title()), "USDT");

    Erc20Token::deleteForWallet("W", 1, "0xAbCdEf");
    EXPECT_EQ(rows("Erc20Token"), 1);
    EXPECT_EQ(Erc20Token::deleteAllForWallet("W"), 1);

    Erc20Token::Args noChain = erc20("0x1", "W", 1);
    noChain.chainId.reset();
    try {
        Erc20Token(noChain).save();
        ADD_FAILURE() << "saved without a chain";
    } catch (const StateError& e) {
        EXPECT_EQ(s(e.message()), "Erc20Token.save() requires walletName and chainId to be set");
    }
    EXPECT_THROW(SPLToken(SPLToken::Args{}).save(), StateError);
    EXPECT_THROW(TronToken(TronToken::Args{}).save(), StateError);
    EXPECT_EQ(rows("Erc20Token"), 0);
}

TEST_F(TokenTest, RenamingAndRemovingAWalletsRows) {
    Erc20Token(erc20("0xa1", "A", 1)).save();
    Erc20Token(erc20("0xa2", "A", 56)).save();
    Erc20Token(erc20("0xb1", "B", 1)).save();
    Erc20Token::renameWallet("A", "B");
    EXPECT_EQ(Erc20Token::selectList("walletName = ?", {"A"}).size(), 0);
    const auto b = Erc20Token::selectList("walletName = ?", {"B"});
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(s(b[0]->contractAddress()), "0xa1");

    TronToken::Args t;
    t.contractAddress = "TXyz";
    t.symbol = "usdt";
    t.walletName = "T";
    TronToken(t).save();
    TronToken::renameWallet("T", "T2");
    EXPECT_EQ(TronToken::getAllForWallet("T2").size(), 1);
    TronToken::deleteForWallet("T2", "txyz"); // the address is compared as stored
    EXPECT_EQ(TronToken::getAllForWallet("T2").size(), 1);
    TronToken::deleteForWallet("T2", "TXyz");
    EXPECT_EQ(TronToken::getAllForWallet("T2").size(), 0);

    for (const char* chain : {"solana", "ethereum", "solana"}) {
        ImportedNFT nft;
        nft.walletName = "N";
        nft.chain = chain;
        nft.identifier = QString::fromLatin1(chain) + QString::number(rows("ImportedNFT"));
        nft.isOwned = true;
        nft.save();
    }
    EXPECT_EQ(ImportedNFT::deleteAllForWallet("N", {}), 0);
    EXPECT_EQ(rows("ImportedNFT"), 3);
    ImportedNFT::renameWallet("N", "M", {"solana"});
    EXPECT_EQ(ImportedNFT::getAllForWallet("M").size(), 2);
    EXPECT_EQ(ImportedNFT::getAllForWallet("N", QString("ethereum")).size(), 1);
    EXPECT_EQ(ImportedNFT::getAllForWallet("M").at(0).isOwned, true);
    EXPECT_EQ(ImportedNFT::deleteAllForWallet("M", {"solana", "ethereum"}), 2);
    EXPECT_EQ(rows("ImportedNFT"), 1);
}

TEST_F(TokenTest, ReadingStoredRows) {
    appDatabase().execute(
        "INSERT INTO SPLToken (walletName, name, symbol, mintAddress, decimal, mint, enabled, tag, "
        "isPotentialScam) VALUES ('S', 'Coin', 'cn', 'Mint1', 9, 'm', 0, '', 2)");
    auto token = SPLToken::getByMint("S", "Mint1");
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->enabled());
    EXPECT_FALSE(token->isPotentialScam()); // only 1 means yes
    EXPECT_EQ(token->tag(), QString(""));   // an empty stored tag stays empty, no "SOL"
    EXPECT_EQ(s(token->apiString()), "sol.Mint1");

    // A NULL "enabled" (a row written around the schema) reads as enabled.
    const auto row = QVariantMap{{"SPLTokenId", 5},
                                 {"walletName", "S"},
                                 {"mintAddress", "M"},
                                 {"enabled", QVariant()},
                                 {"isPotentialScam", 1}};
    const auto fromRow = SPLToken::fromMap(row);
    EXPECT_TRUE(fromRow->enabled());
    EXPECT_TRUE(fromRow->isPotentialScam());
    EXPECT_EQ(fromRow->decimal(), 0);
    EXPECT_FALSE(fromRow->tag().has_value());
    EXPECT_EQ(SPLToken::fromMetadata(6, "m", "M2", "Name", "sym")->tag(), QString("SOL"));

    EXPECT_THROW(ImportedNFT::fromMap({{"walletName", "w"}, {"chain", "solana"}}), DeserializeException);
    const ImportedNFT nft =
        ImportedNFT::fromMap({{"walletName", "w"}, {"chain", "solana"}, {"identifier", "id"}});
    EXPECT_EQ(nft.id, 0);
    EXPECT_FALSE(nft.isOwned.has_value());
}

TEST_F(TokenTest, EqualityCopiesAndApiStrings) {
    const auto usdcTable = CryptoCurrency::deserialize(currency_raw::usdc);
    SPLToken::Args a;
    a.mintAddress = "MintA";
    a.symbol = usdcTable->title().toLower();
    SPLToken::Args b = a;
    b.mintAddress = "MintB";
    const SPLToken splA(a), splB(b);
    EXPECT_TRUE(splA.isSameCurrency(*usdcTable));
    EXPECT_TRUE(splA.isSameCurrency(splB));

    const Erc20Token upper(erc20("0xAA", "W", 1)), lower(erc20("0xaa", "W", 1));
    EXPECT_FALSE(upper.isSameCurrency(lower)); // the contract text, case counting
    EXPECT_TRUE(upper.isSameCurrency(Erc20Token(erc20("0xAA", "V", 56))));
    EXPECT_FALSE(upper.isSameCurrency(*usdcTable));
    EXPECT_EQ(s(upper.apiString()), "evm.0xAA");

    Erc20Token saved(erc20("0xc", "W", 1));
    saved.save();
    Erc20Token::Changes changes;
    changes.enabled = false;
    changes.chainId = 137;
    const auto copy = saved.copyWith(changes);
    EXPECT_EQ(copy->id(), 0);
    EXPECT_FALSE(copy->enabled());
    EXPECT_EQ(copy->chainId(), 137);
    EXPECT_EQ(copy->walletName(), QString("W"));
    EXPECT_EQ(copy->decimal(), 6);

    TronToken::Args t;
    t.contractAddress = "TC";
    t.symbol = "x";
    EXPECT_EQ(s(TronToken(t).apiString()), "trx.TC");
    EXPECT_EQ(TronToken(t).tag(), QString("TRX"));
    EXPECT_TRUE(TronToken(t).groups().isEmpty());
}

TEST(TokenApiStrings, ATokenHeldAsAPlainCurrencyAnswersItsOwnForm) {
    Erc20Token::Args e;
    e.contractAddress = "0xAbC";
    e.symbol = "usdt";
    SPLToken::Args sp;
    sp.mintAddress = "Mint9";
    sp.symbol = "bonk";
    TronToken::Args t;
    t.contractAddress = "TXyz";
    t.symbol = "usdt";
    const std::pair<std::shared_ptr<const CryptoCurrency>, std::string> cases[] = {
        {std::make_shared<Erc20Token>(e), "evm.0xAbC"},
        {std::make_shared<SPLToken>(sp), "sol.Mint9"},
        {std::make_shared<TronToken>(t), "trx.TXyz"},
        {CryptoCurrency::deserialize(currency_raw::usdc),
         "crypto." + s(CryptoCurrency::deserialize(currency_raw::usdc)->title())},
    };
    for (const auto& [currency, expected] : cases) {
        const CryptoCurrency& plain = *currency;
        EXPECT_EQ(s(plain.apiString()), expected);
    }
}

// ---- the move of the older token boxes ----

// Writes records of type 16 as an older, faulty writer might have: without the mint (field 5).
struct MintlessSpl {};
class MintlessSplAdapter : public qvbox::Adapter<MintlessSpl> {
public:
    std::uint32_t typeId() const override { return legacy::SPLToken::typeId; }
    MintlessSpl read(qvbox::BinaryReader&) const override { return {}; }
    void write(qvbox::BinaryWriter& w, const MintlessSpl&) const override {
        qvbox::writeFields(w, {{0, "n"}, {1, "S"}, {2, "M"}, {3, 1}});
    }
};

class TokenBoxMoveTest : public TokenTest {
protected:
    void SetUp() override {
        TokenTest::SetUp();
        boxDir = dir.filePath("boxes").toStdString();
    }
    void fill(const std::string& box, const std::vector<Value>& records) {
        qvbox::BoxStore writer(boxDir);
        writer.registerAdapter(std::make_shared<Erc20TokenAdapter>());
        writer.registerAdapter(std::make_shared<SPLTokenAdapter>());
        writer.registerAdapter(std::make_shared<TronTokenAdapter>());
        auto b = writer.openBox(box);
        for (const Value& r : records)
            b->add(r);
    }
    static Value erc(const QString& contract, bool enabled, std::optional<QString> icon = std::nullopt) {
        return Value::object(
            legacy::Erc20Token{"Tether", "USDT", contract, 6, enabled, icon, std::nullopt, false});
    }
    void moveAll() {
        qvbox::BoxStore store(boxDir);
        test::runTask(performErc20TokenBoxMigration(store));
        test::runTask(performSplTokenBoxMigration(store));
        test::runTask(performTronTokenBoxMigration(store));
    }
    bool exists(const std::string& box) { return qvbox::BoxStore(boxDir).boxExists(box); }

    std::string boxDir;
};

TEST_F(TokenBoxMoveTest, OldBoxesBecomeRowsAndAreDeleted) {
    wallet("My Wallet", WalletType::ethereum);
    wallet("My_Wallet", WalletType::polygon); // same box stem as "My Wallet"
    wallet("sol w", WalletType::solana);
    wallet("t", WalletType::tron);

    // The shared box: one contract twice, in two cases; the merged row is enabled when either was.
    fill("Erc20Tokens", {erc("0xDAC17F", false, QString("icon.png")), erc("0xdac17f", true, QString(""))});
    fill("My_Wallet_PolygonErc20Tokens", {erc("0xP1", true), erc("0xP2", false)});
    fill("sol_w_SPLTokens", {Value::object(legacy::SPLToken{"Bonk", "BONK", "Mint", 5, true, "mint",
                                                            std::nullopt, std::nullopt, true})});
    fill("t_TronTokens", {Value::object(legacy::TronToken{"Tether", "USDT", "TR7", 6, true, std::nullopt,
                                                          QString("TRX"), false})});

    moveAll();

    // The shared box goes to the Ethereum wallet on chain 1 only.
    const auto eth = Erc20Token::getAllForWallet("My Wallet", 1);
    ASSERT_EQ(eth.size(), 1);
    EXPECT_TRUE(eth[0]->enabled());
    EXPECT_EQ(s(eth[0]->contractAddress()), "0xdac17f");
    EXPECT_EQ(eth[0]->iconPath(), QString("icon.png")); // the later record's icon was empty
    EXPECT_TRUE(Erc20Token::getAllForWallet("My_Wallet", 1).isEmpty());
    // The per-stem box goes to both names of the stem.
    EXPECT_EQ(Erc20Token::getAllForWallet("My Wallet", 137).size(), 2);
    EXPECT_EQ(Erc20Token::getAllForWallet("My_Wallet", 137).size(), 2);
    const auto spl = SPLToken::getAllForWallet("sol w");
    ASSERT_EQ(spl.size(), 1);
    EXPECT_TRUE(spl[0]->isPotentialScam());
    EXPECT_EQ(s(spl[0]->mint()), "mint");
    EXPECT_FALSE(spl[0]->tag().has_value());
    ASSERT_EQ(TronToken::getAllForWallet("t").size(), 1);

    for (const char* box : {"Erc20Tokens", "My_Wallet_PolygonErc20Tokens", "sol_w_SPLTokens", "t_TronTokens"})
        EXPECT_FALSE(exists(box)) << box;

    // A second run finds nothing to do.
    const int erc20Rows = rows("Erc20Token");
    moveAll();
    EXPECT_EQ(rows("Erc20Token"), erc20Rows);
    EXPECT_EQ(rows("SPLToken"), 1);
}

TEST_F(TokenBoxMoveTest, WhatCannotMoveStays) {
    // No Ethereum wallet: the shared box is left untouched.
    wallet("p", WalletType::polygon);
    fill("Erc20Tokens", {erc("0x1", true)});
    // A record without its required mint stops its box, not the others.
    wallet("s1", WalletType::solana);
    wallet("s2", WalletType::solana);
    {
        qvbox::BoxStore writer(boxDir);
        writer.registerAdapter(std::make_shared<MintlessSplAdapter>());
        writer.openBox("s1_SPLTokens")->add(Value::object(MintlessSpl{}));
    }
    fill("s2_SPLTokens", {Value::object(legacy::SPLToken{"A", "A", "MintA", 1, true, "m", std::nullopt,
                                                         std::nullopt, false})});

    moveAll();
    EXPECT_TRUE(exists("Erc20Tokens"));
    EXPECT_EQ(rows("Erc20Token"), 0);
    EXPECT_TRUE(exists("s1_SPLTokens"));
    EXPECT_FALSE(exists("s2_SPLTokens"));
    EXPECT_EQ(SPLToken::getAllForWallet("s2").size(), 1);
}

TEST(LegacyTokenRecords, RequiredFieldsDefaultsAndShortInput) {
    auto fields = [](const std::vector<std::pair<std::uint8_t, Value>>& f) {
        qvbox::BinaryWriter w;
        qvbox::writeFields(w, f);
        return w.take();
    };
    const qvbox::Bytes minimal = fields({{0, "n"}, {1, "S"}, {2, "0x"}, {3, 2}});
    qvbox::BinaryReader r(minimal);
    const legacy::Erc20Token t = Erc20TokenAdapter().read(r);
    EXPECT_TRUE(t.enabled);
    EXPECT_FALSE(t.isPotentialScam);
    EXPECT_FALSE(t.iconPath.has_value());

    const qvbox::Bytes noMint = fields({{0, "n"}, {1, "S"}, {2, "M"}, {3, 2}});
    qvbox::BinaryReader noMintReader(noMint);
    EXPECT_THROW(SPLTokenAdapter().read(noMintReader), qvbox::FormatError);
    const qvbox::Bytes noDecimal = fields({{0, "n"}, {1, "S"}, {2, "C"}, {9, 1}});
    qvbox::BinaryReader noDecimalReader(noDecimal);
    EXPECT_THROW(TronTokenAdapter().read(noDecimalReader), qvbox::FormatError);

    qvbox::BinaryWriter w;
    SPLTokenAdapter().write(
        w, legacy::SPLToken{"n", "s", "m", 1, true, "mint", QString("i"), QString("t"), true});
    const qvbox::Bytes full = w.take();
    EXPECT_EQ(full[0], 9);
    for (std::size_t n = 0; n < full.size(); ++n) {
        qvbox::BinaryReader cut(qvcommon::ByteView(full.data(), n));
        EXPECT_THROW(SPLTokenAdapter().read(cut), qvbox::RangeError) << n;
    }
}

} // namespace
