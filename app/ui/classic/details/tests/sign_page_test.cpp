#include "ui/classic/details/sign_page.h"

#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"

#include "alert_language_test_support.h"
#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "stub_wallet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// Signs as "sig(<message>|<address>)" and accepts only that signature back.
class SigningWallet : public test::StubWallet {
public:
    explicit SigningWallet(WalletType type)
        : StubWallet(test::walletInfoFor(QStringLiteral("w"), type), nullptr, type, std::nullopt) {}
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override {
        signed_ << message + QLatin1Char('|') + address.value_or(QStringLiteral("none"));
        co_return QStringLiteral("sig(") + message + QLatin1Char('|') + address.value_or(QString()) +
            QLatin1Char(')');
    }
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override {
        co_return signature == QStringLiteral("sig(") + message + QLatin1Char('|') +
                                   address.value_or(QString()) + QLatin1Char(')');
    }
    QStringList signed_;
};

class SignPageTest : public ::testing::Test {
protected:
    void TearDown() override { test::closeWindowAndDialogs(window); }

    SignPage* open(WalletType type) {
        wallet = std::make_shared<SigningWallet>(type);
        viewModel = std::make_shared<SignViewModel>(wallet);
        auto* page = new SignPage(viewModel, type, std::nullopt, &window);
        window.setCentralWidget(page);
        window.resize(420, 820);
        page->ensureBuilt();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return page;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    QMainWindow window;
    std::shared_ptr<SigningWallet> wallet;
    std::shared_ptr<SignViewModel> viewModel;
};

TEST_F(SignPageTest, TheSignFormAsksForAnAddressWhereTheWalletSignsWithOne) {
    struct Case {
        WalletType type;
        bool address;
    };
    for (const Case c :
         {Case{WalletType::bitcoin, true}, Case{WalletType::monero, true}, Case{WalletType::litecoin, true},
          Case{WalletType::bitcoinCash, true}, Case{WalletType::dogecoin, true},
          Case{WalletType::ethereum, false}, Case{WalletType::solana, false}, Case{WalletType::tron, false},
          Case{WalletType::zcash, false}}) {
        SCOPED_TRACE(walletTypeToDisplayName(c.type).toStdString());
        SignPage* page = open(c.type);
        EXPECT_EQ(page->signForm()->address() != nullptr, c.address);
        // The verify form always takes the signer's address.
        EXPECT_TRUE(page->verifyForm()->address());
        page->signForm()->message()->setText(QStringLiteral("hello"));
        if (page->signForm()->address())
            page->signForm()->address()->setText(QStringLiteral("addr1"));
        click(page->actionButton());
        ASSERT_TRUE(waitUntil([&] { return !page->signForm()->signature()->text().isEmpty(); }));
        EXPECT_EQ(wallet->signed_,
                  QStringList{c.address ? QStringLiteral("hello|addr1") : QStringLiteral("hello|none")});
    }
}

TEST_F(SignPageTest, AnEmptyMessageIsSignedAndOnlyAFilledSignatureCopies) {
    SignPage* page = open(WalletType::bitcoin);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QWidget* signature = page->signForm()->signature()->editor();
    click(signature);
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(test::shownWidget<QLabel>(QStringLiteral("message_bar")));

    click(page->actionButton());
    ASSERT_TRUE(waitUntil([&] { return !page->signForm()->signature()->text().isEmpty(); }));
    EXPECT_EQ(wallet->signed_, QStringList{"|"});
    const QString made = page->signForm()->signature()->text();
    EXPECT_EQ(made, QStringLiteral("sig(|)"));
    click(signature);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), made);
    EXPECT_TRUE(waitUntil([&] { return test::barShown(made + QStringLiteral(" copied to Clipboard")); }));
}

TEST_F(SignPageTest, SwipingSwitchesTheActionAndKeepsBothFormsTexts) {
    SignPage* page = open(WalletType::litecoin);
    page->signForm()->message()->setText(QStringLiteral("kept"));
    EXPECT_EQ(page->actionButton()->label(), QStringLiteral("Sign Message"));
    // A drag to the left over the forms shows the verify form.
    QWidget* view = page->findChild<QWidget*>(QStringLiteral("sign_page_view"));
    ASSERT_TRUE(view);
    const QPoint from = view->rect().center() + QPoint(80, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseRelease(view, Qt::LeftButton, {}, from - QPoint(160, 0));
    ASSERT_TRUE(waitUntil([&] { return page->currentPage() == 1; }));
    EXPECT_FALSE(viewModel->isSigning.get());
    EXPECT_EQ(page->actionButton()->label(), QStringLiteral("Verify Message"));
    page->verifyForm()->message()->setText(QStringLiteral("also kept"));
    click(page->findChild<QWidget*>(QStringLiteral("sign_page_dot_0")));
    ASSERT_TRUE(waitUntil([&] { return page->currentPage() == 0; }));
    EXPECT_TRUE(viewModel->isSigning.get());
    EXPECT_EQ(page->actionButton()->label(), QStringLiteral("Sign Message"));
    EXPECT_EQ(page->signForm()->message()->text(), QStringLiteral("kept"));
    EXPECT_EQ(page->verifyForm()->message()->text(), QStringLiteral("also kept"));
}

TEST_F(SignPageTest, VerifyingTellsAGoodSignatureFromAWrongOne) {
    struct Case {
        QString signature;
        QString alert;
        QString text;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("sig(m|a)"), QStringLiteral("sign_page_verified"),
         QStringLiteral("The message was successfully verified")},
        {QStringLiteral("sig(m|b)"), QStringLiteral("sign_page_error"),
         QStringLiteral("The signature is not valid for the message given")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature.toStdString());
        SignPage* page = open(WalletType::bitcoin);
        page->setCurrentPage(1);
        page->verifyForm()->message()->setText(QStringLiteral("m"));
        page->verifyForm()->address()->setText(QStringLiteral("a"));
        page->verifyForm()->signature()->setText(c.signature);
        click(page->actionButton());
        QWidget* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = test::shownWidget(c.alert)) != nullptr; }));
        bool found = false;
        for (QLabel* label : alert->findChildren<QLabel*>())
            found = found || label->text() == c.text;
        EXPECT_TRUE(found);
        EXPECT_EQ(test::englishLeftOnTheAlertOf(alert), QStringList()); // open while the language changes
        QWidget* ok = test::shownWidget(c.alert + QStringLiteral("_button"));
        ASSERT_TRUE(ok);
        click(ok);
        EXPECT_TRUE(waitUntil([&] { return !test::shownWidget(c.alert); }));
    }
}

TEST_F(SignPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    SignPage* page = open(WalletType::bitcoin);
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    QApplication::processEvents();
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    EXPECT_EQ(page->actionButton()->label(), l10n::pseudoTable().sign_message());
    page->setCurrentPage(1);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv
