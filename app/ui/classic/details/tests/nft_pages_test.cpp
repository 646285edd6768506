#include "ui/classic/details/import_nft_page.h"
#include "ui/classic/details/nft_details_page.h"
#include "ui/classic/details/nft_listing_page.h"
#include "ui/classic/details/nft_routes.h"
#include "ui/classic/details/nft_send_page.h"

#include "app_core/authentication_store.h"
#include "auth/auth_service.h"
#include "auth/reset_service.h"
#include "core/app_database.h"
#include "core/imported_nft.h"
#include "core/pending_transaction.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/registered_page.h"

#include "alert_language_test_support.h"
#include "app_directory_scope.h"
#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QCoroSignal>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <any>
#include <list>
#include <memory>
#include <optional>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

const QString kRecipient = QStringLiteral("9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin");

// A wallet whose chain the test sets: a Solana wallet that answers a chain id fetches nothing by itself,
// so the lists hold only what the test puts in them.
class ChainWallet : public test::StubWallet {
public:
    using StubWallet::StubWallet;
    std::optional<int> chain;
    std::optional<int> chainId() const override { return chain; }
};

// A built transfer that counts its broadcasts.
class Transfer : public PendingTransaction {
public:
    Transfer() : m_sol(CryptoCurrency::deserialize(currency_raw::sol)) {}
    QString id() const override { return QStringLiteral("sig-1"); }
    Money amount() const override { return Money(1, m_sol); }
    Money fee() const override { return Money(5000, m_sol); }
    QString amountFormatted() const override { return QStringLiteral("1"); }
    QString hex() const override { return {}; }
    QCoro::Task<void> commit() override {
        ++commits;
        co_return;
    }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return {}; }
    int commits = 0;

private:
    CryptoCurrency::Ptr m_sol;
};

SolanaNFTAssetModel solanaNft(QString mint, std::optional<QString> name, std::optional<QString> symbol,
                              std::optional<bool> owned = std::nullopt) {
    return SolanaNFTAssetModel::make(std::nullopt, std::move(mint), std::move(name), std::move(symbol), {},
                                     {}, {}, owned);
}

class NFTPagesTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() { test::registerProxyDoubles({WalletType::solana}); }

    void SetUp() override {
        ThemedTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.path()));
        initDb();
        reset = std::make_shared<ResetService>(*fixture.harness.secure, *authStore, *fixture.settings);
        auth = std::make_shared<AuthService>(*fixture.harness.secure, *fixture.harness.prefs,
                                             *fixture.settings, *authStore, *reset, AuthServiceEnvironment{});
        registry.registerSingleton<AppStore>(fixture.appStore);
        registry.registerFactory<DashboardViewModel>([this] { return fixture.model(); });
        registry.registerFactory<NFTViewModel>(
            [this] { return std::make_shared<NFTViewModel>(fixture.appStore, nullptr); });
        registry.registerFactory<NFTSendViewModel>([this] {
            sendViewModel = std::make_shared<NFTSendViewModel>(fixture.appStore, nullptr);
            return sendViewModel;
        });
        registry.registerFactory<AuthService>([this] { return auth; });
        RegistrySetup setup(registry);
        nftPagesModule().registerServices(setup);
        std::vector<RouteEntry> routes = nftRoutes();
        routes.push_back(test::blankPageRoute(QStringLiteral("/opener")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/opener"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        test::solanaDouble()->sendNft = nullptr;
        test::solanaDouble()->polled.clear();
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    std::shared_ptr<ChainWallet> open(const QString& name, WalletType type, std::optional<int> chain) {
        auto w = std::make_shared<ChainWallet>(test::walletInfoFor(name, type), nullptr, type, std::nullopt);
        w->chain = chain;
        w->stubHistory();
        reactive::runInAction([&] { fixture.appStore->wallet.set(w); });
        return w;
    }
    // The listing as the home's NFT tab builds it, on the navigator's first page.
    NFTListingPage* listing() {
        QWidget* host = navigator->currentPage();
        auto* page = qobject_cast<NFTListingPage*>(
            buildRegisteredPage(registry, QStringLiteral("NFTListingPage"), {}, std::nullopt, host));
        page->resize(host->width(), 700);
        page->show();
        QApplication::processEvents();
        return page;
    }
    template <class P> P* onTop() const {
        auto* page = qobject_cast<P*>(navigator->currentPage());
        return page && page->isVisible() ? page : nullptr;
    }
    static bool shown(const QWidget* w) { return w && w->isVisible(); }
    static QDialog* shownDialog(const char* name) {
        return test::shownWidget<QDialog>(QString::fromLatin1(name));
    }
    static QStringList infoLabels(const QWidget* in) {
        QStringList labels;
        for (const NFTSingleInfoTile* tile : in->findChildren<NFTSingleInfoTile*>())
            if (tile->isVisibleTo(in))
                labels << tile->label() + QLatin1Char('=') + tile->value();
        return labels;
    }
    // Pushes the route and keeps what it is popped with.
    void pushFor(const QString& route, std::any arguments) {
        // A new holder each time: a wait still running answers into its own.
        result = std::make_shared<std::optional<std::any>>();
        auto waiting = [](Navigator* n, QString r, std::any a,
                          std::shared_ptr<std::optional<std::any>> into) -> QCoro::Task<> {
            QCoro::Task<std::any> shown = pushForResult(n, std::move(r), std::move(a));
            *into = co_await std::move(shown);
        };
        pending.push_back(waiting(navigator, route, std::move(arguments), result));
    }
    // With QV_ROAD_SHOTS naming a folder, a picture of the window as it is now.
    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
        if (folder.isEmpty())
            return;
        QApplication::processEvents();
        window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    void unlockedJustNow() {
        reactive::runInAction(
            [&] { fixture.settings->pinTimeOutDuration.set(PinCodeRequiredDuration::tenMinutes); });
        auth->saveLastAuthTime();
        ASSERT_TRUE(waitUntil([&] { return !runTask(auth->requireAuth()); }));
    }

    QTemporaryDir dir;
    test::DashboardFixture fixture;
    std::shared_ptr<AuthenticationStore> authStore = std::make_shared<AuthenticationStore>();
    std::shared_ptr<ResetService> reset;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<NFTSendViewModel> sendViewModel;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
    std::shared_ptr<std::optional<std::any>> result = std::make_shared<std::optional<std::any>>();
    std::list<QCoro::Task<>> pending;
};

TEST_F(NFTPagesTest, TheListingShowsTheImportButtonTheNoteTheIndicatorAndTheTilesByWalletType) {
    open(QStringLiteral("evm"), WalletType::ethereum, 999);
    NFTListingPage* page = listing();
    NFTViewModel& vm = *page->viewModel();
    auto* import = page->findChild<QWidget*>(QString::fromLatin1(NFTListingPage::kImportButtonName));
    auto* note = page->findChild<QLabel*>(QString::fromLatin1(NFTListingPage::kUnresolvedNoteName));
    auto* progress = page->findChild<QWidget*>(QString::fromLatin1(NFTListingPage::kProgressName));
    const auto emptyText = [&] {
        auto* empty = page->findChild<QLabel*>(QStringLiteral("nft_list_empty"));
        return shown(empty) ? empty->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading.get(); }));
    EXPECT_TRUE(shown(import));
    EXPECT_FALSE(shown(note));
    EXPECT_FALSE(shown(progress));
    EXPECT_EQ(emptyText(), QStringLiteral("No NFTs yet"));

    // While a fetch runs: the button, the note when some failed, and the indicator only.
    reactive::runInAction([&] {
        vm.isLoading.set(true);
        vm.unresolvedNFTCount.set(2);
    });
    EXPECT_TRUE(shown(import));
    EXPECT_TRUE(shown(note));
    EXPECT_EQ(note->text(), QStringLiteral("Some NFTs could not be loaded"));
    EXPECT_TRUE(shown(progress));
    EXPECT_FALSE(shown(page->list()));

    // An EVM asset without name, symbol and metadata, and one with metadata.
    NFTAssetModel bare;
    bare.tokenAddress = QStringLiteral("0xabc");
    bare.tokenId = QStringLiteral("1");
    NFTAssetModel named = bare;
    named.tokenId = QStringLiteral("2");
    named.name = QStringLiteral("Apes");
    named.symbol = QStringLiteral("APE");
    named.normalizedMetadata =
        NormalizedMetadata{QStringLiteral("Ape #2"), std::nullopt, QStringLiteral("ipfs://Qm1")};
    reactive::runInAction([&] {
        vm.isLoading.set(false);
        vm.evmNFTAssets.replace({bare, named});
    });
    const QList<NFTTileBase*> tiles = page->list()->tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->subtitleText(), QStringLiteral("--- - ---"));
    EXPECT_EQ(tiles[0]->titleText(), QStringLiteral("---"));
    EXPECT_TRUE(tiles[0]->imageAddress().isEmpty());
    EXPECT_EQ(tiles[1]->subtitleText(), QStringLiteral("Apes - APE"));
    EXPECT_EQ(tiles[1]->titleText(), QStringLiteral("Ape #2"));
    const NormalizedMetadata imageOnly{std::nullopt, std::nullopt, QStringLiteral("ipfs://Qm1")};
    EXPECT_EQ(tiles[1]->imageAddress(), imageOnly.imageUrl().value_or(QString()));
    EXPECT_FALSE(tiles[1]->imageAddress().startsWith(QStringLiteral("ipfs://")));
    EXPECT_EQ(emptyText(), QString());

    // A Solana wallet lists its own assets: a symbol stands for an empty name, a watched one is marked.
    open(QStringLiteral("sol"), WalletType::solana, 0);
    EXPECT_TRUE(page->list()->tiles().isEmpty()) << "the switch empties the lists at once";
    reactive::runInAction([&] {
        vm.solanaNFTAssets.replace(
            {solanaNft(QStringLiteral("M1"), QString(), QStringLiteral("SYM"), false),
             solanaNft(QStringLiteral("M2"), QStringLiteral("Owl"), std::nullopt, true),
             solanaNft(QStringLiteral("M3"), std::nullopt, std::nullopt)});
        vm.evmNFTAssets.replace({bare});
    });
    struct Row {
        QString subtitle, title;
        bool badge;
    };
    const Row expected[] = {{QStringLiteral("Symbol: SYM"), QStringLiteral("SYM"), true},
                            {QStringLiteral("Symbol: ---"), QStringLiteral("Owl"), false},
                            {QStringLiteral("Symbol: ---"), QStringLiteral("---"), false}};
    const QList<NFTTileBase*> solana = page->list()->tiles();
    ASSERT_EQ(solana.size(), 3) << "only the Solana list";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(qobject_cast<SolanaNFTTileWidget*>(solana[i]), nullptr);
        EXPECT_EQ(solana[i]->subtitleText(), expected[i].subtitle);
        EXPECT_EQ(solana[i]->titleText(), expected[i].title);
        auto* badge = solana[i]->findChild<WatchingBadge*>();
        EXPECT_EQ(badge != nullptr, expected[i].badge);
        if (badge) {
            EXPECT_EQ(badge->text(), QStringLiteral("View only"));
        }
    }

    // "Import" opens the import page with the listing's view model.
    import->setFocus();
    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return onTop<ImportNFTPage>() != nullptr; }));
}

