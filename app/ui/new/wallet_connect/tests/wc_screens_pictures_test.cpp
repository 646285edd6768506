// Not a check: WalletConnect's link dialog, its error alert, the go-back sheet and the connections page as
// a person sees them in a window of the dashboard's size, in the light and the dark theme, written into the
// folder that QV_ROAD_SHOTS names (wc_<what>_<theme>.png): the dialog empty and with a pasted link over the
// page's header card, the alert for a text that is no link, the go-back sheet after success and after an
// error, the page loading, empty and listing pairings (a web icon that cannot load shows as failed), and the
// page of one pairing with two sessions, scrolled to its top and its end, with its delete alert over it.

#include "wc_sheets_test_support.h"

#include "animations_settled.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/wallet_connect/enter_wallet_connect_uri_widget.h"
#include "ui/new/wallet_connect/wallet_connect_connections_view.h"
#include "ui/new/wallet_connect/wallet_connect_pairing_details_page.h"
#include "ui/new/wallet_connect/wc_hero_card.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qv::test {
namespace {

class WCScreensPicturesTest : public WCSheetsTest {};

TEST_F(WCScreensPicturesTest, TheLinkDialogAndTheGoBackSheet) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto save = [&](const QString& name) {
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(name)));
    };

    for (const auto& [theme, themeName] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                           std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(themeName.toStdString());
        useTheme(theme);
        window.setAutoFillBackground(true);
        QPalette ground = window.palette();
        ground.setColor(QPalette::Window, kit::ThemeX::color(kit::ColorRole::background));
        window.setPalette(ground);
        // The page's header card, made in the theme, on the page's surface, under the dialog and the sheets.
        auto page = std::make_unique<QWidget>(&window);
        page->setGeometry(window.rect());
        page->setAutoFillBackground(true);
        QPalette surface = page->palette();
        surface.setColor(QPalette::Window, kit::ThemeX::color(kit::ColorRole::surface));
        page->setPalette(surface);
        auto* column = new QVBoxLayout(page.get());
        column->setContentsMargins(16, 72, 16, 16);
        column->addWidget(new newui::WCHeroCard);
        column->addStretch();
        page->show();

        // The dialog, empty and then with a link pasted from the clipboard.
        bool done = false;
        [](QPointer<QWidget> context, bool* finished) -> QCoro::Task<void> {
            auto asked = newui::enterWalletConnectURI(context);
            (void)co_await asked;
            *finished = true;
        }(&window, &done);
        QPointer<newui::EnterWalletConnectURIWrapperWidget> dialog =
            shown<newui::EnterWalletConnectURIWrapperWidget>(QStringLiteral("wc_enter_uri_dialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(drainPostedEvents());
        EXPECT_TRUE(
            window.rect().contains(QRect(dialog->card()->mapTo(&window, QPoint()), dialog->card()->size())));
        save(QStringLiteral("wc_enter_uri_%1.png").arg(themeName));
        QGuiApplication::clipboard()->setText(QStringLiteral(
            "wc:7f6e504bfad60b485450578e05678ed3e8e8c4751d3c6160be17160d63ec90f9@2?relay-protocol=irn"
            "&symKey=587d5484ce2a2a6ee3ba1962fdd7e8588e06200c46823bd18fbd67def96ad303"));
        QTest::mouseClick(dialog->content()->pasteButton(), Qt::LeftButton);
        ASSERT_TRUE(drainPostedEvents());
        save(QStringLiteral("wc_enter_uri_pasted_%1.png").arg(themeName));
        // Changed to the pseudo-locale while open: the card takes the longer texts inside the window.
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*dialog), QStringList());
        l10n::TextTable::setCurrent(S::base());
        ASSERT_TRUE(drainPostedEvents());
        EXPECT_TRUE(
            window.rect().contains(QRect(dialog->card()->mapTo(&window, QPoint()), dialog->card()->size())));
        save(QStringLiteral("wc_enter_uri_pseudo_%1.png").arg(themeName));
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(waitUntil([&] { return done && dialog.isNull(); }));

        // The paste flow's alert for a text that is no link.
        QPointer<QDialog> alert =
            newui::showInvalidUriAlert(&window, [] { return S::current().invalid_input(); });
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(drainPostedEvents());
        save(QStringLiteral("wc_invalid_uri_%1.png").arg(themeName));
        alert->close();
        ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));

        // The go-back sheet after an answered request.
        newui::BottomSheetListener listener(queue, &window);
        const std::pair<QString, wc_sheet::GoBack> sheets[] = {
            {QStringLiteral("success"), wc_sheet::GoBack{true, QStringLiteral("Success"), std::nullopt}},
            {QStringLiteral("error"),
             wc_sheet::GoBack{false, QStringLiteral("Error"),
                              QStringLiteral("The wallet is not connected to the requested chain")}},
        };
        for (const auto& [name, sheet] : sheets) {
            SCOPED_TRACE(name.toStdString());
            const std::size_t slot = ask(sheet, 0, true);
            ASSERT_TRUE(waitUntil([&] { return listener.shownSheet() != nullptr; }));
            ASSERT_TRUE(drainPostedEvents());
            ASSERT_TRUE(waitForAnimationsToEnd());
            QWidget* panel = shown(QStringLiteral("request_sheet_panel"));
            ASSERT_NE(panel, nullptr);
            EXPECT_TRUE(window.rect().contains(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size())));
            save(QStringLiteral("wc_go_back_%1_%2.png").arg(name, themeName));
            listener.shownSheet()->close();
            ASSERT_TRUE(waitUntil([&] { return answered(slot) && listener.shownSheet() == nullptr; }));
        }
    }
}

// Stand-in for the WalletConnect service: pairs with nothing, answers the sessions it is given for any
// pairing and deletes nothing.
class ListedConnections : public newui::WCConnectionsService {
public:
    QList<newui::WCSessionInfo> sessions;
    QCoro::Task<> pairWithUri(QUrl) override { co_return; }
    QList<newui::WCSessionInfo> getSessionsForPairingInfo(const newui::WCPairingInfo&) override {
        return sessions;
    }
    QCoro::Task<> deletePairing(QString) override { co_return; }
    QString currentWalletName() const override { return QStringLiteral("Main wallet"); }
};

TEST_F(WCScreensPicturesTest, TheConnectionsPageLoadingEmptyAndListed) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto connections = std::make_shared<ListedConnections>();
    const QList<newui::WCPairingInfo> listed = {
        {QStringLiteral("t1"), 1767225600,
         newui::WCPeerMetadata{QStringLiteral("Harbor Swap"),
                               QStringLiteral("https://app.harbor.example"),
                               {QStringLiteral("https://app.harbor.example/icon.png")}}},
        {QStringLiteral("t2"), 1767225600, std::nullopt},
        {QStringLiteral("t3"), 1767225600,
         newui::WCPeerMetadata{
             QStringLiteral("Lantern Lend"), QStringLiteral("https://lantern.example"), {}}},
    };
    for (const auto& [theme, themeName] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                           std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(themeName.toStdString());
        useTheme(theme);
        window.setAutoFillBackground(true);
        QPalette ground = window.palette();
        ground.setColor(QPalette::Window, kit::ThemeX::color(kit::ColorRole::surface));
        window.setPalette(ground);
        auto page = std::make_unique<newui::WalletConnectConnectionsView>(
            connections, std::nullopt, newui::WalletConnectConnectionsView::Options{}, &window);
        page->setGeometry(window.rect());
        page->show();
        const std::tuple<QString, bool, QList<newui::WCPairingInfo>> states[] = {
            {QStringLiteral("loading"), true, {}},
            {QStringLiteral("empty"), false, {}},
            {QStringLiteral("listed"), false, listed},
        };
        for (const auto& [name, loading, pairings] : states) {
            reactive::runInAction([&] {
                connections->isLoadingConnections.set(loading);
                connections->pairings.set(pairings);
            });
            ASSERT_TRUE(drainPostedEvents());
            EXPECT_TRUE(window.grab().save(
                QDir(folder).filePath(QStringLiteral("wc_connections_%1_%2.png").arg(name, themeName))));
        }
    }
}

TEST_F(WCScreensPicturesTest, ThePairingPageAndItsDeleteAlert) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto connections = std::make_shared<ListedConnections>();
    WCNamespaces evm;
    evm.insert(
        QStringLiteral("eip155"),
        WCNamespace{{QStringLiteral("eip155:1"), QStringLiteral("eip155:56")},
                    {QStringLiteral("eip155:1:0x9f3c2b7e41a05d6c8e2f4b1a7d93c0e5f6a8b214"),
                     QStringLiteral("eip155:56:0x9f3c2b7e41a05d6c8e2f4b1a7d93c0e5f6a8b214")},
                    {QStringLiteral("eth_sendTransaction"), QStringLiteral("personal_sign"),
                     QStringLiteral("eth_signTypedData_v4"), QStringLiteral("wallet_switchEthereumChain")},
                    {QStringLiteral("accountsChanged"), QStringLiteral("chainChanged")}});
    WCNamespaces solana;
    solana.insert(
        QStringLiteral("solana"),
        WCNamespace{{QStringLiteral("solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp")},
                    {QStringLiteral("solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp:"
                                    "7xKXtg2CW87d97TXJSDpbD5jBkheTqA83TZRuJosgAsU")},
                    {QStringLiteral("solana_signTransaction"), QStringLiteral("solana_signMessage")},
                    {}});
    connections->sessions = {{QStringLiteral("s1"), QStringLiteral("t1"), evm},
                             {QStringLiteral("s2"), QStringLiteral("t1"), solana}};
    const newui::WCPairingInfo pairing{
        QStringLiteral("t1"), 1772827200,
        newui::WCPeerMetadata{QStringLiteral("Harbor Swap"),
                              QStringLiteral("https://app.harbor.example"),
                              {QStringLiteral("https://app.harbor.example/icon.png")}}};
    for (const auto& [theme, themeName] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                           std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(themeName.toStdString());
        useTheme(theme);
        newui::WalletConnectPairingDetailsPage::Options options;
        options.pop = [] {};
        auto page =
            std::make_unique<newui::WalletConnectPairingDetailsPage>(pairing, connections, options, &window);
        page->setGeometry(window.rect());
        page->show();
        ASSERT_TRUE(waitUntil([&] { return page->findChildren<newui::WCSessionSection*>().size() == 2; }));
        ASSERT_TRUE(drainPostedEvents());
        const auto save = [&](const QString& name) {
            EXPECT_TRUE(window.grab().save(
                QDir(folder).filePath(QStringLiteral("wc_pairing_%1_%2.png").arg(name, themeName))));
        };
        save(QStringLiteral("top"));
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("wc_pairing_details_scroll"));
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ASSERT_TRUE(drainPostedEvents());
        save(QStringLiteral("end"));

        auto* remove = page->findChild<QAbstractButton*>(
            QString::fromLatin1(newui::WCCDetailsWidget::kDeleteButtonName));
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        QPointer<QDialog> alert;
        ASSERT_TRUE(waitUntil([&] {
            alert = shown<QDialog>(QString::fromLatin1(newui::WCCDetailsWidget::kAlertName));
            return !alert.isNull();
        }));
        ASSERT_TRUE(drainPostedEvents());
        save(QStringLiteral("delete_alert"));
        alert->close();
        ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
    }
}

} // namespace
} // namespace qv::test
