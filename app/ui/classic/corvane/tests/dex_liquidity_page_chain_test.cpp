// The liquidity page over a ganache node of chain 56: the published V2 factory, pair and router with the
// taxed KVN fixture token in a pool of exactly 1,000 KVN and 10 BNB, and the fixture zap. The modes show
// their fields and the ratio fills the other one; deposits of BNB alone and of KVN (approval first) and
// withdrawals of a quarter and of the rest go through the review and move the wallet's balances at least
// by the shown minima; MAX fills the largest pair; a changed tax leaves the position unknown; Russian
// texts. Sends go out as the node's unlocked maker account, where the wallet's own send would sign.

#include "ui/classic/corvane/dex_liquidity_page.h"

#include "corvane_test_chain.h"
#include "kit_themed_test.h"
#include "node_session.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/dex_utilities.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::addressValue;
using test::waitUntil;
using test::words;

const BigInt kE18("1000000000000000000");

qvcommon::abi::Value amount(const BigInt& value) {
    return qvcommon::abi::Value::integer(value);
}

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

class DexLiquidityPageChainTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() { chain = new test::CorvaneChain(); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        test::ThemedTest::SetUp();
        snapshot = chain->node.snapshot();
        wbnb = deployCode(test::artifactCode("v2-periphery", "WETH9"));
        factory = deployCode(test::artifactCode("v2-core", "UniswapV2Factory") +
                             words({addressValue(chain->helper)}, "(address)"));
        router = deployCode(test::artifactCode("v2-periphery", "UniswapV2Router02") +
                            words({addressValue(factory), addressValue(wbnb)}, "(address,address)"));
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)")).toLower();
        mined(chain->helperSend(
            factory, test::abiCall("createPair(address,address)", {addressValue(kvn), addressValue(wbnb)})));
        pair = QStringLiteral("0x") + ethCall(factory, test::abiCall("getPair(address,address)",
                                                                     {addressValue(kvn), addressValue(wbnb)}))
                                          .right(40);
        mined(chain->helperSend(
            kvn, test::abiCall("configure(address,address,address)",
                               {addressValue(router), addressValue(pair), addressValue(chain->helper)})));
        // Exactly 1,000 KVN and 10 BNB: minted and wrapped straight into the pair, which then mints.
        mined(chain->helperSend(
            kvn, test::abiCall("mint(address,uint256)", {addressValue(pair), amount(kE18 * 1000)})));
        mined(chain->helperSend(wbnb, test::abiCall("deposit()", {}), QStringLiteral("0x8ac7230489e80000")));
        mined(chain->helperSend(
            wbnb, test::abiCall("transfer(address,uint256)", {addressValue(pair), amount(kE18 * 10)})));
        mined(chain->helperSend(pair, test::abiCall("mint(address)", {addressValue(chain->helper)})));
        mined(chain->helperSend(
            kvn, test::abiCall("mint(address,uint256)", {addressValue(chain->maker), amount(kE18 * 500)})));
        zap = chain
                  ->deploy("CorvaneZap", words({addressValue(kvn), addressValue(wbnb), addressValue(pair),
                                                addressValue(router)},
                                               "(address,address,address,address)"))
                  .toLower();
        configBefore = CorvaneConfig::current();
        configure(kvn, zap);
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
    }
    void TearDown() override {
        page.reset();
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
        test::ThemedTest::TearDown();
    }

    void configure(const QString& kvnToken, const QString& zapAddress) {
        CorvaneConfig config;
        config.kvnToken = kvnToken;
        config.wbnbToken = wbnb;
        config.router = router;
        config.pair = pair;
        config.zap = zapAddress;
        CorvaneConfig::replace(config);
    }
    QString deployCode(const QString& creation) {
        const QJsonObject receipt = chain->node.receipt(chain->helperSend({}, creation));
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        return receipt[QStringLiteral("contractAddress")].toString().toLower();
    }
    void mined(const QString& hash) {
        ASSERT_EQ(chain->node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    }
    QString ethCall(const QString& to, const QString& data) {
        return chain->node
            .rpc(QStringLiteral("eth_call"),
                 {QJsonObject{{QStringLiteral("to"), to}, {QStringLiteral("data"), data}},
                  QStringLiteral("latest")})
            .toString();
    }
    BigInt tokenBalance(const QString& token) {
        return parseHexQuantity(
            ethCall(token, test::abiCall("balanceOf(address)", {addressValue(chain->maker)})));
    }
    BigInt bnbBalance() {
        return parseHexQuantity(
            chain->node.rpc(QStringLiteral("eth_getBalance"), {chain->maker, QStringLiteral("latest")}));
    }

    DexActions actions() {
        DexActions a;
        a.authorize = [] { return answer(true); };
        a.send = [this](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
            QJsonObject tx = call.rpc();
            tx.insert(QString::fromLatin1("from"), chain->maker);
            tx.insert(QString::fromLatin1("gas"), QString::fromLatin1("0x4c4b40"));
            const QString hash = chain->node.rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
            session->pending = hash;
            const QJsonObject receipt = chain->node.receipt(hash);
            gasPaid += parseHexQuantity(receipt[QString::fromLatin1("gasUsed")]) *
                       parseHexQuantity(receipt[QString::fromLatin1("effectiveGasPrice")]);
            QCoro::Task<void> recorded = record(hash);
            co_await std::move(recorded);
            co_return hash;
        };
        a.viewTransaction = [](QString) {};
        return a;
    }
    void open(bool russian = false) {
        page.reset();
        auto client = std::make_shared<CorvaneClient>(session);
        auto state = std::make_shared<DexOperationState>(
            client, actions(), std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory()),
            russian);
        page = std::make_unique<DexLiquidityPage>(std::move(state),
                                                  std::make_shared<DexLiquidityClient>(client));
        page->resize(420, 1400);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading().get(); }));
    }
    template <class W = QWidget> W* find(const QString& key) const { return page->findChild<W*>(key); }
    QLineEdit* edit(const QString& key) const { return find<QLineEdit>(key); }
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
    // Presses the button and confirms the review; answers the review's body.
    QString press(const QString& key) {
        find<QPushButton>(key)->click();
        if (!waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }))
            return QStringLiteral("(no review) ") + page->state().error().get().value_or(QString());
        const QString body = dialogBody();
        dialogButton(DexPageBase::dialogConfirmKey())->click();
        EXPECT_TRUE(waitUntil([&] {
            return page->state().idle() && page->state().notice().get().has_value();
        })) << page->state().error().get().value_or(QString()).toStdString();
        return body;
    }
    // A number of the review's line that begins with the prefix and ends in the suffix.
    static BigInt lineAmount(const QString& body, const QString& pattern) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(body);
        return match.hasMatch() ? parseAmount(match.captured(1)) : BigInt(-1);
    }

    static test::CorvaneChain* chain;
    QString snapshot;
    QString wbnb, factory, router, kvn, pair, zap;
    CorvaneConfig configBefore;
    std::shared_ptr<test::NodeSession> session;
    std::unique_ptr<DexLiquidityPage> page;
    BigInt gasPaid = 0;
};

