// Paying a trade's deposit from the confirmation sheet through a real send view model over a scripted
// wallet: the fee row once the deposit exists, the swipe, the committed screen and the close 2 s later; a
// build that fails keeps the sheet open; a hardware wallet pays only once its device is connected.
#include "core_services/hardware/hardware_wallet_view_model.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/copy_wrapper.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/transaction_committed_screen.h"

#include "run_task.h"
#include "send_view_model_support.h"
#include "swap_test_support.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using Kind = ExecutionState::Kind;

const QString kDeposit = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

class FakeDevice : public HardwareWalletViewModel {
public:
    bool connected = false;
    std::vector<WalletType> asked;
    std::vector<std::shared_ptr<WalletBase>> bound;
    bool isConnected(WalletType type) const override {
        const_cast<FakeDevice*>(this)->asked.push_back(type);
        return connected;
    }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) override {
        bound.push_back(std::move(wallet));
        co_return;
    }
};

class SwapDepositTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scale = newui::setAnimationScale(0);
        window.resize(420, 860);
    }
    void TearDown() override {
        closeSheets();
        send.reset();
        newui::setAnimationScale(m_scale);
    }

    // The sheets watch the send view model, which the trade's view model would own in the application.
    void closeSheets() {
        closeWindowAndDialogs(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void prepare(std::optional<HardwareWalletType> hardware = std::nullopt) {
        wallet = f.useWallet(WalletType::bitcoin, QStringLiteral("Main"), hardware);
        send = f.make();
        Trade t;
        t.id = QStringLiteral("swap-1");
        t.amount = QStringLiteral("0.001");
        t.from = CryptoCurrency::deserialize(currency_raw::btc);
        t.to = CryptoCurrency::deserialize(currency_raw::xmr);
        t.setProvider(ExchangeProviderDescription::changeNow());
        t.inputAddress = kDeposit;
        t.payoutAddress = QStringLiteral("48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9Vet");
        reactive::runInAction([&] {
            vm->walletValue.set(wallet);
            vm->depositCurrency.set(t.from);
            vm->receiveCurrency.set(t.to);
            trade->trade.set(t);
        });
        trade->send = send.get();
        trade->feeFiat = QStringLiteral("0.06 USD");
        // The provider's deposit: the trade's amount to its input address.
        trade->onConfirm = [this]() -> QCoro::Task<> {
            const Trade now = trade->trade.get();
            reactive::runInAction(
                [&] { send->outputs[0]->address.set(now.inputAddress.value_or(QString())); });
            send->outputs[0]->setCryptoAmount(now.amount);
            QCoro::Task<std::shared_ptr<PendingTransaction>> building = send->createTransaction();
            co_await std::move(building);
        };
    }
    newui::SwapConfirmArgs args() {
        newui::SwapConfirmArgs a = confirmArgs(vm, trade, QStringLiteral("0.5"));
        a.scheduler = &clock;
        a.hardwareWallet = device;
        a.approvalPending = approvalPending;
        a.commit = commit;
        a.connectDevice = [this](ConnectDevicePageParams params) -> QCoro::Task<> {
            connects.push_back(params);
            if (deviceAppears) {
                device->connected = true;
                QWidget connectPage;
                params.onConnectDevice(&connectPage, {});
            }
            co_return;
        };
        return a;
    }
    newui::SwapConfirmSheet* open() {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(newui::openSwapConfirmSheet(&window, args(), [this] { ++closed; }));
        return shownWidget<newui::SwapConfirmSheet>(QStringLiteral("swap_confirm_sheet"));
    }
    // The value of the row shown now (a rebuilt list leaves its old rows hidden until they are deleted).
    static QString rowValue(QWidget& sheet, const char* id, const char* part = "value") {
        for (auto* label : sheet.findChildren<QLabel*>(
                 QStringLiteral("swap_detail_%1_%2").arg(QLatin1String(id), QLatin1String(part))))
            if (label->isVisible())
                return label->text();
        return QStringLiteral("<none>");
    }
    // A trade paid by a token approval and then the swap's contract call. Until the approval is sent the
    // sheet is told it is one; its commit runs as the send view model's does: sent (committing), the
    // allowance awaited (`onChain`), the swap's call built and published for a second confirmation.
    void prepareApproval() {
        prepare();
        Trade t = trade->trade.get();
        t.from = CryptoCurrency::deserialize(currency_raw::usdterc20);
        t.amount = QStringLiteral("25");
        t.setProvider(ExchangeProviderDescription::swapsXyz());
        reactive::runInAction([&] {
            vm->depositCurrency.set(t.from);
            trade->trade.set(t);
            approving.set(true);
        });
        onChain.shut();
        approvalPending = [this] { return approving.get(); };
        commit = [this]() -> QCoro::Task<> {
            if (!approving.get()) {
                co_await send->commitTransaction();
                co_return;
            }
            ++approvalsSent;
            reactive::runInAction([&] {
                approving.set(false);
                send->pendingTransaction.set(nullptr);
                send->state.set(ExecutionState::committing());
            });
            co_await onChain.wait();
            QCoro::Task<std::shared_ptr<PendingTransaction>> building = send->createTransaction();
            co_await std::move(building);
        };
    }
    static newui::ConfirmSwiper* swiperOf(newui::SwapConfirmSheet& sheet) {
        return qobject_cast<newui::ConfirmSwiper*>(sheet.details()->bottom()->shown());
    }

    SendFixture f;
    std::shared_ptr<ScriptedWallet> wallet;
    std::unique_ptr<SendViewModel> send;
    std::shared_ptr<ScriptedExchangeViewModel> vm = std::make_shared<ScriptedExchangeViewModel>();
    std::shared_ptr<ScriptedTradeViewModel> trade = std::make_shared<ScriptedTradeViewModel>();
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    bool deviceAppears = false;
    std::vector<ConnectDevicePageParams> connects;
    // Null: the send view model's own approval flag and commit.
    std::function<bool()> approvalPending;
    std::function<QCoro::Task<>()> commit;
    reactive::ManualScheduler clock;
    reactive::Observable<bool> approving{false};
    Gate onChain;
    int approvalsSent = 0;
    int closed = 0;
    QWidget window;

private:
    double m_scale = 1;
};

TEST_F(SwapDepositTest, TheDepositIsBuiltSwipedCommittedAndTheSheetClosesTwoSecondsLater) {
    prepare();
    wallet->gate.shut();
    newui::SwapConfirmSheet* sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(trade->confirmCalls, 1) << "the build starts as the sheet opens";
    ASSERT_TRUE(sheet->details()->bottom());
    EXPECT_EQ(sheet->details()->bottom()->shownKind(), Kind::isExecuting);
    EXPECT_EQ(rowValue(*sheet, "fee"), QStringLiteral("<none>")) << "no fee before the deposit exists";
    EXPECT_EQ(rowValue(*sheet, "sender"), QStringLiteral("Main"));

    wallet->gate.open();
    ASSERT_TRUE(waitUntil([&] { return send->pendingTransaction.get() != nullptr; }, 3000));
    ASSERT_EQ(wallet->builds, 1);
    QApplication::processEvents();
    const auto pending = send->pendingTransaction.get();
    EXPECT_EQ(rowValue(*sheet, "fee"), pending->feeFormatted() + QStringLiteral(" (0.06 USD)"));
    auto* swiper = qobject_cast<newui::ConfirmSwiper*>(sheet->details()->bottom()->shown());
    ASSERT_TRUE(swiper);

    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == Kind::transactionCommitted; }, 3000));
    EXPECT_EQ(wallet->made.front()->commits, 1);
    EXPECT_TRUE(sheet->isCommitted());
    EXPECT_TRUE(sheet->committedScreen()->isVisible());
    EXPECT_FALSE(sheet->details()->isVisible());

    clock.advance(newui::SwapConfirmSheet::kCloseAfterCommit - 1ms);
    EXPECT_EQ(closed, 0);
    clock.advance(1ms);
    EXPECT_EQ(closed, 1) << "closed by itself 2 s after the commit";
    EXPECT_EQ(trade->confirmCalls, 1);
}

TEST_F(SwapDepositTest, TheDelayedCloseDoesNothingOnceTheSheetHasGone) {
    prepare();
    newui::SwapConfirmSheet* sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return send->pendingTransaction.get() != nullptr; }, 3000));
    runTask(send->commitTransaction());
    ASSERT_TRUE(sheet->isCommitted());
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("transaction_committed_done")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
    clock.advance(newui::SwapConfirmSheet::kCloseAfterCommit);
    EXPECT_EQ(closed, 1);
}

TEST_F(SwapDepositTest, AFailedBuildKeepsTheSheetWithTheError) {
    prepare();
    wallet->buildFailure = std::make_exception_ptr(std::runtime_error("Not enough funds for the fee"));
    newui::SwapConfirmSheet* sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == Kind::failure; }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(sheet->details()->bottom()->shownKind(), Kind::failure);
    auto* text = sheet->findChild<QLabel*>(QStringLiteral("transaction_error_text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().contains(QStringLiteral("Not enough funds"))) << text->text().toStdString();
    EXPECT_EQ(rowValue(*sheet, "fee"), QStringLiteral("<none>"));
    clock.advance(10s);
    EXPECT_EQ(closed, 0) << "a failure does not close the sheet";
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("transaction_error_close")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
}

TEST_F(SwapDepositTest, AHardwareWalletPaysOnlyWithItsDeviceConnected) {
    struct Case {
        const char* what;
        bool connectedAtStart;
        bool appearsOnTheConnectPage;
        int connectPages;
        bool builds;
    };
    for (const Case& c : {Case{"already connected", true, false, 0, true},
                          Case{"connected on the page", false, true, 1, true},
                          Case{"never connected", false, false, 1, false}}) {
        SCOPED_TRACE(c.what);
        closeSheets();
        device = std::make_shared<FakeDevice>();
        device->connected = c.connectedAtStart;
        deviceAppears = c.appearsOnTheConnectPage;
        connects.clear();
        trade = std::make_shared<ScriptedTradeViewModel>();
        prepare(HardwareWalletType::ledger);
        ASSERT_TRUE(open());
        QApplication::processEvents();
        ASSERT_EQ(int(connects.size()), c.connectPages);
        if (!connects.empty()) {
            EXPECT_EQ(connects[0].walletType, WalletType::bitcoin);
            EXPECT_EQ(connects[0].hardwareWalletType, HardwareWalletType::ledger);
            EXPECT_FALSE(connects[0].allowChangeWallet);
            EXPECT_FALSE(connects[0].isReconnect);
        }
        EXPECT_EQ(trade->confirmCalls, c.builds ? 1 : 0);
        ASSERT_EQ(device->bound.size(), c.builds ? 1u : 0u);
        if (c.builds) {
            EXPECT_EQ(device->bound[0], wallet);
        }
        EXPECT_EQ(closed, 0) << "without a device the sheet stays open";
        EXPECT_TRUE(device->asked.size() >= 1u && device->asked[0] == WalletType::bitcoin);
    }
}

TEST_F(SwapDepositTest, ADepositFromAnExternalWalletBuildsNothing) {
    prepare();
    reactive::runInAction([&] { vm->isSendFromExternal.set(true); });
    newui::SwapConfirmSheet* sheet = open();
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    EXPECT_EQ(trade->confirmCalls, 0);
    EXPECT_EQ(wallet->builds, 0);
    EXPECT_FALSE(sheet->details()->bottom());
    EXPECT_EQ(rowValue(*sheet, "sender"), QStringLiteral("External wallet"));
    EXPECT_EQ(rowValue(*sheet, "fee"), QStringLiteral("<none>"));
}

TEST_F(SwapDepositTest, ATapOnTheIdRowsCopiesTheWholeIdAndTheMemoRowSaysCopied) {
    prepare();
    Trade t = trade->trade.get();
    t.id = QStringLiteral("a-very-long-trade-identifier-01");
    t.toAddressExtraId = QStringLiteral("memo-0123456789-abcdefghij");
    reactive::runInAction([&] { trade->trade.set(t); });
    newui::SwapConfirmSheet* sheet = open();
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    const auto wrapper = [&](const char* id) -> newui::CopyWrapper* {
        for (auto* w : sheet->findChildren<newui::CopyWrapper*>(
                 QStringLiteral("swap_detail_copy_%1").arg(QLatin1String(id))))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    const auto title = [&] {
        auto* label = wrapper("receive_memo")
                          ->view()
                          ->findChild<QLabel*>(QStringLiteral("swap_detail_receive_memo_title"));
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(wrapper("receive_memo") && wrapper("provider"));
    EXPECT_EQ(title(), QStringLiteral("Memo"));
    EXPECT_EQ(rowValue(*sheet, "receive_memo"), QStringLiteral("memo-012...cdefghij"));
    // The sheet rises to the rows' height before a tap can reach them.
    ASSERT_TRUE(waitUntil([&] { return wrapper("provider")->view()->height() > 0; }, 3000));
    QTest::mouseClick(wrapper("receive_memo")->view(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *t.toAddressExtraId);
    EXPECT_EQ(title(), QStringLiteral("Copied"));
    clock.advance(std::chrono::milliseconds(newui::CopyWrapper::kCopiedMs));
    EXPECT_EQ(title(), QStringLiteral("Memo"));

    QTest::mouseClick(wrapper("provider")->view(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), t.id);
    EXPECT_TRUE(wrapper("provider")->findChild<QWidget*>(QStringLiteral("swap_detail_provider_copy")));
}

TEST_F(SwapDepositTest, AnApprovalIsSwipedFirstAndTheSwapOnASecondSwipe) {
    prepareApproval();
    newui::SwapConfirmSheet* sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == Kind::executedSuccessfully; }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(sheet->details()->step(), newui::SwapConfirmStep::approval);
    EXPECT_EQ(rowValue(*sheet, "approval", "title"), QStringLiteral("Approve USDT"));
    EXPECT_EQ(rowValue(*sheet, "approval"), QStringLiteral("Step 1 of 2"));
    EXPECT_TRUE(rowValue(*sheet, "approval", "below").contains(QStringLiteral("second confirmation")));
    EXPECT_EQ(rowValue(*sheet, "fee", "title"), QStringLiteral("Approval fee"));
    auto* swiper = swiperOf(*sheet);
    ASSERT_TRUE(swiper);
    EXPECT_EQ(swiper->hint()->text(), QStringLiteral("Swipe to approve"));

    wallet->gate.shut();
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    EXPECT_EQ(approvalsSent, 1);
    EXPECT_EQ(send->state.get().kind, Kind::transactionCommitting);
    EXPECT_EQ(sheet->details()->bottom()->shownKind(), Kind::transactionCommitting);
    QApplication::processEvents();
    EXPECT_EQ(rowValue(*sheet, "approval", "title"), QStringLiteral("USDT approval sent"));
    EXPECT_TRUE(rowValue(*sheet, "approval", "below").contains(QStringLiteral("once the approval is on chain")));
    EXPECT_EQ(rowValue(*sheet, "fee"), QStringLiteral("<none>")) << "the approval's fee left with it";

    onChain.open();
    EXPECT_EQ(sheet->details()->bottom()->shownKind(), Kind::isExecuting);
    wallet->gate.open();
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == Kind::executedSuccessfully; }, 3000));
    QApplication::processEvents();
    EXPECT_FALSE(sheet->isCommitted()) << "an approval is not the committed swap";
    EXPECT_EQ(sheet->details()->step(), newui::SwapConfirmStep::afterApproval);
    EXPECT_EQ(rowValue(*sheet, "approval"), QStringLiteral("Step 2 of 2"));
    EXPECT_TRUE(rowValue(*sheet, "approval", "below").contains(QStringLiteral("Confirm the swap")));
    EXPECT_EQ(rowValue(*sheet, "fee", "title"), QStringLiteral("Fee"));
    EXPECT_EQ(rowValue(*sheet, "fee"), send->pendingTransaction.get()->feeFormatted() +
                                           QStringLiteral(" (0.06 USD)"));
    swiper = swiperOf(*sheet);
    ASSERT_TRUE(swiper);
    EXPECT_EQ(swiper->hint()->text(), QStringLiteral("Swipe to send"));
    EXPECT_EQ(swiper->dragPosition(), newui::ConfirmSwiper::kInset) << "the second swipe starts afresh";

    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == Kind::transactionCommitted; }, 3000));
    ASSERT_EQ(wallet->made.size(), 2u);
    EXPECT_EQ(wallet->made[0]->commits, 0) << "the approval went through the script, not the wallet";
    EXPECT_EQ(wallet->made[1]->commits, 1);
    EXPECT_EQ(approvalsSent, 1);
    EXPECT_TRUE(sheet->isCommitted());
    EXPECT_TRUE(sheet->committedScreen()->isVisible());
    clock.advance(newui::SwapConfirmSheet::kCloseAfterCommit);
    EXPECT_EQ(closed, 1);
}

// The sheet of a deposit ready to swipe, with its fee, the committed screen after the swipe, and the
// sheet of a token approval, in both themes: written into SHOTS_DIR (swap_deposit_<what>_<theme>.png) when it is set.
TEST_F(SwapDepositTest, PicturesOfTheReadyDepositAndTheCommittedScreen) {
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    themes.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(themes);
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    const auto picture = [&](QWidget& sheet, const QString& what, const QString& theme) {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QImage image = sheet.window()->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("swap_deposit_%1_%2.png").arg(what, theme))));
        }
    };
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        closeSheets();
        themes.setTheme(theme);
        trade = std::make_shared<ScriptedTradeViewModel>();
        prepare();
        newui::SwapConfirmSheet* sheet = open();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return send->pendingTransaction.get() != nullptr; }, 3000));
        QApplication::processEvents();
        auto* swiper = qobject_cast<newui::ConfirmSwiper*>(sheet->details()->bottom()->shown());
        ASSERT_TRUE(swiper);
        picture(*sheet, QStringLiteral("ready"), name);
        QWidget* surface = sheet->window();
        const auto shown = [&](const QString& key) -> QWidget* {
            for (QWidget* w : sheet->findChildren<QWidget*>(key))
                if (w->isVisible())
                    return w;
            return nullptr;
        };
        for (QWidget* part : {static_cast<QWidget*>(swiper), shown(QStringLiteral("swap_detail_fee")),
                              shown(QStringLiteral("swap_detail_provider"))}) {
            ASSERT_TRUE(part);
            const QRect box(part->mapTo(surface, QPoint(0, 0)), part->size());
            EXPECT_TRUE(surface->rect().contains(box)) << part->objectName().toStdString();
        }
        runTask(send->commitTransaction());
        ASSERT_TRUE(sheet->isCommitted());
        auto* done = sheet->findChild<QWidget*>(QStringLiteral("transaction_committed_done"));
        ASSERT_TRUE(done && done->isVisible());
        picture(*sheet, QStringLiteral("committed"), name);

        closeSheets();
        trade = std::make_shared<ScriptedTradeViewModel>();
        prepareApproval();
        sheet = open();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return send->pendingTransaction.get() != nullptr; }, 3000));
        QApplication::processEvents();
        ASSERT_TRUE(swiperOf(*sheet));
        picture(*sheet, QStringLiteral("approval"), name);
        for (const QString& key : {QStringLiteral("confirm_swiper"), QStringLiteral("swap_detail_approval"),
                                   QStringLiteral("swap_detail_fee"), QStringLiteral("swap_detail_provider")}) {
            QWidget* part = shown(key);
            ASSERT_TRUE(part) << key.toStdString();
            const QRect box(part->mapTo(sheet->window(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(sheet->window()->rect().contains(box)) << key.toStdString();
        }
        approvalPending = nullptr;
        commit = nullptr;
    }
}

} // namespace
} // namespace qv::test
