// The programme page over ganache with the programme contract and its tokens: the snapshot as the page
// shows it (unknown as "—" until read), the enrollment card for a wallet that is not a member, a
// registration and a deposit mined from the page one press at a time, the pending and declined sends,
// and a failed refresh after a confirmed transaction. Sends go out as the node's unlocked maker account,
// where the wallet's own send would sign.

#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/corvane_page_section_pieces.h"

#include "kit_themed_test.h"
#include "programme_test_chain.h"
#include "pull_gesture.h"
#include "wait_until.h"

#include "corvane/corvane_exception.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using programme::CorvanePage;
using programme::CorvanePageArguments;
using test::dollars;
using test::runTask;
using test::waitUntil;

// The visit's send as the node's unlocked maker; it keeps the hash as the pending transaction.
class SendingSession : public test::NodeSession {
public:
    SendingSession(const QString& hostPort, QString maker, test::GanacheNode* node)
        : NodeSession(hostPort, maker), m_node(node), m_from(std::move(maker)) {}
    int sends = 0;
    std::function<void()> afterSend;
    QCoro::Task<QString> send(CorvaneCall call) override {
        ++sends;
        QJsonObject tx{{QString::fromLatin1("from"), m_from},
                       {QString::fromLatin1("to"), call.to},
                       {QString::fromLatin1("data"), call.data},
                       {QString::fromLatin1("gas"), QString::fromLatin1("0x4c4b40")}};
        if (call.value)
            tx.insert(QString::fromLatin1("value"), hexQuantity(*call.value));
        QString hash = m_node->rpc(QString::fromLatin1("eth_sendTransaction"), {tx}).toString();
        pending = hash;
        if (afterSend)
            afterSend();
        co_return hash;
    }

private:
    test::GanacheNode* m_node;
    QString m_from;
};