test::CorvaneChain* DexLiquidityPageChainTest::chain = nullptr;

TEST_F(DexLiquidityPageChainTest, ModesShowTheirFieldsAndTheRatioFillsTheOther) {
    open();
    ASSERT_TRUE(page->position());
    EXPECT_EQ(page->position()->kvnReserve, kE18 * 1000);
    EXPECT_EQ(page->mode(), QStringLiteral("BNB"));
    EXPECT_EQ(edit(DexLiquidityPage::slippageKey())->text(), QStringLiteral("1"));
    struct Case {
        const char* mode;
        bool kvn, bnb;
    };
    for (const Case& c : {Case{"BNB", false, true}, Case{"KVN", true, false}, Case{"Both", true, true}}) {
        SCOPED_TRACE(c.mode);
        find<QPushButton>(DexLiquidityPage::modeKey(QLatin1String(c.mode)))->click();
        EXPECT_EQ(page->mode(), QLatin1String(c.mode));
        EXPECT_TRUE(find<QPushButton>(DexLiquidityPage::modeKey(QLatin1String(c.mode)))->isChecked());
        EXPECT_EQ(edit(DexLiquidityPage::kvnKey())->isVisible(), c.kvn);
        EXPECT_EQ(edit(DexLiquidityPage::bnbKey())->isVisible(), c.bnb);
    }
    edit(DexLiquidityPage::kvnKey())->setText(QStringLiteral("100"));
    EXPECT_EQ(edit(DexLiquidityPage::bnbKey())->text(), QStringLiteral("0.97"));
    EXPECT_TRUE(page->kvnEdited());
    edit(DexLiquidityPage::kvnKey())->setText(QStringLiteral("."));
    EXPECT_EQ(edit(DexLiquidityPage::bnbKey())->text(), QString());
    edit(DexLiquidityPage::bnbKey())->setText(QStringLiteral("0.97"));
    EXPECT_EQ(edit(DexLiquidityPage::kvnKey())->text(), QStringLiteral("100"));
    EXPECT_FALSE(page->kvnEdited());
    // In a one-asset mode the other field is left as it is.
    find<QPushButton>(DexLiquidityPage::modeKey(QStringLiteral("KVN")))->click();
    edit(DexLiquidityPage::kvnKey())->setText(QStringLiteral("5"));
    EXPECT_EQ(edit(DexLiquidityPage::bnbKey())->text(), QStringLiteral("0.97"));
    EXPECT_TRUE(find(DexLiquidityPage::positionKey())->isHidden());
}

