#include "app_road.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/node.h"
#include "core/qt_timer_scheduler.h"
#include "core/wallet_base.h"
#include "core/wallet_type.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/auth/setup_pin_code_page.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/new/home/assets_history/assets_section.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/top_bar.h"

#include "animations_settled.h"
#include "app_directory_scope.h"
#include "loopback_node.h"
#include "run_task.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace qv::test {

namespace {

// Keys reach the window only while it is the active one: after a dialog closed it may not be yet.
void activate(QWidget* window) {
    if (QApplication::activeModalWidget() || QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window did not become active";
}

// Where a key goes: the focused control, else the active dialog or window.
QWidget* keyTarget(QWidget* window) {
    activate(window);
    if (QWidget* focused = QApplication::focusWidget())
        return focused;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow() ? QApplication::activeWindow() : window;
}

} // namespace

AppRoad::AppRoad(Options options)
    : m_options(std::move(options)),
      m_appDir(m_options.appDir.isEmpty() ? m_dir.filePath(QStringLiteral("wallet")) : m_options.appDir),
      m_secure(m_options.secureStorage ? m_options.secureStorage
                                       : std::shared_ptr<SecureStorage>(new qvsecure::MemorySecureStore)) {}

AppRoad::~AppRoad() {
    stop();
    test::leaveAppDirectory();
    // A root applies its theme to the whole application; what runs next starts from the light one.
    ThemeStore light([] { return ThemeBrightness::light; });
    kit::ThemeProvider provider(light);
}

::testing::AssertionResult AppRoad::start() {
    if (!m_dir.isValid())
        return ::testing::AssertionFailure() << "no temporary directory";
    if (m_window)
        return ::testing::AssertionFailure() << "already running";
    if (auto directory = nameAppDirectory(m_appDir); !directory)
        return directory;
    // Delayed reactions run on the event loop, as the program's own start sets up.
    static QtTimerScheduler scheduler;
    if (!reactive::defaultScheduler())
        reactive::setDefaultScheduler(&scheduler);
    m_window = std::make_unique<QMainWindow>();
    m_window->setObjectName(QStringLiteral("main_window"));
    m_window->resize(m_options.windowSize);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return ::testing::AssertionFailure() << "the window was not shown";

    AppRunOptions run;
    run.startUp.secureStorage = m_secure;
    run.startUp.torOptions.cacheDirectory = m_dir.filePath(QStringLiteral("tor-cache"));
    run.startUp.onStep = [this](StartUpStep step) {
        m_steps.push_back(step);
        if (m_options.onStep)
            m_options.onStep(step);
    };
    run.onStartUpError = [this](QString error, QString trace) -> QCoro::Task<> {
        m_startUpErrors.push_back(error + QLatin1Char('|') + trace);
        co_return;
    };
    m_steps.clear();
    const std::size_t errors = m_startUpErrors.size();
    runTask(runApp(m_window.get(), std::move(run)));
    if (m_startUpErrors.size() != errors)
        return ::testing::AssertionFailure() << "start-up failed: " << m_startUpErrors.back().toStdString();
    if (root() == nullptr)
        return ::testing::AssertionFailure() << "no application root";
    m_pagesShown.clear();
    const auto record = [this] {
        const QString name = pageName();
        if (m_pagesShown.isEmpty() || m_pagesShown.back() != name)
            m_pagesShown << name;
    };
    record();
    QObject::connect(navigator(), &Navigator::routeChanged, m_window.get(), record);
    return ::testing::AssertionSuccess();
}

void AppRoad::stop() {
    if (!m_window)
        return;
    ServiceRegistry& registry = serviceRegistry();
    std::weak_ptr<WalletBase> closed;
    // What lives in the registry outlives the window in this process; a new process would start empty.
    if (registry.isRegistered<AppStore>()) {
        const std::shared_ptr<AppStore> appStore = registry.get<AppStore>();
        if (const std::shared_ptr<WalletBase> wallet = appStore->wallet.get()) {
            closed = wallet;
            try {
                runTask(wallet->close(true));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "closing the wallet failed: " << e.what();
            }
        }
        appStore->wallet.set(nullptr);
    }
    if (registry.isRegistered<AuthenticationStore>())
        registry.get<AuthenticationStore>()->state.set(AuthenticationState::uninitialized);
    m_window->close();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // What the closed wallet still had under way (a request its close ended, a poll between two
    // attempts) runs out here, as it would in a program that goes on, before the stores close under it.
    (void)waitUntil([&] { return closed.expired(); }, 30000);
    if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
        store->closeAll();
    closeAppDatabase();
}

::testing::AssertionResult AppRoad::restart() {
    stop();
    return start();
}

AppRoot* AppRoad::root() const {
    return m_window ? qobject_cast<AppRoot*>(m_window->centralWidget()) : nullptr;
}

RootNavigator* AppRoad::navigator() const {
    AppRoot* appRoot = root();
    return appRoot ? appRoot->navigator() : nullptr;
}

QWidget* AppRoad::page() const {
    RootNavigator* rootNavigator = navigator();
    return rootNavigator ? rootNavigator->currentPage() : nullptr;
}

QString AppRoad::pageName() const {
    QWidget* top = page();
    return top ? top->objectName() : QString();
}

QString AppRoad::routeName() const {
    RootNavigator* rootNavigator = navigator();
    return rootNavigator ? rootNavigator->currentRouteName().value_or(QString()) : QString();
}

::testing::AssertionResult AppRoad::waitForPage(const QString& objectName, int timeoutMs) const {
    if (waitUntil([&] { return pageName() == objectName && page()->isVisible(); }, timeoutMs)) {
        for (const auto check :
             {&AppRoad::mainButtonsCentred, &AppRoad::imagesFound, &AppRoad::noSidewaysOverflow,
              &AppRoad::backOnPushedPage, &AppRoad::nothingUnderTheBar, &AppRoad::tabReachesEveryInput}) {
            if (auto result = (this->*check)(); !result)
                return result;
            // The page was shown; one that closed itself during the checks is not checked further.
            if (pageName() != objectName)
                break;
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the page on top is \"" << pageName().toStdString() << "\" (route " << routeName().toStdString()
           << "), not \"" << objectName.toStdString() << "\"";
}

::testing::AssertionResult AppRoad::mainButtonsCentred() const {
    // Events first: a page may close itself in them (the account page on a lost device), and is then
    // not measured.
    QApplication::processEvents();
    QWidget* top = page();
    if (!top)
        return ::testing::AssertionSuccess();
    // Buttons side by side count as one row; each row is measured in the frame it scrolls in, if any.
    struct Row {
        QWidget* frame;
        QRect span;
    };
    std::vector<Row> rows;
    for (kit::PrimaryButton* button : top->findChildren<kit::PrimaryButton*>()) {
        if (!button->isVisible())
            continue;
        QWidget* frame = top;
        for (QWidget* up = button->parentWidget(); up && up != top; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                frame = scroll->viewport();
                break;
            }
        }
        const QRect at(button->mapTo(frame, QPoint(0, 0)), button->size());
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
            return r.frame == frame && r.span.top() < at.bottom() && at.top() < r.span.bottom();
        });
        if (row == rows.end())
            rows.push_back({frame, at});
        else
            row->span = row->span.united(at);
    }
    for (const Row& row : rows) {
        const int left = row.span.left();
        const int right = row.frame->width() - 1 - row.span.right();
        if (std::abs(left - right) > 2)
            return ::testing::AssertionFailure()
                   << "main buttons of \"" << pageName().toStdString() << "\" stand " << left
                   << " px from the left and " << right << " px from the right";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::imagesFound() const {
    QWidget* top = page();
    if (!top)
        return ::testing::AssertionSuccess();
    for (auto* image : top->findChildren<kit::QovaImageWidget*>()) {
        if (image->isVisible() && image->state() == kit::QovaImageWidget::State::error)
            return ::testing::AssertionFailure()
                   << "\"" << pageName().toStdString() << "\" shows no image for "
                   << image->imagePath().toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::noSidewaysOverflow() const {
    // Events first, as above: the page measured is the one still shown after them.
    QApplication::processEvents();
    QWidget* top = page();
    if (!top || !m_window)
        return ::testing::AssertionSuccess();
    const int right = m_window->width();
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        const int end = widget->mapTo(m_window.get(), QPoint(widget->width(), 0)).x();
        if (end > right + 1) {
            const QWidget* named = widget;
            while (named && named->objectName().isEmpty())
                named = named->parentWidget();
            return ::testing::AssertionFailure()
                   << "on \"" << pageName().toStdString() << "\" a " << widget->metaObject()->className()
                   << " in \"" << (named ? named->objectName().toStdString() : std::string()) << "\" ends at "
                   << end << " px, right of the window's " << right << " px";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::backOnPushedPage() const {
    QWidget* top = page();
    if (!top || navigator()->depth() < 2)
        return ::testing::AssertionSuccess();
    // Pages from which going back is refused: the phrase of a wallet just made is shown before anything
    // else; the biometric page moves on by itself. The closable PIN page leads back by its close button.
    static const QStringList refused{QStringLiteral("pre_seed_page"),
                                     QStringLiteral("welcome_biometrics_page")};
    if (refused.contains(pageName()))
        return ::testing::AssertionSuccess();
    if (pageName() == QStringLiteral("auth_page"))
        return find(QStringLiteral("auth_page_close_button"))
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the pushed PIN page shows no close button";
    // The device resync page is left only by its close icon, which asks first.
    if (pageName() == QStringLiteral("sync_key_images_sheet"))
        return find(QStringLiteral("resync_device_close"))
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the resync page shows no close icon";
    auto* base = qobject_cast<kit::BasePage*>(top);
    QAbstractButton* back = base ? base->backButton() : nullptr;
    if (!base) {
        // A page of the newer interface leads back by a button of its own that says so.
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
            const bool saysBack = button->text() == QStringLiteral("Go back") ||
                                  button->accessibleName() == QStringLiteral("Go back");
            if (saysBack && button->isVisible() && (!back || button->height() > back->height()))
                back = button;
        }
    }
    if (!back || !back->isVisible())
        return ::testing::AssertionFailure() << "\"" << pageName().toStdString() << "\" was pushed at depth "
                                             << navigator()->depth() << " and shows no back button";
    // Assistive technology names a button by its text where it has no name of its own.
    if (back->width() < 40 || back->height() < 40 ||
        (back->accessibleName().isEmpty() && back->text().isEmpty()))
        return ::testing::AssertionFailure()
               << "the back button of \"" << pageName().toStdString() << "\" is " << back->width() << "x"
               << back->height() << " and named \"" << back->accessibleName().toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::nothingUnderTheBar() const {
    // A list's new rows and the scroll range around them settle over several turns of the event loop
    // (each nested layout posts its request to the one above): the settled page is what is measured.
    ::testing::AssertionResult last = nothingUnderTheBarNow();
    if (!last)
        (void)waitUntil(
            [&] {
                last = nothingUnderTheBarNow();
                return bool(last);
            },
            3000);
    return last;
}

::testing::AssertionResult AppRoad::nothingUnderTheBarNow() const {
    QApplication::processEvents();
    QWidget* top = page();
    if (!top || !m_window)
        return ::testing::AssertionSuccess();
    // The bar and the strip around it that takes the presses.
    std::vector<QWidget*> covers;
    int coveredFrom = std::numeric_limits<int>::max();
    for (const char* name : {"new_dashboard_nav_bar", "new_dashboard_nav_shield"}) {
        for (QWidget* w : top->findChildren<QWidget*>(QLatin1String(name))) {
            if (!w->isVisible())
                continue;
            covers.push_back(w);
            coveredFrom = std::min(coveredFrom, w->mapTo(m_window.get(), QPoint(0, 0)).y());
        }
    }
    if (covers.empty())
        return ::testing::AssertionSuccess();
    const auto inCover = [&](const QWidget* w) {
        return std::any_of(covers.begin(), covers.end(),
                           [w](QWidget* c) { return c == w || c->isAncestorOf(w); });
    };
    // How far scrolling every area around the widget to its end moves the widget up.
    const auto scrollRoom = [&](const QWidget* w) {
        int room = 0;
        for (QWidget* up = w->parentWidget(); up && up != top->parentWidget(); up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
                room += area->verticalScrollBar()->maximum() - area->verticalScrollBar()->value();
        }
        return room;
    };
    const auto named = [](const QWidget* w) {
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName().toStdString() : std::string();
    };
    const auto failure = [&](const std::string& what, int centre, int room) {
        return ::testing::AssertionFailure()
               << "on \"" << pageName().toStdString() << "\" " << what << " has its centre at " << centre
               << " px, under the navigation bar from " << coveredFrom << " px, and scrolling moves it up "
               << room << " px at most";
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || inCover(w) || w->window() != m_window.get())
            continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                             (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // A list's rows are its controls.
            const int room = scrollRoom(view->viewport()) + view->verticalScrollBar()->maximum() -
                             view->verticalScrollBar()->value();
            for (int row = 0; view->model() && row < view->model()->rowCount(view->rootIndex()); ++row) {
                const QRect rect = view->visualRect(view->model()->index(row, 0, view->rootIndex()));
                if (!rect.isValid())
                    continue;
                const int centre = view->viewport()->mapTo(m_window.get(), rect.center()).y();
                if (centre - room >= coveredFrom)
                    return failure("row " + std::to_string(row) + " of \"" + named(view) + "\"", centre,
                                   room);
            }
            continue;
        }
        if (!control || qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QScrollBar*>(w))
            continue;
        const int centre = w->mapTo(m_window.get(), QPoint(0, w->height() / 2)).y();
        const int room = scrollRoom(w);
        if (centre - room >= coveredFrom)
            return failure(std::string("a ") + w->metaObject()->className() + " \"" + named(w) + "\"", centre,
                           room);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::tabReachesEveryInput() const {
    return tabReachesEveryInputOf(page());
}

::testing::AssertionResult AppRoad::tabReachesEveryInputOf(QWidget* shown) const {
    // Followed: the page may close itself while Tab goes round (the account page on a lost device).
    const QPointer<QWidget> top(shown);
    if (!top || !m_window)
        return ::testing::AssertionSuccess();
    // A sheet may be a window of its own or a layer of the main one: Tab goes round the window it is in.
    const QPointer<QWidget> window(top->window());
    const QString shownName = top->objectName().isEmpty() ? pageName() : top->objectName();
    QApplication::processEvents();
    if (!top || !window)
        return ::testing::AssertionSuccess();
    const auto isInput = [](const QWidget* w) {
        if (auto* line = qobject_cast<const QLineEdit*>(w))
            return !line->isReadOnly();
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
            return !plain->isReadOnly();
        if (auto* rich = qobject_cast<const QTextEdit*>(w))
            return !rich->isReadOnly();
        return qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
               qobject_cast<const QComboBox*>(w) != nullptr;
    };
    const auto shownOnScreen = [&](QWidget* w) {
        return w->isVisible() && w->isEnabled() && w->window() == window &&
               !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
               !qobject_cast<QComboBox*>(w->parentWidget());
    };
    QList<QPointer<QWidget>> inputs;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (isInput(w) && shownOnScreen(w))
            inputs << w;
    }
    activate(window);
    const QPointer<QWidget> before = QApplication::focusWidget();
    if (before)
        before->clearFocus();
    // Tab scrolls an area to the control it reaches; the walk only looks, so each area is put back where
    // it stood (otherwise a page taller than the window is left scrolled away from its top).
    QList<QPair<QPointer<QScrollBar>, int>> scrolled;
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            scrolled.append({QPointer<QScrollBar>(bar), bar->value()});
    QList<QPointer<QWidget>> reached;
    QList<QPointer<QWidget>> visited;
    // Twice round the window at most: every control once, then back at the first.
    const int presses = 2 * static_cast<int>(window->findChildren<QWidget*>().size()) + 2;
    for (int i = 0; i < presses; ++i) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
        QTest::keyClick(target, Qt::Key_Tab);
        if (!top || !window)
            break;
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != window)
            continue;
        if (!visited.isEmpty() && now == visited.front() && visited.size() > 1)
            break; // round once
        visited << now;
        for (QWidget* input : inputs) {
            if (input && (input == now || input->isAncestorOf(now) || now->focusProxy() == input) &&
                !reached.contains(input))
                reached << input;
        }
    }
    // Cleared first: focus given back to the control Tab ended on would keep its keyboard mark.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    for (const auto& [bar, value] : scrolled)
        if (bar)
            bar->setValue(value);
    // A page that closed itself meanwhile has nothing left to check.
    if (!top || !window)
        return ::testing::AssertionSuccess();
    const auto gone = [](const QPointer<QWidget>& w) { return w.isNull(); };
    inputs.removeIf(gone);
    reached.removeIf(gone);
    visited.removeIf(gone);
    // A scroll area that holds controls must not stop Tab itself: that press shows nothing. (One that
    // holds only text keeps its stop, for scrolling by keyboard.)
    for (QWidget* stop : visited) {
        auto* area = qobject_cast<QScrollArea*>(stop);
        if (area && area->metaObject() == &QScrollArea::staticMetaObject &&
            std::any_of(visited.begin(), visited.end(),
                        [area](QWidget* w) { return w != area && area->isAncestorOf(w); }))
            return ::testing::AssertionFailure()
                   << "on \"" << shownName.toStdString() << "\" Tab stops on the scroll area \""
                   << stop->objectName().toStdString() << "\" in " << [&] {
                          QStringList names;
                          for (QWidget* up = stop->parentWidget(); up; up = up->parentWidget())
                              names << up->metaObject()->className() + QStringLiteral(" ") + up->objectName();
                          return names.join(QStringLiteral(" < ")).toStdString();
                      }();
    }
    for (QWidget* input : inputs) {
        if (!reached.contains(input)) {
            const QWidget* named = input;
            while (named && named->objectName().isEmpty())
                named = named->parentWidget();
            return ::testing::AssertionFailure()
                   << "Tab never reaches the " << input->metaObject()->className() << " of \""
                   << (named ? named->objectName().toStdString() : std::string()) << "\" on \""
                   << shownName.toStdString() << "\"; it reaches " << [&] {
                          QStringList names;
                          for (QWidget* w : visited)
                              names << w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
                          return names.join(QStringLiteral(", ")).toStdString();
                      }();
        }
    }
    // Reading order: each input reached starts no higher than the middle of the one before it, or stands
    // right of it in the same row.
    for (qsizetype i = 1; i < reached.size(); ++i) {
        const QRect a(reached[i - 1]->mapTo(window, QPoint(0, 0)), reached[i - 1]->size());
        const QRect b(reached[i]->mapTo(window, QPoint(0, 0)), reached[i]->size());
        const bool sameRow = b.top() < a.top() + a.height() / 2 && a.top() < b.top() + b.height() / 2;
        if (sameRow ? b.left() < a.left() : b.top() < a.top())
            return ::testing::AssertionFailure()
                   << "on \"" << shownName.toStdString() << "\" Tab reaches \""
                   << reached[i]->parentWidget()->objectName().toStdString() << "\" after \""
                   << reached[i - 1]->parentWidget()->objectName().toStdString()
                   << "\", which stands below or right of it";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::waitForRoute(const QString& route, int timeoutMs) const {
    if (waitUntil([&] { return routeName() == route; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the route on top is " << routeName().toStdString() << ", not " << route.toStdString();
}

QWidget* AppRoad::find(const QString& name) const {
    QWidget* found = nullptr;
    const auto look = [&](QWidget* top) {
        if (!top || !top->isVisible())
            return;
        if (top->objectName() == name)
            found = top;
        for (QWidget* widget : top->findChildren<QWidget*>(name)) {
            if (widget->isVisible())
                found = widget;
        }
    };
    look(m_window.get());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != m_window.get())
            look(top);
    }
    return found;
}

::testing::AssertionResult AppRoad::waitFor(const QString& name, int timeoutMs) const {
    if (waitUntil([&] { return find(name) != nullptr; }, timeoutMs))
        return nothingUnderTheBar();
    return ::testing::AssertionFailure() << "nothing named " << name.toStdString() << " is shown over \""
                                         << pageName().toStdString() << "\"";
}

::testing::AssertionResult AppRoad::tap(const QString& name, int timeoutMs) const {
    QWidget* widget = nullptr;
    if (!waitUntil(
            [&] {
                widget = find(name);
                return widget && widget->isEnabled();
            },
            timeoutMs))
        return ::testing::AssertionFailure() << (widget ? "disabled: " : "not shown: ") << name.toStdString()
                                             << " over \"" << pageName().toStdString() << "\"";
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppRoad::type(const QString& name, const QString& text, int timeoutMs) const {
    if (auto result = waitFor(name, timeoutMs); !result)
        return result;
    QWidget* widget = find(name);
    if (auto* field = qobject_cast<kit::BaseTextFormField*>(widget))
        widget = field->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        return edit->text() == text ? ::testing::AssertionSuccess()
                                    : ::testing::AssertionFailure()
                                          << name.toStdString() << " holds " << edit->text().toStdString();
    }
    if (auto* editor = qobject_cast<QPlainTextEdit*>(widget)) {
        editor->setFocus();
        editor->clear();
        QTest::keyClicks(editor, text);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << name.toStdString() << " takes no text";
}

::testing::AssertionResult AppRoad::tabTo(const QString& name, int maxPresses) const {
    if (auto shown = waitFor(name); !shown)
        return shown;
    for (int i = 0; i < maxPresses; ++i) {
        QWidget* target = find(name);
        const QWidget* focused = QApplication::focusWidget();
        if (target && focused && (focused == target || target->isAncestorOf(focused)))
            return ::testing::AssertionSuccess();
        QTest::keyClick(keyTarget(m_window.get()), Qt::Key_Tab);
    }
    const QWidget* focused = QApplication::focusWidget();
    return ::testing::AssertionFailure()
           << maxPresses << " presses of Tab never reached " << name.toStdString() << " on \""
           << pageName().toStdString() << "\"; the focus is on "
           << (focused ? focused->objectName().toStdString() : "nothing");
}

void AppRoad::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    QTest::keyClick(keyTarget(m_window.get()), key, modifiers);
}

void AppRoad::typeKeys(const QString& text) const {
    QTest::keyClicks(keyTarget(m_window.get()), text);
}

::testing::AssertionResult AppRoad::enterPin(const QString& digits) const {
    for (int i = 0; i < digits.size(); ++i) {
        const QString key = PinCodeWidget::digitKey(digits.at(i).digitValue());
        if (auto shown = waitFor(key); !shown)
            return shown;
        // The keypad's dots: each digit fills one more, unless it completes the entry, whose host may
        // clear the keypad, ask again or close its page at once.
        QPointer<PinCodeDots> dots;
        for (QWidget* w = find(key); w && !dots; w = w->parentWidget()) {
            if (auto* pad = qobject_cast<PinCodeWidget*>(w))
                dots = pad->findChild<PinCodeDots*>();
        }
        const int before = dots ? dots->filled() : -1;
        const bool completes = !dots || before + 1 >= dots->total();
        if (auto result = tap(key); !result)
            return result;
        if (completes) {
            QCoreApplication::processEvents();
            continue;
        }
        if (!waitUntil([&] { return !dots || dots->filled() == before + 1; }, 5000) || !dots)
            return ::testing::AssertionFailure()
                   << "digit " << (i + 1) << " of the PIN left the keypad's dots at "
                   << (dots ? dots->filled() : -1) << " instead of " << (before + 1) << " on \""
                   << pageName().toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

void AppRoad::shoot(const QString& name) const {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty() || !m_window)
        return;
    // The slides, rises and fades of the new page have ended and their last frame is painted.
    EXPECT_TRUE(waitForAnimationsToEnd()) << name.toStdString();
    // On a real display the screen's own pixels, with whatever lies over the window.
    const QPixmap picture = QGuiApplication::platformName() == QLatin1String("xcb")
                                ? m_window->screen()->grabWindow(m_window->winId())
                                : m_window->grab();
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

QString AppRoad::labelText(const QString& name) const {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QString();
}

QString AppRoad::walletNameShown() const {
    return labelText(newui::WalletInfoBar::nameKey());
}

namespace {

const newui::BalanceCard* frontCardOf(QWidget* page) {
    if (!page)
        return nullptr;
    for (const newui::BalanceCard* card : page->findChildren<newui::BalanceCard*>()) {
        if (card->isVisible() && card->data().isSelected)
            return card;
    }
    return nullptr;
}

} // namespace

QString AppRoad::frontCardCurrency() const {
    const newui::BalanceCard* card = frontCardOf(page());
    return card ? card->data().shownAssetText() : QString();
}

QString AppRoad::frontCardBalance() const {
    const newui::BalanceCard* card = frontCardOf(page());
    return card ? card->data().mainAmount() : QString();
}

QStringList AppRoad::assetLines() const {
    QStringList lines;
    if (QWidget* shown = page()) {
        for (const newui::AssetTile* tile : shown->findChildren<newui::AssetTile*>())
            lines.append(tile->amountLine());
    }
    return lines;
}

QStringList AppRoad::fiatTextsShown() const {
    QStringList texts;
    if (const newui::BalanceCard* card = frontCardOf(page()); card && !card->data().fiatText.isEmpty())
        texts << card->data().fiatText;
    if (QWidget* shown = page()) {
        for (const newui::AssetTile* tile : shown->findChildren<newui::AssetTile*>())
            if (tile->isVisible())
                texts << tile->fiatText();
    }
    return texts;
}

::testing::AssertionResult AppRoad::setUpPin(const QString& pin) const {
    if (auto result = waitForPage(QStringLiteral("create_pin_welcome_page")); !result)
        return result;
    if (auto result = tap(CreatePinWelcomePage::setPinButtonKey()); !result)
        return result;
    if (auto result = waitForPage(QStringLiteral("setup_pin_code_page")); !result)
        return result;
    if (auto result = enterPin(pin); !result)
        return result;
    if (!waitUntil(
            [&] { return labelText(QStringLiteral("pin_code_title")) == SetupPinCodePage::repeatTitle(); }))
        return ::testing::AssertionFailure() << "the PIN was not asked again";
    if (auto result = enterPin(pin); !result)
        return result;
    if (auto result = tap(SetupPinCodePage::successButtonKey()); !result)
        return result;
    return waitForPage(QStringLiteral("welcome_page"));
}

QStringList AppRoad::shownPhrase() const {
    QStringList words;
    for (int i = 0;; ++i) {
        auto* tile = find<QLabel>(QStringLiteral("seed_phrase_tile_%1").arg(i));
        if (!tile)
            return words;
        const QStringList parts = tile->accessibleName().split(QLatin1Char(' '));
        EXPECT_EQ(parts.size(), 2) << tile->accessibleName().toStdString();
        EXPECT_EQ(parts.front(), QString::number(i + 1));
        words << parts.back();
    }
}

::testing::AssertionResult AppRoad::answerQuizStep(const QStringList& phrase) const {
    static const QRegularExpression ordinal(QStringLiteral("<b>(\\d+)(st|nd|rd|th)</b>"));
    const QString question = labelText(QStringLiteral("seed_verification_question"));
    const QRegularExpressionMatch match = ordinal.match(question);
    if (!match.hasMatch())
        return ::testing::AssertionFailure() << "no question: " << question.toStdString();
    const int position = match.captured(1).toInt();
    if (position < 1 || position > phrase.size())
        return ::testing::AssertionFailure() << "asked for word " << position;
    if (auto tapped = tap(SeedVerificationPage::optionKey(phrase.at(position - 1))); !tapped)
        return tapped;
    return quizMovedOn(question);
}

::testing::AssertionResult AppRoad::quizMovedOn(const QString& question) const {
    // The next position is another one, so its question reads otherwise; after the last the quiz's
    // closing screen takes the step's place.
    if (waitUntil([&] {
            return !find(SeedVerificationPage::stepViewKey()) ||
                   labelText(QStringLiteral("seed_verification_question")) != question;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the quiz still asks: " << question.toStdString();
}

bool AppRoad::onDesktopKeyring() {
    return qEnvironmentVariableIntValue("QV_ROAD_SECRET_SERVICE") == 1;
}

AppRoad::Options AppRoad::loopbackOptions(const QString& appDir, quint16 port) {
    return loopbackOptions(appDir, port, {});
}

AppRoad::Options AppRoad::loopbackOptions(const QString& appDir, quint16 port,
                                          std::map<WalletType, quint16> nodes) {
    Options o;
    if (onDesktopKeyring())
        o.secureStorage = std::shared_ptr<SecureStorage>(std::shared_ptr<void>(), &secureStorageShared());
    o.appDir = appDir;
    o.onStep = [port, nodes = std::move(nodes)](StartUpStep step) {
        if (step == StartUpStep::bootstrapOnline)
            pointEveryCurrentNodeAt(*serviceRegistry().get<SettingsStore>(), port, nodes);
    };
    return o;
}

void pointEveryCurrentNodeAt(SettingsStore& settings, quint16 port) {
    pointEveryCurrentNodeAt(settings, port, {});
}

void pointEveryCurrentNodeAt(SettingsStore& settings, quint16 port,
                             const std::map<WalletType, quint16>& nodes) {
    for (const auto& [type, current] : settings.nodes.entries()) {
        if (isEvmWalletType(type))
            continue; // no EVM chain is built in: such a node can be neither chosen nor saved
        // A node of the family's own server is the one asked for, even over another run's in this process.
        const auto own = nodes.find(type);
        if (own != nodes.end() ? current.uriRaw() == QStringLiteral("127.0.0.1:%1").arg(own->second)
                               : current.uriRaw().startsWith(QStringLiteral("127.0.0.1:")))
            continue; // one the test chose, kept over restarts
        Node node = loopbackNode(own != nodes.end() ? own->second : port, type);
        node.save();
        settings.saveCurrentNode(node, type);
    }
}

} // namespace qv::test