class CorvanePageChainTest : public test::ProgrammeChainTest {
protected:
    void SetUp() override {
        test::ProgrammeChainTest::SetUp();
        themes.loadThemePreferences(*prefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        themes.setTheme(ThemeList::lightTheme());
        sending = std::make_shared<SendingSession>(QString::fromStdString(relay->address()), chain->maker,
                                                   &chain->node);
        client = std::make_shared<CorvaneClient>(sending);
    }

    std::unique_ptr<CorvanePage> open(bool russian = false) {
        CorvanePageArguments arguments;
        arguments.client = client;
        arguments.russian = russian;
        arguments.authorize = [this]() -> QCoro::Task<bool> {
            ++authorizations;
            co_return authorizeAnswer;
        };
        if (!realDialog)
            arguments.confirm = [this](QString title, QString body, QString, QString) -> QCoro::Task<bool> {
                dialogs.push_back(title + QLatin1Char('\n') + body);
                if (whileConfirming)
                    whileConfirming();
                co_return confirmAnswer;
            };
        auto page = std::make_unique<CorvanePage>(std::move(arguments));
        page->resize(440, 900);
        page->show();
        return page;
    }
    template <class W = QLabel> W* child(CorvanePage& page, const QString& key) {
        return page.findChild<W*>(key);
    }
    QString shown(CorvanePage& page, const QString& key) {
        QLabel* label = child(page, key);
        return label ? label->text() : QStringLiteral("(missing)");
    }
    static bool settled(CorvanePage& page) { return !page.busy() && !page.loading(); }
    void press(CorvanePage& page, const QString& key) {
        auto* button = child<QPushButton>(page, key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        ASSERT_TRUE(page.busy());
        ASSERT_TRUE(waitUntil([&] { return settled(page); }, 60000));
    }

    std::unique_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    std::shared_ptr<SendingSession> sending;
    std::vector<QString> dialogs;
    bool confirmAnswer = true;
    // The kit's alert over the page instead of the recorded answer.
    bool realDialog = false;
    bool authorizeAnswer = true;
    // Runs while the confirm dialog is open, the page busy with its operation.
    std::function<void()> whileConfirming;
    int authorizations = 0;
};

TEST_F(CorvanePageChainTest, TheHeaderAndSectionsShowTheSnapshotAndSwitchingNeverReloads) {
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(125));
    c().setMemberValue("committedCapitalUsd", chain->maker, dollars(3000));
    c().setMemberValue("memberRank", chain->maker, 3);
    c().setMemberValue("sponsoredVolumeUsd", chain->maker, dollars(4200));
    auto page = open();
    // Unknown until read, never 0.
    EXPECT_TRUE(page->loading());
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_header_available")), QStringLiteral("—"));
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_header_principal")), QStringLiteral("—"));
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    ASSERT_NE(page->snapshot(), nullptr) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_header_available")), usd(dollars(125)));
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_header_principal")), usd(dollars(3000)));
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_balance_usdt")), QStringLiteral("10000"));
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_minimum_withdrawal")), usd(dollars(10)));
    EXPECT_FALSE(child<QWidget>(*page, QStringLiteral("corvane_enrollment"))->isVisible());
    EXPECT_TRUE(child<QPushButton>(*page, QStringLiteral("corvane_collect"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_claim_bnb"))->isEnabled());

    const qsizetype reads = sending->calls.size();
    struct Tab {
        const char* name;
        const char* section;
    };
    for (const Tab& tab : {Tab{"Deposit", "corvane_deposit"}, Tab{"Positions", "corvane_positions"},
                           Tab{"Network", "corvane_network"}, Tab{"Overview", "corvane_overview"}}) {
        child<QPushButton>(*page, CorvanePage::tabKey(tab.name))->click();
        EXPECT_TRUE(child<QWidget>(*page, QString::fromLatin1(tab.section))->isVisible()) << tab.name;
        EXPECT_TRUE(child<QPushButton>(*page, CorvanePage::tabKey(tab.name))->isChecked()) << tab.name;
    }
    // Pressing the chosen tab again keeps it chosen.
    child<QPushButton>(*page, CorvanePage::tabKey("Overview"))->click();
    EXPECT_TRUE(child<QPushButton>(*page, CorvanePage::tabKey("Overview"))->isChecked());
    EXPECT_EQ(sending->calls.size(), reads);
    child<QPushButton>(*page, CorvanePage::tabKey("Positions"))->click();
    EXPECT_EQ(child<QLabel>(*page, QStringLiteral("corvane_positions_none"))->text(),
              QStringLiteral("No positions on this page."));
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_positions_page")), QStringLiteral("1 / 1"));
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_positions_next"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_positions_previous"))->isEnabled());
    child<QPushButton>(*page, CorvanePage::tabKey("Network"))->click();
    // The default sponsor shows no sponsor line; a member copies the link.
    EXPECT_EQ(child<QLabel>(*page, QStringLiteral("corvane_sponsor_line")), nullptr);
    EXPECT_NE(child<QPushButton>(*page, QStringLiteral("corvane_copy_referral")), nullptr);
}

TEST_F(CorvanePageChainTest, TheTabsStandTwoARowBelowThreeHundredAndFourAbove) {
    struct Case {
        int width;
        int expected;
    };
    for (const Case& c : {Case{299, (299 - 14) / 2}, Case{300, (300 - 14) / 4}, Case{440, (440 - 14) / 4}})
        EXPECT_EQ(programme::corvaneTabWidth(c.width, 1), c.expected) << c.width;
    // A larger text scale counts the width in its own units.
    EXPECT_EQ(programme::corvaneTabWidth(400, 1.5), (400 - 14) / 2);
    EXPECT_EQ(programme::corvaneDate(0).size(), 16);
    // An odd width below 300 keeps two a row: the third tab on the second row, none over another.
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    auto* row = child<QWidget>(*page, QStringLiteral("corvane_switcher"));
    for (const int width : {285, 286}) {
        row->resize(width, row->heightForWidth(width));
        const QRect first = child<QPushButton>(*page, CorvanePage::tabKey("Overview"))->geometry();
        const QRect second = child<QPushButton>(*page, CorvanePage::tabKey("Deposit"))->geometry();
        const QRect third = child<QPushButton>(*page, CorvanePage::tabKey("Positions"))->geometry();
        EXPECT_GT(third.top(), first.bottom()) << width;
        EXPECT_FALSE(first.intersects(second)) << width;
    }
}

// Each tab carries its own icon in its text's colour, the chosen tab's ink or the accent, and still shows its
// whole text beside it at 440 and 320 logical pixels in both languages; each plan tile's glyph is the layers
// icon drawn in the plan's colour.
TEST_F(CorvanePageChainTest, TheTabsAndPlanTilesCarryTheirIconsInTheirColours) {
    const struct {
        const char* tab;
        const char* icon;
    } tabs[] = {{"Overview", "dashboard"}, {"Deposit", "add-circle"}, {"Positions", "layers"}, {"Network", "tree"}};
    // Every painted pixel of the icon has the colour, and some are painted.
    const auto drawnIn = [](const QIcon& icon, const QColor& color) {
        const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 128)
                    continue;
                ++painted;
                if (std::abs(pixel.red() - color.red()) > 2 || std::abs(pixel.green() - color.green()) > 2 ||
                    std::abs(pixel.blue() - color.blue()) > 2)
                    return false;
            }
        return painted > 20;
    };
    const struct {
        bool russian;
        int width;
    } shots[] = {{false, 440}, {true, 440}, {false, 320}, {true, 320}};
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.width);
        SCOPED_TRACE(shot.russian ? "ru" : "en");
        auto page = open(shot.russian);
        page->resize(shot.width, 900);
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
        const CorvaneColors colors = CorvaneColors::current();
        for (const char* chosen : {"Overview", "Network"}) {
            child<QPushButton>(*page, CorvanePage::tabKey(chosen))->click();
            for (const auto& t : tabs) {
                SCOPED_TRACE(t.tab);
                auto* tab = child<QPushButton>(*page, CorvanePage::tabKey(t.tab));
                ASSERT_NE(tab, nullptr);
                EXPECT_EQ(tab->property("corvaneIcon").toString(), QString::fromLatin1(t.icon));
                const bool selected = qstrcmp(chosen, t.tab) == 0;
                EXPECT_TRUE(drawnIn(tab->icon(), selected ? colors.accentInk() : colors.accent())) << chosen;
                // Icon and text within the tab: nothing of either cut.
                EXPECT_TRUE(waitUntil([&] { return tab->sizeHint().width() <= tab->width(); }, 5000))
                    << tab->sizeHint().width() << " > " << tab->width();
            }
        }
        child<QPushButton>(*page, CorvanePage::tabKey("Deposit"))->click();
        const struct {
            const char* tile;
            QColor color;
        } plans[] = {{"corvane_plan_gamma", colors.accent()},
                     {"corvane_plan_beta", colors.lavender()},
                     {"corvane_plan_alpha", colors.peach()}};
        for (const auto& plan : plans) {
            SCOPED_TRACE(plan.tile);
            auto* tile = child<QPushButton>(*page, QString::fromLatin1(plan.tile));
            ASSERT_NE(tile, nullptr);
            auto* glyph = dynamic_cast<programme::PieceGlyph*>(
                tile->findChild<CorvaneGlyph*>(QStringLiteral("corvane_plan_glyph")));
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->icon(), QStringLiteral("layers"));
            EXPECT_EQ(glyph->color(), plan.color);
            // The icon is drawn on its square (the square alone is the colour at 10 %): its lines are in the
            // plan's own colour.
            const QImage drawn = glyph->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            int inColour = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor pixel = drawn.pixelColor(x, y);
                    inColour += pixel.alpha() > 200 && std::abs(pixel.red() - plan.color.red()) < 40 &&
                                std::abs(pixel.green() - plan.color.green()) < 40 &&
                                std::abs(pixel.blue() - plan.color.blue()) < 40;
                }
            EXPECT_GT(inColour, 20);
        }
    }
}

// The confirmation dialog over the page shows the fee in bold and the wallet's and the contract's addresses in
// one text that the mouse and the keyboard select, its "0x" drawn as typed; cancelling it sends nothing.
TEST_F(CorvanePageChainTest, TheConfirmDialogShowsBothAddressesSelectableAsTyped) {
    join();
    realDialog = true;
    const struct {
        bool russian;
        int width;
        bool dark;
        const char* from;
        const char* contract;
        const char* shot;
    } cases[] = {
        {false, 440, false, "From: ", "Contract: ", "corvane_programme_confirm_en_440_light.png"},
        {true, 320, false, "От: ", "Контракт: ", "corvane_programme_confirm_ru_320_light.png"},
        {false, 320, true, "From: ", "Contract: ", "corvane_programme_confirm_en_320_dark.png"},
        {true, 440, true, "От: ", "Контракт: ", "corvane_programme_confirm_ru_440_dark.png"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shot);
        themes.setTheme(k.dark ? ThemeList::darkTheme() : ThemeList::lightTheme());
        auto page = open(k.russian);
        page->resize(k.width, 900);
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
        child<QPushButton>(*page, CorvanePage::tabKey("Deposit"))->click();
        child<QLineEdit>(*page, QStringLiteral("corvane_deposit_amount"))->setText(QStringLiteral("100"));
        child<QPushButton>(*page, QStringLiteral("corvane_review_deposit"))->click();
        QLabel* accounts = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            accounts = page->findChild<QLabel*>(QStringLiteral("corvane_confirm_accounts"));
            return accounts && accounts->isVisible();
        }, 30000));
        // The first step approves the programme to take the USDT: the token is the contract. The addresses
        // may break anywhere (invisible break opportunities).
        const QString expected =
            QString::fromUtf8(k.from) + chain->maker + QLatin1Char('\n') + QString::fromUtf8(k.contract) + c().usdt;
        EXPECT_EQ(QString(accounts->text()).remove(QChar(0x200B)), expected);
        EXPECT_EQ(accounts->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard),
                  Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        EXPECT_TRUE(accounts->font().styleStrategy() & QFont::PreferNoShaping);
        // The whole text shown inside the dialog's scrolling body: not wider than its viewport, not lower than
        // its lines need; so is every other line of the body.
        QScrollArea* area = nullptr;
        for (QWidget* up = accounts->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(area, nullptr);
        const auto inside = [&](QLabel* label) {
            return label->mapTo(area->viewport(), QPoint(label->width(), 0)).x() <= area->viewport()->width() &&
                   label->height() >= label->heightForWidth(label->width());
        };
        EXPECT_TRUE(waitUntil([&] {
            const QList<QLabel*> labels = area->widget()->findChildren<QLabel*>();
            return std::all_of(labels.begin(), labels.end(), inside);
        }, 5000)) << accounts->width() << " in " << area->viewport()->width();
        auto* fee = page->findChild<QLabel*>(QStringLiteral("corvane_confirm_fee"));
        ASSERT_NE(fee, nullptr);
        EXPECT_TRUE(fee->text().endsWith(QStringLiteral(" BNB"))) << fee->text().toStdString();
        EXPECT_TRUE(fee->font().bold());
        EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("corvane_confirm_description"))->text().isEmpty());
        const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(accounts->window()->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(k.shot)));
        }
        // Selected by keyboard: the whole text.
        accounts->setFocus();
        ASSERT_TRUE(waitUntil([&] { return accounts->hasFocus(); }, 5000));
        QTest::keyClick(accounts, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(accounts->selectedText().remove(QChar(0x200B)),
                  QString(expected).replace(QLatin1Char('\n'), QChar(QChar::ParagraphSeparator)));
        // Copied, the addresses are exactly what they are.
        QTest::keyClick(accounts, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == expected; }, 5000))
            << QGuiApplication::clipboard()->text().toStdString();
        page->findChild<QPushButton*>(QStringLiteral("corvane_dialog_cancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
        EXPECT_EQ(page->status(),
                  k.russian ? QStringLiteral("Операция отменена") : QStringLiteral("Operation cancelled"));
    }
    EXPECT_EQ(sending->sends, 0);
}

// At 320 logical pixels in Russian a section's long button (the deposit's, the network's referral link)
// wraps instead of widening the list: every shown piece of the section ends left of the vertical scroll bar,
// and the button still shows its whole text.
TEST_F(CorvanePageChainTest, InRussianAtThreeHundredAndTwentyTheLongButtonsStayLeftOfTheScrollBar) {
    join();
    const struct {
        const char* tab;
        const char* section;
        const char* button;
        const char* text;
        const char* shot;
    } cases[] = {
        {"Deposit", "corvane_deposit", "corvane_review_deposit", "Рассчитать / продолжить депозит",
         "corvane_deposit_ru_320.png"},
        {"Network", "corvane_network", "corvane_copy_referral", "Копировать реферальную ссылку",
         "corvane_network_ru_320.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        auto page = open(true);
        // Tall enough content for the vertical scroll bar.
        page->resize(320, 480);
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
        child<QPushButton>(*page, CorvanePage::tabKey(c.tab))->click();
        QWidget* list = child<QWidget>(*page, QStringLiteral("corvane_list"));
        ASSERT_NE(list, nullptr);
        QWidget* viewport = list->parentWidget();
        auto* section = child<QWidget>(*page, QString::fromLatin1(c.section));
        auto* button = child<QPushButton>(*page, QString::fromLatin1(c.button));
        ASSERT_NE(section, nullptr);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(waitUntil([&] { return section->isVisible() && button->isVisible(); }, 5000));
        // The widest right edge of what the section shows, in the viewport.
        const auto rightmost = [&] {
            int right = section->mapTo(viewport, QPoint(section->width() - 1, 0)).x();
            for (QWidget* w : section->findChildren<QWidget*>())
                if (w->isVisibleTo(page.get()))
                    right = std::max(right, w->mapTo(viewport, QPoint(w->width() - 1, 0)).x());
            return right;
        };
        auto* bar = qobject_cast<QScrollArea*>(viewport->parentWidget())->verticalScrollBar();
        const bool fits = waitUntil(
            [&] {
                return bar->isVisible() && list->width() <= viewport->width() &&
                       list->minimumSizeHint().width() <= viewport->width() && rightmost() < viewport->width();
            },
            5000);
        EXPECT_TRUE(fits) << "bar " << bar->isVisible() << ", list " << list->width() << " (at least "
                          << list->minimumSizeHint().width() << "), rightmost " << rightmost() << ", viewport "
                          << viewport->width();
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        // Its text not squeezed: as wide as its longest word needs and as tall as its lines.
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
        EXPECT_GE(button->height(), button->heightForWidth(button->width()));
        // The card around the button, for a person to look at (SHOTS_DIR).
        const QString shots = qEnvironmentVariable("SHOTS_DIR");
        if (!shots.isEmpty()) {
            bar->setValue(button->mapTo(list, QPoint(0, 0)).y() - viewport->height() / 2);
            EXPECT_TRUE(page->grab().save(QDir(shots).filePath(QString::fromLatin1(c.shot))));
        }
    }
}

TEST_F(CorvanePageChainTest, AWalletThatIsNoMemberRegistersUnderItsSponsorFromTheCard) {
    const QString sponsor = QStringLiteral("0x00000000000000000000000000000000000000bb");
    c().setMember(sponsor, c().root);
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    ASSERT_NE(page->snapshot(), nullptr) << page->error().value_or(QString()).toStdString();
    EXPECT_TRUE(child<QWidget>(*page, QStringLiteral("corvane_enrollment"))->isVisible());
    for (const char* key : {"corvane_collect", "corvane_review_withdrawal", "corvane-withdraw-max"})
        EXPECT_FALSE(child<QPushButton>(*page, QString::fromLatin1(key))->isEnabled()) << key;
    child<QLineEdit>(*page, QStringLiteral("corvane_sponsor"))
        ->setText(QStringLiteral("https://corvane.test/dapp/?invite=") + sponsor);
    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_register")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(page->status(), QStringLiteral("Transaction confirmed"));
    EXPECT_EQ(sending->sends, 1);
    EXPECT_EQ(authorizations, 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs.front().startsWith(QStringLiteral("Confirm Corvane transaction\n")));
    EXPECT_TRUE(dialogs.front().contains(QStringLiteral("BNB Smart Chain • 56")));
    EXPECT_TRUE(dialogs.front().contains(QStringLiteral("Contract: ") + c().programme));
    ASSERT_NE(page->snapshot(), nullptr);
    EXPECT_TRUE(page->snapshot()->flag(QStringLiteral("isMember")));
    EXPECT_EQ(page->snapshot()->address().toLower(), sponsor);
    EXPECT_FALSE(child<QWidget>(*page, QStringLiteral("corvane_enrollment"))->isVisible());
    EXPECT_TRUE(page->latestHash().has_value());
    EXPECT_EQ(child<QLabel>(*page, QStringLiteral("corvane_latest_hash"))->text(), *page->latestHash());
    // A sponsor that is not the default one is shown.
    child<QPushButton>(*page, CorvanePage::tabKey("Network"))->click();
    ASSERT_NE(child<QLabel>(*page, QStringLiteral("corvane_sponsor_line")), nullptr);
    EXPECT_TRUE(child<QLabel>(*page, QStringLiteral("corvane_sponsor_line"))->text().endsWith(sponsor,
                                                                                              Qt::CaseInsensitive));
}

TEST_F(CorvanePageChainTest, TheDepositButtonApprovesThenOpensThePositionOnePressEach) {
    join();
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    child<QPushButton>(*page, CorvanePage::tabKey("Deposit"))->click();
    child<QPushButton>(*page, QStringLiteral("corvane_plan_beta"))->click();
    child<QLineEdit>(*page, QStringLiteral("corvane_deposit_amount"))->setText(QStringLiteral("100"));
    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_review_deposit")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(page->status(),
              QStringLiteral("USDT allowance updated. Press the deposit button again; the position is not open yet."));
    // The feedback stands under the deposit button.
    EXPECT_TRUE(child<QWidget>(*page, QStringLiteral("corvane_deposit"))
                    ->isAncestorOf(child<QWidget>(*page, QStringLiteral("corvane_feedback"))));
    EXPECT_EQ(child<QLineEdit>(*page, QStringLiteral("corvane_deposit_amount"))->text(), QStringLiteral("100"));
    EXPECT_TRUE(child<QPushButton>(*page, QStringLiteral("corvane_plan_beta"))->isChecked());

    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_review_deposit")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(page->status(), QStringLiteral("Deposit confirmed. Your position is open."));
    EXPECT_EQ(sending->sends, 2);
    EXPECT_EQ(tokenBalance(c().usdt, chain->maker), dollars(9900));
    ASSERT_NE(page->snapshot(), nullptr);
    EXPECT_EQ(page->snapshot()->number(QStringLiteral("lotCount")), 1);
    child<QPushButton>(*page, CorvanePage::tabKey("Positions"))->click();
    EXPECT_EQ(child<QLabel>(*page, QStringLiteral("corvane_positions_none")), nullptr);
    auto* card = child<QWidget>(*page, QStringLiteral("corvane_position_0"));
    ASSERT_NE(card, nullptr);
    bool titled = false;
    for (QLabel* label : card->findChildren<QLabel*>())
        titled = titled || label->text() == QStringLiteral("#1 • Beta");
    EXPECT_TRUE(titled);
    // Not matured yet: active, and FRLP cannot be entered.
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_frlp_enter_0"))->isEnabled());
}

TEST_F(CorvanePageChainTest, APendingTransactionOrADeclineSendsNothing) {
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(50));
    struct Case {
        const char* name;
        bool pending, confirm, authorize;
        const char* error;
        const char* status;
    };
    for (const Case& k : {Case{"pending", true, true, true, "Check the pending transaction before sending another.", nullptr},
                          Case{"dialog declined", false, false, true, nullptr, "Operation cancelled"},
                          Case{"authorisation refused", false, true, false, nullptr, "Operation cancelled"}}) {
        sending->pending = k.pending ? std::optional<QString>(QStringLiteral("0x") + QString(64, QLatin1Char('1')))
                                     : std::nullopt;
        confirmAnswer = k.confirm;
        authorizeAnswer = k.authorize;
        dialogs.clear();
        auto page = open();
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000)) << k.name;
        child<QLineEdit>(*page, QStringLiteral("corvane_withdraw_amount"))->setText(QStringLiteral("20"));
        ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_review_withdrawal"))) << k.name;
        EXPECT_EQ(page->error(), k.error ? std::optional<QString>(QString::fromUtf8(k.error)) : std::nullopt) << k.name;
        EXPECT_EQ(page->status(), k.status ? std::optional<QString>(QString::fromUtf8(k.status)) : std::nullopt)
            << k.name;
        EXPECT_EQ(dialogs.empty(), k.pending) << k.name;
        EXPECT_EQ(sending->sends, 0) << k.name;
        EXPECT_EQ(page->snapshot()->number(QStringLiteral("claimableUsd")), dollars(50)) << k.name;
    }
}

TEST_F(CorvanePageChainTest, AFailedRefreshAfterAConfirmedTransactionKeepsTheStatusAndTheHash) {
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(50));
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    // Once sent, the node stops knowing the programme's code: the refresh after the receipt fails.
    sending->afterSend = [this] { sending->answers[QStringLiteral("eth_getCode")] = QStringLiteral("0x"); };
    child<QLineEdit>(*page, QStringLiteral("corvane_withdraw_amount"))->setText(QStringLiteral("20"));
    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_review_withdrawal")));
    EXPECT_EQ(sending->sends, 1);
    EXPECT_EQ(page->status(), QStringLiteral("Transaction confirmed"));
    EXPECT_EQ(page->error(), QStringLiteral("Refresh required. Check the connection."));
    EXPECT_EQ(page->snapshot(), nullptr);
    ASSERT_TRUE(page->latestHash().has_value());
    EXPECT_TRUE(child<QWidget>(*page, QStringLiteral("corvane_latest"))->isVisible());
    EXPECT_TRUE(child<QPushButton>(*page, QStringLiteral("corvane_retry"))->isVisible());
    EXPECT_EQ(shown(*page, QStringLiteral("corvane_header_available")), QStringLiteral("—"));
}

// The desktop's pull at the top of the list, or F5.
void pullDown(CorvanePage& page, bool key) {
    if (key) {
        QTest::keyClick(&page, Qt::Key_F5);
        return;
    }
    auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("corvane_scroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->minimum());
    test::pullDown(scroll);
}

TEST_F(CorvanePageChainTest, PullingTheListDownReloadsUnlessAnOperationRuns) {
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(50));
    for (const bool key : {false, true}) {
        const char* trigger = key ? "F5" : "wheel pull";
        auto page = open();
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000)) << trigger;
        ASSERT_EQ(page->snapshot()->number(QStringLiteral("claimableUsd")), dollars(50)) << trigger;

        // Busy: the pull ends with nothing started.
        confirmAnswer = false;
        bool reloadedWhileBusy = true;
        whileConfirming = [&] {
            EXPECT_TRUE(page->busy()) << trigger;
            pullDown(*page, key);
            reloadedWhileBusy = page->loading();
        };
        child<QLineEdit>(*page, QStringLiteral("corvane_withdraw_amount"))->setText(QStringLiteral("20"));
        ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_review_withdrawal"))) << trigger;
        whileConfirming = nullptr;
        EXPECT_FALSE(reloadedWhileBusy) << trigger;
        EXPECT_EQ(page->status(), QStringLiteral("Operation cancelled")) << trigger;

        // Idle: the pull reads the programme again.
        c().setMemberValue("claimableUsd", chain->maker, dollars(60));
        ASSERT_NO_FATAL_FAILURE(pullDown(*page, key)) << trigger;
        EXPECT_TRUE(page->loading()) << trigger;
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000)) << trigger;
        ASSERT_NE(page->snapshot(), nullptr) << trigger;
        EXPECT_EQ(page->snapshot()->number(QStringLiteral("claimableUsd")), dollars(60)) << trigger;
        c().setMemberValue("claimableUsd", chain->maker, dollars(50));
    }
}

TEST_F(CorvanePageChainTest, RussianTextsWithTheRussianLanguage) {
    join();
    c().send(c().programme, "setSuspended(address,bool)",
             {test::addressArg(chain->maker), qvcommon::abi::Value::boolean(true)});
    auto page = open(true);
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    ASSERT_NE(page->snapshot(), nullptr) << page->error().value_or(QString()).toStdString();
    EXPECT_TRUE(child<QLabel>(*page, QStringLiteral("corvane_suspended"))->isVisible());
    EXPECT_EQ(child<QLabel>(*page, QStringLiteral("corvane_suspended"))->text(),
              QStringLiteral("Аккаунт Corvane приостановлен."));
    EXPECT_FALSE(child<QWidget>(*page, QStringLiteral("corvane_enrollment"))->isVisible());
    EXPECT_EQ(child<QPushButton>(*page, CorvanePage::tabKey("Overview"))->text(), QStringLiteral("Обзор"));
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_collect"))->isEnabled());
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(CorvanePageChainTest, CollectingYieldGoesBatchByBatchAndADeclineStopsTheLoop) {
    join();
    // Two batches of two positions and one of one, 12, 11 and 30 dollars; the grants are not due.
    for (const long long due : {6, 6, 5, 6, 30})
        c().addLot(chain->maker, dollars(100), 1700000000, 0, 0, true, dollars(due));
    c().setConstant("HARVEST_BATCH_LIMIT", 2);
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    std::vector<QString> statuses;
    sending->onCall = [&](const QString&) {
        if (page->status() && (statuses.empty() || statuses.back() != *page->status()))
            statuses.push_back(*page->status());
    };
    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_collect")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(sending->sends, 3);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), QStringLiteral("Collecting yield 2/3")), statuses.end());
    EXPECT_EQ(page->snapshot()->number(QStringLiteral("claimableUsd")), dollars(53));

    // Due again (two batches of 12 and one of 6, below the minimum), and the second dialog declined: the
    // first batch stays collected, the rest is not sent.
    for (int id = 0; id < 5; ++id)
        c().send(c().programme, "setLotDue(address,uint256,uint256)",
                 {test::addressArg(chain->maker), test::amountArg(id), test::amountArg(dollars(6))});
    dialogs.clear();
    sending->sends = 0;
    page->findChild<QPushButton*>(QStringLiteral("corvane_refresh"))->click();
    ASSERT_TRUE(page->loading());
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    sending->afterSend = [&] { confirmAnswer = false; };
    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_collect")));
    EXPECT_EQ(sending->sends, 1);
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(page->status(), QStringLiteral("Operation cancelled"));
    EXPECT_EQ(page->snapshot()->number(QStringLiteral("claimableUsd")), dollars(53 + 12));
}

TEST_F(CorvanePageChainTest, HolderRewardsAreClaimedWithoutMembershipAndCreditIsWithdrawnInEitherAsset) {
    c().send(c().tracker, "setDividends(address,uint256)",
             {test::addressArg(chain->maker), test::amountArg(BigInt("123456789012345678"))},
             QStringLiteral("0x1bc16d674ec80000"));
    {
        auto page = open();
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
        EXPECT_EQ(child(*page, QStringLiteral("corvane_bnb_rewards"))->text(), QStringLiteral("0.123456789 BNB"));
        EXPECT_FALSE(page->snapshot()->flag(QStringLiteral("isMember")));
        ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_claim_bnb")));
        EXPECT_EQ(page->status(), QStringLiteral("Transaction confirmed"));
        EXPECT_EQ(page->snapshot()->number(QStringLiteral("bnbRewards")), 0);
        EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_claim_bnb"))->isEnabled());
    }
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(50));
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    struct Withdrawal {
        const char* chip;
        bool inToken;
        QString token;
    };
    BigInt credit = dollars(50);
    for (const Withdrawal& w : {Withdrawal{"corvane_withdraw_kvn", true, c().kvn},
                                Withdrawal{"corvane_withdraw_usdt", false, c().usdt}}) {
        child<QPushButton>(*page, QString::fromLatin1(w.chip))->click();
        EXPECT_TRUE(child<QPushButton>(*page, QString::fromLatin1(w.chip))->isChecked()) << w.chip;
        child<QLineEdit>(*page, QStringLiteral("corvane_withdraw_amount"))->setText(QStringLiteral("20"));
        const WithdrawalQuote shown = runTask(client->withdrawalQuote(QStringLiteral("20"), w.inToken));
        const BigInt before = tokenBalance(w.token, chain->maker);
        ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_review_withdrawal")));
        EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
        EXPECT_EQ(page->status(), QStringLiteral("Transaction confirmed")) << w.chip;
        EXPECT_GE(tokenBalance(w.token, chain->maker) - before, shown.minimumReceived) << w.chip;
        credit -= dollars(20);
        EXPECT_EQ(page->snapshot()->number(QStringLiteral("claimableUsd")), credit) << w.chip;
    }
    // MAX puts the whole remaining credit in.
    child<QPushButton>(*page, QStringLiteral("corvane-withdraw-max"))->click();
    EXPECT_EQ(child<QLineEdit>(*page, QStringLiteral("corvane_withdraw_amount"))->text(), units(credit, 18, 18));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST_F(CorvanePageChainTest, AGrantIsActivatedAndAMaturedPositionEntersFrlpAndPaysItsBnbFromThePage) {
    join();
    c().setMemberValue("depositedLifetimeUsd", chain->maker, dollars(1000));
    c().setMemberValue("availableGrantVolumeUsd", chain->maker, dollars(1000));
    c().addLot(chain->maker, dollars(500), 1000, 0, 0, true, 0); // long matured
    c().addLot(chain->maker, dollars(500), 1000, 0, 1, false, 0); // closed
    c().send(c().gateway, "setState(bool,bool)",
             {qvcommon::abi::Value::boolean(true), qvcommon::abi::Value::boolean(false)});
    c().send(c().gateway, "setApplication(address)", {test::addressArg(c().programme)});
    auto page = open();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    child<QPushButton>(*page, CorvanePage::tabKey("Positions"))->click();
    const auto badge = [&](const QString& card, const QString& key) {
        QWidget* holder = child<QWidget>(*page, card);
        QWidget* shown = holder ? holder->findChild<QWidget*>(key) : nullptr;
        QLabel* text = shown ? shown->findChild<QLabel*>() : nullptr;
        return text ? text->text() : QStringLiteral("(missing)");
    };
    EXPECT_EQ(badge(QStringLiteral("corvane_position_0"), QStringLiteral("corvane_position_state")), QStringLiteral("Matured"));
    EXPECT_EQ(badge(QStringLiteral("corvane_position_1"), QStringLiteral("corvane_position_state")), QStringLiteral("Closed"));
    EXPECT_EQ(child<QPushButton>(*page, QStringLiteral("corvane_frlp_enter_1")), nullptr);
    // Army (1000) qualifies; Corvane (5000) lacks direct volume, its bar a fifth full.
    EXPECT_EQ(badge(QStringLiteral("corvane_grant_2"), QStringLiteral("corvane_grant_state")), QStringLiteral("Awaiting activation"));
    EXPECT_FALSE(child<QPushButton>(*page, QStringLiteral("corvane_grant_activate_1"))->isEnabled());
    std::vector<int> bars;
    for (QProgressBar* bar : child<QWidget>(*page, QStringLiteral("corvane_grant_1"))->findChildren<QProgressBar*>())
        bars.push_back(bar->value());
    EXPECT_EQ(bars, (std::vector<int>{1000, 200}));

    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_grant_activate_2")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    // Activated now: its term runs from this block.
    EXPECT_EQ(badge(QStringLiteral("corvane_grant_2"), QStringLiteral("corvane_grant_state")), QStringLiteral("Active"));
    EXPECT_EQ(page->snapshot()->number(QStringLiteral("grantVolumeUsedUsd")), dollars(1000));

    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_frlp_enter_0")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(tokenBalance(c().kvn, c().gateway), dollars(25));
    EXPECT_EQ(child<QPushButton>(*page, QStringLiteral("corvane_frlp_withdraw_0")), nullptr);

    const BigInt accrued("1500000000000000000");
    c().setPosition(chain->maker, 0, {dollars(25), dollars(25), 0, accrued, 0, 0, 0, 0, 0, 0}, true, false, accrued);
    page->findChild<QPushButton*>(QStringLiteral("corvane_refresh"))->click();
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    const BigInt before = bnbBalance(chain->maker);
    ASSERT_NO_FATAL_FAILURE(press(*page, QStringLiteral("corvane_frlp_withdraw_0")));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_GT(bnbBalance(chain->maker), before);
    EXPECT_EQ(bnbBalance(c().gateway), 0);
    EXPECT_EQ(child<QPushButton>(*page, QStringLiteral("corvane_frlp_withdraw_0")), nullptr);
}

// Pictures for a person to look at (QV_ROAD_SHOTS), in the light theme: each section with data in English at
// 440 and in Russian at 320, and a suspended account in Russian, each taken once the page is laid out.
TEST_F(CorvanePageChainTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(125));
    c().setMemberValue("committedCapitalUsd", chain->maker, dollars(3000));
    c().setMemberValue("memberRank", chain->maker, 3);
    c().setMemberValue("sponsoredVolumeUsd", chain->maker, dollars(4200));
    c().addLot(chain->maker, dollars(3000), QDateTime::currentSecsSinceEpoch(), 0, 1, true, dollars(12));
    // Laid out: no shown piece lower than its text needs at its width, unless its height is capped on purpose
    // (the nested layouts settle over several turns of the event loop).
    const auto unfit = [](CorvanePage& page) -> QString {
        test::drainPostedEvents(2);
        QWidget* list = page.findChild<QWidget*>(QStringLiteral("corvane_list"));
        if (!list)
            return QStringLiteral("no list");
        for (QWidget* w : list->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&page))
                continue;
            const int needed = std::min(w->maximumHeight(), w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                                                    : w->minimumSizeHint().height());
            if (w->height() < needed)
                return QStringLiteral("%1 \"%2\" %3 high of %4")
                    .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                    .arg(w->height())
                    .arg(needed);
        }
        return QString();
    };
    const auto fitting = [&](CorvanePage& page) { return unfit(page).isEmpty(); };
    struct Shot {
        bool russian;
        int width;
        const char* language;
    };
    for (const bool dark : {false, true})
    for (const Shot& shot : {Shot{false, 440, "en"}, Shot{true, 320, "ru"}, Shot{false, 320, "en"}, Shot{true, 440, "ru"}}) {
        SCOPED_TRACE(shot.language);
        SCOPED_TRACE(shot.width);
        SCOPED_TRACE(dark ? "dark" : "light");
        themes.setTheme(dark ? ThemeList::darkTheme() : ThemeList::lightTheme());
        auto page = open(shot.russian);
        page->resize(shot.width, 900);
        ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
        ASSERT_NE(page->snapshot(), nullptr) << page->error().value_or(QString()).toStdString();
        // The page's top: the header and the tabs with their icons.
        EXPECT_TRUE(waitUntil([&] { return fitting(*page); }, 5000)) << unfit(*page).toStdString();
        EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/corvane_programme_top_%1_%2_%3.png")
                                                   .arg(QLatin1String(shot.language))
                                                   .arg(shot.width)
                                                   .arg(QLatin1String(dark ? "dark" : "light"))));
        struct Tab {
            const char* name;
            const char* section;
        };
        for (const Tab& tab : {Tab{"Overview", "corvane_overview"}, Tab{"Deposit", "corvane_deposit"},
                               Tab{"Positions", "corvane_positions"}, Tab{"Network", "corvane_network"}}) {
            const char* name = tab.name;
            child<QPushButton>(*page, CorvanePage::tabKey(name))->click();
            EXPECT_TRUE(waitUntil([&] { return fitting(*page); }, 5000)) << name << ": " << unfit(*page).toStdString();
            // The section from its top, under the header and the tabs.
            auto* area = qobject_cast<QScrollArea*>(child<QWidget>(*page, QStringLiteral("corvane_list"))
                                                        ->parentWidget()
                                                        ->parentWidget());
            area->verticalScrollBar()->setValue(child<QWidget>(*page, QString::fromLatin1(tab.section))->y() - 8);
            EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/corvane_programme_%1_%2_%3_%4.png")
                                                       .arg(QString::fromLatin1(name).toLower(),
                                                            QLatin1String(shot.language))
                                                       .arg(shot.width)
                                                       .arg(QLatin1String(dark ? "dark" : "light"))));
        }
    }
    themes.setTheme(ThemeList::lightTheme());
    c().send(c().programme, "setSuspended(address,bool)",
             {test::addressArg(chain->maker), qvcommon::abi::Value::boolean(true)});
    auto page = open(true);
    page->resize(320, 900);
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 30000));
    ASSERT_TRUE(child<QLabel>(*page, QStringLiteral("corvane_suspended"))->isVisible());
    EXPECT_TRUE(waitUntil([&] { return fitting(*page); }, 5000)) << unfit(*page).toStdString();
    EXPECT_TRUE(page->grab().save(folder + QStringLiteral("/corvane_programme_suspended_ru_light.png")));
}

} // namespace
} // namespace qv
