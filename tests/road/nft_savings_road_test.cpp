// The NFT tab and the dEuro savings page through the running application, by object name, over an
// Ethereum wallet on a local node of chain 1 (ganache) with the token-metadata fake answering its NFTs and
// the fixture dEURO token, savings contract and first-version gateway at their addresses: the NFT tab
// lists the wallet's NFT, one more is imported by contract and token id, its details page and side menu
// open; the savings page shows its welcome, empties the first-version savings, approves the contract,
// takes an amount typed on the keyboard into the deposit sheet and dismisses it, then deposits, withdraws
// and reinvests the interest, each transaction mined and the cards showing what the contract holds. An
// Ethereum wallet restored from a BitBox02 (the scripted native side of its USB channel) approves and
// deposits with the device attached, the page binding it and the device signing both, mined; unplugged,
// Deposit takes its amount and then holds on the connect page, which cannot be left by going back, with
// nothing prepared. Each page and sheet is pictured.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "core_services/service_registry.h"
#include "hardware/bixlet/bitbox_usb_platform.h"
#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "settings/node_create_or_edit_view_model.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/details/deuro_savings_page.h"
#include "ui/classic/details/deuro_savings_widgets.h"
#include "ui/classic/details/nft_listing_page.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/routing/presentation_stack.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "wallets/evm/deuro/deuro.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "evm_explorer/ganache_explorer.h"
#include "evm_fixtures.h"
#include "evm_token_api/fake_token_api.h"
#include "ganache_node.h"
#include "loopback_node.h"
#include "road_connection_pages.h"
#include "road_create_pages.h"
#include "run_task.h"
#include "scripted_bitbox.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kName = QStringLiteral("Collector");
const QString kApes = QStringLiteral("0x00000000000000000000000000000000000a9e50");
const BigInt kE18("1000000000000000000");
namespace qabi = qvcommon::abi;

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString callData(std::string_view signature, const std::vector<qabi::Value>& args) {
    return QString::fromStdString("0x" + qvcommon::toHex(qabi::encodeCall(signature, args)));
}