TEST_F(DexLiquidityPageChainTest, DepositsAndWithdrawalsMoveTheBalancesAtLeastByTheShownMinima) {
    open();
    EXPECT_FALSE(find(DexLiquidityPage::removeKey())->isVisible()) << "no position yet";
    // BNB alone: no approval.
    edit(DexLiquidityPage::bnbKey())->setText(QStringLiteral("0.5"));
    const QString bnbOnly = press(DexLiquidityPage::addKey());
    EXPECT_TRUE(bnbOnly.startsWith(QStringLiteral("Add 0 KVN + 0.5 BNB\nMinimum LP received: ")))
        << bnbOnly.toStdString();
    const BigInt firstMinimum = lineAmount(bnbOnly, QStringLiteral("Minimum LP received: ([0-9.]+)"));
    EXPECT_GE(tokenBalance(pair), firstMinimum);
    EXPECT_GT(firstMinimum, 0);
    ASSERT_TRUE(waitUntil([&] { return find(DexLiquidityPage::removeKey())->isVisible(); }));
    EXPECT_EQ(page->position()->lpBalance, tokenBalance(pair));

    // KVN alone: the approval of the exact amount, then the deposit.
    find<QPushButton>(DexLiquidityPage::modeKey(QStringLiteral("KVN")))->click();
    edit(DexLiquidityPage::kvnKey())->setText(QStringLiteral("20"));
    EXPECT_TRUE(
        press(DexLiquidityPage::addKey()).startsWith(QStringLiteral("Approve 20 KVN\nSpender: ") + zap));
    const BigInt lpBefore = tokenBalance(pair);
    const BigInt kvnBefore = tokenBalance(kvn);
    const QString kvnOnly = press(DexLiquidityPage::addKey());
    EXPECT_TRUE(kvnOnly.startsWith(QStringLiteral("Add 20 KVN + 0 BNB\n"))) << kvnOnly.toStdString();
    EXPECT_GE(tokenBalance(pair) - lpBefore,
              lineAmount(kvnOnly, QStringLiteral("Minimum LP received: ([0-9.]+)")));
    EXPECT_LE(kvnBefore - tokenBalance(kvn), kE18 * 20);

    // A quarter, then the rest: each after its LP approval.
    struct Step {
        const char* share;
        QString key;
    };
    for (const Step& step :
         {Step{"25", DexLiquidityPage::shareKey(25)}, Step{"100", DexLiquidityPage::shareKey(100)}}) {
        SCOPED_TRACE(step.share);
        find<QPushButton>(step.key)->click();
        EXPECT_EQ(edit(DexLiquidityPage::withdrawKey())->text(), QLatin1String(step.share));
        const BigInt held = tokenBalance(pair);
        const BigInt lp = held * QString::fromLatin1(step.share).toInt() / 100;
        EXPECT_TRUE(
            press(DexLiquidityPage::removeKey())
                .startsWith(QStringLiteral("Approve ") + units(lp, 18, 18) + QStringLiteral(" LP\n")));
        const BigInt kvnHeld = tokenBalance(kvn);
        const BigInt bnbHeld = bnbBalance();
        gasPaid = 0;
        const QString withdrawal = press(DexLiquidityPage::removeKey());
        EXPECT_TRUE(withdrawal.startsWith(QStringLiteral("Withdraw ") + units(lp, 18, 18) +
                                          QStringLiteral(" LP\nMinimum received after KVN tax:\n")))
            << withdrawal.toStdString();
        EXPECT_GE(tokenBalance(kvn) - kvnHeld,
                  lineAmount(withdrawal, QStringLiteral("\n([0-9.]+) KVN \\+ ")));
        EXPECT_GE(bnbBalance() + gasPaid - bnbHeld,
                  lineAmount(withdrawal, QStringLiteral(" KVN \\+ ([0-9.]+) BNB\n")));
        EXPECT_EQ(tokenBalance(pair), held - lp);
    }
    ASSERT_TRUE(waitUntil([&] { return page->position() && page->position()->lpBalance == 0; }));
    EXPECT_FALSE(find(DexLiquidityPage::removeKey())->isVisible());
}

TEST_F(DexLiquidityPageChainTest, MaxFillsTheLargestAmountsOfTheMode) {
    open();
    find<QPushButton>(DexLiquidityPage::bnbKey() + QStringLiteral("_max"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    EXPECT_EQ(parseAmount(edit(DexLiquidityPage::bnbKey())->text()), bnbBalance() - dexBnbReserve);

    find<QPushButton>(DexLiquidityPage::modeKey(QStringLiteral("Both")))->click();
    find<QPushButton>(DexLiquidityPage::kvnKey() + QStringLiteral("_max"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    const auto [kvnMax, bnbMax] =
        lpMaxPair(kE18 * 500, bnbBalance() - dexBnbReserve, true, *page->position());
    EXPECT_EQ(edit(DexLiquidityPage::kvnKey())->text(), units(kvnMax, 18, 18));
    EXPECT_EQ(edit(DexLiquidityPage::bnbKey())->text(), units(bnbMax, 18, 18));
    EXPECT_TRUE(page->kvnEdited());

    // No KVN: MAX fills both with 0.
    chain->node.rpc(QStringLiteral("eth_sendTransaction"),
                    {QJsonObject{{QStringLiteral("from"), chain->maker},
                                 {QStringLiteral("to"), kvn},
                                 {QStringLiteral("data"),
                                  test::abiCall("transfer(address,uint256)",
                                                {addressValue(chain->helper), amount(kE18 * 500)})}}});
    find<QPushButton>(DexLiquidityPage::bnbKey() + QStringLiteral("_max"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    EXPECT_EQ(edit(DexLiquidityPage::kvnKey())->text(), QStringLiteral("0"));
    EXPECT_EQ(edit(DexLiquidityPage::bnbKey())->text(), QStringLiteral("0"));
}

TEST_F(DexLiquidityPageChainTest, AChangedTaxLeavesThePositionUnknownAndErrorsAreShown) {
    const QString changed = chain->deploy("ChangedTaxToken").toLower();
    const QString odd = chain->deploy("CorvaneZap", words({addressValue(changed), addressValue(wbnb),
                                                           addressValue(pair), addressValue(router)},
                                                          "(address,address,address,address)"));
    configure(changed, odd);
    open();
    EXPECT_EQ(page->state().error().get(), QStringLiteral("KVN tax changed."));
    EXPECT_TRUE(find(DexLiquidityPage::positionKey())->isVisible());
    EXPECT_FALSE(page->position());

    configure(kvn, zap);
    open();
    struct Case {
        const char* bnb;
        const char* slippage;
        const char* message;
    };
    for (const Case& c : {Case{"", "1", "Enter a positive decimal amount."},
                          Case{"0.5", "6", "Choose a percentage from 0.1 to 5.0."},
                          Case{"0.5", "1.234", "Enter a percentage with up to two decimal places."}}) {
        SCOPED_TRACE(c.message);
        edit(DexLiquidityPage::bnbKey())->setText(QLatin1String(c.bnb));
        edit(DexLiquidityPage::slippageKey())->setText(QLatin1String(c.slippage));
        find<QPushButton>(DexLiquidityPage::addKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle() && page->state().error().get(); }));
        EXPECT_EQ(page->state().error().get(), QLatin1String(c.message));
    }
}

TEST_F(DexLiquidityPageChainTest, TabReachesEveryControlInVisualOrder) {
    open();
    find<QPushButton>(DexLiquidityPage::modeKey(QStringLiteral("Both")))->click();
    const QString max = QStringLiteral("_max");
    const QStringList order{DexPageBase::backKey(),
                            DexPageBase::refreshKey(),
                            DexLiquidityPage::modeKey(QStringLiteral("BNB")),
                            DexLiquidityPage::modeKey(QStringLiteral("KVN")),
                            DexLiquidityPage::modeKey(QStringLiteral("Both")),
                            DexLiquidityPage::kvnKey(),
                            DexLiquidityPage::kvnKey() + max,
                            DexLiquidityPage::bnbKey(),
                            DexLiquidityPage::bnbKey() + max,
                            DexLiquidityPage::slippageKey(),
                            DexLiquidityPage::addKey()};
    QWidget* first = find(DexPageBase::backKey());
    QStringList reached;
    QWidget* at = first;
    do {
        reached << at->objectName();
        do
            at = at->nextInFocusChain();
        while (at != first && !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)));
    } while (at != first && reached.size() <= order.size());
    EXPECT_EQ(reached, order);
    EXPECT_EQ(find<QPushButton>(DexLiquidityPage::addKey())->text(),
              QStringLiteral("Review && add liquidity"));
}

TEST_F(DexLiquidityPageChainTest, TheTextsAreRussianWhenAsked) {
    open(true);
    find<QPushButton>(DexLiquidityPage::modeKey(QStringLiteral("Both")))->click();
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text :
         {"Добавить ликвидность", "Сумма KVN", "Сумма BNB", "Проскальзывание · %", "Ваша ликвидность",
          "Пока нет позиции V2.",
          "Введите любую сумму; вторая рассчитывается по пропорции пула с учётом налога KVN."})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(find<QPushButton>(DexLiquidityPage::modeKey(QStringLiteral("Both")))->text(),
              QStringLiteral("Оба"));
    EXPECT_EQ(find<QPushButton>(DexLiquidityPage::addKey())->text(), QStringLiteral("Проверить и добавить"));
    EXPECT_EQ(page->title(), QStringLiteral("Easy LP · KVN / BNB"));
}

// Not a check: the page in each mode with a position, in both brightnesses, when QV_ROAD_SHOTS names a
// folder.
TEST_F(DexLiquidityPageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    open();
    edit(DexLiquidityPage::bnbKey())->setText(QStringLiteral("0.5"));
    press(DexLiquidityPage::addKey());
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const char* mode : {"BNB", "KVN", "Both"}) {
            open(QLatin1String(mode) == QLatin1String("Both") &&
                 QLatin1String(name) == QLatin1String("dark"));
            find<QPushButton>(DexLiquidityPage::modeKey(QLatin1String(mode)))->click();
            edit(DexLiquidityPage::kvnKey())->setText(QStringLiteral("100"));
            QApplication::processEvents();
            EXPECT_TRUE(page->grab().save(
                folder + QStringLiteral("/dex_liquidity_%1_%2.png")
                             .arg(QLatin1String(mode).toString().toLower(), QLatin1String(name))));
        }
    }
}

} // namespace
} // namespace qv
