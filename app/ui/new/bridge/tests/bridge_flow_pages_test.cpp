#include "ui/new/bridge/bridge_flow_pages.h"
#include "ui/new/bridge/bridge_history_page.h"
#include "ui/new/bridge/bridge_module.h"
#include "ui/new/bridge/bridge_parts.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core/amount_text.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

#include "forms/amount_validator.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "qstring_printer.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/send/send_confirm_bottom.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QString kPolygonAddress = QStringLiteral("0x1f9090aae28b8a3dceadf281b0f12828e676c326");

// A scripted bridge view model: it quotes, sends, polls and launches nothing; each action records
// itself and moves the observable values as the test says.
class ScriptedBridge : public BridgeViewModelInterface {
public:
    ScriptedBridge() {
        auto info = walletInfoFor(QStringLiteral("Main"), WalletType::polygon);
        m_wallet = std::make_shared<StubWallet>(info, nullptr, WalletType::polygon, std::nullopt);
    }
    QStringList calls;
    double balance = 25;
    std::vector<ChainInfo> chains;
    std::vector<BridgeReceivingWalletOption> options;
    // What loadQuote ends in: a quote, else this error.
    std::optional<QString> nextQuoteError;

    std::shared_ptr<WalletBase> wallet() const override { return m_wallet; }
    void applyInitialBridgeToken(CryptoCurrency::Ptr token) override {
        calls << QStringLiteral("applyInitialBridgeToken");
        selectedToken.set(token);
    }
    void setAmount(const QString& text) override { amount.set(text); }
    void setMaxAmount() override { amount.set(balance > 0 ? QString::number(balance) : QString()); }
    std::optional<double> parsed() const {
        bool ok = false;
        const double v = QString(amount.get()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    std::optional<QString> amountError() const override {
        const std::optional<double> v = parsed();
        if (!selectedToken.get() || !v || *v == 0)
            return std::nullopt;
        if (*v > balance)
            return QStringLiteral("Insufficient balance for ") + selectedToken.get()->title() +
                   QStringLiteral(" token.");
        return std::nullopt;
    }
    std::shared_ptr<DecimalAmountValidator> decimalAmountValidator() const override {
        return selectedToken.get() ? std::make_shared<DecimalAmountValidator>(*selectedToken.get(), true)
                                   : nullptr;
    }
    QString tokenBalanceFormatted() const override { return QString::number(balance, 'f', 2); }
    // What the fiat value reads as, when the test says so; else the amount at a price of one.
    std::optional<QString> fiatValue;
    QString fiatAmountFormatted() const override {
        const std::optional<double> v = parsed();
        if (fiatValue && !amount.get().isEmpty())
            return *fiatValue;
        return amount.get().isEmpty() || !v ? QString() : QString::number(*v, 'f', 2);
    }
    QString fiatCurrencyTitle() const override { return QStringLiteral("USD"); }
    bool canProceedToDestinationNetwork() const override {
        const std::optional<double> v = parsed();
        return !amount.get().isEmpty() && selectedToken.get() && !amountError() && v && *v > 0;
    }
    void ensureFiatPriceForSelectedToken() override {
        calls << QStringLiteral("ensureFiatPriceForSelectedToken");
    }
    void ensureFiatPriceForNativeCurrency() override {
        calls << QStringLiteral("ensureFiatPriceForNativeCurrency");
    }
    std::vector<ChainInfo> availableDestinationChains() const override { return chains; }
    void setDestinationChain(int chainId) override { destinationChainId.set(chainId); }
    std::optional<ChainInfo> destinationChainInfo() const override {
        for (const ChainInfo& c : chains)
            if (destinationChainId.get() == c.chainId)
                return c;
        return std::nullopt;
    }
    void loadReceivingWalletOptions() override {
        calls << QStringLiteral("loadReceivingWalletOptions");
        bridgeReceivingWalletOptions.set(options);
    }
    void setRecipientAddress(const QString& address, std::optional<QString> destWalletName) override {
        calls << QStringLiteral("setRecipientAddress ") + address + QLatin1Char(' ') +
                     destWalletName.value_or(QStringLiteral("-"));
        recipientAddress.set(address);
        destinationWalletName.set(destWalletName);
    }
    void loadQuote() override {
        calls << QStringLiteral("loadQuote");
        reactive::runInAction([&] {
            quote.set(std::nullopt);
            quoteError.set(nextQuoteError);
            if (!nextQuoteError)
                quote.set(BridgeQuote{BigInt(21000), BigInt(0)});
        });
    }
    void executeBridge() override {
        calls << QStringLiteral("executeBridge");
        reactive::runInAction([&] {
            quote.set(std::nullopt);
            bridgeSuccess.set(true);
        });
        if (onBridgeSuccess)
            onBridgeSuccess();
    }
    void clearOnBridgeSuccess() override {
        calls << QStringLiteral("clearOnBridgeSuccess");
        reactive::runInAction([&] {
            amount.set(QString());
            recipientAddress.set(QString());
            bridgeSuccess.set(false);
        });
    }
    QString amountDisplayFormatted() const override {
        return amount.get().isEmpty() ? QStringLiteral("0.00") : amount.get();
    }
    QString sourceAddress() const override { return kPolygonAddress; }
    QString quoteNativeFeeFormattedForDisplay() const override {
        return quote.get() ? QStringLiteral("0.0021 POL") : QStringLiteral("\u2014");
    }
    QString quoteNativeFiatFeeFormattedForDisplay() const override { return QString(); }
    void cancelAllPolling() override { calls << QStringLiteral("cancelAllPolling"); }

private:
    std::shared_ptr<StubWallet> m_wallet;
};

class EmptyHistory : public BridgeHistoryViewModelInterface {
public:
    std::vector<BridgeTransfer> activeTransfers() const override { return {}; }
    std::vector<BridgeTransfer> pastTransfers() const override { return {}; }
    bool isEmpty() const override { return true; }
};

// The details of one transfer: a row naming the wallet they were asked for.
class NamedDetails : public BridgeDetailsViewModelInterface {
public:
    explicit NamedDetails(QString walletId) : m_walletId(std::move(walletId)) {}
    std::vector<BridgeDetailItem> items() const override {
        return {{BridgeDetailItem::Kind::plain, QStringLiteral("Wallet"), m_walletId, {}}};
    }

private:
    QString m_walletId;
};

class BridgeFlowPagesTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        token = CryptoCurrency::deserialize(currency_raw::usdcpoly); // 6 decimals
        bridge->chains = {
            {1, QStringLiteral("Ethereum"), CryptoCurrency::deserialize(currency_raw::eth)},
            {42161, QStringLiteral("Arbitrum"), CryptoCurrency::deserialize(currency_raw::eth)}};
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }
    newui::ModalNavigator* open() {
        auto* flow = newui::openBridgeFlow(&window, token, bridge, std::make_shared<EmptyHistory>(), {});
        EXPECT_TRUE(waitUntil([&] { return shownWidget(QStringLiteral("bridge_amount_page")) != nullptr; }));
        QApplication::processEvents();
        return flow;
    }
    template <class T = QWidget> T* shown(const QString& name) { return shownWidget<T>(name); }
    QString labelText(const QString& name) {
        auto* label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    void click(const QString& name) {
        auto* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    // The window that shows the named page (a sheet has a layer of its own).
    void picture(const QString& name, const QString& page) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QWidget* shownPage = shown(page);
        ASSERT_NE(shownPage, nullptr) << page.toStdString();
        QWidget* top = shownPage->window();
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
                continue;
            const QRect box(label->mapTo(top, QPoint(0, 0)), label->size());
            EXPECT_TRUE(top->rect().contains(box))
                << name.toStdString() << ": " << label->objectName().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width() + 1)
                << name.toStdString() << ": " << label->objectName().toStdString() << " cut";
        }
        const QImage image = top->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("bridge_%1.png").arg(name))));
        }
    }

    CryptoCurrency::Ptr token;
    std::shared_ptr<ScriptedBridge> bridge = std::make_shared<ScriptedBridge>();
    QWidget window;
    double m_scale = 1;
};

// The open amount page shows every text in the new language after a change.
TEST_F(BridgeFlowPagesTest, AnOpenAmountPageShowsItsTextsInANewLanguage) {
    open();
    auto* page = shown<newui::BridgeAmountPage>(QStringLiteral("bridge_amount_page"));
    ASSERT_NE(page, nullptr);
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    // As Qt sends it: to every widget, some of them gone with the rebuild their parent made.
    QList<QPointer<QWidget>> widgets{page};
    for (QWidget* child : page->findChildren<QWidget*>())
        widgets.append(child);
    for (const QPointer<QWidget>& widget : widgets)
        if (widget)
            QApplication::sendEvent(widget, &change);
    QApplication::processEvents();
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    EXPECT_EQ(page->field()->accessibleName(), S::current().enter_amount());
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("bridge_amount_history"))->accessibleName(),
              S::current().history());
    l10n::TextTable::setCurrent(S::base());
}

// The receiving wallets, the typed address and the confirmation, open when the language changes, show
// the texts of the table in the new language (the texts without a key stay as they are).
TEST_F(BridgeFlowPagesTest, OpenSubPagesFollowALanguageChange) {
    bridge->options = {{walletInfoFor(QStringLiteral("Cold"), WalletType::arbitrum), false, std::nullopt}};
    bridge->setDestinationChain(42161);
    bridge->amount.set(QStringLiteral("2"));
    bridge->setRecipientAddress(kPolygonAddress, QStringLiteral("Cold"));
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        // Object names with the text they show in the current table.
        std::function<std::vector<std::pair<QString, QString>>(const S&)> texts;
    };
    const Case cases[] = {
        {"receiving wallets, loading",
         [&] {
             auto* page = new newui::BridgeReceivingWalletPage(bridge, &window);
             bridge->isBridgeReceivingWalletListLoading.set(true);
             return page;
         },
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("bridge_receiving_loading"), s.loading() + QStringLiteral("...")}};
         }},
        {"typed address", [&] { return new newui::BridgeReceiveAddressInputPage(bridge, &window); },
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("bridge_address_continue"), s.continue_text()}};
         }},
        {"confirmation", [&] { return new newui::BridgeConfirmSheet(bridge, &window); },
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("bridge_confirm_swiper"), s.swipe_to_bridge()},
                 {QStringLiteral("bridge_confirm_close"), s.close()}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> page(c.open());
        page->setGeometry(window.rect());
        page->show();
        if (std::string_view(c.name) == "confirmation") {
            ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("bridge_confirm_swiper")); }));
        }
        QApplication::processEvents();
        const auto textOf = [&](const QString& name) {
            QWidget* target = page->findChild<QWidget*>(name);
            if (auto* swiper = qobject_cast<newui::ConfirmSwiper*>(target))
                return swiper->hint() ? swiper->hint()->text() : swiper->button()->text();
            if (auto* label = qobject_cast<QLabel*>(target))
                return label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(target))
                return button->text().isEmpty() ? button->accessibleName() : button->text();
            return QStringLiteral("(none)");
        };
        for (const auto& [name, text] : c.texts(S::base()))
            EXPECT_EQ(textOf(name), text) << name.toStdString();
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*page), QStringList());
        for (const auto& [name, text] : c.texts(S::current()))
            EXPECT_EQ(textOf(name), text) << name.toStdString();
        l10n::TextTable::setCurrent(S::base());
        bridge->isBridgeReceivingWalletListLoading.set(false);
    }
}

TEST_F(BridgeFlowPagesTest, TheAmountFieldChecksDecimalsHintAndBalanceAndLeavingClearsTheFlow) {
    newui::ModalNavigator* flow = open();
    auto* page = shown<newui::BridgeAmountPage>(QStringLiteral("bridge_amount_page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(bridge->calls.contains(QStringLiteral("applyInitialBridgeToken")));
    ASSERT_TRUE(
        waitUntil([&] { return bridge->calls.contains(QStringLiteral("ensureFiatPriceForSelectedToken")); }));
    EXPECT_TRUE(page->field()->hasFocus());
    EXPECT_FALSE(page->showsHint()) << "a focused empty field shows no hint";
    page->field()->clearFocus();
    QApplication::processEvents();
    EXPECT_TRUE(page->showsHint());
    picture(QStringLiteral("amount_empty_light"), QStringLiteral("bridge_amount_page"));

    // The field keeps what was typed; a text that is no amount shows the amount message, reaches the view
    // model as no amount, and Continue names it again instead of going on.
    page->field()->setFocus();
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const QString places = QStringLiteral("Too many decimal places");
    const struct {
        QString typed;
        QString fieldError;
        bool proceeds;
    } cases[] = {
        {"1.1234567", places, false},
        {"1e308", numbers, false},
        {"-5", numbers, false},
        {"0x10", numbers, false},
        {QStringLiteral("\u200E5"), numbers, false},
        {QStringLiteral("\u0661\u0660"), numbers, false},
        {"1,5", "", true},
        {"0", "", false},
        {"0.00", "", false},
        {"30", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        page->field()->clear();
        // Keys are typed in ASCII only: other text (a direction mark, Arabic-Indic digits) comes as an
        // input method or a paste would put it.
        if (std::ranges::all_of(c.typed, [](QChar ch) { return ch.unicode() < 0x80 && ch.isPrint(); }))
            QTest::keyClicks(page->field(), c.typed);
        else
            page->field()->insert(c.typed);
        QApplication::processEvents();
        EXPECT_EQ(page->field()->text(), c.typed);
        EXPECT_EQ(bridge->amount.get(), c.fieldError.isEmpty() ? c.typed : QString());
        auto* error = shown<QLabel>(QStringLiteral("bridge_amount_field_error"));
        EXPECT_EQ(error ? error->text() : QString(), c.fieldError);
        click(QStringLiteral("bridge_amount_continue"));
        if (c.proceeds) {
            ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_network_page")) != nullptr; }));
            flow->navigator()->pop();
            ASSERT_TRUE(
                waitUntil([&] { return shown(QStringLiteral("bridge_amount_continue")) != nullptr; }));
        } else {
            EXPECT_EQ(flow->navigator()->depth(), 1) << "Continue is not inert";
            error = shown<QLabel>(QStringLiteral("bridge_amount_field_error"));
            EXPECT_EQ(error ? error->text() : QString(), c.fieldError) << "after Continue";
        }
        if (c.typed == QLatin1String("1e308"))
            picture(QStringLiteral("amount_no_amount_light"), QStringLiteral("bridge_amount_page"));
    }
    EXPECT_EQ(labelText(QStringLiteral("bridge_amount_error")),
              QStringLiteral("Insufficient balance for USDC token."));
    picture(QStringLiteral("amount_insufficient_light"), QStringLiteral("bridge_amount_page"));
    useTheme(ThemeList::darkTheme());

    // Max: the balance with the cursor at its end; with nothing available the field stays empty.
    click(QStringLiteral("bridge_amount_max"));
    EXPECT_EQ(page->field()->text(), QStringLiteral("25"));
    EXPECT_EQ(page->field()->cursorPosition(), 2);
    bridge->balance = 0;
    click(QStringLiteral("bridge_amount_max"));
    EXPECT_TRUE(page->field()->text().isEmpty());

    // Leaving the page detaches the success callback, empties the amount and stops the polls.
    bridge->amount.set(QStringLiteral("3"));
    EXPECT_TRUE(bool(bridge->onBridgeSuccess));
    flow->closeSheet();
    ASSERT_TRUE(waitUntil([&] { return bridge->calls.contains(QStringLiteral("cancelAllPolling")); }));
    EXPECT_FALSE(bool(bridge->onBridgeSuccess));
    EXPECT_TRUE(bridge->amount.get().isEmpty());
}

TEST_F(BridgeFlowPagesTest, TheFiatValueIsApproximateOrUnknownAndTheHistoryButtonOpensTheHistory) {
    newui::ModalNavigator* flow = open();
    auto* page = shown<newui::BridgeAmountPage>(QStringLiteral("bridge_amount_page"));
    ASSERT_NE(page, nullptr);
    const struct {
        QString value;
        QString shown;
    } cases[] = {
        {QStringLiteral("12.50"), QStringLiteral("~12.50 USD")},
        {QStringLiteral("\u2014"), QStringLiteral("\u2014 USD")},
        {QStringLiteral("< 0.01"), QStringLiteral("< 0.01 USD")},
        {QString(), QString()},
    };
    int typed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        bridge->fiatValue = c.value;
        // Each case a new amount, so that the page reads the value again.
        page->field()->setText(QString::number(++typed));
        QApplication::processEvents();
        auto* fiat = page->findChild<QLabel*>(QStringLiteral("bridge_amount_fiat"));
        ASSERT_NE(fiat, nullptr);
        EXPECT_EQ(fiat->text(), c.shown);
        if (isUnknownValueText(c.value))
            picture(QStringLiteral("amount_fiat_unknown_light"), QStringLiteral("bridge_amount_page"));
    }

    // The history button is a drawn icon, named for assistive technology, and opens the history.
    QWidget* history = shown(QStringLiteral("bridge_amount_history"));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->accessibleName(), QStringLiteral("History"));
    QImage icon(24, 24, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        newui::bridgeHistoryIcon().paint(painter, QRectF(icon.rect()), Qt::black);
    }
    int inked = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            inked += qAlpha(icon.pixel(x, y)) > 128;
    EXPECT_GT(inked, 40) << "the icon draws a face and its hands";
    click(QStringLiteral("bridge_amount_history"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_history_page")) != nullptr; }));
    EXPECT_EQ(flow->navigator()->depth(), 2);
}

TEST_F(BridgeFlowPagesTest, DestinationsReceivingWalletsAndTheCheckedAddressLeadToTheConfirmation) {
    bridge->options = {
        {walletInfoFor(QStringLiteral("Main"), WalletType::arbitrum), true, QStringLiteral("Daily")},
        {walletInfoFor(QStringLiteral("Cold"), WalletType::arbitrum), false, std::nullopt},
    };
    bridge->options[0].walletInfo->address = kPolygonAddress;
    bridge->options[1].walletInfo->address = QStringLiteral("0x000000000000000000000000000000000000dEaD");
    newui::ModalNavigator* flow = open();
    bridge->amount.set(QStringLiteral("2"));
    shown<newui::BridgeAmountPage>(QStringLiteral("bridge_amount_page"))
        ->field()
        ->setText(QStringLiteral("2"));
    click(QStringLiteral("bridge_amount_continue"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_network_page")) != nullptr; }));
    auto* ethereum = shown(QStringLiteral("1"));
    auto* arbitrum = shown(QStringLiteral("42161"));
    ASSERT_NE(ethereum, nullptr);
    ASSERT_NE(arbitrum, nullptr);
    EXPECT_LT(ethereum->mapTo(&window, QPoint()).y(), arbitrum->mapTo(&window, QPoint()).y());
    EXPECT_EQ(labelText(QStringLiteral("bridge_sending_from_value")), QStringLiteral("Polygon"));
    // The source's row stands right below the destinations, the room left at the page's foot.
    const QList<kit::NewListSections*> lists =
        shown(QStringLiteral("bridge_network_page"))->findChildren<kit::NewListSections*>();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[1]->y() - lists[0]->geometry().bottom() - 1, 24);
    picture(QStringLiteral("network_light"), QStringLiteral("bridge_network_page"));

    click(QStringLiteral("42161"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_receiving_wallet_page")) != nullptr; }));
    EXPECT_EQ(bridge->destinationChainId.get(), 42161);
    EXPECT_TRUE(bridge->calls.contains(QStringLiteral("loadReceivingWalletOptions")));
    QApplication::processEvents();
    EXPECT_EQ(shown(QStringLiteral("bridge_receiving_wallet_Main"))->height(),
              newui::BridgeReceivingWalletPage::kGroupRowHeight);
    EXPECT_EQ(shown(QStringLiteral("bridge_receiving_wallet_Cold"))->height(),
              newui::BridgeReceivingWalletPage::kPlainRowHeight);
    EXPECT_EQ(labelText(QStringLiteral("bridge_receiving_current")), QStringLiteral("Current"));
    EXPECT_EQ(labelText(QStringLiteral("bridge_receiving_subtitle")),
              QStringLiteral("Select an Arbitrum wallet or address to send the bridged USDT0 to."));
    picture(QStringLiteral("receiving_wallet_light"), QStringLiteral("bridge_receiving_wallet_page"));

    // A typed address is checked by the destination chain's validator before anything is quoted.
    click(QStringLiteral("bridge_receiving_input_address"));
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("bridge_receive_address_input_page")) != nullptr; }));
    auto* input =
        shown<newui::BridgeReceiveAddressInputPage>(QStringLiteral("bridge_receive_address_input_page"));
    for (const QString& wrong : {QString(), QStringLiteral("0x1234"),
                                 QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")}) {
        input->field()->setText(wrong);
        click(QStringLiteral("bridge_address_continue"));
        EXPECT_TRUE(shown(QStringLiteral("bridge_address_error")) != nullptr) << wrong.toStdString();
        EXPECT_EQ(shown(QStringLiteral("bridge_confirm_sheet")), nullptr) << wrong.toStdString();
    }
    EXPECT_FALSE(bridge->calls.join(QLatin1Char('|')).contains(QStringLiteral("setRecipientAddress")));
    picture(QStringLiteral("address_invalid_light"), QStringLiteral("bridge_receive_address_input_page"));
    input->field()->setText(QStringLiteral("  ") + kPolygonAddress + QStringLiteral(" "));
    click(QStringLiteral("bridge_address_continue"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_confirm_sheet")) != nullptr; }));
    EXPECT_TRUE(bridge->calls.contains(QStringLiteral("setRecipientAddress ") + kPolygonAddress +
                                       QStringLiteral(" -")));
    EXPECT_EQ(flow->navigator()->depth(), 3);
}

TEST_F(BridgeFlowPagesTest, ManyReceivingWalletsScrollBesideTheScrollBarNotUnderIt) {
    for (int i = 0; i < 14; ++i) {
        bridge->options.push_back({walletInfoFor(QStringLiteral("Wallet %1").arg(i), WalletType::arbitrum),
                                   i == 0,
                                   i % 2 ? std::nullopt : std::optional<QString>(QStringLiteral("Daily"))});
        bridge->options.back().walletInfo->address = kPolygonAddress;
    }
    bridge->setDestinationChain(42161);
    newui::ModalNavigator* flow = open();
    flow->navigator()->pushNamed(QStringLiteral("/bridge_receiving_wallet_page"),
                                 std::static_pointer_cast<BridgeViewModelInterface>(bridge));
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("bridge_receiving_wallet_Wallet 0")) != nullptr; }));
    QWidget* page = shown(QStringLiteral("bridge_receiving_wallet_page"));
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
    QScrollBar* bar = scroll->verticalScrollBar();
    const int barLeft = bar->mapTo(page, QPoint()).x();
    for (const QString& name : {QStringLiteral("bridge_receiving_wallet_Wallet 0"),
                                QStringLiteral("bridge_receiving_wallet_Wallet 1"),
                                QStringLiteral("bridge_receiving_input_address")}) {
        QWidget* row = page->findChild<QWidget*>(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        const int left = row->mapTo(page, QPoint()).x();
        const int right = left + row->width();
        EXPECT_LT(right, barLeft) << name.toStdString() << " reaches under the scroll bar";
        // The rows keep the page's side margin on the left and a gap before the bar on the right.
        EXPECT_EQ(left, 18) << name.toStdString();
        EXPECT_GE(barLeft - right, 4) << name.toStdString();
    }
    // Rows scrolled out of sight lie outside the window: the picture without the check of every label.
    if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(page->window()->grab().toImage().save(
            QDir(shots).filePath(QStringLiteral("bridge_receiving_wallet_many_light.png"))));
    }
}

TEST_F(BridgeFlowPagesTest, TheConfirmationQuotesSendsAndTheSuccessLeadsToTheHistory) {
    useTheme(ThemeList::darkTheme());
    bridge->options = {{walletInfoFor(QStringLiteral("Cold"), WalletType::arbitrum), false, std::nullopt}};
    bridge->options[0].walletInfo->address = kPolygonAddress;
    bridge->setDestinationChain(42161);
    bridge->amount.set(QStringLiteral("2"));
    newui::ModalNavigator* flow = open();
    flow->navigator()->pushNamed(QStringLiteral("/bridge_destination_network_page"),
                                 std::static_pointer_cast<BridgeViewModelInterface>(bridge));
    flow->navigator()->pushNamed(QStringLiteral("/bridge_receiving_wallet_page"),
                                 std::static_pointer_cast<BridgeViewModelInterface>(bridge));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_receiving_wallet_Cold")) != nullptr; }));

    // A failed quote: its text and "Try again", which asks again.
    bridge->nextQuoteError = QStringLiteral("Wallet not connected");
    click(QStringLiteral("bridge_receiving_wallet_Cold"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_confirm_quote_error")) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("bridge_confirm_quote_error")),
              QStringLiteral("Wallet not connected"));
    EXPECT_EQ(shown(QStringLiteral("bridge_confirm_swiper")), nullptr);
    // Nothing loads after a failed quote: no "Loading..." under "Try again".
    const auto loadingShown = [&] {
        const QList<newui::LoadingBottomWidget*> loading =
            shown(QStringLiteral("bridge_confirm_sheet"))->findChildren<newui::LoadingBottomWidget*>();
        return std::ranges::any_of(loading, [](QWidget* w) { return w->isVisible(); });
    };
    EXPECT_FALSE(loadingShown());
    picture(QStringLiteral("confirm_quote_error_dark"), QStringLiteral("bridge_confirm_sheet"));
    bridge->nextQuoteError.reset();
    click(QStringLiteral("bridge_confirm_try_again"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_confirm_swiper")) != nullptr; }));
    EXPECT_EQ(bridge->calls.count(QStringLiteral("loadQuote")), 2);

    // The chosen wallet's name, expanding to its address; the fee.
    auto* to = shown<newui::ExpandableBridgeDetailRow>(QStringLiteral("bridge_detail_row_To"));
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(to->isExpandable());
    QTest::mouseClick(to, Qt::LeftButton);
    EXPECT_TRUE(to->isExpanded());
    auto* detail = to->findChild<QLabel*>(QStringLiteral("bridge_detail_detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(to->chevronAngle(), 180);
    // With animations the region closes over its time, and opens again from nothing, the chevron
    // turning back and forth with it.
    newui::setAnimationScale(1);
    to->toggle();
    EXPECT_TRUE(detail->isVisible()) << "the region closes, it does not vanish";
    EXPECT_GT(to->chevronAngle(), 0);
    ASSERT_TRUE(waitUntil([&] { return !detail->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return to->chevronAngle() == 0; }));
    to->toggle();
    EXPECT_LT(detail->maximumHeight(), detail->sizeHint().height());
    ASSERT_TRUE(waitUntil([&] { return detail->maximumHeight() == QWIDGETSIZE_MAX; }));
    EXPECT_TRUE(detail->isVisible());
    ASSERT_TRUE(waitUntil([&] { return to->chevronAngle() == 180; }));
    newui::setAnimationScale(0);
    EXPECT_EQ(labelText(QStringLiteral("network_path_source")), QStringLiteral("Polygon"));
    EXPECT_EQ(labelText(QStringLiteral("network_path_destination")), QStringLiteral("Arbitrum"));
    picture(QStringLiteral("confirm_quote_dark"), QStringLiteral("bridge_confirm_sheet"));

    // Sending, then the success: the sheet closes, the success sheet opens, and "View history" leaves
    // only the amount page below the history.
    bridge->isExecuting.set(true);
    EXPECT_EQ(shown(QStringLiteral("bridge_confirm_swiper")), nullptr);
    bridge->isExecuting.set(false);
    bridge->executeBridge();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_confirm_sheet")) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_success_sheet")) != nullptr; }));
    // The classic sheet rises at its own pace: the picture once it stands inside its layer.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* sheet = shown(QStringLiteral("bridge_success_sheet"));
        return sheet && sheet->parentWidget() &&
               sheet->geometry().bottom() <= sheet->parentWidget()->rect().bottom();
    }));
    const QImage success = shown(QStringLiteral("bridge_success_sheet"))->window()->grab().toImage();
    if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(success.save(QDir(shots).filePath(QStringLiteral("bridge_success_dark.png"))));
    }
    click(QStringLiteral("bridge_success_history"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_history_page")) != nullptr; }));
    EXPECT_EQ(flow->navigator()->depth(), 2);
    EXPECT_TRUE(bridge->calls.contains(QStringLiteral("clearOnBridgeSuccess")));
    EXPECT_FALSE(bridge->bridgeSuccess.get());
}

TEST_F(BridgeFlowPagesTest, TheRegisteredPagesTakeTheirArgumentsAndTheFlowGoesThroughTheRoutes) {
    // Outlives the registry, which keeps the settings through the application store.
    SettingsHarness harness;
    ServiceRegistry registry;
    int made = 0;
    QStringList detailsFor;
    BridgeViewModelMakers makers;
    makers.bridge = [&] {
        ++made;
        return std::static_pointer_cast<BridgeViewModelInterface>(bridge);
    };
    makers.history = [] { return std::make_shared<EmptyHistory>(); };
    makers.details = [&](const BridgeTransfer& transfer, const QString& walletId) {
        detailsFor << transfer.id + QLatin1Char(' ') + walletId;
        return std::make_shared<NamedDetails>(walletId);
    };
    registerBridgePages(registry, makers);
    const RouteTable routes(registry, newBridgeRoutes());
    EXPECT_THROW(buildRegisteredPage(registry, QStringLiteral("BridgeAmountPage"), {}, std::nullopt, nullptr),
                 RouteArgumentError);
    EXPECT_THROW(routes.createRoute(RouteSettings{QStringLiteral("/bridge_destination_network_page"), {}}),
                 RouteArgumentError);

    // The amount page in a sheet over the application's routes: it asks for a new view model, moves on
    // through the table's routes, and its back arrow closes the sheet.
    newui::ModalNavigator* flow = nullptr;
    QPointer<newui::ModalSheet> sheet = newui::showModalSheet(&window, [&](newui::ModalSheet& s) {
        QPointer<newui::ModalSheet> held(&s);
        flow = new newui::ModalNavigator(
            [&](QWidget* parent) {
                return buildRegisteredPage(registry, QStringLiteral("BridgeAmountPage"), token,
                                           QStringLiteral("/bridge_amount_page"), parent);
            },
            routes, newui::ModalHeightModes::fullScreen,
            [held] {
                if (held)
                    held->close();
            });
        return flow;
    });
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_amount_page")) != nullptr; }));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(bridge->selectedToken.get(), token);
    shown<newui::BridgeAmountPage>(QStringLiteral("bridge_amount_page"))
        ->field()
        ->setText(QStringLiteral("2"));
    click(QStringLiteral("bridge_amount_continue"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_network_page")) != nullptr; }));
    flow->navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_amount_page_back")) != nullptr; }));
    click(QStringLiteral("bridge_amount_page_back"));
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));

    // The details are seen from the current wallet, or from the transfer's own without one.
    BridgeTransfer transfer;
    transfer.id = QStringLiteral("t1");
    transfer.walletId = QStringLiteral("Savings");
    EXPECT_EQ(bridgeDetailsWalletId(registry, transfer), QStringLiteral("Savings"));
    std::shared_ptr<SettingsStore> settings = harness.load();
    auto appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    registry.registerSingleton(appStore);
    EXPECT_EQ(bridgeDetailsWalletId(registry, transfer), QStringLiteral("Savings"));
    appStore->wallet.set(bridge->wallet());
    openBridgeDetails(registry, &window, transfer);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("bridge_detail_page")) != nullptr; }));
    EXPECT_EQ(detailsFor, QStringList{QStringLiteral("t1 Main")});

    // The details' sheet: six tenths of the window, drawn up to nine tenths where it snaps; a short
    // pull goes back, and a drag down shrinks it before it moves the sheet.
    newui::ModalSheet* details = newui::ModalSheet::of(shown(QStringLiteral("bridge_detail_page")));
    ASSERT_NE(details, nullptr);
    QWidget* bar = shown(QStringLiteral("bridge_detail_page"))->findChild<newui::ModalTopBar*>();
    ASSERT_NE(bar, nullptr);
    const auto pull = [&](int dy) {
        QWindow* handle = details->window()->windowHandle();
        const QPoint start = bar->mapTo(details, bar->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(handle, start + QPoint(0, dy * i / 10));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
        QApplication::processEvents();
    };
    const int height = details->height();
    EXPECT_EQ(details->panelFrame()->height(), qRound(0.6 * height));
    picture(QStringLiteral("detail_sheet_light"), QStringLiteral("bridge_detail_page"));
    pull(-int(0.05 * height));
    EXPECT_EQ(details->panelFrame()->height(), qRound(0.6 * height)) << "a short pull settles back";
    pull(-int(0.25 * height));
    EXPECT_EQ(details->panelFrame()->height(), qRound(0.9 * height));
    EXPECT_LE(details->panelFrame()->height(), height - 1);
    picture(QStringLiteral("detail_sheet_drawn_up_light"), QStringLiteral("bridge_detail_page"));
    pull(int(0.2 * height));
    EXPECT_EQ(details->panelFrame()->height(), qRound(0.6 * height));
    EXPECT_EQ(details->dragOffset(), 0);
    EXPECT_TRUE(details->isVisible());
    appStore->wallet.set(nullptr);
}

} // namespace
} // namespace qv::test