QJsonObject nft(const QString& id, const QString& title, const QString& description) {
    return {{QStringLiteral("token_address"), kApes},
            {QStringLiteral("token_id"), id},
            {QStringLiteral("name"), QStringLiteral("Road Apes")},
            {QStringLiteral("symbol"), QStringLiteral("ROAD")},
            {QStringLiteral("contract_type"), QStringLiteral("ERC721")},
            {QStringLiteral("normalized_metadata"),
             QJsonObject{{QStringLiteral("name"), title}, {QStringLiteral("description"), description}}}};
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class NftSavingsRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    NftSavingsRoadTest() {
        m_endpoints = evmchain::EvmEndpoints::current();
        const auto& certificate = test::loopbackCertificate();
        explorer.useTls(certificate.certificate, certificate.key);
        evmchain::EvmEndpoints local = m_endpoints;
        local.explorerHost = explorer.host();
        local.explorerKey = explorer.key();
        local.backendHost.clear();
        local.tokenApiHost = tokenApi.host();
        local.tokenApiKey = tokenApi.key();
        evmchain::EvmEndpoints::replace(local);
        for (const auto& [address, contract] :
             {std::pair{QString::fromLatin1(evmchain::DEuro::kTokenAddress), QStringLiteral("FixtureToken")},
              std::pair{QString::fromLatin1(evmchain::DEuro::kSavingsAddress), QStringLiteral("MockSavings")},
              std::pair{QString::fromLatin1(evmchain::DEuro::kGatewayAddress),
                        QStringLiteral("MockSavingsGateway")}})
            ganache.rpc(QStringLiteral("evm_setAccountCode"), {address, test::fixtureContractCode(contract)});
        ganache.rpc(QStringLiteral("evm_setAccountCode"),
                    {evmchain::EVMChainWallet::usdcContractAddress(1), test::fixtureTokenCode()});
    }
    ~NftSavingsRoadTest() override { evmchain::EvmEndpoints::replace(m_endpoints); }

    static test::GanacheNode::Options nodeOptions() {
        test::GanacheNode::Options options;
        options.chainId = 1;
        options.accounts = {
            {QStringLiteral("0x0000000000000000000000000000000000000000000000000000000000000007"),
             QStringLiteral("100000000000000000000")}};
        return options;
    }
    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    // A write of the node's own account, mined at once.
    void helper(const QString& to, const QString& data, const QString& value = QStringLiteral("0x0")) {
        const QString from = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
        const QString hash = ganache
                                 .rpc(QStringLiteral("eth_sendTransaction"),
                                      {QJsonObject{{QStringLiteral("from"), from},
                                                   {QStringLiteral("to"), to},
                                                   {QStringLiteral("data"), data},
                                                   {QStringLiteral("value"), value},
                                                   {QStringLiteral("gas"), QStringLiteral("0x493e0")}}})
                                 .toString();
        ASSERT_EQ(ganache.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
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
    ::testing::AssertionResult sheetChecks(QWidget* top) const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        return road.tabReachesEveryInputOf(top);
    }
    NFTListingPage* listing() const { return road.find<NFTListingPage>(QStringLiteral("nft_listing_page")); }
    int tiles() const { return listing() ? int(listing()->list()->tiles().size()) : -1; }
    QString label(const QString& name) const { return road.labelText(name); }
    // Completes the slide of the confirmation sheet shown.
    ::testing::AssertionResult slide(const QString& sheetName) const {
        QWidget* sheet = road.find(sheetName);
        if (!sheet)
            return ::testing::AssertionFailure() << "no " << sheetName.toStdString();
        auto* slider = sheet->findChild<kit::StandardSlideButton*>();
        if (!slider)
            return ::testing::AssertionFailure() << "no slide in " << sheetName.toStdString();
        slider->dragBy(slider->maxOffset());
        slider->endDrag();
        return ::testing::AssertionSuccess();
    }
    // What the contract holds for the wallet, in base units: the savings or the accrued interest.
    BigInt contractRead(std::string_view signature, const QString& owner) {
        const QString answer =
            ganache
                .rpc(QStringLiteral("eth_call"),
                     {QJsonObject{
                          {QStringLiteral("to"), QString::fromLatin1(evmchain::DEuro::kSavingsAddress)},
                          {QStringLiteral("data"),
                           callData(signature, {qabi::Value::address(owner.toStdString())})}},
                      QStringLiteral("latest")})
                .toString();
        return BigInt(("0x" + answer.mid(2, 64)).toStdString());
    }
    // The amount a card shows on its balance row.
    QString cardAmount(const QString& card) const {
        QWidget* shown = road.find(card);
        auto* amount = shown ? shown->findChild<QLabel*>(QStringLiteral("deuro_balance_amount")) : nullptr;
        return amount ? amount->text() : QString();
    }
    // The wallet's own dEURO, as its engine last read it.
    static BigInt walletDeuro(const WalletBase& wallet) {
        BigInt held = -1;
        wallet.balance.forEach([&](const CryptoCurrency::Ptr& currency, const std::shared_ptr<Balance>& b) {
            if (b && currency->title() == QStringLiteral("DEURO"))
                held = b->available().amount();
        });
        return held;
    }
    // Types an amount into the open amount sheet and confirms it.
    ::testing::AssertionResult confirmAmount(const QString& typed, const QString& shown) const {
        road.typeKeys(typed);
        if (!test::waitUntil([&] { return label(QStringLiteral("deuro_edit_amount")) == shown; }))
            return ::testing::AssertionFailure() << label(QStringLiteral("deuro_edit_amount")).toStdString();
        auto* confirm = road.find<QAbstractButton>(QStringLiteral("deuro_edit_confirm_button"));
        if (!confirm || !confirm->isEnabled())
            return ::testing::AssertionFailure()
                   << "Confirm disabled; " << label(QStringLiteral("deuro_edit_balance_value")).toStdString();
        return road.tap(QStringLiteral("deuro_edit_confirm_button"));
    }
    // Pulls the page's body down at its top, as a wheel turned upwards does.
    void pullToRefresh() const {
        auto* scroll = road.find<QAbstractScrollArea>(QStringLiteral("deuro_savings_scroll"));
        ASSERT_NE(scroll, nullptr);
        const QPointF at(scroll->viewport()->width() / 2.0, 40);
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
    }
    // Presses a card's button once the page has ended the action before it (a sheet just dismissed ends
    // its action a moment later; until then the page takes no press), then waits for the amount sheet.
    ::testing::AssertionResult openAmountSheet(const QString& button) const {
        if (!test::waitUntil([&] {
                auto* page = road.find<DEuroSavingsPage>(QStringLiteral("deuro_savings_page"));
                return page && !page->isBusy();
            }))
            return ::testing::AssertionFailure() << "the savings page stays busy";
        if (::testing::AssertionResult tapped = road.tap(button); !tapped)
            return tapped;
        return road.waitFor(QStringLiteral("deuro_savings_edit_sheet"));
    }
    ::testing::AssertionResult closeSent() const {
        if (!test::waitUntil([&] { return road.find(QStringLiteral("deuro_sent_sheet")) != nullptr; }, 60000))
            return ::testing::AssertionFailure() << "no sent sheet";
        return road.tap(QStringLiteral("send_page_sent_dialog_ok_button_key"));
    }

    test::GanacheNode ganache{nodeOptions()};
    test::GanacheExplorer explorer{ganache.port(), QStringLiteral("ROADKEY")};
    test::FakeTokenApi tokenApi{QStringLiteral("ROADTOKENKEY")};
    evmchain::EvmEndpoints m_endpoints;
    quint16 m_closedPort = closedPort();
    AppRoad road{AppRoad::loopbackOptions(QString(), m_closedPort)};
};

TEST_F(NftSavingsRoadTest,
       NFTsAreListedImportedAndShownAndTheSavingsAreEmptiedApprovedDepositedWithdrawnAndReinvested) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_ethereum_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), kName));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_advanced_settings_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("advanced_privacy_settings_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_add_custom_node_key")));
    ASSERT_TRUE(road.type(node_row_key::address, QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(road.type(node_row_key::port, QString::number(ganache.port())));
    ASSERT_TRUE(road.tap(QStringLiteral("advanced_privacy_settings_continue_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QString()));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000));
    const QString address = wallet->walletAddresses().address();
    // 1 ETH for the fees.
    helper(address, QStringLiteral("0x"), QStringLiteral("0xde0b6b3a7640000"));

    // The indexer's answers: one NFT held, one more that the user imports.
    tokenApi.nftAnswers[QStringLiteral("/api/v2.2/") + address + QStringLiteral("/nft")] = {
        200, json({{QStringLiteral("result"), QJsonArray{nft(QStringLiteral("1"), QStringLiteral("Ape #1"),
                                                             QStringLiteral("The first ape"))}}})};
    tokenApi.nftAnswers[QStringLiteral("/api/v2.2/nft/") + kApes + QStringLiteral("/7")] = {
        200, json(nft(QStringLiteral("7"), QStringLiteral("Ape #7"), QStringLiteral("Found by hand")))};

    // ---- the NFT tab ----
    auto* section = road.find<newui::AssetsHistorySection>(QStringLiteral("assets_history_section"));
    ASSERT_NE(section, nullptr);
    int nftTab = -1;
    for (std::size_t i = 0; i < section->tabs().size(); ++i)
        if (section->tabs()[i].kind == newui::AssetsHistoryTab::nfts)
            nftTab = int(i);
    ASSERT_GE(nftTab, 0) << "an Ethereum wallet has the NFT tab";
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_%1_key").arg(nftTab)));
    ASSERT_TRUE(road.waitFor(QStringLiteral("nft_listing_page")));
    ASSERT_TRUE(test::waitUntil([&] { return tiles() == 1; }, 30000));
    EXPECT_EQ(listing()->list()->tiles().first()->titleText(), QStringLiteral("Ape #1"));
    EXPECT_EQ(listing()->list()->tiles().first()->subtitleText(), QStringLiteral("Road Apes - ROAD"));
    road.shoot(QStringLiteral("nft_01_tab"));

    // ---- import by contract and token id ----
    ASSERT_TRUE(road.tap(QString::fromLatin1(NFTListingPage::kImportButtonName)));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("import_nft_page")));
    EXPECT_TRUE(pageChecks());
    ASSERT_TRUE(road.type(QStringLiteral("import_nft_address_field"), kApes));
    ASSERT_TRUE(road.type(QStringLiteral("import_nft_token_id_field"), QStringLiteral("7")));
    road.shoot(QStringLiteral("nft_02_import"));
    ASSERT_TRUE(road.tap(QStringLiteral("import_nft_import_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key"), 30000));
    ASSERT_TRUE(test::waitUntil([&] { return tiles() == 2; }, 30000));
    road.shoot(QStringLiteral("nft_03_tab_imported"));

    // ---- the details page and its side menu ----
    ASSERT_TRUE(road.tap(QStringLiteral("nft_tile_") + kApes + QStringLiteral("_7")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("nft_details_page")));
    EXPECT_TRUE(pageChecks());
    EXPECT_EQ(road.find(QStringLiteral("nft_details_send_button")), nullptr)
        << "an EVM NFT is never sent here";
    road.shoot(QStringLiteral("nft_04_details_evm"));
    ASSERT_TRUE(road.tap(QStringLiteral("nft_details_menu_button")));
    ASSERT_TRUE(test::waitUntil([&] { return PresentationStack::topLayerOf(road.page()) != nullptr; }));
    road.shoot(QStringLiteral("nft_05_details_menu"));
    road.press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return PresentationStack::topLayerOf(road.page()) == nullptr; }));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    ASSERT_TRUE(road.tap(QStringLiteral("line_tab_switcher_0_key")));
    ASSERT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1 ETH")); }, 60000))
        << road.assetLines().join(u'|').toStdString();

    // ---- the savings: 10 dEURO and some ETH in the wallet, 3 dEURO left in the first version ----
    helper(QString::fromLatin1(evmchain::DEuro::kTokenAddress),
           callData("mint(address,uint256)",
                    {qabi::Value::address(address.toStdString()), qabi::Value::integer(kE18 * 10)}));
    helper(QString::fromLatin1(evmchain::DEuro::kGatewayAddress),
           callData("setSaved(address,uint192)",
                    {qabi::Value::address(address.toStdString()), qabi::Value::integer(kE18 * 3)}));
    road.navigator()->pushNamed(QStringLiteral("/integration/dEuro/savings"));
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_welcome_sheet"), 30000));
    road.shoot(QStringLiteral("deuro_01_welcome"));
    EXPECT_TRUE(sheetChecks(road.find(QStringLiteral("deuro_welcome_sheet"))));
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_page_tooltip_dialog_welcome_ok_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("deuro_savings_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_savings_withdraw_v1_button"), 30000));
    EXPECT_EQ(road.find(QStringLiteral("deuro_savings_deposit_button")), nullptr);
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("deuro_02_page_with_v1"));

    // The savings tooltip.
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_balance_tooltip")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_tooltip_savings_tooltip")));
    road.shoot(QStringLiteral("deuro_03_tooltip"));
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_page_tooltip_dialog_savings_tooltip_ok_button_key")));
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("deuro_tooltip_savings_tooltip")); }));

    // ---- the first-version savings emptied ----
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_savings_withdraw_v1_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_sending_dialog_key"), 30000));
    road.shoot(QStringLiteral("deuro_04_confirm_v1"));
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_sending_dialog_key")));
    ASSERT_TRUE(closeSent());
    road.shoot(QStringLiteral("deuro_05_after_v1"));

    // ---- the approval, then a deposit of 2 typed on the keyboard ----
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_savings_approve_button"), 60000));
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_savings_approve_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_approval_dialog_key"), 30000));
    road.shoot(QStringLiteral("deuro_06_confirm_approval"));
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_approval_dialog_key")));
    ASSERT_TRUE(closeSent());
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_savings_deposit_button"), 60000));
    ASSERT_TRUE(openAmountSheet(QStringLiteral("deuro_savings_deposit_button")));
    // The keyboard reaches the pad at once: 1, a comma as the point, 2.5 ignored after a second point.
    road.typeKeys(QStringLiteral("1,2.5"));
    ASSERT_TRUE(test::waitUntil([&] {
        return label(QStringLiteral("deuro_edit_amount")) == QStringLiteral("1.25 dEuro");
    })) << label(QStringLiteral("deuro_edit_amount")).toStdString();
    EXPECT_TRUE(sheetChecks(road.find(QStringLiteral("deuro_savings_edit_sheet"))));
    road.shoot(QStringLiteral("deuro_07_amount_sheet"));
    road.press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("deuro_savings_edit_sheet")); }));
    EXPECT_EQ(road.find(QStringLiteral("savings_page_confirm_sending_dialog_key")), nullptr)
        << "a dismissed sheet prepares nothing";
    road.shoot(QStringLiteral("deuro_08_after_approval"));

    // ---- a deposit of 4, mined ----
    // The wallet reads its tokens on its own poll: the dEURO minted above shows once it has come.
    ASSERT_TRUE(test::waitUntil([&] { return walletDeuro(*wallet) == kE18 * 10; }, 60000));
    ASSERT_TRUE(openAmountSheet(QStringLiteral("deuro_savings_deposit_button")));
    EXPECT_EQ(label(QStringLiteral("deuro_edit_balance_value")), QStringLiteral("10 DEURO"));
    ASSERT_TRUE(confirmAmount(QStringLiteral("4"), QStringLiteral("4 dEuro")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_sending_dialog_key"), 30000));
    road.shoot(QStringLiteral("deuro_09_confirm_deposit"));
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_sending_dialog_key")));
    ASSERT_TRUE(closeSent());
    EXPECT_EQ(contractRead("savings(address)", address), kE18 * 4);
    ASSERT_TRUE(test::waitUntil(
        [&] { return cardAmount(QStringLiteral("deuro_savings_card")) == QStringLiteral("4"); }, 30000))
        << cardAmount(QStringLiteral("deuro_savings_card")).toStdString();
    road.shoot(QStringLiteral("deuro_10_after_deposit"));

    // ---- a withdrawal of 1.5, mined ----
    ASSERT_TRUE(openAmountSheet(QStringLiteral("deuro_savings_withdraw_button")));
    EXPECT_EQ(label(QStringLiteral("deuro_edit_balance_value")), QStringLiteral("4 DEURO"));
    ASSERT_TRUE(confirmAmount(QStringLiteral("1.5"), QStringLiteral("1.5 dEuro")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_sending_dialog_key"), 30000));
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_sending_dialog_key")));
    ASSERT_TRUE(closeSent());
    EXPECT_EQ(contractRead("savings(address)", address), kE18 * 5 / 2);
    ASSERT_TRUE(test::waitUntil(
        [&] { return cardAmount(QStringLiteral("deuro_savings_card")) == QStringLiteral("2.5"); }, 30000))
        << cardAmount(QStringLiteral("deuro_savings_card")).toStdString();
    // The withdrawn dEURO is back in the wallet at its next poll.
    EXPECT_TRUE(test::waitUntil([&] { return walletDeuro(*wallet) == kE18 * 15 / 2; }, 60000));

    // ---- interest accrues; the pulled page shows it; it is reinvested, mined ----
    helper(QString::fromLatin1(evmchain::DEuro::kSavingsAddress),
           callData("setInterest(address,uint192)",
                    {qabi::Value::address(address.toStdString()), qabi::Value::integer(kE18 / 2)}));
    ASSERT_NO_FATAL_FAILURE(pullToRefresh());
    ASSERT_TRUE(test::waitUntil(
        [&] { return cardAmount(QStringLiteral("deuro_interest_card")) == QStringLiteral("0.5"); }, 30000))
        << cardAmount(QStringLiteral("deuro_interest_card")).toStdString();
    ASSERT_TRUE(test::waitUntil([&] {
        auto* reinvest = road.find<QAbstractButton>(QStringLiteral("deuro_interest_reinvest_button"));
        return reinvest && reinvest->isEnabled();
    }));
    road.shoot(QStringLiteral("deuro_11_interest"));
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_interest_reinvest_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_sending_dialog_key"), 30000));
    road.shoot(QStringLiteral("deuro_12_confirm_reinvest"));
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_sending_dialog_key")));
    ASSERT_TRUE(closeSent());
    EXPECT_EQ(contractRead("savings(address)", address), kE18 * 3);
    EXPECT_EQ(contractRead("accruedInterest(address)", address), 0);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return cardAmount(QStringLiteral("deuro_savings_card")) == QStringLiteral("3") &&
                   cardAmount(QStringLiteral("deuro_interest_card")) == QStringLiteral("0");
        },
        30000))
        << cardAmount(QStringLiteral("deuro_savings_card")).toStdString();
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("deuro_13_after_reinvest"));
}

