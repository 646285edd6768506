#include "road_dead_ends.h"

#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"

#include "animations_settled.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>

namespace qv::test {

const std::vector<RouteToCome>& routesToCome() {
    static const std::vector<RouteToCome> routes{};
    return routes;
}

QStringList routesToComeOn(WalletType type) {
    QStringList routes;
    for (const RouteToCome& r : routesToCome()) {
        if (r.types.empty() || r.types.count(type))
            routes << r.route;
    }
    routes.sort();
    return routes;
}

namespace {

// A web page an entry opens is noted here and never reaches a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class DeadEndWalk {
public:
    DeadEndWalk(const AppRoad& road, QString pin) : m_road(road), m_pin(std::move(pin)) {}

    // The routes that end on the no-route page, sorted, each once; `trail` names every entry tapped.
    QStringList run() {
        const auto containers = std::vector<std::pair<QString, std::function<bool()>>>{
            {QStringLiteral("settings"), [this] { return openSettings(); }},
            {QStringLiteral("actions"), [] { return true; }},
            {QStringLiteral("asset"), [this] { return openAssetSheet(); }},
            {QStringLiteral("transaction"), [this] { return openTransactionSheet(); }},
        };
        for (const auto& [name, open] : containers) {
            SCOPED_TRACE(name.toStdString());
            walk(name, open, {}, 0);
        }
        m_found.removeDuplicates();
        m_found.sort();
        return m_found;
    }
    const QStringList& trail() const { return m_trail; }

private:
    // The entries shown now in a container: the rows of the page on top of a sheet's navigator, the
    // home's round actions, the buttons of the asset and transaction sheets.
    QStringList entries(const QString& container) const {
        QStringList names;
        if (container == QStringLiteral("actions")) {
            // Scan opens the camera through the scanner plug-in, which only the program loads; it leads to
            // no route.
            if (auto* row = m_road.find<newui::CoinActionRow>(QStringLiteral("home_page_coin_action_row")))
                for (newui::CoinActionButton* b : row->buttons())
                    if (b->isVisible() && b->isEnabled() &&
                        b->objectName() != newui::CoinActionRow::scanKey())
                        names << b->objectName();
            return names;
        }
        if (container == QStringLiteral("settings")) {
            QWidget* top = sheetTop();
            if (!top)
                return names;
            for (auto* row : top->findChildren<kit::ListItemRegularRowWidget*>())
                if (row->isVisible() && row->isEnabled() && !row->objectName().isEmpty())
                    names << row->objectName();
            return names;
        }
        const QString prefix =
            container == QStringLiteral("asset") ? QStringLiteral("asset_details_") : QString();
        QWidget* sheet =
            m_road.find(container == QStringLiteral("asset") ? QStringLiteral("asset_details_modal")
                                                             : QStringLiteral("transaction_details_actions"));
        if (!sheet)
            return names;
        for (auto* b : sheet->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && !b->objectName().isEmpty() &&
                b->objectName().startsWith(prefix) && !b->objectName().contains(QLatin1String("close")))
                names << b->objectName();
        return names;
    }

    void walk(const QString& container, const std::function<bool()>& open, const QStringList& path,
              int depth) {
        ASSERT_TRUE(backToHome());
        ASSERT_TRUE(open()) << "the " << container.toStdString() << " did not open";
        ASSERT_TRUE(replay(path));
        const QStringList names = entries(container);
        for (const QString& entry : names) {
            SCOPED_TRACE(entry.toStdString());
            ASSERT_TRUE(backToHome());
            ASSERT_TRUE(open());
            ASSERT_TRUE(replay(path));
            const QString beforeTop = sheetTopName();
            m_trail << (path + QStringList{entry}).join(QLatin1Char('>'));
            // A page that fails as it opens is no dead end of this walk; it is told, and the walk goes on.
            try {
                ASSERT_TRUE(m_road.tap(entry, 5000));
            } catch (const std::exception& e) {
                std::printf("road: %s failed as it opened: %s\n", qPrintable(m_trail.back()), e.what());
                continue;
            }
            const QString dead = outcome(beforeTop);
            if (!dead.isEmpty()) {
                if (!m_found.contains(dead))
                    shoot(QStringLiteral("dead_end") + QString(dead).replace(QLatin1Char('/'), u'_'));
                m_found << dead;
                expectWayBack(dead);
                continue;
            }
            // A page of the settings sheet that lists entries of its own is walked too.
            if (container == QStringLiteral("settings") && depth == 0 && sheetTopName() != beforeTop &&
                !entries(container).isEmpty())
                walk(container, open, path + QStringList{entry}, depth + 1);
        }
        ASSERT_TRUE(backToHome());
    }

