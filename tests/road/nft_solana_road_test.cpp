// The NFT tab of a Solana wallet through the running application, by object name, on the local Solana node
// (tests/fakes/solana_svm, litesvm running the System, token and associated-token programs) with the NFT
// indexer fake answering the wallet's mints and each mint's details: the wallet lists the NFT it holds;
// one more minted to it shows after the home is pulled to refresh; the first one's details open with
// their more-info section and it is sent from the send page, with the PIN when asked and the
// confirmation: to an address already holding a token account of the mint the confirmation notes no
// extra cost and is cancelled; to an address without one it notes the extra rent of the account the
// transfer creates, and is sent; the node then holds it in the recipient's new token account, and the
// listing no longer shows it. Each page and alert is pictured.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/details/nft_details_page.h"
#include "ui/classic/details/nft_listing_page.h"
#include "ui/classic/details/nft_send_page.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "ui/new/home/new_home_page.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_endpoints.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"

#include "app_road.h"
#include "road_create_pages.h"
#include "solana_svm_node.h"
#include "solana_web_apis/fake_solana_web_api.h"
#include "wait_until.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Gallery");
// The built-in USDC mint: the wallet's node health check reads it, so the node has it as the chain does.
const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");

QString addressOf(unsigned char seed) {
    const qvcommon::Bytes secret(32, seed);
    return QString::fromStdString(solanachain::encodeAddress(solanachain::publicKeyOf(secret)));
}

QString payee() {
    return addressOf(0x6b);
}

// "0.00203928 SOL" for 2039280 lamports: SOL with 8 fractional digits, as the confirmation writes it.
QString solText(qint64 lamports) {
    return QStringLiteral("%1.%2 SOL")
        .arg(lamports / 1'000'000'000)
        .arg((lamports % 1'000'000'000) / 10, 8, 10, QLatin1Char('0'));
}

// The owner's associated account of the mint under SPL Token.
QString tokenAccountOf(const QString& owner, const QString& mint) {
    namespace sc = solanachain;
    return QString::fromStdString(sc::encodeAddress(sc::associatedTokenAddress(
        *sc::parseAddress(owner.toStdString()), *sc::parseAddress(mint.toStdString()),
        sc::programKey(sc::kTokenProgram))));
}

QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A small picture for the indexer to point at.
QByteArray picture(const QColor& colour) {
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(24, 24, 48, 48);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class NftSolanaRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerSolanaProxy(); }

    NftSolanaRoadTest() {
        node.createMint(6, QStringLiteral("token"), kUsdcMint);
        m_endpoints = SolanaEndpoints::current();
        SolanaEndpoints::replace({indexer.host(), indexer.key(), indexer.host()});
        indexer.documents[QStringLiteral("/images/ape1.png")] = {200, picture(QColor(0x2f, 0x6f, 0xd8)), {}};
        indexer.documents[QStringLiteral("/images/ape2.png")] = {200, picture(QColor(0xd8, 0x6f, 0x2f)), {}};
    }
    ~NftSolanaRoadTest() override { SolanaEndpoints::replace(m_endpoints); }

    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    // The indexer's details of a mint, with its contract and collection.
    QJsonObject details(const QString& mint, const QString& name, const QString& image) const {
        return {
            {QStringLiteral("mint"), mint},
            {QStringLiteral("name"), name},
            {QStringLiteral("symbol"), QStringLiteral("APES")},
            {QStringLiteral("description"), QStringLiteral("An ape minted on the local node")},
            {QStringLiteral("imageOriginalUrl"),
             QStringLiteral("https://") + indexer.host() + QStringLiteral("/images/") + image},
            {QStringLiteral("contract"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Road Apes")},
                                                     {QStringLiteral("symbol"), QStringLiteral("APES")}}},
            {QStringLiteral("collection"),
             QJsonObject{{QStringLiteral("collectionAddress"), QStringLiteral("RoadApesCollection1111")},
                         {QStringLiteral("name"), QStringLiteral("Road Apes")},
                         {QStringLiteral("description"), QStringLiteral("Apes of the road")}}}};
    }
    // The indexer lists these mints for the wallet and describes each.
    void indexerLists(const QString& owner, const QList<std::pair<QString, QJsonObject>>& nfts) {
        QJsonArray list;
        for (const auto& [mint, record] : nfts) {
            list.append(QJsonObject{{QStringLiteral("mint"), mint}});
            indexer.nftAnswers[QStringLiteral("/nft/mainnet/") + mint + QStringLiteral("/metadata")] = {
                200, json(record), {}};
        }
        indexer.nftAnswers[QStringLiteral("/account/mainnet/") + owner + QStringLiteral("/nft")] = {
            200, json(list), {}};
    }
    // What the owner's account of the mint holds; "0" also for an account closed when it was emptied.
    QString heldBy(const QString& owner, const QString& mint) {
        try {
            return node.tokenAmount(tokenAccountOf(owner, mint));
        } catch (const test::SolanaSvmNode::RpcError&) {
            return QStringLiteral("0");
        }
    }
    NFTListingPage* listing() const { return road.find<NFTListingPage>(QStringLiteral("nft_listing_page")); }
    QStringList tileNames() const {
        QStringList names;
        if (NFTListingPage* shown = listing())
            for (NFTTileBase* tile : shown->list()->tiles())
                names << tile->objectName();
        return names;
    }
    ::testing::AssertionResult pageChecks() const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.imagesFound(); !r)
            return r;
        if (auto r = road.backOnPushedPage(); !r)
            return r;
        return road.tabReachesEveryInput();
    }
    // Scrolls the home so that the listing's tiles are clear of the navigation bar, for the picture.
    void showTiles() const {
        auto* scroll = road.find<QScrollArea>(QStringLiteral("home_page_scroll"));
        if (scroll && listing())
            scroll->ensureWidgetVisible(listing()->list(), 0, 120);
        QApplication::processEvents();
    }
    // Pulls the home down at its top, as a wheel turned upwards does.
    void pullHome() const {
        auto* scroll = road.find<QAbstractScrollArea>(QStringLiteral("home_page_scroll"));
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(0);
        const QPointF at(scroll->viewport()->width() / 2.0, 40);
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
    }

    test::SolanaSvmNode node;
    test::FakeSolanaWebApi indexer{QStringLiteral("ROADNFTKEY")};
    SolanaEndpoints m_endpoints;
    AppRoad road{AppRoad::loopbackOptions(QString(), quint16(node.port()),
                                          {{WalletType::solana, quint16(node.port())}})};
};

TEST_F(NftSolanaRoadTest, AHeldNFTIsListedRefreshedShownAndSentToANewOwner) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QString()));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->type(), WalletType::solana);
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000));
    const QString address = wallet->walletAddresses().address();

    // SOL for the fees and the recipient's token account; one NFT held, as the indexer knows it.
    node.fund(address, 2'000'000'000);
    const QString first =
        node.createNft(address, QStringLiteral("Ape #1"), QStringLiteral("APES"),
                       QStringLiteral("https://") + indexer.host() + QStringLiteral("/meta/ape1.json"))
            .value(QStringLiteral("mint"))
            .toString();
    ASSERT_FALSE(first.isEmpty());
    indexerLists(address, {{first, details(first, QStringLiteral("Ape #1"), QStringLiteral("ape1.png"))}});

    // ---- the NFT tab ----
    auto* section = road.find<newui::AssetsHistorySection>(QStringLiteral("assets_history_section"));
    ASSERT_NE(section, nullptr);
    int nftTab = -1;
    for (std::size_t i = 0; i < section->tabs().size(); ++i)
        if (section->tabs()[i].kind == newui::AssetsHistoryTab::nfts)
            nftTab = int(i);
    ASSERT_GE(nftTab, 0) << "a Solana wallet has the NFT tab";
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_%1_key").arg(nftTab)));
    ASSERT_TRUE(road.waitFor(QStringLiteral("nft_listing_page")));
    const QString firstTile = QStringLiteral("nft_tile_") + first;
    ASSERT_TRUE(test::waitUntil([&] { return tileNames() == QStringList{firstTile}; }, 30000))
        << tileNames().join(u'|').toStdString();
    const auto* tile = listing()->list()->tiles().first();
    EXPECT_EQ(tile->titleText(), QStringLiteral("Ape #1"));
    EXPECT_EQ(tile->subtitleText(), QStringLiteral("Symbol: APES"));
    EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("nft_watching_badge")), nullptr) << "it is held";
    // The listing shows the home's one view model, which the home's refresh reloads.
    auto* home = road.find<newui::NewHomePage>(newui::NewHomePage::key());
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->nftViewModel(), nullptr);
    EXPECT_EQ(listing()->viewModel(), home->nftViewModel());
    showTiles();
    road.shoot(QStringLiteral("nft_solana_01_tab"));

    // ---- a second NFT minted to the wallet shows once the home is pulled ----
    const QString second =
        node.createNft(address, QStringLiteral("Ape #2"), QStringLiteral("APES"),
                       QStringLiteral("https://") + indexer.host() + QStringLiteral("/meta/ape2.json"))
            .value(QStringLiteral("mint"))
            .toString();
    indexerLists(address, {{first, details(first, QStringLiteral("Ape #1"), QStringLiteral("ape1.png"))},
                           {second, details(second, QStringLiteral("Ape #2"), QStringLiteral("ape2.png"))}});
    const QString secondTile = QStringLiteral("nft_tile_") + second;
    ASSERT_NO_FATAL_FAILURE(pullHome());
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return tileNames() == QStringList{firstTile, secondTile};
        },
        30000))
        << tileNames().join(u'|').toStdString();
    showTiles();
    road.shoot(QStringLiteral("nft_solana_02_tab_refreshed"));

    // ---- the first one's details, with the more-info section opened ----
    ASSERT_TRUE(road.tap(firstTile));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("nft_details_page")));
    ASSERT_TRUE(road.waitFor(QString::fromLatin1(NFTDetailsPage::kSendButtonName)));
    ASSERT_TRUE(road.tap(QStringLiteral("nft_more_info_header")));
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto* value : road.page()->findChildren<QLabel*>(QStringLiteral("nft_info_value")))
            if (value->isVisible() && value->text() == first)
                return true;
        return false;
    })) << "the mint address is among the details";
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("nft_solana_03_details"));

    // ---- to an address already holding a token account of the mint: no extra cost; cancelled ----
    const QString holder = addressOf(0x6c);
    ASSERT_FALSE(node.mintTo(first, holder, QStringLiteral("0")).isEmpty());
    const auto askToConfirm = [&] {
        ASSERT_TRUE(road.tap(QString::fromLatin1(NFTSendPage::kSendButtonName)));
        // The PIN is asked unless it was typed within its time-out.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return road.find(QStringLiteral("auth_page")) ||
                       road.find(QString::fromLatin1(NFTSendPage::kConfirmAlertName));
            },
            60000));
        if (road.find(QStringLiteral("auth_page"))) {
            ASSERT_TRUE(road.waitFor(QStringLiteral("pin_code_button_1_key")));
            road.shoot(QStringLiteral("nft_solana_05_pin"));
            ASSERT_TRUE(road.enterPin(kPin));
        }
        ASSERT_TRUE(road.waitFor(QString::fromLatin1(NFTSendPage::kConfirmAlertName), 60000));
        ASSERT_NE(road.find(QStringLiteral("nft_send_confirmation")), nullptr);
    };
    const auto creationNote = [&]() -> QLabel* {
        return road.find(QStringLiteral("nft_send_confirmation"))
            ->findChild<QLabel*>(QStringLiteral("nft_send_creation_fee_note"));
    };
    ASSERT_TRUE(road.tap(QString::fromLatin1(NFTDetailsPage::kSendButtonName)));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("nft_send_page")));
    EXPECT_EQ(road.labelText(QStringLiteral("nft_send_title")), QStringLiteral("Ape #1"));
    ASSERT_TRUE(road.type(QString::fromLatin1(NFTSendPage::kRecipientFieldName), holder));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("nft_solana_04_send"));
    ASSERT_NO_FATAL_FAILURE(askToConfirm());
    EXPECT_EQ(creationNote(), nullptr) << "the holder's token account exists already";
    road.shoot(QStringLiteral("nft_solana_06_confirm_held_account"));
    ASSERT_TRUE(road.tap(QString::fromLatin1(NFTSendPage::kConfirmCancelName)));
    ASSERT_TRUE(
        test::waitUntil([&] { return !road.find(QString::fromLatin1(NFTSendPage::kConfirmAlertName)); }));

    // ---- sent to an address without a token account: the extra rent of the one it creates ----
    const QString to = payee();
    ASSERT_TRUE(road.type(QString::fromLatin1(NFTSendPage::kRecipientFieldName), to));
    ASSERT_NO_FATAL_FAILURE(askToConfirm());
    QWidget* confirmation = road.find(QStringLiteral("nft_send_confirmation"));
    QLabel* note = creationNote();
    ASSERT_NE(note, nullptr) << "the transfer creates the recipient's token account";
    EXPECT_EQ(note->text(), QStringLiteral("An extra ") + solText(node.rentExemption(165)) +
                                QStringLiteral(" is needed to create a token account for the recipient, "
                                               "because they do not have one yet."));
    QStringList rows;
    for (auto* row : confirmation->findChildren<ConfirmationRow*>())
        rows << row->value();
    EXPECT_TRUE(rows.contains(QStringLiteral("Ape #1"))) << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(first)) << rows.join(u'|').toStdString();
    EXPECT_TRUE(rows.contains(to)) << rows.join(u'|').toStdString();
    road.shoot(QStringLiteral("nft_solana_06_confirm"));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(QString::fromLatin1(NFTSendPage::kConfirmAlertName))));
    ASSERT_TRUE(road.tap(QString::fromLatin1(NFTSendPage::kConfirmSendName)));
    ASSERT_TRUE(road.waitFor(QString::fromLatin1(NFTSendPage::kSentAlertName), 60000));

    // ---- the node: the recipient's new token account holds it, the wallet's is empty ----
    EXPECT_EQ(node.tokenAmount(tokenAccountOf(to, first)), QStringLiteral("1"));
    EXPECT_EQ(heldBy(address, first), QStringLiteral("0")) << "the wallet keeps no share of it";
    road.shoot(QStringLiteral("nft_solana_07_sent"));
    ASSERT_TRUE(road.tap(QString::fromLatin1(NFTSendPage::kSentOkName)));

    // ---- both pages close; the listing forgets the sent NFT at once, though the indexer still lists it ----
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));
    ASSERT_TRUE(test::waitUntil([&] { return tileNames() == QStringList{secondTile}; }, 30000))
        << tileNames().join(u'|').toStdString();
    showTiles();
    road.shoot(QStringLiteral("nft_solana_08_tab_after_send"));
    // Once the indexer follows the chain, a pull lists the same.
    indexerLists(address, {{second, details(second, QStringLiteral("Ape #2"), QStringLiteral("ape2.png"))}});
    ASSERT_NO_FATAL_FAILURE(pullHome());
    ASSERT_TRUE(test::waitUntil([&] { return !listing()->viewModel()->isLoading.get(); }, 30000));
    EXPECT_EQ(tileNames(), QStringList{secondTile});
    EXPECT_TRUE(road.startUpErrors().empty());
}

} // namespace
} // namespace qv
