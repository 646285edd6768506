// The restore page's choice among a phrase's used derivations through the real Bitcoin proxy, on an
// Electrum fake on loopback indexing a litecoind regtest chain; and the silent-payments date entry
// through the same proxy's height table (mempool service off).

#include "core_services/block_heights.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/date_picker.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/classic/restore/restore_routes.h"
#include "ui/classic/restore/seed_widget.h"
#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"
#include "ui/classic/restore/wallet_restore_page.h"
#include "ui/classic/routing/navigator.h"

#include "bitcoin_restore_test.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "page_test_support.h"
#include "phrase_scripts.h"
#include "run_task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace qv {
namespace {

using test::waitUntil;

const QString kStandardOnly = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
const QString kWithElectrumPath =
    QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow");
const QString kElectrumPhrase =
    QStringLiteral("wild father tree among universe such mobile favorite target dynamic credit identify");

class RestorePageBitcoinTest : public test::BitcoinRestoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BitcoinRestoreTest::SetUp());
        registry.registerFactoryParam<WalletRestoreChooseDerivationViewModel, QList<DerivationInfo>>(
            [](std::optional<QList<DerivationInfo>> infos) {
                return std::make_shared<WalletRestoreChooseDerivationViewModel>(
                    infos.value_or(QList<DerivationInfo>{}));
            });
        table = std::make_unique<RouteTable>(registry, restoreRoutes());
        navigator = test::showNavigator(window, *table, {420, 900}, QStringLiteral("/"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        delete navigator;
        BitcoinRestoreTest::TearDown();
    }

    // The page on top of the navigator; the restore itself stops at the engine, which this build does
    // not serve yet, so the sequence ends in its failure state after the pick.
    WalletRestorePage* openPage() {
        auto vm = restoreViewModel();
        auto pageSeedSettings = seedSettings();
        PageRoute route = handleRouteWithPlatformAwareness([vm, pageSeedSettings](QWidget* parent) {
            return new WalletRestorePage(vm, pageSeedSettings, {}, {}, parent);
        });
        navigator->push(std::move(route));
        auto* page = qobject_cast<WalletRestorePage*>(navigator->currentPage());
        if (!page && navigator->currentPage())
            page = navigator->currentPage()->findChild<WalletRestorePage*>();
        if (page)
            page->ensureBuilt();
        return page;
    }

    static void start(WalletRestorePage* page, const QString& phrase) {
        page->seedForm()->nameField()->lineEdit()->setText(QStringLiteral("Probe"));
        page->seedForm()->seedWidget()->setText(phrase);
        ASSERT_FALSE(page->restoreButton()->isDisabledState());
        page->restoreButton()->click();
    }

    WalletRestoreChooseDerivationPage* choicePage() const {
        QWidget* top = navigator->currentPage();
        if (auto* page = qobject_cast<WalletRestoreChooseDerivationPage*>(top))
            return page;
        return top ? top->findChild<WalletRestoreChooseDerivationPage*>() : nullptr;
    }

    // Runs the sequence to its pick; whether the choice page came up on the way.
    bool restoreUntilPicked(WalletRestorePage* page, const QString& phrase, const QString& choosePath = {}) {
        bool asked = false;
        start(page, phrase);
        const bool ended = waitUntil([&] {
            if (WalletRestoreChooseDerivationPage* choice = choicePage()) {
                asked = true;
                choice->ensureBuilt();
                for (DerivationCard* card : choice->findChildren<DerivationCard*>()) {
                    if (card->lines().value(0) == choosePath) {
                        card->click();
                        break;
                    }
                }
            }
            return page->derivationInfo().has_value() && !page->isBusy();
        });
        EXPECT_TRUE(ended) << page->viewModel().state.get().text.toStdString();
        return asked;
    }

    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
};

TEST_F(RestorePageBitcoinTest, TheUsedDerivationsOnTheNodeDecideTheChoice) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    node.mine(101);
    // The first phrase used BIP-84 and BIP-44 only; the second "m/0'" and BIP-84.
    node.fundScript(test::segwitScriptOf(kStandardOnly, "m/84'/0'/0'"), 0.25);
    node.fundScript(test::legacyScriptOf(kStandardOnly, "m/44'/0'/0'"), 0.1);
    node.fundScript(test::segwitScriptOf(kWithElectrumPath, "m/0'"), 0.3);
    node.fundScript(test::segwitScriptOf(kWithElectrumPath, "m/84'/0'/0'"), 0.2);
    node.mine(1);
    test::FakeElectrumServer server;
    test::LitecoindChainSource chain(node, server);
    chain.sync();
    useNode(server.port());

    WalletRestorePage* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(restoreUntilPicked(page, kStandardOnly)) << "standard paths only: no choice page";
    ASSERT_TRUE(page->derivationInfo().has_value());
    EXPECT_EQ(page->derivationInfo()->derivationPath, QStringLiteral("m/84'/0'/0'/0"));
    EXPECT_EQ(page->derivationInfo()->derivationType, DerivationType::bip39);
    navigator->pop();

    page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(restoreUntilPicked(page, kWithElectrumPath, QStringLiteral("m/0'")));
    ASSERT_TRUE(page->derivationInfo().has_value());
    EXPECT_EQ(page->derivationInfo()->derivationPath, QStringLiteral("m/0'"));
    EXPECT_GT(page->derivationInfo()->transactionsCount, 0);
    navigator->pop();

    // An Electrum phrase has one row, which is taken without asking the node.
    page = openPage();
    ASSERT_NE(page, nullptr);
    const int connections = server.connections();
    EXPECT_FALSE(restoreUntilPicked(page, kElectrumPhrase));
    ASSERT_TRUE(page->derivationInfo().has_value());
    EXPECT_EQ(page->derivationInfo()->derivationType, DerivationType::electrum);
    EXPECT_EQ(server.connections(), connections);
}

TEST_F(RestorePageBitcoinTest, AnUnreachableNodeShowsTheFailureAlert) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    useNode(port);
    WalletRestorePage* page = openPage();
    ASSERT_NE(page, nullptr);
    start(page, kStandardOnly);
    ASSERT_TRUE(waitUntil([&] {
        return window.findChild<QWidget*>(QStringLiteral("wallet_restore_failure_alert")) != nullptr;
    }));
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(page->derivationInfo().has_value());
    EXPECT_EQ(page->viewModel().state.get().kind, ExecutionState::Kind::failure);
}

TEST_F(RestorePageBitcoinTest, ASilentPaymentsDateTakesTheBitcoinTable) {
    const QDate date(2024, 3, 15);
    bool asked = false;
    BlockchainHeightOptions options{true, WalletType::bitcoin};
    options.isSilentPaymentsScan = true;
    options.bitcoinMempoolAPIEnabled = [&asked]() -> QCoro::Task<bool> {
        asked = true;
        co_return false;
    };
    options.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); };
    QList<int> heights;
    options.onHeightChange = [&heights](int h) { heights.append(h); };
    auto* widget = new BlockchainHeightWidget(options, &window);
    widget->show();
    widget->openDatePicker();
    QApplication::processEvents();
    auto* dialog = window.findChild<kit::DatePickerDialog*>(QStringLiteral("date_picker_key"));
    ASSERT_NE(dialog, nullptr);
    dialog->calendar()->setSelectedDate(date);
    dialog->okButton()->click();
    const int expected = static_cast<int>(getBitcoinHeightByDate(date.startOfDay()));
    ASSERT_TRUE(waitUntil([&] { return widget->height() == expected; })) << widget->height();
    EXPECT_GT(expected, 800000);
    EXPECT_TRUE(asked);
    EXPECT_EQ(widget->heightField()->text(), QString::number(expected));
    EXPECT_EQ(widget->dateField()->text(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(heights.last(), expected);
}

} // namespace
} // namespace qv