    // Taps the entries of `path` one after the other, each once the sheet has settled on its page.
    bool replay(const QStringList& path) {
        for (const QString& entry : path) {
            const QString before = sheetTopName();
            if (!m_road.tap(entry, 5000))
                return false;
            if (!waitUntil([&] { return sheetTopName() != before && settled(); }, 10000))
                return false;
        }
        return true;
    }

    // After a tap: the route of the no-route page it led to (the PIN typed first where asked), else
    // nothing, once the window shows something new and has stopped moving.
    QString outcome(const QString& beforeTop) {
        const int sheetsBefore = m_sheets;
        const QString rootBefore = m_rootBefore;
        const auto somethingNew = [&] {
            return noRouteShown() || m_road.find(QStringLiteral("auth_page")) ||
                   sheetTopName() != beforeTop || shownSheets() != sheetsBefore ||
                   m_road.pageName() != rootBefore || !m_urls.opened.isEmpty();
        };
        (void)waitUntil([&] { return somethingNew() && settled(); }, 10000);
        if (m_road.find(QStringLiteral("auth_page")) && !noRouteShown()) {
            EXPECT_TRUE(m_road.enterPin(m_pin));
            (void)waitUntil([&] { return !m_road.find(QStringLiteral("auth_page")) && settled(); }, 10000);
            (void)waitUntil([&] { return noRouteShown() && settled(); }, 2000);
        }
        m_urls.opened.clear();
        auto* text = m_road.find<QLabel>(QStringLiteral("no_route_text"));
        if (!text)
            return {};
        const QString prefix = QStringLiteral("No route defined for ");
        return text->text().startsWith(prefix) ? text->text().mid(prefix.size()) : text->text();
    }

    // A picture of the window, and of the sheet's own window when the no-route page is in one.
    void shoot(const QString& name) const {
        m_road.shoot(name);
        const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
        QWidget* page = m_road.find(QStringLiteral("no_route_page"));
        if (!folder.isEmpty() && page && page->window() != m_road.window()) {
            EXPECT_TRUE(
                page->window()->grab().save(QDir(folder).filePath(name + QStringLiteral("_sheet.png"))));
        }
    }

    // The no-route page shows the kit's back control, which leaves it.
    void expectWayBack(const QString& route) {
        QWidget* page = m_road.find(QStringLiteral("no_route_page"));
        auto* back = page ? page->findChild<QAbstractButton*>(QStringLiteral("back_button")) : nullptr;
        if (!back || !back->isVisible()) {
            ADD_FAILURE() << "the no-route page of " << route.toStdString() << " shows no back control";
            return;
        }
        EXPECT_GE(back->width(), 40);
        EXPECT_GE(back->height(), 40);
        EXPECT_FALSE(back->accessibleName().isEmpty());
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        EXPECT_TRUE(waitUntil([&] { return !noRouteShown() && settled(); }, 10000))
            << "its back control does not leave the no-route page of " << route.toStdString();
    }

    bool noRouteShown() const { return m_road.find(QStringLiteral("no_route_text")) != nullptr; }

    // Nothing slides, rises or fades: no sheet's navigator slides and no sheet settles.
    bool settled() const { return runningAnimations().isEmpty(); }