TEST_F(NFTPagesTest, ASolanaNFTSentFromItsDetailsLeavesTheListAndACancelledSendKeepsTheDetails) {
    open(QStringLiteral("sol"), WalletType::solana, 0);
    ImportedNFT row;
    row.walletName = QStringLiteral("sol");
    row.chain = QStringLiteral("solana");
    row.identifier = QStringLiteral("M1");
    row.name = QStringLiteral("Owl");
    ASSERT_GT(row.save(), 0);
    NFTListingPage* page = listing();
    NFTViewModel& vm = *page->viewModel();
    ASSERT_TRUE(waitUntil([&] { return !vm.isLoading.get(); }));
    reactive::runInAction([&] {
        vm.solanaNFTAssets.replace(
            {solanaNft(QStringLiteral("M1"), QStringLiteral("Owl"), QStringLiteral("O")),
             solanaNft(QStringLiteral("M2"), QStringLiteral("Cat"), QStringLiteral("C"))});
    });
    // The send page stands in as a blank page the test pops.
    auto openDetailsAndSend = [&](bool sent) {
        QTest::mouseClick(page->list()->tiles().first(), Qt::LeftButton);
        NFTDetailsPage* details = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (details = onTop<NFTDetailsPage>()) != nullptr; }));
        auto* send =
            details->findChild<QAbstractButton*>(QString::fromLatin1(NFTDetailsPage::kSendButtonName));
        EXPECT_TRUE(shown(send));
        QTest::mouseClick(send, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return onTop<NFTSendPage>() != nullptr; }));
        navigator->pop(sent);
        QApplication::processEvents();
    };
    openDetailsAndSend(false);
    EXPECT_NE(onTop<NFTDetailsPage>(), nullptr) << "a cancelled send keeps the details page";
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return onTop<NFTDetailsPage>() == nullptr; }));
    EXPECT_EQ(page->list()->tiles().size(), 2);

    openDetailsAndSend(true);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; })) << "the details page closes too";
    ASSERT_TRUE(waitUntil([&] { return page->list()->tiles().size() == 1; }));
    EXPECT_EQ(page->list()->tiles().first()->titleText(), QStringLiteral("Cat"));
    EXPECT_TRUE(ImportedNFT::getAllForWallet(QStringLiteral("sol")).isEmpty()) << "its imported row is gone";
}

TEST_F(NFTPagesTest, DetailsShowTheirTilesAndOfferSendOnlyForAHeldSolanaNFTWithAMint) {
    open(QStringLiteral("sol"), WalletType::solana, 0);
    SolanaNFTAssetModel full = solanaNft(QStringLiteral("Mint9"), QStringLiteral("Owl"), QStringLiteral("O"));
    full.description = QStringLiteral("A bird");
    full.contract = SolanaNFTAssetModel::Contract{QStringLiteral("Owls"), QStringLiteral("OWL")};
    full.collection =
        SolanaNFTAssetModel::Collection{QStringLiteral("Coll1"), QStringLiteral("Birds"), QString()};
    SolanaNFTAssetModel watched = full;
    watched.isOwned = false;
    SolanaNFTAssetModel noMint = solanaNft(QString(), QStringLiteral("Owl"), QStringLiteral("O"));
    NFTAssetModel evm;
    evm.tokenAddress = QStringLiteral("0xabc");
    evm.name = QStringLiteral("Apes");

    struct Case {
        const char* what;
        NFTDetailsPageArguments arguments;
        bool send;
        QStringList tiles;
        bool header;
    };
    const Case cases[] = {
        {"held, with everything",
         {std::nullopt, full, true},
         true,
         {QStringLiteral("Name=Owl"), QStringLiteral("Description=A bird")},
         true},
        {"watched",
         {std::nullopt, watched, true},
         false,
         {QStringLiteral("Name=Owl"), QStringLiteral("View only=Not held by this wallet"),
          QStringLiteral("Description=A bird")},
         true},
        {"no mint and no more info",
         {std::nullopt, noMint, true},
         false,
         {QStringLiteral("Name=Owl")},
         false},
        {"EVM without metadata",
         {evm, std::nullopt, false},
         false,
         {QStringLiteral("Name=---"), QStringLiteral("Contract Name=Apes"),
          QStringLiteral("Contract Symbol=---")},
         false},
        {"EVM that comes with a Solana asset", {evm, full, false}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pushFor(QString::fromLatin1(NFTDetailsPage::kRoute), c.arguments);
        NFTDetailsPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = onTop<NFTDetailsPage>()) != nullptr; }));
        EXPECT_EQ(NFTDetailsPage::canSend(c.arguments), c.send);
        EXPECT_EQ(shown(page->findChild<QWidget*>(QString::fromLatin1(NFTDetailsPage::kSendButtonName))),
                  c.send);
        if (!c.tiles.isEmpty()) {
            EXPECT_EQ(infoLabels(page), c.tiles);
        }
        auto* section = page->findChild<NFTMoreInfoSection*>();
        EXPECT_EQ(section != nullptr, c.header);
        EXPECT_TRUE(shown(page->findChild<QWidget*>(QString::fromLatin1(NFTDetailsPage::kMenuButtonName))));
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }

    // The more-info pairs leave out the empty ones; the header toggles them.
    pushFor(QString::fromLatin1(NFTDetailsPage::kRoute), NFTDetailsPageArguments{std::nullopt, full, true});
    NFTDetailsPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = onTop<NFTDetailsPage>()) != nullptr; }));
    auto* section = page->findChild<NFTMoreInfoSection*>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->header()->text(), QStringLiteral("Show Details"));
    QTest::mouseClick(section->header(), Qt::LeftButton);
    EXPECT_EQ(section->header()->text(), QStringLiteral("Hide Details"));
    shoot(QStringLiteral("nft_details_solana_more_info"));
    EXPECT_EQ(infoLabels(section),
              (QStringList{QStringLiteral("Mint Address=Mint9"), QStringLiteral("Contract Name=Owls"),
                           QStringLiteral("Contract Symbol=OWL"), QStringLiteral("Collection Name=Birds"),
                           QStringLiteral("Collection Address=Coll1")}));
    QTest::mouseClick(section->header(), Qt::LeftButton);
    EXPECT_TRUE(infoLabels(section).isEmpty());
}

