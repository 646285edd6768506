// The support hub and the support link list in the light and a dark theme, in both builds' lists,
// opening what they point at through the opener they were given, and quietly nothing else.

#include "ui/classic/settings/support_pages.h"

#include "settings/support_view_model.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/settings/settings_cells.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "wait_until.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using test::waitUntil;

SupportAddresses configured() {
    SupportAddresses a;
    a.supportMail = QStringLiteral("mailto:help@support.test");
    a.website = QStringLiteral("https://www.product.test");
    a.docs = QStringLiteral("https://docs.product.test");
    a.chatHost = QStringLiteral("https://chat.product.test");
    a.chatWebsiteToken = QStringLiteral("tok3n");
    return a;
}

class SupportPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        setSettingsLinkLauncher([this](const QUrl& url) {
            launched << url.toString();
            return launcherAnswer;
        });
        std::vector<RouteEntry> routes{test::blankPageRoute(QStringLiteral("/first"))};
        routes.push_back({QStringLiteral("/support"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                              return handleRouteWithPlatformAwareness([this](QWidget* parent) {
                                  return new SupportPage(vm, [this](const QUrl& url) {
                                      opened << url.toString();
                                      return true;
                                  }, parent);
                              });
                          }});
        routes.push_back({QStringLiteral("/support/other"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                              return handleRouteWithPlatformAwareness(
                                  [this](QWidget* parent) { return new SupportOtherLinksPage(vm, parent); });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 820}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        setSettingsLinkLauncher(nullptr);
    }
    QWidget* open(const char* route, const char* page) {
        navigator->pushNamed(QString::fromLatin1(route));
        QWidget* found = nullptr;
        waitUntil([&] {
            QWidget* top = navigator->currentPage();
            found = top && top->objectName() == page ? top : (top ? top->findChild<QWidget*>(page) : nullptr);
            return found && found->isVisible();
        });
        return found;
    }
    bool topIs(const char* page) const {
        QWidget* top = navigator->currentPage();
        return top && (top->objectName() == page || top->findChild<QWidget*>(page));
    }
    static QList<SettingsLinkProviderCell*> rowsOf(QWidget* page) {
        QList<SettingsLinkProviderCell*> rows = page->findChildren<SettingsLinkProviderCell*>();
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return rows;
    }
    static QString iconOf(SettingsLinkProviderCell* row) {
        auto* icon = row->findChild<kit::AssetImage*>(QStringLiteral("settings_link_provider_cell_icon"));
        return icon ? icon->path() : QString();
    }

    std::shared_ptr<SupportViewModel> vm = std::make_shared<SupportViewModel>(configured(), false);
    QStringList opened;
    QStringList launched;
    bool launcherAnswer = true;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
};

TEST_F(SupportPagesTest, HubShowsThemedTilesAndOpensWhatTheyPointAt) {
    const struct {
        const char* name;
        MaterialTheme theme;
        const char* suffix;
    } themes[] = {{"light", ThemeList::lightTheme(), ".svg"}, {"dark", ThemeList::darkTheme(), "_dark.svg"}};
    for (const auto& t : themes) {
        SCOPED_TRACE(t.name);
        useTheme(t.theme);
        QWidget* page = open("/support", "support_page");
        ASSERT_TRUE(page);
        for (const char* tile : {"support_live_chat_tile", "support_docs_tile", "support_other_links_tile"}) {
            auto* image = page->findChild<SupportTileImage*>(QStringLiteral("%1_image").arg(QLatin1String(tile)));
            ASSERT_TRUE(image) << tile;
            EXPECT_TRUE(image->imagePath().endsWith(QLatin1String(t.suffix))) << image->imagePath().toStdString();
        }
        navigator->pop();
    }
    // A theme changed while the hub is open changes its images too.
    QWidget* page = open("/support", "support_page");
    ASSERT_TRUE(page);
    useTheme(ThemeList::lightTheme());
    EXPECT_EQ(page->findChild<SupportTileImage*>(QStringLiteral("support_docs_tile_image"))->imagePath(),
              "assets/new-ui/icons/support_docs.svg");
    navigator->pop();

    page = open("/support", "support_page");
    ASSERT_TRUE(page);
    QTest::mouseClick(page->findChild<kit::OptionTile*>(QStringLiteral("support_live_chat_tile")), Qt::LeftButton);
    QTest::mouseClick(page->findChild<kit::OptionTile*>(QStringLiteral("support_docs_tile")), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{"https://chat.product.test/widget?website_token=tok3n&locale=en",
                                   "https://docs.product.test"}))
        << "the chat opens without a conversation token";
    QTest::mouseClick(page->findChild<kit::OptionTile*>(QStringLiteral("support_other_links_tile")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return topIs("support_other_links_page"); }));

    // Without a chat host or documentation site only the links tile is offered.
    vm = std::make_shared<SupportViewModel>(SupportAddresses{}, false);
    page = open("/support", "support_page");
    ASSERT_TRUE(page);
    QStringList tiles;
    for (kit::OptionTile* tile : page->findChildren<kit::OptionTile*>())
        tiles << tile->objectName();
    EXPECT_EQ(tiles, QStringList{"support_other_links_tile"});
}

TEST_F(SupportPagesTest, LinkListFollowsTheBuildAndTheTheme) {
    const struct {
        const char* name;
        bool moneroOnly;
        MaterialTheme theme;
        size_t rows;
    } cases[] = {
        {"light, full build", false, ThemeList::lightTheme(), 17},
        {"dark, full build", false, ThemeList::darkTheme(), 17},
        {"light, Monero only", true, ThemeList::lightTheme(), 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useTheme(c.theme);
        vm = std::make_shared<SupportViewModel>(configured(), c.moneroOnly);
        QWidget* page = open("/support/other", "support_other_links_page");
        ASSERT_TRUE(page);
        const QList<SettingsLinkProviderCell*> rows = rowsOf(page);
        ASSERT_EQ(size_t(rows.size()), c.rows);
        const bool light = c.theme.isLight();
        for (int i = 0; i < rows.size(); ++i) {
            const LinkListItem& item = vm->items().at(i);
            EXPECT_EQ(rows[i]->title(), item.title);
            const bool themed = !item.lightIcon.isEmpty();
            EXPECT_EQ(iconOf(rows[i]), light && themed ? item.lightIcon : item.icon) << item.title.toStdString();
        }
        navigator->pop();
    }
}

TEST_F(SupportPagesTest, RowsOpenTheirLinkAndALinkNothingOpensShowsNothing) {
    QWidget* page = open("/support/other", "support_other_links_page");
    ASSERT_TRUE(page);
    const QList<SettingsLinkProviderCell*> rows = rowsOf(page);
    ASSERT_EQ(rows.size(), 17);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_EQ(launched, QStringList{"mailto:help@support.test"});

    launcherAnswer = false; // no program takes the link
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(launched.last(), "https://www.product.test");
    QApplication::processEvents();
    EXPECT_TRUE(topIs("support_other_links_page"));
    for (QLabel* bar : window.findChildren<QLabel*>(QStringLiteral("message_bar")))
        EXPECT_FALSE(bar->isVisible()) << "no message: " << bar->text().toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top != &window) << "no dialog: " << top->metaObject()->className();

    // A row without an address takes no input and shows no link text.
    launched.clear();
    SettingsLinkProviderCell* bare = rows[2];
    EXPECT_EQ(bare->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(bare, Qt::LeftButton);
    EXPECT_TRUE(launched.isEmpty());
    auto* text = bare->findChild<QLabel*>(QStringLiteral("settings_link_provider_cell_link"));
    EXPECT_TRUE(!text || text->text().isEmpty());
}

// The link list's one title that the text table has, and the page's title, follow a language change; the
// other titles are names of services and stay as they are.
TEST_F(SupportPagesTest, TheLinkListFollowsALanguageChange) {
    QWidget* page = open("/support/other", "support_other_links_page");
    ASSERT_TRUE(page);
    // The rows are laid out once shown.
    ASSERT_TRUE(waitUntil([&] {
        return l10n::englishTextsShownIn(*page).contains(QStringLiteral("standard_list_row_title: Website"));
    })) << l10n::englishTextsShownIn(*page).join(u';').toStdString();
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*navigator->currentPage()), QStringList());
    EXPECT_TRUE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv
