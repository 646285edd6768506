// What reaches the swap page from outside: a pasted name through the address resolver, a scanned code,
// and a refund address set from the options page.

#include "swap_test_support.h"

#include "channels/messenger.h"
#include "channels/method_channel.h"
#include "core_services/native_utils.h"

#include "run_task.h"
#include "send/address_resolver/address_resolver_service.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_options_pages.h"

#include <QPushButton>

#include <QClipboard>
#include <QGuiApplication>

namespace qv::test {
namespace {

constexpr auto kXmrAddress =
    "48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5xvqgzYnDK9URnRoJMk1j8nLwEVsaSWJ4fhdUyZijBGUicoD";

// Knows one name, "alice.example", for every currency it is asked about.
class OneNameProvider : public AddressLookupProvider {
public:
    AddressSource source() const override { return AddressSource::openAlias; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override {
        return {CryptoCurrency::deserialize(currency_raw::xmr)};
    }
    bool isEnabled(const SettingsStore&) const override { return true; }
    bool canHandle(const QString& text) const override { return text.contains(QLatin1Char('.')); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase*) override {
        if (text != QStringLiteral("alice.example") || currencies.empty())
            co_return std::vector<ParsedAddress>{};
        ParsedAddress parsed;
        parsed.source = AddressSource::openAlias;
        parsed.name = text;
        parsed.addresses.emplace(currencies.front(), QString::fromLatin1(kXmrAddress));
        co_return std::vector<ParsedAddress>{parsed};
    }
};

class SwapIntakeTest : public SwapTest {
protected:
    newui::NewSwapPageArgs withResolver() {
        auto a = args();
        a.addressResolverService = std::make_shared<AddressResolverService>(*settings, [] {
            AddressResolverService::Providers providers;
            providers.push_back(std::make_unique<OneNameProvider>());
            return providers;
        });
        return a;
    }
};

TEST_F(SwapIntakeTest, PastedNameBecomesTheResolvedAddress) {
    show(withResolver());
    QGuiApplication::clipboard()->setText(QStringLiteral("alice.example"));
    runTask(page->pasteAddress(true));
    EXPECT_EQ(vm->receiveAddress.get(), QString::fromLatin1(kXmrAddress));
    EXPECT_EQ(page->receiveBox()->addressField()->text(), QString::fromLatin1(kXmrAddress));
    // A name nobody knows stays as pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("bob.example"));
    runTask(page->pasteAddress(true));
    EXPECT_EQ(vm->receiveAddress.get(), QStringLiteral("bob.example"));
}

TEST_F(SwapIntakeTest, ScannedCodeGivesTheBareAddressOnceTheCameraIsAllowed) {
    // The scanner plug-in's end answers the camera status and refuses a request.
    channels::LocalMessenger messenger;
    channels::MethodChannel camera{QStringLiteral("dev.brenholt.quskan/scanner/method"), &messenger};
    int cameraStatus = 2; // denied
    camera.setMethodCallHandler([&](const channels::MethodCall& call, channels::MethodResult result) {
        if (call.method == QLatin1String("state"))
            result.success(cameraStatus);
        else
            result.success(false);
    });
    setAppMessenger(&messenger);
    auto a = args();
    QString scanned;
    int scans = 0;
    a.scan = [&]() -> QCoro::Task<std::optional<QString>> {
        ++scans;
        co_return scanned;
    };
    show(a);
    scanned = QStringLiteral("monero:%1?tx_amount=1.5").arg(QString::fromLatin1(kXmrAddress));
    runTask(page->receiveBox()->presentQRScanner());
    EXPECT_EQ(scans, 0) << "a denied camera opens no scanner";
    EXPECT_EQ(vm->receiveAddress.get(), QString());

    cameraStatus = 1; // granted
    scanned = QStringLiteral("monero:%1?tx_amount=1.5").arg(QString::fromLatin1(kXmrAddress));
    runTask(page->receiveBox()->presentQRScanner());
    EXPECT_EQ(vm->receiveAddress.get(), QString::fromLatin1(kXmrAddress));
    reactive::runInAction([&] { vm->receiveAddress.set(QString()); });
    scanned = QStringLiteral("not a uri at all");
    runTask(page->receiveBox()->presentQRScanner());
    EXPECT_EQ(vm->receiveAddress.get(), QString());
    EXPECT_EQ(scans, 2);
    setAppMessenger(nullptr);
}

TEST_F(SwapIntakeTest, RefundAddressFromTheOptionsPage) {
    show();
    auto* options = new newui::SwapOptionsPage(vm, {}, {});
    options->setParent(&window);
    options->setGeometry(window.rect());
    options->show();
    auto* refund = shownWidget<newui::TapFrame>(QStringLiteral("swap_row_refund"));
    ASSERT_TRUE(refund);
    QTest::mouseClick(refund, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([] { return shownWidget(QStringLiteral("refund_address_modal")) != nullptr; }, 3000));
    // Without typed text the ordinary sheet offers no button.
    EXPECT_FALSE(shownWidget(QStringLiteral("refund_address_button")));
    shownWidget<QLineEdit>(QStringLiteral("refund_address_field"))->setText(QStringLiteral("bc1qrefund"));
    auto* button = shownWidget<QPushButton>(QStringLiteral("refund_address_button"));
    ASSERT_TRUE(button);
    button->click();
    ASSERT_TRUE(waitUntil([&] { return vm->depositAddress.get() == QStringLiteral("bc1qrefund"); }, 3000));
}

} // namespace
} // namespace qv::test
