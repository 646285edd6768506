#pragma once
// The running application inside a test's own process, used as a user uses it: an application directory
// in a temporary folder, start-up as the program runs it (runApp on a shown window), and the pages of the
// root navigator found and used by object name. A restart ends what the end of the process ends (the
// current wallet is closed, the box store and the database are closed, the registry's stores forget
// the run's state) and starts again on the same directory and the same key store.

#include "app_core/start_up.h"
#include "secrets/secure_storage.h"
#include "settings/settings_store.h"
#include "ui/classic/app_core/app_root.h"

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qv::test {

class AppRoad {
public:
    struct Options {
        // The key store, kept over restarts; none: an in-memory one.
        std::shared_ptr<SecureStorage> secureStorage;
        QSize windowSize{420, 820};
        // The application directory, an absolute path (start refuses any other); none: one in a
        // temporary folder, removed at the end.
        QString appDir;
        // Told of every start-up step as it begins (the registry is filled from `bootstrapOffline` on).
        std::function<void(StartUpStep)> onStep;
    };

    // Under Xvfb (scripts/xvfb-road) a run keeps its secrets in the desktop's key store.
    static bool onDesktopKeyring();
    // The options of a run in `appDir` (none: a temporary one) whose every current node is the loopback
    // server at `port` from start-up on; under Xvfb with the desktop's key store.
    static Options loopbackOptions(const QString& appDir, quint16 port);
    // The same, with the current node of each wallet type in `nodes` at its own loopback port (a real
    // node of that family the test started).
    static Options loopbackOptions(const QString& appDir, quint16 port, std::map<WalletType, quint16> nodes);

    explicit AppRoad(Options options);
    AppRoad() : AppRoad(Options{}) {}
    ~AppRoad();
    AppRoad(const AppRoad&) = delete;
    AppRoad& operator=(const AppRoad&) = delete;

    // Starts the application on a new shown window and waits for the root (or the error page).
    ::testing::AssertionResult start();
    // Ends the run as the end of the process would; the directory and the key store stay.
    void stop();
    ::testing::AssertionResult restart();

    const QString& appDir() const { return m_appDir; }
    QMainWindow* window() const { return m_window.get(); }
    AppRoot* root() const;
    RootNavigator* navigator() const;
    SecureStorage& secureStorage() const { return *m_secure; }
    const std::vector<StartUpStep>& steps() const { return m_steps; }
    // "error|trace" of each failed start-up.
    const std::vector<QString>& startUpErrors() const { return m_startUpErrors; }

    // The page on top of the root navigator, its object name and its route name (only routes that keep
    // their name have one, "/dashboard" among them).
    QWidget* page() const;
    QString pageName() const;
    QString routeName() const;
    // The object name of every page that came on top during this run, in order (twice in a row: once).
    const QStringList& pagesShown() const { return m_pagesShown; }
    // Once the page is on top, it must also pass the checks below: main buttons centred, nothing beyond
    // the window's right edge, a back button when it was pushed, nothing under a floating bar, every input
    // reached by Tab.
    ::testing::AssertionResult waitForPage(const QString& objectName, int timeoutMs = 30000) const;
    // Every row of shown main buttons on the page on top has equal room on its left and right: a box
    // layout leaves a button narrower than its row at the row's start unless the page centres it.
    ::testing::AssertionResult mainButtonsCentred() const;
    // No image of the page on top shows the error placeholder of an image that was not found.
    ::testing::AssertionResult imagesFound() const;
    // No shown widget of the page on top ends right of the window: nothing needs scrolling sideways.
    ::testing::AssertionResult noSidewaysOverflow() const;
    // A page pushed above the navigator's first shows the kit's back button (a hit area of at least
    // 40 by 40, named for assistive technology), unless going back from it is refused by design.
    ::testing::AssertionResult backOnPushedPage() const;
    // Where the page on top floats a navigation bar over its content (the dashboard): no shown, enabled
    // control (a button, an input, a row of a list) has its centre under the bar or the strip around it
    // that takes the presses, unless scrolling its content to the end brings it out from under.
    ::testing::AssertionResult nothingUnderTheBar() const;
    // Tab from nothing focused reaches every shown, enabled input of the page on top, in reading order
    // (rows from top to bottom), and never stops on a scroll area that holds controls; the focus is given
    // back as it was.
    ::testing::AssertionResult tabReachesEveryInput() const;
    // The same for what a sheet, picker or dialog shows: the inputs of `top`, Tab going round its window.
    ::testing::AssertionResult tabReachesEveryInputOf(QWidget* top) const;
    ::testing::AssertionResult waitForRoute(const QString& route, int timeoutMs = 30000) const;

    // A shown widget of that object name: in the window (the page, its sheets and alerts) or in any other
    // shown top-level window (dialogs); the last one found wins, as it is the one on top.
    QWidget* find(const QString& name) const;
    template <class T> T* find(const QString& name) const { return qobject_cast<T*>(find(name)); }
    // Waits until a widget of that name is shown; then the page on top passes nothingUnderTheBar.
    ::testing::AssertionResult waitFor(const QString& name, int timeoutMs = 30000) const;

    // Waits until the widget is shown and enabled, then taps it: a button is clicked by the mouse at its
    // centre, as a user would.
    ::testing::AssertionResult tap(const QString& name, int timeoutMs = 30000) const;
    // Types into a line edit, a text form field or an editor of that name, after clearing it.
    ::testing::AssertionResult type(const QString& name, const QString& text, int timeoutMs = 30000) const;
    // The keyboard alone, as a user without a mouse: Tab until the focus is on the widget of that name
    // (or inside it); a key pressed where the focus is (the window or its dialog when nothing is
    // focused); text typed there.
    ::testing::AssertionResult tabTo(const QString& name, int maxPresses = 80) const;
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void typeKeys(const QString& text) const;
    // Presses the digit keys of the shown PIN keypad, each once the one before has filled its dot.
    ::testing::AssertionResult enterPin(const QString& digits) const;
    // The text of a shown label of that name; empty when none is shown.
    QString labelText(const QString& name) const;
    // The home tab's wallet name and its front balance card: the card's currency and main amount as
    // they are drawn; empty texts when no card is shown.
    QString walletNameShown() const;
    QString frontCardCurrency() const;
    QString frontCardBalance() const;
    // The home's asset tiles as their amount lines read ("1.5 ETH"), in the order they are laid out.
    QStringList assetLines() const;
    // The fiat figures the home shows: the front card's fiat line (or its fiat total) and each asset
    // tile's fiat value ("USD 12.50").
    QStringList fiatTextsShown() const;

    // From the first page of a new installation: the PIN typed twice, its alert, the wallet set-up page.
    ::testing::AssertionResult setUpPin(const QString& pin) const;
    // The words of the shown phrase page as its tiles name them ("1 word", "2 word", ...).
    QStringList shownPhrase() const;
    // Answers one step of the phrase quiz as a user holding the written phrase: the asked position's word;
    // then waits until the quiz has moved on.
    ::testing::AssertionResult answerQuizStep(const QStringList& phrase) const;
    // Waits until the quiz no longer asks `question`: the next step's question, or its closing screen.
    ::testing::AssertionResult quizMovedOn(const QString& question) const;

    // With QV_ROAD_SHOTS set to a folder: a picture of the window as the screen shows it, "<name>.png",
    // once its animations have ended and it is painted.
    void shoot(const QString& name) const;

private:
    // One measurement of nothingUnderTheBar, as the page stands now.
    ::testing::AssertionResult nothingUnderTheBarNow() const;
    Options m_options;
    QTemporaryDir m_dir;
    QString m_appDir;
    std::shared_ptr<SecureStorage> m_secure;
    std::unique_ptr<QMainWindow> m_window;
    std::vector<StartUpStep> m_steps;
    std::vector<QString> m_startUpErrors;
    QStringList m_pagesShown;
};

// Makes a new node tcp://127.0.0.1:port (no TLS) the current node of each wallet type whose current node
// is not on 127.0.0.1 already, so that nothing the application starts by itself dials a public server.
void pointEveryCurrentNodeAt(SettingsStore& settings, quint16 port);
// The same, except that the wallet types in `nodes` get a node at their own port.
void pointEveryCurrentNodeAt(SettingsStore& settings, quint16 port,
                             const std::map<WalletType, quint16>& nodes);

} // namespace qv::test
