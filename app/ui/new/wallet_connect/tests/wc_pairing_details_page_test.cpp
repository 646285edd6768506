// The page of one pairing over a recording stand-in of the service: the expiry's local day, the sessions
// read once after the first frame, the address each session shows, the page without the dapp's metadata,
// deleting the pairing through its alert, and the request sheets and this page following a language change
// while open.

#include "wc_sheets_test_support.h"

#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/wallet_connect/wallet_connect_pairing_details_page.h"
#include "ui/new/wallet_connect/wc_cards.h"
#include "ui/new/wallet_connect/wc_request_sheets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace qv::test {
namespace {

// Stand-in for the WalletConnect service: answers the sessions of the asked pairing from its list and
// records the deletions, failing them when told to.
class PairingConnections : public newui::WCConnectionsService {
public:
    QList<newui::WCSessionInfo> sessions;
    int sessionReads = 0;
    QStringList deleted;
    bool deleteFails = false;
    QString walletName = QStringLiteral("Main wallet");

    QCoro::Task<> pairWithUri(QUrl) override { co_return; }
    QList<newui::WCSessionInfo> getSessionsForPairingInfo(const newui::WCPairingInfo& pairing) override {
        ++sessionReads;
        QList<newui::WCSessionInfo> of;
        for (const newui::WCSessionInfo& s : sessions) {
            if (s.pairingTopic == pairing.topic)
                of.append(s);
        }
        return of;
    }
    QCoro::Task<> deletePairing(QString topic) override {
        deleted.append(topic);
        if (deleteFails)
            throw std::runtime_error("relay unreachable");
        co_return;
    }
    QString currentWalletName() const override { return walletName; }
};

const newui::WCPeerMetadata kHarbor{QStringLiteral("Harbor Swap"),
                                    QStringLiteral("https://app.harbor.example"),
                                    {QStringLiteral("https://app.harbor.example/icon.png")}};

WCNamespaces evmNamespaces(const QString& account) {
    WCNamespaces namespaces;
    namespaces.insert(QStringLiteral("eip155"),
                      WCNamespace{{QStringLiteral("eip155:1")},
                                  {account},
                                  {QStringLiteral("eth_sendTransaction"), QStringLiteral("personal_sign")},
                                  {QStringLiteral("accountsChanged")}});
    return namespaces;
}

newui::WCSessionInfo session(const QString& topic, const QString& pairingTopic, const QString& account) {
    return {topic, pairingTopic, evmNamespaces(account)};
}

// Sets the process's time zone for the lifetime of the object.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        qputenv("TZ", tz);
        tzset();
    }
    ~TimeZone() {
        if (m_old)
            qputenv("TZ", m_old->c_str());
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

class WCPairingDetailsPageTest : public WCSheetsTest {
protected:
    newui::WalletConnectPairingDetailsPage* openPage(newui::WCPairingInfo info, bool show = true) {
        page = std::make_unique<newui::WalletConnectPairingDetailsPage>(
            std::move(info), connections, newui::WalletConnectPairingDetailsPage::Options{}, &window);
        page->setGeometry(window.rect());
        if (show)
            page->show();
        return page.get();
    }
    static QString label(QWidget* in, const QString& name) {
        auto* l = in ? in->findChild<QLabel*>(name) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    static int sections(QWidget* in) { return int(in->findChildren<newui::WCSessionSection*>().size()); }

    std::shared_ptr<PairingConnections> connections = std::make_shared<PairingConnections>();
    std::unique_ptr<newui::WalletConnectPairingDetailsPage> page;
};

TEST_F(WCPairingDetailsPageTest, TheExpiryShowsAsItsLocalDay) {
    struct Case {
        const char* tz; // POSIX form, so that no zone database is needed
        qint64 expiry;
        QString day;
    };
    const Case cases[] = {
        // 2026-03-06 20:00 UTC
        {"UTC0", 1772827200, QStringLiteral("2026-03-06")},
        {"JST-9", 1772827200, QStringLiteral("2026-03-07")},
        {"EST5", 1772827200, QStringLiteral("2026-03-06")},
        {"UTC0", 0, QStringLiteral("1970-01-01")},
        {"JST-9", 0, QStringLiteral("1970-01-01")},
        {"EST5", 0, QStringLiteral("1969-12-31")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.expiry));
        const TimeZone zone(c.tz);
        openPage({QStringLiteral("t1"), c.expiry, kHarbor});
        EXPECT_EQ(page->expiryDate(), c.day);
        EXPECT_EQ(label(page.get(), QStringLiteral("wc_pairing_expiry")),
                  QStringLiteral("Expires on: ") + c.day);
    }
}

TEST_F(WCPairingDetailsPageTest, TheSessionsAreReadOnceAfterTheFirstFrame) {
    connections->sessions = {
        session(QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("eip155:1:0xaa")),
        session(QStringLiteral("s9"), QStringLiteral("other"), QStringLiteral("eip155:1:0xbb")),
        session(QStringLiteral("s2"), QStringLiteral("t1"), QStringLiteral("eip155:1:0xcc"))};
    openPage({QStringLiteral("t1"), 1772827200, kHarbor}, false);
    ASSERT_TRUE(drainPostedEvents());
    // Not drawn yet: nothing read.
    EXPECT_EQ(connections->sessionReads, 0);
    EXPECT_EQ(sections(page.get()), 0);

    page->show();
    ASSERT_TRUE(waitUntil([&] { return sections(page.get()) == 2; }));
    EXPECT_EQ(connections->sessionReads, 1);
    QStringList topics;
    for (const newui::WCSessionInfo& s : page->sessions())
        topics.append(s.topic);
    EXPECT_EQ(topics, (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));

    // A later session of the pairing is not shown, however often the page is drawn again.
    connections->sessions.append(
        session(QStringLiteral("s3"), QStringLiteral("t1"), QStringLiteral("eip155:1:0xdd")));
    page->hide();
    page->show();
    page->resize(page->width() - 20, page->height());
    page->repaint();
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_EQ(connections->sessionReads, 1);
    EXPECT_EQ(sections(page.get()), 2);
}

TEST_F(WCPairingDetailsPageTest, ASessionShowsTheWalletAndItsFirstAddress) {
    struct Case {
        const char* what;
        WCNamespaces namespaces;
        QString address;
    };
    WCNamespaces skipped;
    skipped.insert(QStringLiteral("cosmos"), WCNamespace{{QStringLiteral("cosmos:hub-4")}, {}, {}, {}});
    skipped.insert(QStringLiteral("eip155"),
                   WCNamespace{{QStringLiteral("eip155:1")},
                               {QStringLiteral("eip155:1:0x1111"), QStringLiteral("eip155:1:0x2222")},
                               {},
                               {}});
    skipped.insert(
        QStringLiteral("solana"),
        WCNamespace{{}, {QStringLiteral("solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp:SoLaddr")}, {}, {}});
    WCNamespaces solanaFirst;
    solanaFirst.insert(
        QStringLiteral("solana"),
        WCNamespace{{}, {QStringLiteral("solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp:7xKXtg2C")}, {}, {}});
    const Case cases[] = {
        {"the first namespace without accounts is skipped", skipped, QStringLiteral("0x1111")},
        {"a Solana account id", solanaFirst, QStringLiteral("7xKXtg2C")},
        {"no account id: the whole text", evmNamespaces(QStringLiteral("0xabcdef")),
         QStringLiteral("0xabcdef")},
        {"a chain without address", evmNamespaces(QStringLiteral("eip155:1")), QStringLiteral("eip155:1")},
        {"an empty address part", evmNamespaces(QStringLiteral("eip155:1:")), QStringLiteral("eip155:1:")},
        {"a namespace too short", evmNamespaces(QStringLiteral("ab:1:0xabc")), QStringLiteral("ab:1:0xabc")},
        {"four parts", evmNamespaces(QStringLiteral("eip155:1:0xabc:x")), QStringLiteral("eip155:1:0xabc:x")},
        {"no accounts at all", WCNamespaces{}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(newui::WCSessionSection::firstAddress(c.namespaces), c.address);
    }

    // On the page: the wallet card of each session with the current wallet's name, then its permissions.
    connections->sessions = {newui::WCSessionInfo{QStringLiteral("s1"), QStringLiteral("t1"), skipped}};
    openPage({QStringLiteral("t1"), 1772827200, kHarbor});
    ASSERT_TRUE(waitUntil([&] { return sections(page.get()) == 1; }));
    auto* section = page->findChild<newui::WCSessionSection*>();
    auto* name = section->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_name"));
    auto* address = section->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(name->shownValue(), QStringLiteral("Main wallet"));
    EXPECT_EQ(address->shownValue(), QStringLiteral("0x1111"));
    EXPECT_NE(section->findChild<newui::WCPermissionsCard*>(), nullptr);
}

TEST_F(WCPairingDetailsPageTest, WithoutTheDappsMetadataTheBodyIsEmpty) {
    connections->sessions = {
        session(QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("eip155:1:0xaa"))};
    openPage({QStringLiteral("t1"), 1772827200, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return connections->sessionReads == 1; }));
    ASSERT_TRUE(drainPostedEvents());
    auto* body = page->findChild<QWidget*>(QStringLiteral("wc_pairing_details_body"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->findChildren<QWidget*>().isEmpty());

    // With it, the dapp card, the expiry and the button are there.
    openPage({QStringLiteral("t1"), 1772827200, kHarbor});
    ASSERT_TRUE(waitUntil([&] { return sections(page.get()) == 1; }));
    EXPECT_EQ(label(page->findChild<newui::WCDappCard*>(), QStringLiteral("wc_dapp_action")),
              QStringLiteral("Connected to Harbor Swap"));
    EXPECT_EQ(label(page->findChild<newui::WCDappCard*>(), QStringLiteral("wc_dapp_subtitle")),
              QStringLiteral("https://app.harbor.example"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("wc_verify_badge")), nullptr);
    auto* remove = page->findChild<newui::NewPrimaryButton*>(
        QString::fromLatin1(newui::WCCDetailsWidget::kDeleteButtonName));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    EXPECT_EQ(remove->paintedBackground(), newui::themeColor(kit::ColorRole::error));
}

TEST_F(WCPairingDetailsPageTest, DeletingAsksAndOnlyTheDeleteButtonDeletes) {
    enum class Act { cancel, outside, confirm, back };
    struct Case {
        const char* what;
        Act act;
        bool fails;
        QStringList deleted;
        bool stays;
    };
    const Case cases[] = {
        {"cancel", Act::cancel, false, {}, true},
        {"a tap outside", Act::outside, false, {}, true},
        {"delete", Act::confirm, false, {QStringLiteral("t1")}, false},
        {"a failing delete", Act::confirm, true, {QStringLiteral("t1")}, true},
        {"the back button", Act::back, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connections->deleted.clear();
        connections->deleteFails = c.fails;
        auto navigator = std::make_unique<Navigator>(
            [this](const RouteSettings& settings) {
                const bool details = settings.name == QStringLiteral("/pairing");
                return handleRouteWithPlatformAwareness([this, details](QWidget* parent) -> QWidget* {
                    if (details)
                        return new newui::WalletConnectPairingDetailsPage(
                            {QStringLiteral("t1"), 1772827200, kHarbor}, connections, {}, parent);
                    return new QWidget(parent);
                });
            },
            &window);
        navigator->setGeometry(window.rect());
        navigator->setVisible(true);
        navigator->pushNamed(QStringLiteral("/"));
        navigator->pushNamed(QStringLiteral("/pairing"));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("wc_pairing_details_page")) != nullptr; }));
        ASSERT_TRUE(drainPostedEvents());

        if (c.act == Act::back) {
            auto* back = shown<QAbstractButton>(QStringLiteral("back_button"));
            ASSERT_NE(back, nullptr);
            QTest::mouseClick(back, Qt::LeftButton);
        } else {
            auto* remove =
                shown<QAbstractButton>(QString::fromLatin1(newui::WCCDetailsWidget::kDeleteButtonName));
            ASSERT_NE(remove, nullptr);
            QTest::mouseClick(remove, Qt::LeftButton);
            QPointer<QDialog> alert;
            ASSERT_TRUE(waitUntil([&] {
                alert = shown<QDialog>(QString::fromLatin1(newui::WCCDetailsWidget::kAlertName));
                return !alert.isNull();
            }));
            EXPECT_EQ(label(alert, QStringLiteral("alert_title")), QStringLiteral("Delete"));
            EXPECT_EQ(label(alert, QStringLiteral("alert_content")),
                      QStringLiteral("Are you sure that you want to delete the connection to Harbor Swap?"));
            auto* cancel = alert->findChild<QAbstractButton*>(
                QString::fromLatin1(newui::WCCDetailsWidget::kAlertCancelName));
            auto* confirm = alert->findChild<QAbstractButton*>(
                QString::fromLatin1(newui::WCCDetailsWidget::kAlertDeleteName));
            ASSERT_NE(cancel, nullptr);
            ASSERT_NE(confirm, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            EXPECT_EQ(confirm->text(), QStringLiteral("Delete"));
            // A language change while it is open changes the alert and makes the page again; the buttons
            // still do what they say.
            EXPECT_EQ(l10n::englishLeftAfterALanguageChange(window), QStringList());
            EXPECT_EQ(label(alert, QStringLiteral("alert_content")),
                      S::current().deleteConnectionConfirmationPrompt() + QStringLiteral(" Harbor Swap?"));
            l10n::TextTable::setCurrent(S::base());
            if (c.act == Act::cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
            else if (c.act == Act::confirm)
                QTest::mouseClick(confirm, Qt::LeftButton);
            else
                QTest::mouseClick(alert, Qt::LeftButton, {}, QPoint(4, 4));
            ASSERT_TRUE(waitUntil([&] { return alert.isNull(); }));
        }
        if (c.stays) {
            ASSERT_TRUE(drainPostedEvents());
            EXPECT_NE(shown(QStringLiteral("wc_pairing_details_page")), nullptr);
            EXPECT_TRUE(navigator->canPop());
        } else {
            EXPECT_TRUE(
                waitUntil([&] { return shown(QStringLiteral("wc_pairing_details_page")) == nullptr; }));
            EXPECT_FALSE(navigator->canPop());
        }
        EXPECT_EQ(connections->deleted, c.deleted);
    }
}

// Each request sheet and the pairing page, open when the language changes, shows its texts in the new
// language: no English text of the table is left, the texts joined from pieces read the new pieces, and
// what the sheet was given (the dapp, the wallet, the message, the sessions read) stays.
TEST_F(WCPairingDetailsPageTest, OpenRequestSheetsAndThePairingPageFollowALanguageChange) {
    openWallet(QStringLiteral("Main"));
    keys->keys = {keyAt(QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"))};
    connections->sessions = {
        session(QStringLiteral("s1"), QStringLiteral("t1"), QStringLiteral("eip155:1:0xaa"))};
    const QString harbor = kHarbor.name;
    wc_sheet::ConnectionRequest connect;
    connect.proposer = {harbor, kHarbor.url, {}};
    connect.verifyContext = WCVerifyContext{WCVerifyValidation::SCAM};
    connect.approvableNamespaces = evmNamespaces(QStringLiteral("eip155:1:0xaa"));
    // The title and swipe text come with the request; the sheet shows them as given.
    wc_sheet::SigningRequest sign;
    sign.title = QStringLiteral("Order signature");
    sign.swipeText = QStringLiteral("Slide for the order");
    sign.dappName = harbor;
    sign.method = QStringLiteral("personal_sign");
    sign.message = QStringLiteral("Sign in to Harbor Swap");
    sign.walletName = QStringLiteral("Main");
    sign.address = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
    sign.verifyContext = WCVerifyContext{WCVerifyValidation::VALID};
    sign.requestCount = 3;
    // As the request handlers make them: title, swipe text and row labels read from the table.
    wc_sheet::SigningRequest keyed = sign;
    keyed.title = S::current().wc_signing_request_title();
    keyed.swipeText = S::current().wc_swipe_to_sign();
    keyed.rows = {{S::current().method(), QStringLiteral("personal_sign")},
                  {QStringLiteral("Nonce"), QStringLiteral("7")}};
    keyed.requestCount.reset();
    wc_sheet::SigningRequest approve = keyed;
    approve.title = S::current().wc_approve_request_title();
    approve.swipeText = S::current().wc_swipe_to_approve();
    approve.rows = {{S::current().chain_id(), QStringLiteral("1")},
                    {S::current().transport_type(), QStringLiteral("RELAY")}};

    using Texts = std::vector<std::pair<QString, QString>>;
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        // Object names with their texts (a button without text: its accessible name) in the current table.
        std::function<Texts(const S&)> texts;
    };
    const Case cases[] = {
        {"connection",
         [&] { return new newui::WCConnectionRequestSheet(connect, *keys, *appStore, {}, nullptr, &window); },
         [&](const S& s) {
             return Texts{{QStringLiteral("wc_sheet_title"), s.wc_connect_request_title()},
                          {QStringLiteral("wc_swiper"), s.wc_swipe_to_approve()},
                          {QStringLiteral("wc_sheet_header_close"), s.close()},
                          {QStringLiteral("wc_dapp_action"), s.wc_would_like_to_connect_to(harbor)},
                          {QStringLiteral("wc_scam_banner_title"), s.wc_scam_warning_title()}};
         }},
        {"signing", [&] { return new newui::WCSigningRequestSheet(sign, {}, nullptr, &window); },
         [&](const S& s) {
             return Texts{{QStringLiteral("wc_sheet_title"), sign.title},
                          {QStringLiteral("wc_swiper"), sign.swipeText},
                          {QStringLiteral("wc_dapp_action"), s.wc_would_like_to_sign(harbor)},
                          {QStringLiteral("wc_verify_badge_text"), s.wc_verified()},
                          {QStringLiteral("wc_sign_all_button"), s.wc_sign_all_count(QStringLiteral("3"))}};
         }},
        {"signing, texts from the table", [&] { return new newui::WCSigningRequestSheet(keyed, {}, nullptr, &window); },
         [&](const S& s) {
             return Texts{{QStringLiteral("wc_sheet_title"), s.wc_signing_request_title()},
                          {QStringLiteral("wc_swiper"), s.wc_swipe_to_sign()},
                          {QStringLiteral("wc_message_row_label"), s.method()},
                          {QStringLiteral("wc_message_row_label#2"), QStringLiteral("Nonce")}};
         }},
        {"approval, texts from the table",
         [&] { return new newui::WCSigningRequestSheet(approve, {}, nullptr, &window); },
         [&](const S& s) {
             return Texts{{QStringLiteral("wc_sheet_title"), s.wc_approve_request_title()},
                          {QStringLiteral("wc_swiper"), s.wc_swipe_to_approve()},
                          {QStringLiteral("wc_message_row_label"), s.chain_id()},
                          {QStringLiteral("wc_message_row_label#2"), s.transport_type()}};
         }},
        {"message",
         [&] {
             return new newui::BottomSheetMessageDisplayWidget(QStringLiteral("Pairing failed: expired"),
                                                               true, {}, &window);
         },
         [](const S& s) {
             return Texts{
                 {QStringLiteral("wc_message_sheet_heading"), s.error()},
                 {QStringLiteral("wc_message_sheet_close"), s.close()},
                 {QStringLiteral("wc_message_sheet_text"), QStringLiteral("Pairing failed: expired")}};
         }},
        {"go back",
         [&] {
             return new newui::GoBackModalWidget(true, QStringLiteral("Harbor Swap connected"), QString(),
                                                 &window);
         },
         [](const S& s) {
             return Texts{{QStringLiteral("wc_go_back_title"), QStringLiteral("Harbor Swap connected")},
                          {QStringLiteral("wc_go_back_message"), s.youCanGoBackToYourDapp()}};
         }},
        {"pairing page",
         [&] {
             return openPage({QStringLiteral("t1"), 1772827200, kHarbor});
         },
         [&](const S& s) {
             return Texts{{QStringLiteral("wc_pairing_expiry"),
                           s.expiresOn() + QStringLiteral(": ") + page->expiryDate()},
                          {QStringLiteral("wc_dapp_action"), s.wc_connected_to(harbor)},
                          {QString::fromLatin1(newui::WCCDetailsWidget::kDeleteButtonName), s.delete_()}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> widget = c.open();
        widget->setGeometry(window.rect());
        widget->show();
        if (widget == page.get()) {
            ASSERT_TRUE(waitUntil([&] { return sections(page.get()) == 1; }));
        }
        QApplication::processEvents();
        // "name#2": the second widget of that name.
        const auto textOf = [&](const QString& name) {
            const QStringList parts = name.split(u'#');
            const QList<QWidget*> named = widget->findChildren<QWidget*>(parts.first());
            const qsizetype at = parts.size() > 1 ? parts.last().toInt() - 1 : 0;
            QWidget* target = at < named.size() ? named.at(at) : nullptr;
            if (auto* swiper = qobject_cast<newui::ConfirmSwiper*>(target))
                return swiper->hint() ? swiper->hint()->text() : swiper->button()->text();
            if (auto* label = qobject_cast<QLabel*>(target))
                return label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(target))
                return button->text().isEmpty() ? button->accessibleName() : button->text();
            return QStringLiteral("(none)");
        };
        const auto expectTexts = [&](const S& s) {
            for (const auto& [name, text] : c.texts(s))
                EXPECT_EQ(textOf(name), text) << name.toStdString();
        };
        expectTexts(S::base());
        // Opened in English, the sheet shows texts of the table, which the walk below must not find.
        EXPECT_FALSE(l10n::englishTextsShownIn(*widget).isEmpty());
        EXPECT_EQ(englishLeftAfterALanguageChange(*widget), QStringList());
        expectTexts(S::current());
        l10n::TextTable::setCurrent(S::base());
        if (auto* signing = qobject_cast<newui::WCSigningRequestSheet*>(widget.data())) {
            ASSERT_TRUE(signing->swiper());
            // Its presence is in the texts above where the request has several messages.
            if (signing->signAllButton()) {
                EXPECT_EQ(signing->signAllButton()->text(), textOf(QStringLiteral("wc_sign_all_button")));
            }
            EXPECT_EQ(widget->findChild<QTextEdit*>(QStringLiteral("wc_message_text"))->toPlainText(),
                      sign.message);
            EXPECT_EQ(widget->findChild<newui::WalletDetailEntry*>(QStringLiteral("wc_wallet_address"))
                          ->shownValue(),
                      QStringLiteral("0x5290...4169EE7"));
        }
        if (widget == page.get()) {
            // The sessions were kept, not read again.
            EXPECT_EQ(sections(page.get()), 1);
            EXPECT_EQ(connections->sessionReads, 1);
            page.reset();
        } else {
            delete widget;
        }
    }

    // Changed before its first frame, the page still reads its sessions once it is drawn.
    openPage({QStringLiteral("t1"), 1772827200, kHarbor}, false);
    EXPECT_EQ(englishLeftAfterALanguageChange(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return sections(page.get()) == 1; }));
}

} // namespace
} // namespace qv::test
