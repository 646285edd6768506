// Token details, held mints, NFT metadata and verification over the token-service fakes and the local node:
// what each asks, what it makes of odd answers, and what it caches.
#include "run_task.h"
#include "solana_svm_node.h"
#include "solana_test_parties.h"
#include "solana_web_apis/fake_solana_web_api.h"

#include "wallets/solana/client/solana_endpoints.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace qv;
using qv::test::FakeSolanaWebApi;
using qv::test::nodeAt;
using qv::test::Party;
using qv::test::runTask;
using qv::test::SolanaSvmNode;

class SolanaTokenDetailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.connect(nodeAt(node.hostPort())));
        m_endpoints = SolanaEndpoints::current();
        SolanaEndpoints::replace({api.host(), api.key(), search.host()});
    }
    void TearDown() override { SolanaEndpoints::replace(m_endpoints); }

    QString nftAt(const QString& path) {
        return node
            .createNft(owner.address, QStringLiteral("Art"), QStringLiteral("ART"),
                       QStringLiteral("https://") + documents.host() + path)
            .value(QStringLiteral("mint"))
            .toString();
    }

    SolanaSvmNode node;
    FakeSolanaWebApi api;
    FakeSolanaWebApi search;
    FakeSolanaWebApi documents;
    SolanaEndpoints m_endpoints;
    SolanaWalletClient client{QStringList{}};
    Party owner{51};
};

TEST_F(SolanaTokenDetailsTest, TheApiAnswerGivesTheDetailsAndItsDecimalsInEitherForm) {
    const QString asText = Party(52).address;
    const QString asNumber = Party(53).address;
    const QString zero = node.createMint(0);
    api.metadata[asText] = QJsonObject{{QStringLiteral("symbol"), QStringLiteral("$DOG")},
                                       {QStringLiteral("name"), QStringLiteral("Dog")},
                                       {QStringLiteral("decimals"), QStringLiteral("6")},
                                       {QStringLiteral("logo"), QStringLiteral("https://logo.test/d.png")}};
    api.metadata[asNumber] =
        QJsonObject{{QStringLiteral("symbol"), QStringLiteral("CAT")}, {QStringLiteral("decimals"), 6}};
    api.metadata[zero] =
        QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ZRO")}, {QStringLiteral("decimals"), 0}};
    const QString inflated = node.createMint(4);
    api.metadata[inflated] =
        QJsonObject{{QStringLiteral("symbol"), QStringLiteral("BIG")}, {QStringLiteral("decimals"), 900000}};
    // Logos the wallet would fetch and show: only an https link of a sane length is kept.
    const std::vector<std::pair<QString, QString>> logos{
        {QStringLiteral("http://logo.test/p.png"), QString()},
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("https://logo.test/") + QString(3000, QLatin1Char('a')), QString()},
        {QStringLiteral("https:///nohost.png"), QString()},
        {QStringLiteral("https://logo.test/ok.png"), QStringLiteral("https://logo.test/ok.png")}};
    std::vector<QString> logoMints;
    for (std::size_t i = 0; i < logos.size(); ++i) {
        logoMints.push_back(Party(std::uint8_t(60 + i)).address);
        api.metadata[logoMints.back()] = QJsonObject{{QStringLiteral("symbol"), QStringLiteral("LG")},
                                                     {QStringLiteral("decimals"), 6},
                                                     {QStringLiteral("logo"), logos[i].first}};
    }

    const auto dog = runTask(client.fetchSPLTokenInfo(asText));
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->decimal(), 6);
    EXPECT_EQ(dog->symbol(), QStringLiteral("DOG"));
    EXPECT_EQ(dog->mint(), QStringLiteral("$DOG"));
    EXPECT_EQ(dog->name(), QStringLiteral("Dog"));
    EXPECT_EQ(dog->iconPath(), QStringLiteral("https://logo.test/d.png"));
    EXPECT_EQ(dog->mintAddress(), asText);
    const auto cat = runTask(client.fetchSPLTokenInfo(asNumber));
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->decimal(), 6);
    EXPECT_EQ(cat->name(), QString());
    // 0 decimals: the chain's mint decides, and a mint of 0 decimals stays at 0.
    const auto zro = runTask(client.fetchSPLTokenInfo(zero));
    ASSERT_TRUE(zro);
    EXPECT_EQ(zro->decimal(), 0);
    // More decimals than any mint has: the chain's mint decides instead of the answer.
    const auto big = runTask(client.fetchSPLTokenInfo(inflated));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->decimal(), 4);
    for (std::size_t i = 0; i < logos.size(); ++i) {
        const auto token = runTask(client.fetchSPLTokenInfo(logoMints[i]));
        ASSERT_TRUE(token) << logos[i].first.left(40).toStdString();
        EXPECT_EQ(token->iconPath(), logos[i].second) << logos[i].first.left(40).toStdString();
    }

    const qv::test::FakeHttpRequest& first = api.requests.front();
    EXPECT_EQ(first.target, QByteArray("/token/mainnet/") + asText.toLatin1() + "/metadata");
    EXPECT_EQ(first.headers.value("x-api-key"), api.key().toUtf8());
    EXPECT_EQ(first.headers.value("accept"), QByteArray("application/json"));
}

TEST_F(SolanaTokenDetailsTest, AFailingApiFallsBackToTheMetadataAccountAndUnknownMintsAreNotCached) {
    const QString mint = node.createMint(3);
    node.setMetadata(mint, QStringLiteral("Chain Token"), QStringLiteral("$CHN"), QString());
    api.tokenApiStatus = 503;
    const auto found = runTask(client.getTokenInfo(mint));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->decimal(), 3);
    EXPECT_EQ(found->symbol(), QStringLiteral("CHN"));
    EXPECT_EQ(found->mintAddress(), mint);
    EXPECT_EQ(found->name(), QStringLiteral("Chain Token"));
    EXPECT_EQ(client.tokenInfoCache.value(mint), found);
    const auto asked = api.requests.size();
    EXPECT_EQ(runTask(client.getTokenInfo(mint)), found);
    EXPECT_EQ(api.requests.size(), asked) << "a cached answer asks nobody";

    // Neither the API nor the chain knows it: absent, not cached, asked again next time.
    const QString nothing = Party(54).address;
    EXPECT_FALSE(runTask(client.getTokenInfo(nothing)));
    EXPECT_FALSE(client.tokenInfoCache.contains(nothing));
    EXPECT_FALSE(runTask(client.getTokenInfo(nothing)));
    EXPECT_EQ(api.requests.size(), asked + 2);

    // An empty key: the API is not asked at all, the chain still answers.
    SolanaEndpoints::replace({api.host(), QString(), search.host()});
    client.tokenInfoCache.clear();
    EXPECT_TRUE(runTask(client.getTokenInfo(mint)));
    EXPECT_EQ(api.requests.size(), asked + 2);
}

// The API's name and symbol are believed up to 256 UTF-8 bytes each; a longer one leaves the whole answer
// unused, and the chain's metadata account gives the details.
TEST_F(SolanaTokenDetailsTest, AnOverLongNameOrSymbolFromTheApiLeavesTheDetailsToTheChain) {
    const QString letters256(256, u'a');
    const QString accents256(128, QChar(0x00e9));                                // two bytes each
    const QString faces256 = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(64); // four bytes each
    struct Case {
        const char* what;
        QString name;
        QString symbol;
        bool fromApi;
    };
    const std::vector<Case> cases = {
        {"a name of 256 bytes", accents256, QStringLiteral("ACC"), true},
        {"a name of 257 bytes", accents256 + u'a', QStringLiteral("ACC"), false},
        {"a name of 64 four-byte characters", faces256, QStringLiteral("FACE"), true},
        {"a name of 64 four-byte characters and one more", faces256 + u'a', QStringLiteral("FACE"), false},
        {"a symbol of 256 bytes", QStringLiteral("Long"), letters256, true},
        {"a symbol of 257 bytes", QStringLiteral("Long"), letters256 + u'a', false},
        {"a symbol of 256 bytes with its dollar sign", QStringLiteral("Long"), u'$' + letters256.left(255),
         true},
        {"both too long", letters256 + u'a', letters256 + u'a', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mint = node.createMint(3);
        node.setMetadata(mint, QStringLiteral("Chain Token"), QStringLiteral("$CHN"), QString());
        api.metadata[mint] = QJsonObject{{QStringLiteral("name"), c.name},
                                         {QStringLiteral("symbol"), c.symbol},
                                         {QStringLiteral("decimals"), 6}};
        const auto found = runTask(client.fetchSPLTokenInfo(mint));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->mintAddress(), mint);
        if (c.fromApi) {
            EXPECT_EQ(found->decimal(), 6);
            EXPECT_EQ(found->name(), c.name);
            EXPECT_EQ(found->mint(), c.symbol);
            EXPECT_EQ(found->symbol(), c.symbol.startsWith(u'$') ? c.symbol.mid(1) : c.symbol);
        } else {
            EXPECT_EQ(found->decimal(), 3);
            EXPECT_EQ(found->name(), QStringLiteral("Chain Token"));
            EXPECT_EQ(found->symbol(), QStringLiteral("CHN"));
        }
    }
    EXPECT_EQ(api.requestsTo(QStringLiteral("/token/mainnet/")), int(cases.size()));
}

TEST_F(SolanaTokenDetailsTest, HeldMintsAndSupplyOfOne) {
    node.fund(owner.address, 1'000'000'000);
    const QString classic = node.createMint(6);
    const QString extended = node.createMint(2, QStringLiteral("token2022"));
    const QString emptied = node.createMint(6);
    node.mintTo(classic, owner.address, QStringLiteral("5"));
    node.mintTo(extended, owner.address, QStringLiteral("7"));
    node.mintTo(emptied, owner.address, QStringLiteral("0"));
    EXPECT_EQ(runTask(client.fetchHeldTokenMints(owner.address)), (QStringList{classic, extended}));
    EXPECT_THROW(runTask(client.fetchHeldTokenMints(QStringLiteral("not an address"))), std::exception);

    const QString nft = nftAt(QStringLiteral("/none.json"));
    const QString six = node.createMint(6);
    node.mintTo(six, owner.address, QStringLiteral("1"));
    const QString two = node.createMint(0);
    node.mintTo(two, owner.address, QStringLiteral("2"));
    EXPECT_TRUE(runTask(client.isSupplyOfOne(nft)));
    EXPECT_FALSE(runTask(client.isSupplyOfOne(six)));
    EXPECT_FALSE(runTask(client.isSupplyOfOne(two)));
    node.fail(QStringLiteral("getTokenSupply"), 1, -32005, QStringLiteral("busy"));
    EXPECT_THROW(runTask(client.isSupplyOfOne(nft)), std::exception);
}

TEST_F(SolanaTokenDetailsTest, NftImagesComeOnlyOverHttpsWithinTheirLimits) {
    const QByteArray good = R"({"name":"Art","image":"https://img.test/a.png"})";
    documents.documents[QStringLiteral("/ok.json")] = {200, good, std::nullopt};
    const QString base = QStringLiteral("https://") + documents.host();
    documents.documents[QStringLiteral("/hop1")] = {302, {}, (base + QStringLiteral("/hop2")).toUtf8()};
    documents.documents[QStringLiteral("/hop2")] = {301, {}, QByteArray("/hop3")};
    documents.documents[QStringLiteral("/hop3")] = {307, {}, QByteArray("/ok.json")};
    documents.documents[QStringLiteral("/hop0")] = {302, {}, QByteArray("/hop1")};
    documents.documents[QStringLiteral("/plain")] = {
        302, {}, (QStringLiteral("http://") + documents.host() + QStringLiteral("/ok.json")).toUtf8()};
    documents.documents[QStringLiteral("/missing")] = {404, good, std::nullopt};
    documents.documents[QStringLiteral("/big")] = {
        200, R"({"image":"https://img.test/b.png","pad":")" + QByteArray(300'000, 'x') + "\"}", std::nullopt};

    const auto ok = runTask(client.getNFTOnChainMetadata(nftAt(QStringLiteral("/ok.json"))));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->name, QStringLiteral("Art"));
    EXPECT_EQ(ok->symbol, QStringLiteral("ART"));
    EXPECT_EQ(ok->uri, QStringLiteral("https://") + documents.host() + QStringLiteral("/ok.json"));
    EXPECT_EQ(ok->image, QStringLiteral("https://img.test/a.png"));
    EXPECT_EQ(runTask(client.getNFTOnChainMetadata(nftAt(QStringLiteral("/hop1"))))->image,
              QStringLiteral("https://img.test/a.png"))
        << "three redirects are followed";
    for (const char* path : {"/hop0", "/plain", "/missing", "/big"}) {
        const auto meta = runTask(client.getNFTOnChainMetadata(nftAt(QString::fromLatin1(path))));
        ASSERT_TRUE(meta) << path;
        EXPECT_EQ(meta->name, QStringLiteral("Art")) << path;
        EXPECT_FALSE(meta->image) << path;
    }
    EXPECT_EQ(documents.requestsTo(QStringLiteral("/ok.json")), 2)
        << "the plain-http redirect is not followed";

    // A mint without metadata account: absent.
    EXPECT_FALSE(runTask(client.getNFTOnChainMetadata(node.createMint(0))));
}

TEST_F(SolanaTokenDetailsTest, VerificationIsCachedOnlyWhenKnown) {
    const QString mint = Party(55).address;
    EXPECT_FALSE(runTask(client.isTokenVerifiedOnJupiter(mint)));
    EXPECT_FALSE(runTask(client.isTokenVerifiedOnJupiter(mint)));
    EXPECT_EQ(search.requestsTo(QStringLiteral("/tokens/v2/search")), 2);
    EXPECT_EQ(search.requests.front().target, QByteArray("/tokens/v2/search?query=") + mint.toLatin1());

    search.search[mint] =
        QJsonArray{QJsonObject{{QStringLiteral("id"), Party(56).address}},
                   QJsonObject{{QStringLiteral("id"), mint}, {QStringLiteral("isVerified"), true}}};
    EXPECT_EQ(runTask(client.isTokenVerifiedOnJupiter(mint)), std::optional<bool>(true));
    EXPECT_EQ(runTask(client.isTokenVerifiedOnJupiter(mint)), std::optional<bool>(true));
    EXPECT_EQ(search.requestsTo(QStringLiteral("/tokens/v2/search")), 3);

    const QString unverified = Party(57).address;
    search.search[unverified] = QJsonArray{QJsonObject{{QStringLiteral("id"), unverified}}};
    EXPECT_EQ(runTask(client.isTokenVerifiedOnJupiter(unverified)), std::optional<bool>(false));
}

TEST_F(SolanaTokenDetailsTest, HistoryRowsAreNamedByTheDetailsOfTheirMint) {
    const QString named = Party(58).address;
    const QString unnamed = Party(59).address;
    api.metadata[named] = QJsonObject{{QStringLiteral("symbol"), QStringLiteral("DOG")},
                                      {QStringLiteral("name"), QStringLiteral("Dog")},
                                      {QStringLiteral("decimals"), 2}};
    const QString wallet = owner.address;
    const QString other = Party(61).address;
    const auto transfer = [&](const QString& mint) {
        const auto entry = [&](int index, const QString& holder, const char* amount) {
            return QJsonObject{{QStringLiteral("accountIndex"), index},
                               {QStringLiteral("mint"), mint},
                               {QStringLiteral("owner"), holder},
                               {QStringLiteral("uiTokenAmount"),
                                QJsonObject{{QStringLiteral("amount"), QString::fromLatin1(amount)},
                                            {QStringLiteral("decimals"), 2}}}};
        };
        const QJsonArray keys{wallet, Party(62).address, Party(63).address, mint,
                              QStringLiteral("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA")};
        return QJsonObject{
            {QStringLiteral("meta"),
             QJsonObject{{QStringLiteral("fee"), 5000},
                         {QStringLiteral("preBalances"), QJsonArray{10, 1, 1, 1, 1}},
                         {QStringLiteral("postBalances"), QJsonArray{10, 1, 1, 1, 1}},
                         {QStringLiteral("preTokenBalances"), QJsonArray{entry(1, wallet, "900")}},
                         {QStringLiteral("postTokenBalances"),
                          QJsonArray{entry(1, wallet, "400"), entry(2, other, "500")}}}},
            {QStringLiteral("transaction"),
             QJsonObject{{QStringLiteral("signatures"), QJsonArray{QStringLiteral("sig")}},
                         {QStringLiteral("message"),
                          QJsonObject{{QStringLiteral("accountKeys"), keys},
                                      {QStringLiteral("instructions"),
                                       QJsonArray{QJsonObject{
                                           {QStringLiteral("programIdIndex"), 4},
                                           {QStringLiteral("accounts"), QJsonArray{1, 3, 2, 0}}}}}}}}}};
    };
    const auto rows = runTask(client.parseTransaction(nullptr, transfer(named), wallet, QTimeZone::utc()));
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->at(0).amount.currency()->title(), QStringLiteral("DOG"));
    EXPECT_EQ(rows->at(0).amount.amount(), BigInt(500));
    EXPECT_TRUE(client.tokenInfoCache.contains(named));
    const auto unknownRows =
        runTask(client.parseTransaction(nullptr, transfer(unnamed), wallet, QTimeZone::utc()));
    ASSERT_TRUE(unknownRows && unknownRows->size() == 1);
    EXPECT_EQ(unknownRows->at(0).amount.currency()->title(), QStringLiteral("TOKEN"));
}

} // namespace
