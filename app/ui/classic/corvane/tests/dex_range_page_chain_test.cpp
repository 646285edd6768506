// The legacy range positions page over the stand-in range contracts on a ganache node of chain 56: the
// empty page, importing ids (kept records, another wallet's NFT, a bad text), cards with their lines in the
// order of their ids, the history group of unreadable ids, a wallet change during a load, the pending
// mint (unknown, reverted, recovered, and one whose receipt names no NFT of the wallet: the saved
// positions still show and an import resolves it), "Withdraw both" in its two reviewed steps, and the
// Russian texts. Sends go out as the node's unlocked maker account, where the wallet's own send would
// sign.

#include "ui/classic/corvane/dex_range_page.h"

#include "kit_themed_test.h"
#include "node_session.h"
#include "qstring_printer.h"
#include "range_test_contracts.h"
#include "wait_until.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/dex_utilities.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::kRangeE18;
using test::waitUntil;

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

class DexRangePageChainTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() { chain = new test::CorvaneChain(); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        test::ThemedTest::SetUp();
        contracts = std::make_unique<test::RangeContracts>(*chain);
        configBefore = CorvaneConfig::current();
        CorvaneConfig::replace(contracts->config());
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
    }
    void TearDown() override {
        page.reset();
        CorvaneConfig::replace(configBefore);
        test::ThemedTest::TearDown();
    }

    DexActions actions() {
        DexActions a;
        a.authorize = [] { return answer(true); };
        a.send = [this](CorvaneCall call, CorvaneBroadcastRecord record) -> QCoro::Task<QString> {
            QJsonObject tx = call.rpc();
            tx.insert(QString::fromLatin1("from"), chain->maker);
            tx.insert(QString::fromLatin1("gas"), QString::fromLatin1("0x200000"));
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
    QString prefix() const { return QStringLiteral("corvane.dex.56.") + chain->maker.toLower(); }
    void saveRecords(const QJsonObject& records) {
        preferences->setString(prefix() + QStringLiteral(".range.positions"),
                               QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
    }
    QJsonObject savedRecords() const {
        return QJsonDocument::fromJson(
                   preferences->getString(prefix() + QStringLiteral(".range.positions")).value_or(QString()).toUtf8())
            .object();
    }
    void savePending(const QString& hash) {
        preferences->setString(prefix() + QStringLiteral(".range.pending"),
                               QStringLiteral("{\"hash\":\"") + hash + QStringLiteral("\",\"initial\":\"500\"}"));
    }
    bool pendingSaved() const { return preferences->getString(prefix() + QStringLiteral(".range.pending")).has_value(); }
    void open(bool russian = false) {
        page.reset();
        auto state = std::make_shared<DexOperationState>(std::make_shared<CorvaneClient>(session), actions(),
                                                         preferences, russian);
        page = std::make_unique<DexRangePage>(std::move(state));
        page->resize(420, 1400);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->state().loading().get(); }));
    }
    template <class W = QWidget> W* find(const QString& key) const { return page->findChild<W*>(key); }
    // The texts of every visible label under the widget, in order.
    static QStringList texts(const QWidget* root) {
        QStringList out;
        if (!root)
            return out;
        for (const QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root) && !label->text().isEmpty())
                out << label->text();
        return out;
    }
    void importId(const QString& id) {
        find<QLineEdit>(DexRangePage::nftIdKey())->setText(id);
        find<QPushButton>(DexRangePage::importKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle(); }));
    }
    static QPushButton* dialogButton(const QString& key) {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == key && w->isVisible())
                if (auto* b = qobject_cast<QPushButton*>(w))
                    return b;
        return nullptr;
    }
    // Presses the button and confirms the review.
    void pressAndConfirm(const QString& key) {
        find<QPushButton>(key)->click();
        ASSERT_TRUE(waitUntil([] { return dialogButton(DexPageBase::dialogConfirmKey()) != nullptr; }));
        dialogButton(DexPageBase::dialogConfirmKey())->click();
        ASSERT_TRUE(waitUntil([&] { return page->state().idle() && !page->state().pending().get(); }));
    }
    std::optional<QString> error() const { return page->state().error().get(); }
    QString id(const BigInt& value) const { return QString::fromStdString(value.str()); }

    static test::CorvaneChain* chain;
    std::unique_ptr<test::RangeContracts> contracts;
    CorvaneConfig configBefore;
    std::shared_ptr<test::NodeSession> session;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::unique_ptr<DexRangePage> page;
    QStringList sent;
    QStringList viewed;
};