// The scripted BitBox02 as the process's device channel for the whole run, listed as attached.
class BitboxSavingsRoadTest : public NftSavingsRoadTest {
protected:
    BitboxSavingsRoadTest() {
        bixlet::BitboxUsbPlatform::setInstance(std::make_shared<bixlet::MethodChannelBitboxUsb>(&messenger));
        plugIn();
    }
    ~BitboxSavingsRoadTest() override { bixlet::BitboxUsbPlatform::setInstance(nullptr); }

    void plugIn() {
        device.devices = {QVariantMap{{QStringLiteral("identifier"), QStringLiteral("bitbox-road-1")},
                                      {QStringLiteral("vendorId"), 0x03eb},
                                      {QStringLiteral("productId"), 0x2403},
                                      {QStringLiteral("productName"), QStringLiteral("BitBox02")},
                                      {QStringLiteral("deviceId"), 1},
                                      {QStringLiteral("deviceName"), QStringLiteral("/dev/bus/usb/001/002")}}};
    }
    int signatures() const {
        return int(std::count_if(device.calls.begin(), device.calls.end(), [](const channels::MethodCall& call) {
            return call.method == QLatin1String("signETHRLPTransaction");
        }));
    }
    static std::shared_ptr<HardwareWalletViewModel> bitbox() {
        return serviceRegistry().get<HardwareWalletViewModel>(HardwareWalletType::bitbox);
    }

    channels::LocalMessenger messenger;
    test::ScriptedBitbox device{messenger,
                                qvcommon::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")};
};

TEST_F(BitboxSavingsRoadTest, ABitboxWalletApprovesAndDepositsOnItsDeviceAndUnpluggedIsHeldOnTheConnectPage) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    // Ethereum's node is ganache, as the advanced settings of a new wallet would set it.
    Node node = test::loopbackNode(ganache.port(), WalletType::ethereum);
    node.save();
    serviceRegistry().get<SettingsStore>()->saveCurrentNode(node, WalletType::ethereum);
    // The restore pages offer the BitBox02 as coming soon, so the wallet comes from the registry's own
    // device and restore view models, as those pages would drive them.
    auto* box = dynamic_cast<BitboxViewModel*>(bitbox().get());
    ASSERT_NE(box, nullptr);
    const auto found = test::runTask(box->getAllUsbDevices());
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(test::runTask(box->connectDevice(found.front(), WalletType::ethereum)));
    const auto restore = serviceRegistry().get<WalletHardwareRestoreViewModel>(WalletType::ethereum, bitbox());
    reactive::runInAction([&] { restore->isLoadingMoreAccounts.set(true); });
    test::runTask(restore->getNextAvailableAccounts());
    ASSERT_FALSE(restore->availableAccounts.empty()) << restore->error.get().value_or(QString()).toStdString();
    reactive::runInAction([&] {
        restore->name.set(QStringLiteral("Boxed savings"));
        restore->selectedAccount.set(restore->availableAccounts.at(0));
    });
    test::runTask(restore->create());
    ASSERT_EQ(restore->state.get(), ExecutionState::success()) << restore->state.get().text.toStdString();
    road.navigator()->pushNamedAndRemoveUntil(QStringLiteral("/dashboard"), {},
                                              [](const PageRoute&) { return false; });
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->hardwareWalletType(), std::optional<HardwareWalletType>(HardwareWalletType::bitbox));
    ASSERT_TRUE(
        test::waitUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()); }, 30000));
    const QString address = wallet->walletAddresses().address();
    EXPECT_EQ(address.toLower().toStdString(), device.ethAddressAt({0x8000002Cu, 0x8000003Cu, 0x80000000u, 0, 0}));
    helper(address, QStringLiteral("0x"), QStringLiteral("0xde0b6b3a7640000"));
    helper(QString::fromLatin1(evmchain::DEuro::kTokenAddress),
           callData("mint(address,uint256)",
                    {qabi::Value::address(address.toStdString()), qabi::Value::integer(kE18 * 10)}));
    ASSERT_TRUE(test::waitUntil([&] { return walletDeuro(*wallet) == kE18 * 10; }, 60000));

    road.navigator()->pushNamed(QStringLiteral("/integration/dEuro/savings"));
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_welcome_sheet"), 30000));
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_page_tooltip_dialog_welcome_ok_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("deuro_savings_page")));

    // ---- the device attached since the restore: the approval is signed on it without asking ----
    ASSERT_TRUE(bitbox()->isConnected(WalletType::ethereum));
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_savings_approve_button"), 60000));
    ASSERT_TRUE(road.tap(QStringLiteral("deuro_savings_approve_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_approval_dialog_key"), 30000));
    EXPECT_EQ(road.find(QStringLiteral("connect_device_page")), nullptr);
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_approval_dialog_key")));
    ASSERT_TRUE(closeSent());
    EXPECT_EQ(signatures(), 1);
    ASSERT_TRUE(road.waitFor(QStringLiteral("deuro_savings_deposit_button"), 60000));

    // ---- still attached: a deposit of 4 signed on the device, mined ----
    ASSERT_TRUE(openAmountSheet(QStringLiteral("deuro_savings_deposit_button")));
    ASSERT_TRUE(confirmAmount(QStringLiteral("4"), QStringLiteral("4 dEuro")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("savings_page_confirm_sending_dialog_key"), 30000));
    EXPECT_EQ(road.find(QStringLiteral("connect_device_page")), nullptr);
    road.shoot(QStringLiteral("deuro_bitbox_01_confirm_deposit"));
    ASSERT_TRUE(slide(QStringLiteral("savings_page_confirm_sending_dialog_key")));
    ASSERT_TRUE(closeSent());
    EXPECT_EQ(signatures(), 2);
    EXPECT_EQ(contractRead("savings(address)", address), kE18 * 4);
    ASSERT_TRUE(test::waitUntil(
        [&] { return cardAmount(QStringLiteral("deuro_savings_card")) == QStringLiteral("4"); }, 30000))
        << cardAmount(QStringLiteral("deuro_savings_card")).toStdString();
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("deuro_bitbox_02_after_deposit"));

    // ---- unplugged: the amount first, then the blocking connect page, and nothing prepared ----
    device.devices.clear();
    ASSERT_TRUE(test::waitUntil([&] { return !bitbox()->isConnected(WalletType::ethereum); }, 15000));
    ASSERT_TRUE(openAmountSheet(QStringLiteral("deuro_savings_deposit_button")));
    ASSERT_TRUE(confirmAmount(QStringLiteral("1"), QStringLiteral("1 dEuro")));
    // The road's page wait expects a back button on a pushed page; this one has none, by design.
    const auto connectPageOnTop = [&] {
        return road.page() && road.page()->objectName() == QStringLiteral("connect_device_page");
    };
    ASSERT_TRUE(test::waitUntil(connectPageOnTop, 30000)) << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(road.find(QStringLiteral("savings_page_confirm_sending_dialog_key")), nullptr);
    EXPECT_EQ(road.find(QStringLiteral("back_button")), nullptr) << "the blocking connect page has no back";
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("deuro_bitbox_03_connect_page"));
    road.press(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(connectPageOnTop()) << "going back does not leave the blocking connect page";
    EXPECT_EQ(road.find(QStringLiteral("savings_page_confirm_sending_dialog_key")), nullptr);
    EXPECT_EQ(signatures(), 2);
    EXPECT_EQ(contractRead("savings(address)", address), kE18 * 4);
}

} // namespace
} // namespace qv
