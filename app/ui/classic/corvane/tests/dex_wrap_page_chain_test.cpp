// The wrap page over a ganache node of chain 56 with the public WETH9 contract as WBNB: both balances,
// 1.5 BNB wrapped and 0.25 unwrapped through the review, mined and read back; the largest amounts; the
// amount errors; a declined review that sends nothing and cannot be left while it is open; a pending
// transaction that turns both conversions off; a failing first read; the Russian texts. Sends go out as
// the node's unlocked maker account, where the wallet's own send would sign.

#include "ui/classic/corvane/dex_wrap_page.h"

#include "corvane_test_chain.h"
#include "kit_themed_test.h"
#include "node_session.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

const BigInt kE18("1000000000000000000");

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

class DexWrapPageChainTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() { chain = new test::CorvaneChain(); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        test::ThemedTest::SetUp();
        snapshot = chain->node.snapshot();
        const QJsonObject receipt =
            chain->node.receipt(chain->helperSend({}, test::artifactCode("v2-periphery", "WETH9")));
        ASSERT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        wbnb = receipt[QStringLiteral("contractAddress")].toString();
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.wbnbToken = wbnb;
        CorvaneConfig::replace(config);
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
    }
    void TearDown() override {
        page.reset();
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
        test::ThemedTest::TearDown();
    }

    DexActions actions() {
        DexActions a;
        a.authorize = [] { return answer(true); };
        a.send = [this](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
            QJsonObject tx = call.rpc();
            tx.insert(QString::fromLatin1("from"), chain->maker);
            const QString hash = chain->node.rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
            session->pending = hash;
            sent.push_back(hash);
            QCoro::Task<void> recorded = record(hash);
            co_await std::move(recorded);
            co_return hash;
        };
        a.viewTransaction = [this](QString hash) { viewed.push_back(hash); };
        return a;
    }
    void open(bool russian = false) {
        auto state = std::make_shared<DexOperationState>(
            std::make_shared<CorvaneClient>(session), actions(),
            std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory()), russian);
        page = std::make_unique<DexWrapPage>(std::move(state));
        page->resize(420, 900);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading().get(); }));
    }
    template <class W = QWidget> W* find(const QString& key) const { return page->findChild<W*>(key); }
    QString shown(const QString& key) const { return find<QLabel>(key)->text(); }
    // The review dialog's button, once the dialog is up.
    static QPushButton* dialogButton(const QString& key) {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == key && w->isVisible())
                if (auto* b = qobject_cast<QPushButton*>(w))
                    return b;
        return nullptr;
    }
    static QString dialogBody() {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("dex_dialog_body") && w->isVisible())
                if (auto* label = w->findChild<QLabel*>())
                    return label->text().remove(QChar(0x200B)); // without the long values' break opportunities
        return {};
    }
    // Types the amount, presses the button and confirms the review; answers the review's body.
    QString convert(const char* amount, const QString& key) {
        find<QLineEdit>(DexWrapPage::amountKey())->setText(QString::fromLatin1(amount));
        find<QPushButton>(key)->click();
        if (!waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }))
            return QStringLiteral("(no review)");
        const QString body = dialogBody();
        dialogButton(DexPageBase::dialogConfirmKey())->click();
        EXPECT_TRUE(
            waitUntil([&] { return page->state().idle() && page->state().notice().get().has_value(); }));
        return body;
    }
    BigInt wrapped() {
        const QString word =
            chain->node
                .rpc(QStringLiteral("eth_call"),
                     {QJsonObject{{QStringLiteral("to"), wbnb},
                                  {QStringLiteral("data"),
                                   test::abiCall("balanceOf(address)", {test::addressValue(chain->maker)})}},
                      QStringLiteral("latest")})
                .toString();
        return parseHexQuantity(word);
    }
    void setBalance(const char* hexWei) {
        chain->node.rpc(QStringLiteral("evm_setAccountBalance"), {chain->maker, QString::fromLatin1(hexWei)});
    }

    static test::CorvaneChain* chain;
    QString snapshot;
    QString wbnb;
    CorvaneConfig configBefore;
    std::shared_ptr<test::NodeSession> session;
    std::unique_ptr<DexWrapPage> page;
    QStringList sent;
    QStringList viewed;
};

test::CorvaneChain* DexWrapPageChainTest::chain = nullptr;

TEST_F(DexWrapPageChainTest, WrapsAndUnwrapsThroughTheReview) {
    setBalance("0x1bc16d674ec80000"); // 2 BNB
    open();
    EXPECT_EQ(page->title(), QStringLiteral("Wrap / Unwrap"));
    EXPECT_EQ(shown(DexWrapPage::bnbKey()), QStringLiteral("BNB: 2"));
    EXPECT_EQ(shown(DexWrapPage::wbnbKey()), QStringLiteral("WBNB: 0"));

    const QString wrapReview = convert("1.5", DexWrapPage::wrapKey());
    EXPECT_TRUE(wrapReview.startsWith(QStringLiteral("Wrap 1.5 BNB → WBNB · 1:1\n\nEstimated network fee: ")))
        << wrapReview.toStdString();
    EXPECT_TRUE(wrapReview.endsWith(QStringLiteral(" BNB")));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(chain->node.receipt(sent.back())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(wrapped(), 15 * kE18 / 10);
    EXPECT_EQ(page->state().notice().get(),
              std::optional<QString>(QStringLiteral("Confirmed. Review the next step with a fresh quote.")));
    EXPECT_EQ(page->state().error().get(), std::nullopt);
    EXPECT_EQ(shown(DexWrapPage::wbnbKey()), QStringLiteral("WBNB: 1.5"));
    EXPECT_TRUE(shown(DexWrapPage::bnbKey()).startsWith(QStringLiteral("BNB: 0.49")))
        << "1.5 and the gas gone";
    EXPECT_FALSE(find(DexPageBase::pendingKey())->isVisible()) << "the receipt cleared the pending record";

    const QString unwrapReview = convert("0.25", DexWrapPage::unwrapKey());
    EXPECT_TRUE(unwrapReview.startsWith(QStringLiteral("Unwrap 0.25 WBNB → BNB · 1:1\n\n")));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(chain->node.receipt(sent.back())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(wrapped(), 125 * kE18 / 100);
    EXPECT_EQ(shown(DexWrapPage::wbnbKey()), QStringLiteral("WBNB: 1.25"));
}

TEST_F(DexWrapPageChainTest, MaxFillsTheLargestAmounts) {
    struct Case {
        const char* balance;
        const char* filled;
    };
    for (const Case& c : {Case{"0xde0b6b3a7640000", "0.995"}, Case{"0xe35fa931a000", "0"}}) {
        SCOPED_TRACE(c.filled);
        setBalance(c.balance);
        open();
        find<QPushButton>(DexWrapPage::maxBnbKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        EXPECT_EQ(find<QLineEdit>(DexWrapPage::amountKey())->text(), QString::fromLatin1(c.filled));
        EXPECT_EQ(page->amount(), QString::fromLatin1(c.filled));
        EXPECT_EQ(page->state().error().get(), std::nullopt);
        find<QPushButton>(DexWrapPage::maxWbnbKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        EXPECT_EQ(find<QLineEdit>(DexWrapPage::amountKey())->text(), QStringLiteral("0"));
    }
}

TEST_F(DexWrapPageChainTest, AmountErrorsAreShownAndNothingIsReviewed) {
    open();
    for (const auto& [text, message] :
         {std::pair{"0", "Amount is out of range."}, std::pair{"", "Enter a positive decimal amount."},
          std::pair{"0.1234567890123456789", "Use at most 18 decimal places."}}) {
        SCOPED_TRACE(text);
        find<QLineEdit>(DexWrapPage::amountKey())->setText(QString::fromLatin1(text));
        find<QPushButton>(DexWrapPage::unwrapKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        EXPECT_EQ(shown(DexPageBase::errorKey()), QString::fromLatin1(message));
        EXPECT_TRUE(find(DexPageBase::errorKey())->isVisible());
        EXPECT_EQ(dialogButton(DexPageBase::dialogConfirmKey()), nullptr);
    }
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DexWrapPageChainTest, ADeclinedReviewSendsNothingAndThePageCannotBeLeftWhileItIsOpen) {
    open();
    find<QLineEdit>(DexWrapPage::amountKey())->setText(QStringLiteral("1"));
    find<QPushButton>(DexWrapPage::wrapKey())->click();
    ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogCancelKey()) != nullptr; }));
    EXPECT_TRUE(page->state().busy().get());
    EXPECT_FALSE(page->onBackRequest());
    for (const QString& key :
         {DexWrapPage::wrapKey(), DexWrapPage::unwrapKey(), DexWrapPage::maxBnbKey(),
          DexWrapPage::maxWbnbKey(), DexWrapPage::amountKey(), DexPageBase::refreshKey()})
        EXPECT_FALSE(find(key)->isEnabled()) << key.toStdString();
    // A second press while the review is open starts nothing.
    find<QPushButton>(DexWrapPage::unwrapKey())->click();
    dialogButton(DexPageBase::dialogCancelKey())->click();
    ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    EXPECT_TRUE(page->onBackRequest());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(page->state().error().get(), std::nullopt);
    EXPECT_EQ(page->state().notice().get(), std::nullopt);
    EXPECT_EQ(dialogButton(DexPageBase::dialogConfirmKey()), nullptr) << "only the one review was asked";
    EXPECT_TRUE(find(DexWrapPage::wrapKey())->isEnabled());
}

TEST_F(DexWrapPageChainTest, APendingTransactionTurnsBothConversionsOff) {
    const QString hash = QStringLiteral("0x") + QString(64, u'c');
    session->pending = hash;
    open();
    EXPECT_TRUE(find(DexPageBase::pendingKey())->isVisible());
    EXPECT_EQ(find<QPlainTextEdit>(DexPageBase::pendingHashKey())->toPlainText(), hash);
    EXPECT_FALSE(find(DexWrapPage::wrapKey())->isEnabled());
    EXPECT_FALSE(find(DexWrapPage::unwrapKey())->isEnabled());
    EXPECT_TRUE(find(DexWrapPage::maxBnbKey())->isEnabled());
    EXPECT_TRUE(find(DexPageBase::checkKey())->isEnabled());
    find<QPushButton>(DexPageBase::viewKey())->click();
    EXPECT_EQ(viewed, QStringList{hash});
}

TEST_F(DexWrapPageChainTest, CheckingAMinedPendingTransactionClearsIt) {
    QJsonObject tx;
    tx.insert(QStringLiteral("from"), chain->maker);
    tx.insert(QStringLiteral("to"), wbnb);
    tx.insert(QStringLiteral("data"), test::abiCall("deposit()", {}));
    tx.insert(QStringLiteral("value"), QStringLiteral("0xde0b6b3a7640000"));
    session->pending = chain->node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString();
    open();
    EXPECT_TRUE(find(DexPageBase::pendingKey())->isVisible());
    find<QPushButton>(DexPageBase::checkKey())->click();
    ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    EXPECT_EQ(session->pending, std::nullopt);
    EXPECT_FALSE(find(DexPageBase::pendingKey())->isVisible());
    EXPECT_TRUE(find(DexWrapPage::wrapKey())->isEnabled());
    EXPECT_EQ(shown(DexWrapPage::wbnbKey()), QStringLiteral("WBNB: 1")) << "read again after the check";
}

TEST_F(DexWrapPageChainTest, TabReachesEveryControlInVisualOrder) {
    struct Case {
        bool pending;
        QStringList order;
    };
    // While a transaction is pending both conversions are off, so Tab passes over them.
    const Case cases[] = {
        {false,
         {DexPageBase::backKey(), DexPageBase::refreshKey(), DexWrapPage::amountKey(),
          DexWrapPage::maxBnbKey(), DexWrapPage::maxWbnbKey(), DexWrapPage::wrapKey(),
          DexWrapPage::unwrapKey()}},
        {true,
         {DexPageBase::backKey(), DexPageBase::refreshKey(), DexPageBase::pendingHashKey(),
          DexPageBase::checkKey(), DexPageBase::viewKey(), DexWrapPage::amountKey(), DexWrapPage::maxBnbKey(),
          DexWrapPage::maxWbnbKey()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        if (c.pending)
            session->pending = QStringLiteral("0x") + QString(64, u'c');
        open();
        QWidget* first = find(DexPageBase::backKey());
        QStringList reached;
        QWidget* at = first;
        do {
            reached << at->objectName();
            do
                at = at->nextInFocusChain();
            while (at != first &&
                   !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)));
        } while (at != first && reached.size() <= c.order.size());
        EXPECT_EQ(reached, c.order);
    }
}

TEST_F(DexWrapPageChainTest, AFailingFirstReadEndsLoadingWithTheBalancesUnknown) {
    CorvaneConfig config;
    config.wbnbToken = QStringLiteral("0x12");
    CorvaneConfig::replace(config);
    open();
    EXPECT_EQ(shown(DexWrapPage::bnbKey()), QStringLiteral("BNB: —"));
    EXPECT_EQ(shown(DexWrapPage::wbnbKey()), QStringLiteral("WBNB: —"));
    EXPECT_TRUE(find(DexPageBase::errorKey())->isVisible());
    EXPECT_TRUE(find(DexWrapPage::maxBnbKey())->isEnabled()) << "the page is usable after its first refresh";
    EXPECT_FALSE(find(DexPageBase::progressKey())->isVisible());
}

TEST_F(DexWrapPageChainTest, TheTextsAreRussianWhenAsked) {
    open(true);
    const QStringList labels = [&] {
        QStringList all;
        for (QLabel* label : page->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(labels.contains(QStringLiteral("Конвертация BNB и WBNB 1:1 в сети BNB Smart Chain.")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Количество")));
    EXPECT_TRUE(labels.contains(
        QStringLiteral("MAX BNB оставляет 0.005 BNB на комиссии сети. Для Unwrap также нужен BNB на газ.")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Ожидающая транзакция")));
    EXPECT_EQ(find<QPushButton>(DexPageBase::checkKey())->text(), QStringLiteral("Проверить подтверждение"));
    EXPECT_EQ(find<QPushButton>(DexPageBase::viewKey())->text(), QStringLiteral("Открыть в BscScan"));
    EXPECT_EQ(find<QPushButton>(DexWrapPage::wrapKey())->text(), QStringLiteral("Wrap BNB"));
    EXPECT_EQ(page->title(), QStringLiteral("Wrap / Unwrap"));
}

// Not a check: the page with its balances, its review and its pending panel in both brightnesses when
// QV_ROAD_SHOTS names a folder.
TEST_F(DexWrapPageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    setBalance("0x1bc16d674ec80000");
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        session->pending.reset();
        open();
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_wrap_%1.png").arg(QLatin1String(name))));
        find<QLineEdit>(DexWrapPage::amountKey())->setText(QStringLiteral("1.5"));
        find<QPushButton>(DexWrapPage::wrapKey())->click();
        ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogCancelKey()) != nullptr; }));
        EXPECT_TRUE(page->window()->grab().save(
            folder + QStringLiteral("/dex_wrap_review_%1.png").arg(QLatin1String(name))));
        dialogButton(DexPageBase::dialogCancelKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
        page.reset();
        session->pending = QStringLiteral("0x") + QString(64, u'c');
        open();
        EXPECT_TRUE(
            page->grab().save(folder + QStringLiteral("/dex_wrap_pending_%1.png").arg(QLatin1String(name))));
        page.reset();
    }
}

} // namespace
} // namespace qv