TEST_F(NFTPagesTest, TheImportPageShowsTheFieldsOfTheWalletKindAndClosesAfterAnyAttempt) {
    struct Case {
        WalletType type;
        QString addressPlaceholder;
        bool idField;
    };
    for (const Case& c : {Case{WalletType::solana, QStringLiteral("Mint Address"), false},
                          Case{WalletType::ethereum, QStringLiteral("0x..."), true}}) {
        SCOPED_TRACE(int(c.type));
        open(QStringLiteral("w"), c.type, 0);
        auto vm = std::make_shared<NFTViewModel>(fixture.appStore, nullptr);
        pushFor(QString::fromLatin1(ImportNFTPage::kRoute), vm);
        ImportNFTPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = onTop<ImportNFTPage>()) != nullptr; }));
        EXPECT_EQ(page->tokenAddressField()->field()->lineEdit()->placeholderText(), c.addressPlaceholder);
        EXPECT_EQ(page->tokenIdField() != nullptr, c.idField);
        EXPECT_EQ(shown(page->findChild<QLabel*>(QStringLiteral("tokenID"))), c.idField);
        if (c.idField) {
            EXPECT_EQ(page->tokenIdField()->field()->lineEdit()->placeholderText(),
                      QStringLiteral("Enter the token ID"));
        }

        // Paste replaces the text; an empty clipboard changes nothing.
        page->tokenAddressField()->setText(QStringLiteral("typed"));
        QApplication::clipboard()->setText(QStringLiteral("0xfeed"));
        page->tokenAddressField()->pasteAddress();
        EXPECT_EQ(page->tokenAddressField()->text(), QStringLiteral("0xfeed"));
        QApplication::clipboard()->clear();
        page->tokenAddressField()->pasteAddress();
        EXPECT_EQ(page->tokenAddressField()->text(), QStringLiteral("0xfeed"));

        auto* button = page->findChild<kit::LoadingPrimaryButton*>(
            QString::fromLatin1(ImportNFTPage::kImportButtonName));
        reactive::runInAction([&] { vm->isImportNFTLoading.set(true); });
        EXPECT_TRUE(button->isLoading());
        reactive::runInAction([&] { vm->isImportNFTLoading.set(false); });
        EXPECT_FALSE(button->isLoading());

        // Without a wallet the import fails, and the page still closes.
        reactive::runInAction([&] { fixture.appStore->wallet.set(nullptr); });
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        EXPECT_TRUE(vm->evmNFTAssets.values().empty());
        EXPECT_TRUE(vm->solanaNFTAssets.values().empty());
    }
}

// The open import page of either wallet kind follows a language change: no English text of the table is
// left.
TEST_F(NFTPagesTest, TheImportPageFollowsALanguageChange) {
    for (const WalletType type : {WalletType::solana, WalletType::ethereum}) {
        SCOPED_TRACE(int(type));
        open(QStringLiteral("w"), type, 0);
        auto vm = std::make_shared<NFTViewModel>(fixture.appStore, nullptr);
        pushFor(QString::fromLatin1(ImportNFTPage::kRoute), vm);
        ImportNFTPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = onTop<ImportNFTPage>()) != nullptr; }));
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

// The tiles' labels, the more-info header and Send of an open details page follow a language change.
TEST_F(NFTPagesTest, TheDetailsPageFollowsALanguageChange) {
    open(QStringLiteral("sol"), WalletType::solana, 0);
    SolanaNFTAssetModel held = solanaNft(QStringLiteral("Mint9"), QStringLiteral("Owl"), QStringLiteral("O"));
    held.description = QStringLiteral("A bird");
    held.contract = SolanaNFTAssetModel::Contract{QStringLiteral("Owls"), QStringLiteral("OWL")};
    SolanaNFTAssetModel watched = held;
    watched.isOwned = false;
    NFTAssetModel evm;
    evm.tokenAddress = QStringLiteral("0xabc");
    evm.name = QStringLiteral("Apes");
    const NFTDetailsPageArguments cases[] = {
        {std::nullopt, held, true}, {std::nullopt, watched, true}, {evm, std::nullopt, false}};
    for (const NFTDetailsPageArguments& arguments : cases) {
        SCOPED_TRACE(arguments.isSolanaNFT ? (arguments.solanaNFTAsset->isOwned == false ? "watched" : "held")
                                           : "EVM");
        pushFor(QString::fromLatin1(NFTDetailsPage::kRoute), arguments);
        NFTDetailsPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = onTop<NFTDetailsPage>()) != nullptr; }));
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*page), QStringList());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

TEST_F(NFTPagesTest, TheSendPageFollowsALanguageChange) {
    open(QStringLiteral("sol"), WalletType::solana, 0);
    pushFor(QString::fromLatin1(NFTSendPage::kRoute),
            NFTSendPageArguments{solanaNft(QStringLiteral("Mint9"), QString(), QStringLiteral("Owl"))});
    NFTSendPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = onTop<NFTSendPage>()) != nullptr; }));
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    const S& pseudo = l10n::pseudoTable();
    l10n::TextTable::setCurrent(pseudo);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    EXPECT_EQ(page->sendButton()->label(), pseudo.send());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(NFTPagesTest, OneSendPerPressACancelKeepsTheRecipientAndASentNFTClosesThePageWithTrue) {
    open(QStringLiteral("sol"), WalletType::solana, 0);
    unlockedJustNow();
    QStringList asked;
    std::shared_ptr<Transfer> built;
    // The first build waits until the test lets it go, as one over the network would.
    QObject release;
    bool hold = true;
    test::solanaDouble()->sendNft = [&](QString to, QString mint,
                                        QString name) -> QCoro::Task<std::shared_ptr<PendingTransaction>> {
        asked << to + QLatin1Char(' ') + mint + QLatin1Char(' ') + name;
        if (hold) {
            hold = false;
            co_await qCoro(&release, &QObject::objectNameChanged);
        }
        built = std::make_shared<Transfer>();
        std::shared_ptr<PendingTransaction> out = built;
        co_return out;
    };
    SolanaNFTAssetModel asset =
        solanaNft(QStringLiteral("Mint9"), QStringLiteral("Owl"), QStringLiteral("O"));
    pushFor(QString::fromLatin1(NFTSendPage::kRoute), NFTSendPageArguments{asset});
    NFTSendPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = onTop<NFTSendPage>()) != nullptr; }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("nft_send_title"))->text(), QStringLiteral("Owl"));

    shoot(QStringLiteral("nft_send_page"));

    // An invalid recipient stops at the field.
    page->recipientField()->setText(QStringLiteral("not an address"));
    page->onSendPressed();
    QApplication::processEvents();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(page->recipientField()->field()->errorText().isEmpty());

    // Blanks around the recipient are dropped; presses while the transfer is built start nothing.
    const QString typed = QStringLiteral("  ") + kRecipient + QStringLiteral(" ");
    page->recipientField()->setText(typed);
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
    EXPECT_TRUE(page->sendButton()->isLoading());
    QTest::mouseClick(page->sendButton(), Qt::LeftButton);
    page->onSendPressed();
    release.setObjectName(QStringLiteral("go"));
    QDialog* confirm = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = shownDialog(NFTSendPage::kConfirmAlertName)) != nullptr; }));
    EXPECT_EQ(asked, QStringList{kRecipient + QStringLiteral(" Mint9 Owl")});
    shoot(QStringLiteral("nft_send_confirmation"));
    QStringList rows;
    for (const ConfirmationRow* row : confirm->findChildren<ConfirmationRow*>())
        rows << row->label() + QLatin1Char('=') + row->value();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Name=Owl"), QStringLiteral("Mint Address=Mint9"),
                                 QStringLiteral("Address=") + kRecipient,
                                 QStringLiteral("Estimated fee:=") + built->feeFormatted()}));
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("nft_send_creation_fee_note")), nullptr);
    // Open while the language changes: the title, the buttons and the rows' labels follow, the values stay.
    EXPECT_EQ(test::englishLeftOnTheAlertOf(confirm->findChild<QAbstractButton*>(
                  QString::fromLatin1(NFTSendPage::kConfirmCancelName))),
              QStringList());

    // Cancel: back to the start, the recipient as typed.
    QTest::mouseClick(
        confirm->findChild<QAbstractButton*>(QString::fromLatin1(NFTSendPage::kConfirmCancelName)),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shownDialog(NFTSendPage::kConfirmAlertName); }));
    ASSERT_TRUE(waitUntil([&] { return sendViewModel->state.get() == ExecutionState::initialState(); }));
    EXPECT_EQ(sendViewModel->pendingTransaction.get(), nullptr);
    EXPECT_EQ(page->recipientField()->text(), typed);
    EXPECT_EQ(built->commits, 0);

    // Send: broadcast, "Transaction sent!", and OK closes the page with true.
    page->onSendPressed();
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = shownDialog(NFTSendPage::kConfirmAlertName)) != nullptr; }));
    QTest::mouseClick(
        confirm->findChild<QAbstractButton*>(QString::fromLatin1(NFTSendPage::kConfirmSendName)),
        Qt::LeftButton);
    QDialog* sent = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sent = shownDialog(NFTSendPage::kSentAlertName)) != nullptr; }));
    EXPECT_EQ(built->commits, 1);
    EXPECT_NE(sent->findChild<QLabel*>(), nullptr);
    shoot(QStringLiteral("nft_send_sent"));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(
                  sent->findChild<QAbstractButton*>(QString::fromLatin1(NFTSendPage::kSentOkName))),
              QStringList()); // open while the language changes
    EXPECT_EQ(navigator->depth(), 2) << "the page waits for OK";
    QTest::mouseClick(sent->findChild<QAbstractButton*>(QString::fromLatin1(NFTSendPage::kSentOkName)),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    ASSERT_NE(std::any_cast<bool>(&**result), nullptr);
    EXPECT_TRUE(std::any_cast<bool>(**result));
}

TEST_F(NFTPagesTest, AFailedBuildShowsTheErrorAndKeepsThePage) {
    open(QStringLiteral("sol"), WalletType::solana, 0);
    unlockedJustNow();
    test::solanaDouble()->sendNft = [](QString, QString,
                                       QString) -> QCoro::Task<std::shared_ptr<PendingTransaction>> {
        throw SolanaNftTransferException(SolanaNftTransferException::Kind::noAssociatedTokenAccount,
                                         QString());
        co_return std::shared_ptr<PendingTransaction>();
    };
    pushFor(QString::fromLatin1(NFTSendPage::kRoute),
            NFTSendPageArguments{solanaNft(QStringLiteral("Mint9"), QString(), QStringLiteral("O"))});
    NFTSendPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = onTop<NFTSendPage>()) != nullptr; }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("nft_send_title"))->text(), QStringLiteral("O"));
    page->recipientField()->setText(kRecipient);
    page->onSendPressed();
    QDialog* error = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (error = shownDialog(NFTSendPage::kErrorAlertName)) != nullptr; }));
    QStringList texts;
    for (const QLabel* label : error->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("There is no associated token account for this address.")));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(
                  error->findChild<QAbstractButton*>(QString::fromLatin1(NFTSendPage::kErrorOkName))),
              QStringList()); // open while the language changes
    QTest::mouseClick(error->findChild<QAbstractButton*>(QString::fromLatin1(NFTSendPage::kErrorOkName)),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shownDialog(NFTSendPage::kErrorAlertName); }));
    EXPECT_NE(onTop<NFTSendPage>(), nullptr);
    EXPECT_FALSE(sendViewModel->isSendInProgress());
}

TEST_F(NFTPagesTest, TheConfirmationNotesTheRecipientAccountFeeWithEightDecimals) {
    const auto sol = CryptoCurrency::deserialize(currency_raw::sol);
    const QString fee = NFTSendPage::creationFeeText(Money(2039280, sol));
    EXPECT_EQ(fee, QStringLiteral("0.00203928 SOL"));
    NFTSendConfirmationContent content;
    content.name = QString();
    content.recipient = kRecipient;
    content.fee = QStringLiteral("0.000005 SOL");
    content.creationFee = fee;
    NFTSendConfirmation confirmation(content);
    QStringList labels;
    for (const ConfirmationRow* row : confirmation.findChildren<ConfirmationRow*>())
        labels << row->label();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Address"), QStringLiteral("Estimated fee:")}))
        << "no empty name, no absent mint";
    auto* note = confirmation.findChild<QLabel*>(QStringLiteral("nft_send_creation_fee_note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(),
              QStringLiteral("An extra 0.00203928 SOL is needed to create a token account for the "
                             "recipient, because they do not have one yet."));

    // A language change gives the labels and the note in the new language, the fee as it was.
    const S& pseudo = l10n::pseudoTable();
    l10n::TextTable::setCurrent(pseudo);
    QEvent change(QEvent::LanguageChange);
    for (QWidget* widget : confirmation.findChildren<QWidget*>())
        QApplication::sendEvent(widget, &change);
    QApplication::sendEvent(&confirmation, &change);
    labels.clear();
    for (const ConfirmationRow* row : confirmation.findChildren<ConfirmationRow*>())
        labels << row->label();
    EXPECT_EQ(labels, (QStringList{pseudo.address(), pseudo.send_estimated_fee()}));
    EXPECT_EQ(note->text(), pseudo.recipient_account_creation_fee(fee));
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv
