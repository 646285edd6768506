// A message signed on the sign page by a real Litecoin wallet is judged by litecoind's own
// `verifymessage`, which reads the Litecoin message prefix and legacy (P2PKH) addresses only: the
// signature of a wallet address verifies against the legacy address of that address's key, and not for
// a changed message.

#include "send/view_model/sign_view_model.h"
#include "ui/classic/details/sign_page.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "litecoind_suite.h"
#include "real_wallets_test.h"
#include "wait_until.h"

#include <QJsonArray>
#include <QMainWindow>
#include <QTest>

namespace qv {
namespace {

using test::waitUntil;

class SignPageLitecoindTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node, test::walletlessNode());
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
    }
    void TearDown() override {
        window.reset();
        RealWalletsTest::TearDown();
    }

    // litecoind's answer to `verifymessage`.
    bool nodeVerifies(const QString& address, const QString& signature, const QString& message) const {
        return node->rpc(QStringLiteral("verifymessage"), QJsonArray{address, signature, message}).toBool();
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<QMainWindow> window;
};

test::LitecoindRegtest* SignPageLitecoindTest::node = nullptr;

TEST_F(SignPageLitecoindTest, AMessageSignedOnThePageVerifiesOnTheNodeAndAChangedOneDoesNot) {
    const std::shared_ptr<WalletBase> wallet = create(WalletType::litecoin, QStringLiteral("Signer"));
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->type(), WalletType::litecoin);
    const QString address = wallet->walletAddresses().address();
    const btc::ScriptDestination signer = btc::decodeAddress(address.toStdString(), btc::litecoinMainnet());
    ASSERT_TRUE(signer.kind == btc::OutputKind::p2wpkh || signer.kind == btc::OutputKind::p2pkh)
        << address.toStdString();
    // The same key hash as a legacy address on the node's chain: the only kind the node verifies.
    const QString legacy = QString::fromStdString(
        btc::encodeAddress({btc::OutputKind::p2pkh, signer.program}, btc::litecoinRegtest()));

    window = std::make_unique<QMainWindow>();
    auto* page = new SignPage(std::make_shared<SignViewModel>(wallet), WalletType::litecoin, std::nullopt,
                              window.get());
    window->setCentralWidget(page);
    window->resize(420, 820);
    page->ensureBuilt();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QString message = QStringLiteral("Corvane signs this line: 42 ŁTC, ünïcode too");
    ASSERT_NE(page->signForm()->address(), nullptr);
    page->signForm()->message()->setText(message);
    page->signForm()->address()->setText(address);
    QWidget* button = page->actionButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !page->signForm()->signature()->text().isEmpty(); }, 10000));
    const QString signature = page->signForm()->signature()->text();

    struct Case {
        QString message;
        bool verifies;
    };
    for (const Case& c : {Case{message, true}, Case{message + QLatin1Char('.'), false},
                          Case{QStringLiteral("Corvane signs this line: 43 ŁTC, ünïcode too"), false}}) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(nodeVerifies(legacy, signature, c.message), c.verifies) << signature.toStdString();
    }
}

} // namespace
} // namespace qv
