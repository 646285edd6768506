// The connections page over a recording stand-in of the service: pairing from the URI it is opened with,
// the list following the service's values, a tap on a pairing, and the paste flow.

#include "wc_sheets_test_support.h"

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/wallet_connect/enter_wallet_connect_uri_widget.h"
#include "ui/new/wallet_connect/wallet_connect_connections_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace qv::test {
namespace {

// Stand-in for the WalletConnect service: records the URIs it is asked to pair with.
class RecordingConnections : public newui::WCConnectionsService {
public:
    QList<QUrl> paired;
    QCoro::Task<> pairWithUri(QUrl uri) override {
        paired.append(uri);
        co_return;
    }
    // The connections page reads no sessions and deletes nothing.
    QList<newui::WCSessionInfo> getSessionsForPairingInfo(const newui::WCPairingInfo&) override { return {}; }
    QCoro::Task<> deletePairing(QString) override { co_return; }
    QString currentWalletName() const override { return {}; }
};

newui::WCPairingInfo pairing(const QString& topic, std::optional<newui::WCPeerMetadata> peer) {
    return {topic, 1767225600, std::move(peer)};
}

class WCConnectionsViewTest : public WCSheetsTest {
protected:
    newui::WalletConnectConnectionsView* openPage(std::optional<QUrl> uri = std::nullopt) {
        newui::WalletConnectConnectionsView::Options options;
        options.openPairing = [this](const newui::WCPairingInfo& p) { opened.append(p.topic); };
        page = std::make_unique<newui::WalletConnectConnectionsView>(connections, std::move(uri), options,
                                                                     &window);
        page->setGeometry(window.rect());
        page->show();
        return page.get();
    }
    void set(bool loading, QList<newui::WCPairingInfo> list) {
        reactive::runInAction([&] {
            connections->isLoadingConnections.set(loading);
            connections->pairings.set(std::move(list));
        });
    }
    QWidget* area() const {
        for (const char* name : {"wc_connections_loading", "wc_connections_empty", "wc_connections_list"}) {
            if (auto* w = page->findChild<QWidget*>(QString::fromLatin1(name)))
                return w;
        }
        return nullptr;
    }

    std::shared_ptr<RecordingConnections> connections = std::make_shared<RecordingConnections>();
    std::unique_ptr<newui::WalletConnectConnectionsView> page;
    QStringList opened;
};

TEST_F(WCConnectionsViewTest, AUriItIsOpenedWithIsPairedOnce) {
    struct Case {
        const char* what;
        std::optional<QUrl> uri;
        QStringList expected;
    };
    const Case cases[] = {
        {"none", std::nullopt, {}},
        {"a wc URI unchanged",
         QUrl(QStringLiteral("wc:abc@2?symKey=k")),
         {QStringLiteral("wc:abc@2?symKey=k")}},
        {"a web link carrying one",
         QUrl(QStringLiteral("https://app.harbor.example/?uri=wc%3Aabc%402")),
         {QStringLiteral("wc:abc@2")}},
        {"a web link without one", QUrl(QStringLiteral("https://app.harbor.example/?topic=abc")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connections->paired.clear();
        openPage(c.uri);
        ASSERT_TRUE(drainPostedEvents());
        QStringList paired;
        for (const QUrl& u : connections->paired)
            paired.append(u.toString());
        EXPECT_EQ(paired, c.expected);
    }
}

TEST_F(WCConnectionsViewTest, TheListFollowsTheServiceAndATapOpensThePairing) {
    const newui::WCPeerMetadata harbor{QStringLiteral("Harbor Swap"),
                                       QStringLiteral("https://app.harbor.example"),
                                       {QStringLiteral("https://app.harbor.example/icon.png")}};
    openPage();
    struct Step {
        const char* what;
        bool loading;
        QList<newui::WCPairingInfo> pairings;
        QString area;
        QString text; // the loading or empty line
    };
    const Step steps[] = {
        {"loading", true, {}, QStringLiteral("wc_connections_loading"), QStringLiteral("Loading...")},
        {"no pairings",
         false,
         {},
         QStringLiteral("wc_connections_empty"),
         QStringLiteral("Active connections will appear here")},
        {"only pairings without metadata",
         false,
         {pairing(QStringLiteral("t1"), std::nullopt)},
         QStringLiteral("wc_connections_empty"),
         QStringLiteral("Active connections will appear here")},
        {"one with metadata",
         false,
         {pairing(QStringLiteral("t1"), std::nullopt), pairing(QStringLiteral("t2"), harbor)},
         QStringLiteral("wc_connections_list"),
         {}},
        {"loading again",
         true,
         {pairing(QStringLiteral("t2"), harbor)},
         QStringLiteral("wc_connections_loading"),
         QStringLiteral("Loading...")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        set(s.loading, s.pairings);
        QWidget* shownArea = area();
        ASSERT_NE(shownArea, nullptr);
        EXPECT_EQ(shownArea->objectName(), s.area);
        if (!s.text.isEmpty()) {
            auto* label = shownArea->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), s.text);
        }
    }
    set(false, {pairing(QStringLiteral("t1"), std::nullopt), pairing(QStringLiteral("t2"), harbor)});
    auto* list = page->findChild<kit::NewListSections*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->row(QStringLiteral("t1")), nullptr);
    auto* row = qobject_cast<kit::ListItemRegularRowWidget*>(list->row(QStringLiteral("t2")));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->titleText(), QStringLiteral("Harbor Swap"));
    bool subtitleShown = false;
    for (auto* label : row->findChildren<QLabel*>())
        subtitleShown = subtitleShown || label->text() == QStringLiteral("https://app.harbor.example");
    EXPECT_TRUE(subtitleShown);
    ASSERT_TRUE(drainPostedEvents());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("t2")});
}

TEST_F(WCConnectionsViewTest, ThePasteButtonPairsWithTheLinkAndAlertsOnNone) {
    struct Case {
        const char* what;
        std::optional<QString> typed; // none: a tap outside the dialog
        QStringList paired;
        bool alert;
    };
    const Case cases[] = {
        {"a pasted link",
         QStringLiteral(" @wc:abc@2?symKey=k"),
         {QStringLiteral("wc:abc@2?symKey=k")},
         false},
        {"a dismissed dialog", std::nullopt, {}, true},
    };
    openPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connections->paired.clear();
        auto* button = page->findChild<QAbstractButton*>(QStringLiteral("wc_paste_link_button"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Paste WalletConnect link"));
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<newui::EnterWalletConnectURIWrapperWidget> dialog;
        ASSERT_TRUE(waitUntil([&] {
            dialog = shown<newui::EnterWalletConnectURIWrapperWidget>(QStringLiteral("wc_enter_uri_dialog"));
            return !dialog.isNull();
        }));
        if (c.typed) {
            QTest::keyClicks(dialog->controller()->lineEdit(), *c.typed);
            QTest::mouseClick(dialog->findChild<QAbstractButton*>(QString::fromLatin1(
                                  newui::EnterWalletConnectURIWrapperWidget::kConfirmButtonName)),
                              Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        }
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
        ASSERT_TRUE(drainPostedEvents());
        QStringList paired;
        for (const QUrl& u : connections->paired)
            paired.append(u.toString());
        EXPECT_EQ(paired, c.paired);
        QPointer<QDialog> alert = shown<QDialog>(QStringLiteral("wc_invalid_uri_alert"));
        EXPECT_EQ(!alert.isNull(), c.alert);
        if (alert) {
            alert->close();
            ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
        }
    }
}

// The open page shows every text in the new language after a change, while loading and with no pairing.
TEST_F(WCConnectionsViewTest, AnOpenPageShowsItsTextsInANewLanguage) {
    for (const bool loading : {true, false}) {
        openPage();
        reactive::runInAction([&] { connections->isLoadingConnections.set(loading); });
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        // As Qt sends it: to every widget, some of them gone with the rebuild their parent made.
        QList<QPointer<QWidget>> widgets{page.get()};
        for (QWidget* child : page->findChildren<QWidget*>())
            widgets.append(child);
        for (const QPointer<QWidget>& widget : widgets)
            if (widget)
                QApplication::sendEvent(widget, &change);
        QApplication::processEvents();
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList()) << loading;
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("wc_connections_back_button"))->accessibleName(),
                  S::current().seed_alert_back());
        l10n::TextTable::setCurrent(S::base());
    }
}

TEST_F(WCConnectionsViewTest, TheBackButtonPopsThePageWhenThereIsOneBelow) {
    auto* navigator = new Navigator(
        [this](const RouteSettings& settings) {
            const bool wc = settings.name == QStringLiteral("/wc");
            return handleRouteWithPlatformAwareness([this, wc](QWidget* parent) -> QWidget* {
                if (wc)
                    return new newui::WalletConnectConnectionsView(connections, std::nullopt, {}, parent);
                return new QWidget(parent);
            });
        },
        &window);
    navigator->setGeometry(window.rect());
    navigator->setVisible(true);
    navigator->pushNamed(QStringLiteral("/wc"));
    const auto back = [&] {
        auto* button = shown<QAbstractButton>(QStringLiteral("wc_connections_back_button"));
        EXPECT_NE(button, nullptr);
        if (button) {
            EXPECT_EQ(button->accessibleName(), QStringLiteral("Go back"));
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    // Alone on the stack it stays.
    back();
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_NE(shown(QStringLiteral("wc_connections_page")), nullptr);
    navigator->pushNamed(QStringLiteral("/"));
    navigator->pushNamed(QStringLiteral("/wc"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("wc_connections_page")) != nullptr; }));
    ASSERT_TRUE(navigator->canPop());
    back();
    // The page below it shows again.
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("wc_connections_page")) == nullptr; }));
}

} // namespace
} // namespace qv::test