test::CorvaneChain* DexRangePageChainTest::chain = nullptr;

TEST_F(DexRangePageChainTest, ImportsIdsAndShowsTheirCards) {
    open();
    EXPECT_EQ(page->title(), QStringLiteral("Legacy Range LP"));
    EXPECT_FALSE(find(DexRangePage::pendingPanelKey())->isVisible());
    EXPECT_FALSE(find(DexRangePage::historyKey())->isVisible());
    EXPECT_TRUE(find(DexRangePage::emptyKey())->isVisible());
    EXPECT_EQ(find<QLabel>(DexRangePage::emptyKey())->text(), QStringLiteral("No positions loaded."));

    const struct {
        const char* text;
        const char* failure;
    } refused[] = {{"12a", "Enter a valid NFT ID."}, {"0", "Invalid NFT ID."}};
    for (const auto& r : refused) {
        importId(QString::fromLatin1(r.text));
        EXPECT_EQ(error(), std::optional<QString>(QString::fromLatin1(r.failure)));
    }
    importId(id(contracts->mint(chain->helper, -100, 100)));
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("This NFT is not owned by this wallet.")));
    EXPECT_TRUE(savedRecords().isEmpty());

    const BigInt first = contracts->mint(chain->maker, -100, 250);
    importId(QStringLiteral(" ") + id(first) + QStringLiteral(" "));
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_EQ(savedRecords(), (QJsonObject{{id(first), QJsonObject()}}));
    EXPECT_TRUE(find<QLineEdit>(DexRangePage::nftIdKey())->text().isEmpty());
    ASSERT_EQ(page->positions().size(), 1);
    EXPECT_FALSE(find(DexRangePage::emptyKey())->isVisible());
    const RangePosition& read = page->positions().front();
    const double share = read.kvnShare();
    EXPECT_EQ(texts(find(DexRangePage::cardKey(id(first)))),
              (QStringList{QStringLiteral("KVN / BNB · #") + id(first),
                           units(read.kvnAmount, 18, 8) + QStringLiteral(" KVN"),
                           units(read.bnbAmount, 18, 10) + QStringLiteral(" BNB"),
                           QStringLiteral("KVN ") + QString::number(share * 100, 'f', 1) + QStringLiteral("% · BNB ") +
                               QString::number((1 - share) * 100, 'f', 1) + u'%',
                           QStringLiteral("Price range · BNB per KVN"),
                           QString::fromStdString(rangePrice(rangeSqrtAtTick(-100))) + QStringLiteral(" – ") +
                               QString::fromStdString(rangePrice(rangeSqrtAtTick(250))),
                           QStringLiteral("Current pool price: 1"),
                           QStringLiteral("Current principal only. Earned fees are added on withdrawal. Conversion "
                                          "can reverse before withdrawal."),
                           QStringLiteral("Auto-withdraw: off")}));
    EXPECT_TRUE(find(DexRangePage::withdrawKey(id(first)))->isEnabled());
    EXPECT_EQ(find(DexRangePage::cancelKey(id(first))), nullptr);

    // An id saved already keeps its record; a registered position offers switching it off.
    saveRecords(QJsonObject{{id(first), QJsonObject{{QStringLiteral("initial"), id(read.kvnAmount * 2)},
                                                    {QStringLiteral("kind"), QStringLiteral("rebase")}}}});
    contracts->registerFrom(chain->maker, first, chain->latestTimestamp() + 86400);
    importId(id(first));
    EXPECT_EQ(savedRecords().value(id(first)).toObject().value(QStringLiteral("kind")), QStringLiteral("rebase"));
    const QStringList lines = texts(find(DexRangePage::cardKey(id(first))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Net KVN decrease: 50.0%"))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("New position after BNB withdrawal.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Auto-withdraw needs approval or renewal")));
    EXPECT_TRUE(find(DexRangePage::cancelKey(id(first)))->isEnabled());
}

TEST_F(DexRangePageChainTest, UnreadableIdsGoToTheHistoryAndAWalletChangeStopsTheLoad) {
    const BigInt mine = contracts->mint(chain->maker, -100, 100);
    const BigInt other = contracts->mint(chain->maker, -200, 200);
    const BigInt given = contracts->mint(chain->helper, -100, 100);
    saveRecords(QJsonObject{{id(mine), QJsonObject()},
                            {id(other), QJsonObject()},
                            {id(given), QJsonObject()},
                            {QStringLiteral("999"), QJsonObject()}});
    open();
    EXPECT_EQ(error(), std::nullopt);
    ASSERT_EQ(page->positions().size(), 2);
    EXPECT_NE(find(DexRangePage::cardKey(id(mine))), nullptr);
    EXPECT_NE(find(DexRangePage::cardKey(id(other))), nullptr);
    EXPECT_EQ(page->unavailable(), (QStringList{id(given), QStringLiteral("999")}));
    EXPECT_TRUE(find(DexRangePage::historyKey())->isVisible());
    auto* tile = page->findChild<DexGroupTile*>(page->positionsKey() + QStringLiteral(".unavailable"));
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->expanded());
    EXPECT_TRUE(tile->header()->text().endsWith(QStringLiteral("Unavailable or withdrawn (2)")));
    EXPECT_FALSE(texts(tile).contains(QStringLiteral("NFT #999")));
    tile->header()->click();
    ASSERT_TRUE(waitUntil([&] { return texts(tile).contains(QStringLiteral("NFT #999")); }));
    EXPECT_TRUE(texts(tile).contains(QStringLiteral("NFT #") + id(given)));
    EXPECT_TRUE(texts(tile).contains(QStringLiteral(
        "These NFTs may be withdrawn, transferred or temporarily unavailable. Refresh to check again.")));

    // The visit ends after the first read: its error, not a history of every position.
    int reads = 0;
    session->onCall = [&](const QString& method) {
        if (method == QStringLiteral("eth_call") && ++reads == 8)
            session->current = false;
    };
    open();
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Wallet or network changed. Reopen Corvane.")));
    EXPECT_TRUE(page->unavailable().isEmpty());
    session->onCall = nullptr;
}

TEST_F(DexRangePageChainTest, CardsStandInTheOrderOfTheirIds) {
    // Ids 1 to 10 on this test's position manager; three of them saved, and one that is no id at all.
    BigInt last;
    for (int i = 0; i < 10; ++i)
        last = contracts->mint(chain->maker, -100, 100);
    ASSERT_EQ(last, BigInt(10));
    const QJsonObject records{{QStringLiteral("10"), QJsonObject()},
                              {QStringLiteral("9"), QJsonObject{{QStringLiteral("initial"), QStringLiteral("7")}}},
                              {QStringLiteral("2"), QJsonObject()},
                              {QStringLiteral("x1"), QJsonObject()}};
    saveRecords(records);
    open();
    EXPECT_EQ(error(), std::nullopt);
    QStringList shown;
    for (const RangePosition& position : page->positions())
        shown << id(position.id);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10")}));
    // Top to bottom in that order, once the page has laid the cards out (a card just made stands at the
    // place of the one before until the layout runs).
    const auto tops = [&] {
        QList<int> ys;
        for (const QString& nft : shown)
            if (QWidget* card = find(DexRangePage::cardKey(nft)))
                ys << card->mapTo(page.get(), QPoint(0, 0)).y();
        return ys;
    };
    const auto topToBottom = [&] {
        const QList<int> ys = tops();
        if (ys.size() != shown.size())
            return false;
        for (qsizetype i = 1; i < ys.size(); ++i)
            if (ys[i] <= ys[i - 1])
                return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(topToBottom, 5000)) << QStringList(shown).join(u' ').toStdString();
    EXPECT_EQ(page->unavailable(), QStringList{QStringLiteral("x1")});
    // The saved format stays as it was: one object keyed by the id's text.
    EXPECT_EQ(savedRecords(), records);
}

TEST(DexRangeRecordOrder, IdsByNumberThenOtherKeysAsText) {
    struct Case {
        QStringList keys;
        QStringList ordered;
    };
    const Case cases[] = {
        {{}, {}},
        {{QStringLiteral("9"), QStringLiteral("10")}, {QStringLiteral("9"), QStringLiteral("10")}},
        {{QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("3")},
         {QStringLiteral("3"), QStringLiteral("20"), QStringLiteral("100")}},
        {{QStringLiteral("b"), QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("a"), QStringLiteral("2")},
         {QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("a"), QStringLiteral("b")}},
        {{QStringLiteral("115792089237316195423570985008687907853269984665640564039457584007913129639935"),
          QStringLiteral("99999999999999999999")},
         {QStringLiteral("99999999999999999999"),
          QStringLiteral("115792089237316195423570985008687907853269984665640564039457584007913129639935")}},
    };
    for (const Case& c : cases) {
        QJsonObject records;
        for (const QString& key : c.keys)
            records.insert(key, QJsonObject());
        EXPECT_EQ(rangeRecordOrder(records), c.ordered) << c.keys.join(u',').toStdString();
    }
}

TEST_F(DexRangePageChainTest, APendingMintIsRecoveredOrResolved) {
    // Not mined yet: the panel stays and every card waits.
    const BigInt saved = contracts->mint(chain->maker, -100, 100);
    saveRecords(QJsonObject{{id(saved), QJsonObject()}});
    savePending(QStringLiteral("0x") + QString(64, u'a'));
    open();
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_TRUE(find(DexRangePage::pendingPanelKey())->isVisible());
    EXPECT_FALSE(find(DexRangePage::withdrawKey(id(saved)))->isEnabled());
    find<QPushButton>(DexRangePage::viewPendingKey())->click();
    ASSERT_TRUE(waitUntil([&] { return !viewed.isEmpty() && page->state().idle(); }));
    EXPECT_EQ(viewed, QStringList{QStringLiteral("0x") + QString(64, u'a')});

    // Reverted.
    session->answers[QStringLiteral("eth_getTransactionReceipt")] =
        QJsonObject{{QStringLiteral("status"), QStringLiteral("0x0")}};
    find<QPushButton>(DexRangePage::recoverKey())->click();
    ASSERT_TRUE(waitUntil([&] { return page->state().idle() && !pendingSaved(); }));
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("The position transaction reverted.")));
    EXPECT_FALSE(find(DexRangePage::pendingPanelKey())->isVisible());
    EXPECT_TRUE(find(DexRangePage::withdrawKey(id(saved)))->isEnabled());
    session->answers.clear();

    // Confirmed: the minted id joins the saved positions with the pending record's members.
    const QJsonObject minted = contracts->fromMaker(contracts->positionManager,
                                                    contracts->mintCall(chain->maker, -100, 100, kRangeE18));
    const QString mintedId = id(BigInt(minted[QStringLiteral("logs")].toArray().at(0)[QStringLiteral("topics")]
                                           .toArray().at(3).toString().toStdString()));
    savePending(minted[QStringLiteral("transactionHash")].toString());
    open();
    EXPECT_EQ(page->state().notice().get(),
              std::optional<QString>(QStringLiteral("Recovered legacy position #") + mintedId +
                                     QStringLiteral(". You can withdraw both assets below.")));
    EXPECT_FALSE(pendingSaved());
    EXPECT_EQ(savedRecords().value(mintedId).toObject(),
              (QJsonObject{{QStringLiteral("hash"), minted[QStringLiteral("transactionHash")]},
                           {QStringLiteral("initial"), QStringLiteral("500")},
                           {QStringLiteral("id"), mintedId}}));
    EXPECT_NE(find(DexRangePage::cardKey(mintedId)), nullptr);
    EXPECT_TRUE(find(DexRangePage::withdrawKey(mintedId))->isEnabled());

    // Confirmed, but not the wallet's mint: the error stands beside the saved positions until the user
    // imports the id.
    const QJsonObject foreign = contracts->helper(contracts->positionManager,
                                                  contracts->mintCall(chain->maker, -50, 50, kRangeE18));
    const QString foreignId = id(BigInt(foreign[QStringLiteral("logs")].toArray().at(0)[QStringLiteral("topics")]
                                            .toArray().at(3).toString().toStdString()));
    savePending(foreign[QStringLiteral("transactionHash")].toString());
    open();
    EXPECT_EQ(error(), std::optional<QString>(QStringLiteral("Unexpected Range position receipt.")));
    EXPECT_EQ(page->positions().size(), 2);
    EXPECT_TRUE(find(DexRangePage::pendingPanelKey())->isVisible());
    EXPECT_FALSE(find(DexRangePage::withdrawKey(id(saved)))->isEnabled());
    importId(foreignId);
    EXPECT_EQ(error(), std::nullopt);
    EXPECT_FALSE(pendingSaved());
    EXPECT_FALSE(find(DexRangePage::pendingPanelKey())->isVisible());
    EXPECT_EQ(page->positions().size(), 3);
    EXPECT_TRUE(find(DexRangePage::withdrawKey(foreignId))->isEnabled());
    EXPECT_TRUE(find(DexRangePage::withdrawKey(id(saved)))->isEnabled());
}

TEST_F(DexRangePageChainTest, WithdrawBothApprovesThenWithdraws) {
    const BigInt nft = contracts->mint(chain->maker, -100, 100);
    saveRecords(QJsonObject{{id(nft), QJsonObject()}});
    open();
    ASSERT_EQ(page->positions().size(), 1);
    const RangePosition read = page->positions().front();
    contracts->fundPayout(read.kvnAmount, read.bnbAmount);
    pressAndConfirm(DexRangePage::withdrawKey(id(nft)));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(chain->node.receipt(sent.back())[QStringLiteral("to")].toString(), contracts->positionManager.toLower());
    EXPECT_EQ(page->positions().front().approved, contracts->exit.toLower());
    const BigInt kvnBefore = contracts->balance(contracts->kvn, chain->maker);
    pressAndConfirm(DexRangePage::withdrawKey(id(nft)));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(chain->node.receipt(sent.back())[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(contracts->balance(contracts->kvn, chain->maker) - kvnBefore, read.kvnAmount);
    EXPECT_EQ(page->unavailable(), QStringList{id(nft)});
}

TEST_F(DexRangePageChainTest, RussianTexts) {
    const BigInt nft = contracts->mint(chain->maker, -100, 100);
    saveRecords(QJsonObject{{id(nft), QJsonObject()}});
    open(true);
    EXPECT_EQ(page->title(), QStringLiteral("Старые Range LP"));
    const QStringList lines = texts(page.get());
    for (const char* text : {"Вывод старой ликвидности", "Ваши позиции Range", "Диапазон цены · BNB за KVN",
                             "Цена в пуле: 1", "Автовывод: выключен"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(find<QPushButton>(DexRangePage::withdrawKey(id(nft)))->text(), QStringLiteral("Вывести оба актива"));
}

TEST_F(DexRangePageChainTest, TheAutoWithdrawLineOfEachInstruction) {
    const qint64 later = chain->latestTimestamp() + 86400;
    const BigInt automatic = contracts->mint(chain->maker, -100, 100);
    contracts->registerFrom(chain->maker, automatic, later);
    contracts->fromMaker(contracts->positionManager,
                         test::abiCall("approve(address,uint256)", {test::addressValue(contracts->exit),
                                                                    qvcommon::abi::Value::integer(automatic)}));
    const BigInt expired = contracts->mint(chain->maker, -100, 100);
    contracts->registerFrom(chain->maker, expired, chain->latestTimestamp() - 1);
    const BigInt unapproved = contracts->mint(chain->maker, -100, 100);
    contracts->registerFrom(chain->maker, unapproved, later);
    const BigInt off = contracts->mint(chain->maker, -100, 100);
    saveRecords(QJsonObject{{id(automatic), QJsonObject()},
                            {id(expired), QJsonObject()},
                            {id(unapproved), QJsonObject()},
                            {id(off), QJsonObject()}});
    open();
    struct Case {
        BigInt nft;
        QString line;
        bool cancellable;
    };
    const Case cases[] = {
        {automatic, QStringLiteral("Auto-withdraw until: ") + dexDate(QStringLiteral("en"), later), true},
        {expired, QStringLiteral("Auto-withdraw: expired"), true},
        {unapproved, QStringLiteral("Auto-withdraw needs approval or renewal"), true},
        {off, QStringLiteral("Auto-withdraw: off"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QStringList lines = texts(find(DexRangePage::cardKey(id(c.nft))));
        EXPECT_EQ(lines.filter(QStringLiteral("Auto-withdraw")), QStringList{c.line});
        EXPECT_EQ(find(DexRangePage::cancelKey(id(c.nft))) != nullptr, c.cancellable);
    }
}

TEST_F(DexRangePageChainTest, TabWalksTheControlsInVisualOrder) {
    const BigInt nft = contracts->mint(chain->maker, -100, 100);
    contracts->registerFrom(chain->maker, nft, chain->latestTimestamp() + 86400);
    saveRecords(QJsonObject{{id(nft), QJsonObject()}});
    open();
    QWidget* start = find(DexRangePage::nftIdKey());
    ASSERT_NE(start, nullptr);
    QStringList names;
    int lastY = -1;
    for (QWidget* w = start; names.size() < 20; w = w->nextInFocusChain()) {
        if (w == start && !names.isEmpty())
            break;
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || !page->isAncestorOf(w))
            continue;
        const int y = w->mapTo(page.get(), QPoint(0, 0)).y();
        if (!names.isEmpty()) {
            EXPECT_GE(y, lastY) << w->objectName().toStdString();
        }
        lastY = y;
        names << w->objectName();
        if (w->objectName() == DexRangePage::cancelKey(id(nft)))
            break;
    }
    const QStringList expected{DexRangePage::nftIdKey(), DexRangePage::importKey(), DexRangePage::withdrawKey(id(nft)),
                               DexRangePage::cancelKey(id(nft))};
    QStringList ours;
    for (const QString& name : names)
        if (expected.contains(name))
            ours << name;
    EXPECT_EQ(ours, expected) << names.join(u' ').toStdString();
}

TEST_F(DexRangePageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    // Two cards (one with automatic withdrawal, one with a starting amount and a price inside its range),
    // a pending mint not mined yet, and one id that is no longer the wallet's.
    const BigInt automatic = contracts->mint(chain->maker, -100, 250);
    contracts->registerFrom(chain->maker, automatic, chain->latestTimestamp() + 30 * 86400);
    contracts->fromMaker(contracts->positionManager,
                         test::abiCall("approve(address,uint256)", {test::addressValue(contracts->exit),
                                                                    qvcommon::abi::Value::integer(automatic)}));
    const BigInt plain = contracts->mint(chain->maker, -1000, 500, kRangeE18 * 40);
    const BigInt given = contracts->mint(chain->helper, -100, 100);
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        saveRecords(QJsonObject{{id(automatic), QJsonObject()},
                                {id(plain), QJsonObject{{QStringLiteral("initial"), QStringLiteral("1000000000000000000")},
                                                        {QStringLiteral("kind"), QStringLiteral("rebase")}}},
                                {id(given), QJsonObject()}});
        savePending(QStringLiteral("0x") + QString(64, u'b'));
        open();
        page->resize(420, 2600);
        auto* tile = page->findChild<DexGroupTile*>(page->positionsKey() + QStringLiteral(".unavailable"));
        ASSERT_NE(tile, nullptr);
        tile->header()->click();
        ASSERT_TRUE(waitUntil([&] { return texts(tile).contains(QStringLiteral("NFT #") + id(given)); }));
        QApplication::processEvents();
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/dex_range_%1.png").arg(QLatin1String(name))));
        page.reset();
    }
}

TEST(DexRangeNetDecrease, PrintsTwoPlacesShortest) {
    struct Case {
        QJsonValue initial;
        int current;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {QStringLiteral("1000"), 980, QStringLiteral("2.0")},  {1000, 980, QStringLiteral("2.0")},
        {QStringLiteral("1000"), 975, QStringLiteral("2.5")},  {QStringLiteral("10000"), 9997, QStringLiteral("0.03")},
        {QStringLiteral("1000"), 1100, QStringLiteral("-10.0")}, {QStringLiteral("1000"), 1000, QStringLiteral("0.0")},
        {QStringLiteral("0"), 10, std::nullopt},               {QStringLiteral("abc"), 10, std::nullopt},
        {QJsonValue(), 10, std::nullopt},
    };
    for (const Case& c : cases) {
        QJsonObject record;
        if (!c.initial.isNull())
            record.insert(QStringLiteral("initial"), c.initial);
        EXPECT_EQ(rangeNetDecrease(record, c.current), c.shown) << c.current;
    }
}

} // namespace
} // namespace qv
