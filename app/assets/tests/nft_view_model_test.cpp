// The NFT view model against the EVM and Solana indexer fakes on 127.0.0.1, over stub wallets and the
// proxy doubles (which describe no mint on chain and hold the mints a test names): serialised runs, the
// merge with the saved rows, refusals that list nothing new, batched detail loads, imports and sent NFTs.
#include "assets/nft_view_model.h"

#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/imported_nft.h"
#include "core/wallet_info.h"
#include "evm_token_api/fake_token_api.h"
#include "proxy_doubles.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "solana_web_apis/fake_solana_web_api.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/solana/client/solana_endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

const QString kEvmAddress = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kSolanaAddress = QStringLiteral("So1anaOwner111111111111111111111111111111111");
const QString kListPath = QStringLiteral("/api/v2.2/") + kEvmAddress + QStringLiteral("/nft");
const QString kFetchFailed = QStringLiteral(
    "An error occurred while fetching NFTs. Kindly check your internet connection and try again.");
const QString kImportFailed = QStringLiteral("Could not import this NFT. Check the address and try again.");

QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject evmNft(const QString& contract, const QString& id, const QString& name) {
    return {{QStringLiteral("token_address"), contract},
            {QStringLiteral("token_id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("contract_type"), QStringLiteral("ERC721")},
            {QStringLiteral("normalized_metadata"),
             QJsonObject{{QStringLiteral("name"), name},
                         {QStringLiteral("image"), QStringLiteral("ipfs://img")}}}};
}

QJsonObject solanaNft(const QString& name) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("imageOriginalUrl"), QStringLiteral("https://i/") + name}};
}

// A stub wallet on a chain that the test switches.
class ChainWallet : public test::StubWallet {
public:
    using StubWallet::StubWallet;
    reactive::Observable<std::optional<int>> chain;
    std::optional<int> chainId() const override { return chain.get(); }
};

// Records the sheets; every sheet closes at once without an answer.
class RecordingSheets : public BottomSheetService {
public:
    QStringList messages;
    QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet sheet, int, bool dismissible) override {
        if (const auto* message = std::get_if<wc_sheet::Message>(&sheet);
            message && message->isError && dismissible)
            messages << message->message;
        co_return std::nullopt;
    }
    void showNext() override {}
};

class NFTViewModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = [] {
            test::registerProxyDoubles({WalletType::ethereum, WalletType::solana});
            return true;
        }();
        (void)registered;
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        m_previousScheduler = reactive::setDefaultScheduler(&clock);
        m_evmEndpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints evmLocal = m_evmEndpoints;
        evmLocal.tokenApiHost = evmApi.host();
        evmLocal.tokenApiKey = evmApi.key();
        evmchain::EvmEndpoints::replace(evmLocal);
        m_solanaEndpoints = SolanaEndpoints::current();
        SolanaEndpoints::replace({solanaApi.host(), solanaApi.key(), QString()});
    }
    void TearDown() override {
        test::solanaDouble()->heldMints.reset();
        evmchain::EvmEndpoints::replace(m_evmEndpoints);
        SolanaEndpoints::replace(m_solanaEndpoints);
        reactive::setDefaultScheduler(m_previousScheduler);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    std::shared_ptr<ChainWallet> open(const QString& name, WalletType type, std::optional<int> chainId) {
        auto info = test::walletInfoFor(name, type);
        info->address = type == WalletType::solana ? kSolanaAddress : kEvmAddress;
        info->save();
        auto w = std::make_shared<ChainWallet>(info, nullptr, type, std::nullopt);
        reactive::runInAction([&] { w->chain.set(chainId); });
        reactive::runInAction([&] { appStore->wallet.set(w); });
        return w;
    }
    std::shared_ptr<NFTViewModel> model() { return std::make_shared<NFTViewModel>(appStore, sheets); }
    int requestsTo(const QString& path) const {
        int count = 0;
        for (const test::FakeHttpRequest& request : evmApi.requests)
            count += QString::fromUtf8(request.target).startsWith(path);
        return count;
    }
    static QStringList identifiers(const NFTViewModel& vm) {
        QStringList out;
        for (const NFTAssetModel& nft : vm.evmNFTAssets.values())
            out << SavedNFTs::evmIdentifier(nft).value_or(QStringLiteral("-"));
        return out;
    }
    static QStringList mints(const NFTViewModel& vm) {
        QStringList out;
        for (const SolanaNFTAssetModel& nft : vm.solanaNFTAssets.values())
            out << nft.mint.value_or(QString());
        return out;
    }
    void saveEvm(const QString& identifier, const QString& name) {
        ImportedNFT row;
        row.walletName = QStringLiteral("evm");
        row.chain = QStringLiteral("eth");
        row.identifier = identifier;
        row.name = name;
        row.save();
    }

    QTemporaryDir m_dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<RecordingSheets> sheets = std::make_shared<RecordingSheets>();
    reactive::ManualScheduler clock;
    test::FakeTokenApi evmApi{QStringLiteral("evm-key")};
    test::FakeSolanaWebApi solanaApi;

private:
    reactive::Scheduler* m_previousScheduler = nullptr;
    evmchain::EvmEndpoints m_evmEndpoints;
    SolanaEndpoints m_solanaEndpoints;
};

// Saved rows read back by identifier (the token id keeps its later colons), a save twice keeps one row,
// and a record without its key saves nothing.
TEST_F(NFTViewModelTest, SavedRowsMapToRecordsAndBack) {
    const SavedNFTs saved;
    saveEvm(QStringLiteral("0xabc:12:3"), QStringLiteral("Colons"));
    saveEvm(QStringLiteral("0xdef"), QStringLiteral("No id"));
    const QList<NFTAssetModel> rows = saved.evmNFTs(QStringLiteral("evm"), QStringLiteral("eth"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].tokenAddress, QStringLiteral("0xabc"));
    EXPECT_EQ(rows[0].tokenId, QStringLiteral("12:3"));
    EXPECT_EQ(rows[0].normalizedMetadata->name, QStringLiteral("Colons"));
    EXPECT_EQ(rows[1].tokenAddress, QStringLiteral("0xdef"));
    EXPECT_EQ(rows[1].tokenId, QString());

    NFTAssetModel nft =
        NFTAssetModel::fromJson(evmNft(QStringLiteral("0x9"), QStringLiteral("7"), QStringLiteral("A")));
    saved.addEvm(QStringLiteral("evm"), QStringLiteral("eth"), nft);
    saved.addEvm(QStringLiteral("evm"), QStringLiteral("eth"), nft);
    saved.addEvm(QStringLiteral("evm"), QStringLiteral("eth"), NFTAssetModel{});
    saved.addSolana(QStringLiteral("sol"), SolanaNFTAssetModel{});
    EXPECT_EQ(saved.evmNFTs(QStringLiteral("evm"), QStringLiteral("eth")).size(), 3);
    EXPECT_EQ(ImportedNFT::getAllForWallet(QStringLiteral("sol")).size(), 0);

    // A refresh changes rows that exist and inserts none.
    saved.addSolana(QStringLiteral("sol"), SolanaNFTAssetModel::make(std::nullopt, QStringLiteral("m1"),
                                                                     QStringLiteral("Old"), std::nullopt));
    saved.refreshSolana(
        QStringLiteral("sol"),
        {SolanaNFTAssetModel::make(std::nullopt, QStringLiteral("m1"), QStringLiteral("New"), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, true),
         SolanaNFTAssetModel::make(std::nullopt, QStringLiteral("m2"), QStringLiteral("X"), std::nullopt)});
    const SavedSolanaNFTs solana = saved.solanaNFTs(QStringLiteral("sol"));
    EXPECT_EQ(solana.mints, QStringList{QStringLiteral("m1")});
    EXPECT_EQ(solana.byMint.value(QStringLiteral("m1")).name, QStringLiteral("New"));
    EXPECT_EQ(solana.byMint.value(QStringLiteral("m1")).isOwned, true);
}

// A member of another JSON type fails the whole record; missing members are accepted.
TEST_F(NFTViewModelTest, RecordsRefuseMembersOfOtherTypes) {
    struct Case {
        const char* json;
        bool solana;
        bool reads;
    };
    const Case cases[] = {
        {R"({})", false, true},
        {R"({"token_address": 5})", false, false},
        {R"({"contract_type": 721})", false, false},
        {R"({"normalized_metadata": "x"})", false, false},
        {R"({"normalized_metadata": {"name": []}})", false, false},
        {R"({"mint": "m", "metaplex": {"isMutable": "yes"}})", true, false},
        {R"({"mint": "m", "collection": {"sellerFeeBasisPoints": 1.5}})", true, false},
        {R"({"mint": "m", "isOwned": 1})", true, false},
        {R"({"mint": "m", "metaplex": {"primarySaleHappened": 1}, "contract": {"type": "x"}})", true, true},
    };
    for (const Case& c : cases) {
        const QJsonObject object = QJsonDocument::fromJson(c.json).object();
        bool read = true;
        try {
            if (c.solana)
                (void)SolanaNFTAssetModel::fromJson(object);
            else
                (void)NFTAssetModel::fromJson(object);
        } catch (const NFTReadError&) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.json;
    }
}

// Calls made while a run waits share it; the listing joins fetched and saved rows, the fetched one first.
TEST_F(NFTViewModelTest, RunsAreSerialisedAndMergeFetchedWithSavedRows) {
    open(QStringLiteral("evm"), WalletType::ethereum, 1);
    saveEvm(QStringLiteral("0xa:1"), QStringLiteral("Saved copy"));
    saveEvm(QStringLiteral("0xb:2"), QStringLiteral("Saved only"));
    evmApi.nftAnswers[kListPath] = {
        200, json(QJsonObject{
                 {QStringLiteral("page"), 0},
                 {QStringLiteral("result"), QJsonArray{evmNft(QStringLiteral("0xa"), QStringLiteral("1"),
                                                              QStringLiteral("Fetched"))}}})};
    auto vm = model();
    QCoro::Task<void> first = vm->getNFTAssetByWallet();
    QCoro::Task<void> second = vm->getNFTAssetByWallet();
    QCoro::Task<void> third = vm->getNFTAssetByWallet();
    EXPECT_TRUE(vm->isLoading.get());
    runTask(std::move(third));
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(requestsTo(kListPath), 2);
    EXPECT_FALSE(vm->isLoading.get());
    EXPECT_EQ(identifiers(*vm), (QStringList{"0xa:1", "0xb:2"}));
    EXPECT_EQ(vm->evmNFTAssets.values()[0].name, QStringLiteral("Fetched"));
    EXPECT_TRUE(sheets->messages.isEmpty());
    const QString query = QString::fromUtf8(evmApi.requests.back().target);
    EXPECT_TRUE(query.contains(QStringLiteral("chain=eth")) &&
                query.contains(QStringLiteral("exclude_spam=true")))
        << query.toStdString();

    // The Robinhood chain lists nothing and starts no run; a chain switch runs again after the wait.
    reactive::runInAction(
        [&] { std::static_pointer_cast<ChainWallet>(appStore->wallet.get())->chain.set(4663); });
    clock.advance(NFTViewModel::kDebounce);
    EXPECT_FALSE(vm->isLoading.get());
    EXPECT_EQ(requestsTo(kListPath), 2);
    EXPECT_EQ(vm->toString(),
              QStringLiteral("isLoading: false,\nisImportNFTLoading: false,\nunresolvedNFTCount: 0"));
}

// A refusal lists nothing new whatever its body holds: saved rows stay, the sheet shows once until a run
// succeeds. Each hostile answer is a failure.
TEST_F(NFTViewModelTest, ARefusedListingKeepsSavedRowsAndShowsTheSheetOnce) {
    open(QStringLiteral("evm"), WalletType::ethereum, 1);
    saveEvm(QStringLiteral("0xb:2"), QStringLiteral("Saved only"));
    const QByteArray listing = json(
        QJsonObject{{QStringLiteral("result"),
                     QJsonArray{evmNft(QStringLiteral("0xa"), QStringLiteral("1"), QStringLiteral("X"))}}});
    const std::pair<int, QByteArray> refusals[] = {
        {500, listing},
        {429, listing},
        {404, listing},
        {200, R"({"result": "none"})"},
        {200, R"({"result": [{"token_id": 3}]})"},
        {200, QByteArray(16 * 1024 * 1024, ' ') + "{}"},
    };
    auto vm = model();
    for (const auto& [status, body] : refusals) {
        evmApi.nftAnswers[kListPath] = {status, body};
        runTask(vm->getNFTAssetByWallet());
        EXPECT_EQ(identifiers(*vm), QStringList{"0xb:2"}) << status;
    }
    EXPECT_EQ(sheets->messages, QStringList{kFetchFailed});

    evmApi.nftAnswers[kListPath] = {200, listing};
    runTask(vm->getNFTAssetByWallet());
    EXPECT_EQ(identifiers(*vm), (QStringList{"0xa:1", "0xb:2"}));
    evmApi.nftAnswers[kListPath] = {500, listing};
    runTask(vm->getNFTAssetByWallet());
    EXPECT_EQ(sheets->messages, (QStringList{kFetchFailed, kFetchFailed}));

    // A run whose wallet was switched away while it waited for its answer changes nothing.
    vm->onWalletChanged();
    QCoro::Task<void> stale = vm->getNFTAssetByWallet();
    auto other = test::walletInfoFor(QStringLiteral("other"), WalletType::ethereum);
    other->address = QStringLiteral("0x2222222222222222222222222222222222222222");
    reactive::runInAction([&] {
        appStore->wallet.set(
            std::make_shared<ChainWallet>(other, nullptr, WalletType::ethereum, std::nullopt));
    });
    runTask(std::move(stale));
    EXPECT_TRUE(vm->evmNFTAssets.empty());
    EXPECT_EQ(sheets->messages.size(), 2);
}

// An EVM import lists each answer it is given and saves one row; a refusal or an error object imports
// nothing and shows the import sheet.
TEST_F(NFTViewModelTest, EvmImportsListTwiceSaveOnceAndRefusalsImportNothing) {
    open(QStringLiteral("evm"), WalletType::ethereum, 1);
    auto vm = model();
    const QString path = QStringLiteral("/api/v2.2/nft/0xc/9");
    evmApi.nftAnswers[path] = {200,
                               json(evmNft(QStringLiteral("0xc"), QStringLiteral("9"), QStringLiteral("C")))};
    runTask(vm->importNFT(QStringLiteral("0xc"), QStringLiteral("9")));
    runTask(vm->importNFT(QStringLiteral("0xc"), QStringLiteral("9")));
    EXPECT_EQ(identifiers(*vm), (QStringList{"0xc:9", "0xc:9"}));
    EXPECT_EQ(ImportedNFT::getAllForWallet(QStringLiteral("evm"), QStringLiteral("eth")).size(), 1);
    EXPECT_FALSE(vm->isImportNFTLoading.get());

    const std::pair<int, QByteArray> refusals[] = {
        {404, json(evmNft(QStringLiteral("0xc"), QStringLiteral("9"), QStringLiteral("C")))},
        {500, R"({"message": "Internal error"})"},
        {200, R"({"message": "No metadata found"})"},
        {200, R"({"token_address": ["0xc"]})"},
    };
    for (const auto& [status, body] : refusals) {
        evmApi.nftAnswers[path] = {status, body};
        runTask(vm->importNFT(QStringLiteral("0xc"), QStringLiteral("9")));
    }
    EXPECT_EQ(vm->evmNFTAssets.size(), 2u);
    EXPECT_EQ(ImportedNFT::getAllForWallet(QStringLiteral("evm")).size(), 1);
    EXPECT_EQ(sheets->messages, QStringList(4, kImportFailed));
}

// Seven indexer mints load in candidate order; a mint no source describes counts as
// unresolved and is listed only while saved; an indexer failure keeps the earlier list.
TEST_F(NFTViewModelTest, SolanaListingJoinsSourcesAndKeepsTheListOnAnIndexerFailure) {
    open(QStringLiteral("sol"), WalletType::solana, std::nullopt);
    const QString walletPath = QStringLiteral("/account/mainnet/") + kSolanaAddress + QStringLiteral("/nft");
    QJsonArray listed;
    for (int i = 1; i <= 7; ++i) {
        const QString mint = QStringLiteral("mint%1").arg(i);
        listed.append(QJsonObject{{QStringLiteral("mint"), mint}});
        if (i != 4)
            solanaApi.nftAnswers[QStringLiteral("/nft/mainnet/") + mint + QStringLiteral("/metadata")] = {
                200, json(solanaNft(QStringLiteral("N%1").arg(i))), std::nullopt};
    }
    listed.append(QJsonObject{{QStringLiteral("mint"), QString()}});
    solanaApi.nftAnswers[walletPath] = {200, json(listed), std::nullopt};
    auto vm = model();
    runTask(vm->getNFTAssetByWallet());
    EXPECT_EQ(mints(*vm), (QStringList{"mint1", "mint2", "mint3", "mint5", "mint6", "mint7"}));
    EXPECT_EQ(vm->unresolvedNFTCount.get(), 1);
    EXPECT_EQ(vm->solanaNFTAssets.values()[0].imageUrl, QStringLiteral("https://i/N1"));
    // Each candidate's details are asked once.
    int metadataRequests = 0;
    for (const test::FakeHttpRequest& request : solanaApi.requests)
        metadataRequests += request.target.endsWith("/metadata");
    EXPECT_EQ(metadataRequests, 7);

    solanaApi.nftAnswers[walletPath] = {500, "{}", std::nullopt};
    runTask(vm->getNFTAssetByWallet());
    runTask(vm->getNFTAssetByWallet());
    EXPECT_EQ(mints(*vm), (QStringList{"mint1", "mint2", "mint3", "mint5", "mint6", "mint7"}));
    EXPECT_EQ(sheets->messages, QStringList{kFetchFailed});

    // An import of a listed mint replaces it; a sent one leaves the list and its row.
    solanaApi.nftAnswers[QStringLiteral("/nft/mainnet/mint2/metadata")] = {
        200, json(solanaNft(QStringLiteral("Again"))), std::nullopt};
    runTask(vm->importNFT(QStringLiteral("mint2")));
    EXPECT_EQ(mints(*vm), (QStringList{"mint1", "mint3", "mint5", "mint6", "mint7", "mint2"}));
    EXPECT_EQ(vm->solanaNFTAssets.values().back().name, QStringLiteral("Again"));
    EXPECT_EQ(ImportedNFT::getAllForWallet(QStringLiteral("sol"), QStringLiteral("solana")).size(), 1);
    runTask(vm->onNFTSent(QStringLiteral("other"), QStringLiteral("mint1")));
    EXPECT_EQ(vm->solanaNFTAssets.size(), 6u);
    runTask(vm->onNFTSent(QStringLiteral("sol"), QStringLiteral("mint2")));
    EXPECT_EQ(mints(*vm), (QStringList{"mint1", "mint3", "mint5", "mint6", "mint7"}));
    EXPECT_TRUE(ImportedNFT::getAllForWallet(QStringLiteral("sol")).isEmpty());

    // A wallet change empties the lists, runs after the wait and may show the sheet again.
    vm->onWalletChanged();
    EXPECT_TRUE(vm->solanaNFTAssets.empty());
    EXPECT_EQ(vm->unresolvedNFTCount.get(), 0);
    EXPECT_FALSE(vm->isLoading.get());
    clock.advance(NFTViewModel::kDebounce);
    EXPECT_TRUE(vm->isLoading.get());
    ASSERT_TRUE(test::waitUntil([&] { return !vm->isLoading.get(); }));
    EXPECT_EQ(sheets->messages, (QStringList{kFetchFailed, kFetchFailed}));
}

// The mints' details load five at a time: a batch goes out together, and the next only once every answer
// of the one before has come. Ownership comes from the wallet's held mints.
TEST_F(NFTViewModelTest, SolanaDetailsLoadInBatchesOfFiveAfterEachOther) {
    open(QStringLiteral("sol"), WalletType::solana, std::nullopt);
    test::solanaDouble()->heldMints = QStringList{QStringLiteral("mint3")};
    const QString walletPath = QStringLiteral("/account/mainnet/") + kSolanaAddress + QStringLiteral("/nft");
    QJsonArray listed;
    QStringList expectedMints;
    QStringList paths;
    for (int i = 1; i <= 12; ++i) {
        const QString mint = QStringLiteral("mint%1").arg(i);
        listed.append(QJsonObject{{QStringLiteral("mint"), mint}});
        expectedMints << mint;
        paths << QStringLiteral("/nft/mainnet/") + mint + QStringLiteral("/metadata");
        solanaApi.nftAnswers[paths.back()] = {200, json(solanaNft(QStringLiteral("N%1").arg(i))),
                                              std::nullopt};
    }
    solanaApi.nftAnswers[walletPath] = {200, json(listed), std::nullopt};
    solanaApi.holdNftAnswers = true;
    auto vm = model();
    QCoro::Task<void> listing = vm->getNFTAssetByWallet();
    // Each round is answered once all of it is out: the wallet's list, then the batches.
    for (const int size : {1, 5, 5, 2}) {
        const bool out = test::waitUntil([&] { return solanaApi.nftInFlight() >= size; });
        EXPECT_TRUE(out) << "a round of " << size << " never went out whole";
        if (!out)
            break;
        solanaApi.releaseNftAnswers();
    }
    solanaApi.holdNftAnswers = false;
    solanaApi.releaseNftAnswers();
    runTask(std::move(listing));

    // The requests by how many answers had come before them: each batch after the whole one before.
    const auto rounds = [](const QMap<int, QStringList>& groups) {
        QStringList out;
        for (auto group = groups.begin(); group != groups.end(); ++group) {
            QStringList paths = group.value();
            paths.sort();
            out << QString::number(group.key()) + QStringLiteral(": ") + paths.join(QLatin1Char(' '));
        }
        return out;
    };
    QMap<int, QStringList> byAnswersBefore;
    for (const test::FakeSolanaWebApi::NftArrival& arrival : solanaApi.nftArrivals)
        byAnswersBefore[arrival.answeredBefore] << arrival.path;
    EXPECT_EQ(
        rounds(byAnswersBefore),
        rounds({{0, {walletPath}}, {1, paths.mid(0, 5)}, {6, paths.mid(5, 5)}, {11, paths.mid(10, 2)}}));
    EXPECT_EQ(solanaApi.maxNftInFlight, 5);
    EXPECT_EQ(mints(*vm), expectedMints);
    QStringList owned;
    for (const SolanaNFTAssetModel& nft : vm->solanaNFTAssets.values())
        if (nft.isOwned.value_or(false))
            owned << nft.mint.value_or(QString());
    EXPECT_EQ(owned, QStringList{QStringLiteral("mint3")});
    EXPECT_FALSE(vm->solanaNFTAssets.values()[0].isOwned.value_or(true));
    EXPECT_FALSE(vm->isLoading.get());
}

} // namespace
} // namespace qv