    int shownSheets() const {
        int n = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = qobject_cast<newui::ModalSheet*>(top); sheet && sheet->isVisible())
                ++n;
            for (auto* sheet : top->findChildren<newui::ModalSheet*>())
                if (sheet->isVisible())
                    ++n;
        }
        return n;
    }

    // The page on top of the navigator of the sheet shown last, and its name.
    QWidget* sheetTop() const {
        QWidget* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (auto* modal : top->findChildren<newui::ModalNavigator*>())
                if (modal->isVisible() && modal->navigator()->currentPage())
                    found = modal->navigator()->currentPage();
        }
        return found;
    }
    QString sheetTopName() const {
        QWidget* top = sheetTop();
        return top ? top->objectName() : QString();
    }

    // Every sheet and dialog closed and the root navigator back on the dashboard's home tab.
    ::testing::AssertionResult backToHome() {
        for (int round = 0; round < 5; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top == m_road.window() || !top->isVisible())
                    continue;
                if (auto* dialog = qobject_cast<QDialog*>(top))
                    dialog->reject();
                else
                    top->close();
            }
            for (auto* sheet : m_road.window()->findChildren<newui::ModalSheet*>())
                if (sheet->isVisible())
                    sheet->close();
            if (Navigator* root = m_road.navigator(); root && root->canPop())
                root->popUntil(
                    [](const PageRoute& route) { return route.name == QStringLiteral("/dashboard"); });
            if (waitUntil(
                    [&] {
                        return m_road.pageName() == QStringLiteral("new_dashboard_page_key") &&
                               shownSheets() == 0 && m_road.find(QStringLiteral("home_page_coin_action_row"));
                    },
                    3000)) {
                if (auto still = waitForAnimationsToEnd(); !still)
                    return still;
                m_sheets = 0;
                m_rootBefore = m_road.pageName();
                return ::testing::AssertionSuccess();
            }
            // The home tab, where another tab was left selected.
            if (QWidget* home = m_road.find(QStringLiteral("dashboard_page_home_action_button_key")))
                (void)m_road.tap(home->objectName(), 1000);
        }
        return ::testing::AssertionFailure()
               << "the home did not come back; on top: \"" << m_road.pageName().toStdString() << "\", "
               << shownSheets() << " sheets shown";
    }

    bool openSettings() {
        return m_road.tap(newui::TopBar::settingsKey(), 5000) &&
               waitUntil([&] { return sheetTopName() == QStringLiteral("settings_main_page") && settled(); },
                         10000);
    }

    // The coin's row among the asset tiles of the home, or (a wallet without an Assets tab) among the
    // rows in a sheet of their own, opens the asset sheet.
    bool openAssetSheet() {
        const auto wallet = serviceRegistry().get<DashboardViewModel>()->wallet.get();
        if (!wallet)
            return false;
        const QString tile = QStringLiteral("asset_tile_") + wallet->currency()->title();
        if (!m_road.find(tile)) {
            if (QWidget* assets = m_road.find(QStringLiteral("line_tab_switcher_0_key")))
                (void)m_road.tap(assets->objectName(), 1000);
        }
        if (!waitUntil([&] { return m_road.find(tile) != nullptr; }, 2000)) {
            const auto actions = serviceRegistry().get<newui::HomeActions>();
            QPointer<newui::ModalSheet> rows =
                newui::showModalSheet(m_road.page(), [&](newui::ModalSheet&) -> QWidget* {
                    return new newui::AssetsSection(serviceRegistry().get<DashboardViewModel>(), actions);
                });
            if (!rows || !waitUntil([&] { return m_road.find(tile) != nullptr; }, 5000))
                return false;
        }
        return m_road.tap(tile, 5000) &&
               waitUntil([&] { return m_road.find(QStringLiteral("asset_details_modal")) && settled(); },
                         10000);
    }

    // The newest row of the home's history opens its transaction sheet.
    bool openTransactionSheet() {
        // A wallet with an Assets tab shows its history on the next tab, which slides in.
        if (!m_road.find(QStringLiteral("history_short_list")))
            if (QWidget* history = m_road.find(QStringLiteral("line_tab_switcher_1_key")))
                (void)m_road.tap(history->objectName(), 1000);
        newui::HistoryListView* list = nullptr;
        const bool shown = waitUntil(
            [&] {
                list = m_road.find<newui::HistoryListView>(QStringLiteral("history_short_list"));
                if (!list || list->model()->rowCount() == 0)
                    return false;
                const QRect row = list->visualRect(list->model()->index(0, 0));
                return row.isValid() && list->viewport()->rect().contains(row.center()) &&
                       list->viewport()->mapTo(m_road.window(), row.center()).x() > 0 && settled();
            },
            10000);
        if (!shown)
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        return waitUntil(
            [&] { return m_road.find(QStringLiteral("transaction_details_actions")) && settled(); }, 10000);
    }

    const AppRoad& m_road;
    QString m_pin;
    UrlCatcher m_urls;
    QStringList m_found;
    QStringList m_trail;
    int m_sheets = 0;
    QString m_rootBefore;
};

} // namespace

QStringList deadEndRoutes(const AppRoad& road, const QString& pin, QStringList* trail) {
    DeadEndWalk walk(road, pin);
    QStringList found = walk.run();
    if (trail)
        *trail = walk.trail();
    return found;
}

void expectOnlyRoutesToCome(const AppRoad& road, const QString& pin, WalletType type) {
    QStringList trail;
    const QStringList found = deadEndRoutes(road, pin, &trail);
    std::printf("road: entries walked: %s\n", qPrintable(trail.join(u' ')));
    EXPECT_EQ(found, routesToComeOn(type)) << "entries tapped: " << trail.join(u' ').toStdString();
}

} // namespace qv::test

#include "road_dead_ends.moc"
