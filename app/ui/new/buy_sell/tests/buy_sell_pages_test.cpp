#include "ui/new/buy_sell/buy_launch_window_ui.h"
#include "ui/new/buy_sell/buy_sell_module.h"
#include "ui/new/buy_sell/buy_sell_pages.h"
#include "ui/classic/kit/token_image_widget.h"

#include "settings/fiat_currency.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/money_settings_provider.h"
#include "ui/new/kit/new_primary_button.h"

#include "alert_language_test_support.h"
#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "qstring_printer.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include <qvreactive/scheduler.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::test {
namespace {

class ScriptedProvider : public BuyProvider {
public:
    ScriptedProvider(QString title, QString icon) : m_title(std::move(title)), m_icon(std::move(icon)) {}
    QString title() const override { return m_title; }
    QString lightIcon() const override { return m_icon; }
    QString darkIcon() const override { return m_icon; }

private:
    QString m_title;
    QString m_icon;
};

// A quote that holds what the test gives it.
class ScriptedQuote : public Quote {
public:
    double quoteRate = 65000.5;
    std::optional<QString> ramp;
    std::shared_ptr<BuyProvider> from;
    QStringList badgeTexts;
    PaymentType type = PaymentType::creditCard;
    std::optional<QString> custom;
    QuoteLimits quoteLimits;
    QString subtitle;
    // What the view model answers for it.
    std::optional<QString> amount;
    std::optional<QString> fiat;

    double rate() const override { return quoteRate; }
    std::optional<QString> rampName() const override { return ramp; }
    std::shared_ptr<BuyProvider> provider() const override { return from; }
    QString lightIconPath() const override { return from ? from->lightIcon() : QString(); }
    QString darkIconPath() const override { return from ? from->darkIcon() : QString(); }
    QStringList badges() const override { return badgeTexts; }
    PaymentType paymentType() const override { return type; }
    std::optional<QString> customPaymentMethodType() const override { return custom; }
    QuoteLimits limits() const override { return quoteLimits; }
    QString topLeftSubTitle() const override { return subtitle; }
};

// A scripted buy and sell view model: it fetches, quotes and launches nothing; each action records
// itself and the test moves the observable values.
class ScriptedBuySell : public BuySellViewModelInterface {
public:
    explicit ScriptedBuySell(BuySellPageMode mode = BuySellPageMode::buy) : m_mode(mode) {
        fiatCurrency.set(&FiatCurrency::usd());
        cryptoCurrency.set(CryptoCurrency::deserialize(currency_raw::btc));
    }
    QStringList calls;
    std::vector<CryptoCurrency::Ptr> offered{CryptoCurrency::deserialize(currency_raw::btc)};
    std::vector<CryptoCurrency::Ptr> walletCurrencies{CryptoCurrency::deserialize(currency_raw::btc)};
    QStringList presets{QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("500"),
                        QStringLiteral("1000"), QStringLiteral("2500")};
    reactive::Observable<std::optional<QString>> maxFiat;
    // What launchTrade ends in: a failure message, or nothing.
    std::optional<QString> launchFailure;
    QPointer<QWidget> launchContext;

    BuySellPageMode pageMode() const override { return m_mode; }
    std::vector<CryptoCurrency::Ptr> cryptoCurrencies() const override { return offered; }
    std::vector<CryptoCurrency::Ptr> activeWalletCurrencies() const override { return walletCurrencies; }
    bool hasMultipleCurrencies() const override { return walletCurrencies.size() > 1; }
    QStringList defaultAmounts() const override { return presets; }
    std::optional<QString> maxFiatAmount() const override { return maxFiat.get(); }
    std::optional<Money> amountForQuote(const Quote& quote) const override {
        const auto& q = static_cast<const ScriptedQuote&>(quote);
        return q.amount ? Money::tryParse(*q.amount, cryptoCurrency.get()) : std::nullopt;
    }
    std::optional<Money> fiatAmountForQuote(const Quote& quote) const override {
        const auto& q = static_cast<const ScriptedQuote&>(quote);
        return q.fiat ? Money::tryParse(*q.fiat, newui::fiatMoneyCurrency(*fiatCurrency.get()))
                      : std::nullopt;
    }
    QString cryptoSymbol(const CryptoCurrency& currency) const override { return currency.title(); }
    QCoro::Task<> changeFiatAmount(QString amount) override {
        calls << QStringLiteral("changeFiatAmount ") + amount;
        fiatAmount.set(amount);
        co_return;
    }
    void setCryptoAmountFromFiat(const QString& amount) override {
        calls << QStringLiteral("setCryptoAmountFromFiat ") + amount;
        fiatAmount.set(amount);
    }
    void changeCryptoCurrency(CryptoCurrency::Ptr currency) override {
        calls << QStringLiteral("changeCryptoCurrency ") + currency->title();
        cryptoCurrency.set(currency);
    }
    void changeFiatCurrency(const FiatCurrency* currency) override {
        calls << QStringLiteral("changeFiatCurrency ") + currency->raw();
        fiatCurrency.set(currency);
    }
    QCoro::Task<> calculateBestRate() override {
        calls << QStringLiteral("calculateBestRate");
        co_return;
    }
    void changeOption(std::shared_ptr<Quote> quote) override {
        calls << QStringLiteral("changeOption quote ") +
                     (quote->provider() ? quote->provider()->title() : QString());
        selectedQuote.set(quote);
    }
    void changeOption(const PaymentMethod& method) override {
        calls << QStringLiteral("changeOption method ") + method.title;
        selectedPaymentMethod.set(method);
    }
    QCoro::Task<> launchTrade(QWidget* context) override {
        calls << QStringLiteral("launchTrade");
        launchContext = context;
        if (launchFailure)
            buySellQuotState.set({BuySellStateKind::failed, *launchFailure});
        co_return;
    }

private:
    BuySellPageMode m_mode;
};

PaymentMethod method(const QString& title, PaymentType type, bool monochrome) {
    return {title,
            type,
            QStringLiteral("assets/icons/usdt.svg"),
            QStringLiteral("assets/icons/usdt.svg"),
            monochrome,
            QString(),
            QString(),
            std::nullopt};
}

// The flow over a root navigator inside a money settings provider, as the application's window has it.
class BuySellPagesTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        settings = harness.load();
        rootPage = new QWidget;
        auto* column = new QVBoxLayout(rootPage);
        column->setContentsMargins(0, 0, 0, 0);
        root = new Navigator([](const RouteSettings&) {
            return handleRouteWithPlatformAwareness([](QWidget* parent) {
                auto* blank = new QWidget(parent);
                blank->setObjectName(QStringLiteral("blank_page"));
                return blank;
            });
        });
        column->addWidget(root);
        auto* provider = new newui::MoneySettingsProvider(rootPage, *settings, &window);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(provider);
        root->pushNamed(QStringLiteral("/"));
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        services.rootNavigator = [this] { return root.data(); };
        services.scheduler = &clock;
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }
    newui::ModalNavigator* open() {
        QWidget* blank = shown(QStringLiteral("blank_page"));
        EXPECT_NE(blank, nullptr);
        auto* flow = newui::openBuySellFlow(blank, model, services);
        EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_amount_page")) != nullptr; }));
        QApplication::processEvents();
        return flow;
    }
    template <class T = QWidget> T* shown(const QString& name) { return shownWidget<T>(name); }
    QString labelText(const QString& name, QWidget* in = nullptr) {
        QLabel* label = nullptr;
        if (in) {
            for (QLabel* l : in->findChildren<QLabel*>(name))
                if (l->isVisible())
                    label = l;
        } else {
            label = shown<QLabel>(name);
        }
        return label ? label->text() : QStringLiteral("<none>");
    }
    void click(const QString& name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    void clickRow(const QString& key) {
        QWidget* row = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* r : top->findChildren<kit::ListItemStyleWrapper*>(key))
                if (r->isVisible())
                    row = r;
        ASSERT_NE(row, nullptr) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QApplication::processEvents();
    }
    bool rowShown(const QString& key) {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* r : top->findChildren<kit::ListItemStyleWrapper*>(key))
                if (r->isVisible())
                    return true;
        return false;
    }
    kit::ListItemStyleWrapper* row(const QString& key) {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* r : top->findChildren<kit::ListItemStyleWrapper*>(key))
                if (r->isVisible())
                    return r;
        return nullptr;
    }
    // The window that shows the page, checked for cut or outlying texts, and saved when asked.
    void picture(const QString& name, const QString& page) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QWidget* shownPage = shown(page);
        ASSERT_NE(shownPage, nullptr) << page.toStdString();
        QWidget* top = shownPage->window();
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() ||
                !shownPage->isAncestorOf(label))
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
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("buy_sell_%1.png").arg(name))));
        }
    }
    std::shared_ptr<ScriptedQuote> quote(const QString& provider, const QString& icon) {
        auto q = std::make_shared<ScriptedQuote>();
        q->from = std::make_shared<ScriptedProvider>(provider, icon);
        q->amount = QStringLiteral("0.01536143");
        q->fiat = QStringLiteral("998.40");
        q->subtitle = QStringLiteral("1 BTC = 65,000.50 USD");
        return q;
    }
    void loadMethods() {
        reactive::runInAction([&] {
            model->paymentMethods.set(
                {method(QStringLiteral("All Payment Methods"), PaymentType::all, true),
                 method(QStringLiteral("Credit Card"), PaymentType::creditCard, false),
                 method(QStringLiteral("Bank Transfer"), PaymentType::bankTransfer, true)});
            model->paymentMethodState.set(BuySellStateKind::loaded);
        });
    }

    SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<ScriptedBuySell> model = std::make_shared<ScriptedBuySell>();
    reactive::ManualScheduler clock;
    newui::BuySellFlowServices services;
    QWidget window;
    QWidget* rootPage = nullptr;
    QPointer<Navigator> root;
    double m_scale = 1;
};

TEST(BuySellTexts, LimitsTitlesAndPaymentMethodsReadAsShown) {
    const struct {
        std::optional<double> min;
        std::optional<double> max;
        const char* shown;
    } limits[] = {
        {30, 20000, "30.0 - 20000.0"},
        {std::nullopt, 500, "0.0 - 500.0"},
        {30.25, 1e6, "30.25 - 1000000.0"},
        {30, std::nullopt, nullptr},
        {30, std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const auto& c : limits) {
        const std::optional<QString> text = newui::quoteLimitsText({c.min, c.max});
        EXPECT_EQ(text.value_or(QStringLiteral("<none>")),
                  c.shown ? QString::fromLatin1(c.shown) : QStringLiteral("<none>"));
    }

    const CryptoCurrency::Ptr btc = CryptoCurrency::deserialize(currency_raw::btc);
    EXPECT_EQ(newui::buySellPageTitle(BuySellPageMode::buy, btc.get()), QStringLiteral("Buy Bitcoin"));
    EXPECT_EQ(newui::buySellPageTitle(BuySellPageMode::sell, btc.get()), QStringLiteral("Sell Bitcoin"));
    ScriptedBuySell selling(BuySellPageMode::sell);
    EXPECT_EQ(newui::buySellAmountPageTitle(selling), QStringLiteral("Sell Bitcoin"));
    selling.offered.push_back(CryptoCurrency::deserialize(currency_raw::eth));
    EXPECT_EQ(newui::buySellAmountPageTitle(selling), QStringLiteral("Sell"));
    EXPECT_EQ(newui::buySellAmountPageTitle(ScriptedBuySell()), QStringLiteral("Buy"));

    ScriptedQuote q;
    EXPECT_EQ(newui::quotePaymentMethodText(q), QStringLiteral("Credit Card"));
    q.type = PaymentType::unknown;
    q.custom = QStringLiteral("Interac");
    EXPECT_EQ(newui::quotePaymentMethodText(q), QStringLiteral("Interac"));
    q.custom = QString();
    EXPECT_FALSE(newui::quotePaymentMethodText(q).has_value());

    // One currency object per fiat code, so amounts in it compare.
    const CryptoCurrency::Ptr usd = newui::fiatMoneyCurrency(FiatCurrency::usd());
    EXPECT_EQ(usd, newui::fiatMoneyCurrency(FiatCurrency::deserialize(QStringLiteral("USD"))));
    EXPECT_NE(usd, newui::fiatMoneyCurrency(FiatCurrency::deserialize(QStringLiteral("EUR"))));
    EXPECT_EQ(usd->decimals(), 2);
}

TEST_F(BuySellPagesTest, TheAmountPageStartsAtTheFourthPresetAndOpensTheProvidersOnceForTwoQuickTaps) {
    newui::ModalNavigator* flow = open();
    ASSERT_GE(model->calls.size(), 2);
    EXPECT_EQ(model->calls.at(0), QStringLiteral("changeFiatAmount 1000"));
    EXPECT_EQ(model->calls.at(1), QStringLiteral("calculateBestRate"));
    // The presets in their order, and the custom cell last.
    QPoint last(-1, -1);
    for (const QString& preset : model->presets) {
        QWidget* pill = shown(QStringLiteral("buy_sell_preset_") + preset);
        ASSERT_NE(pill, nullptr) << preset.toStdString();
        EXPECT_TRUE(pill->y() > last.y() || (pill->y() == last.y() && pill->x() > last.x()))
            << preset.toStdString();
        last = pill->pos();
        EXPECT_EQ(pill->height(), 105);
    }
    QWidget* first = shown(QStringLiteral("buy_sell_preset_50"));
    QWidget* second = shown(QStringLiteral("buy_sell_preset_100"));
    QWidget* third = shown(QStringLiteral("buy_sell_preset_500"));
    EXPECT_EQ(first->y(), second->y());
    EXPECT_EQ(second->x() - first->geometry().right() - 1, 8);
    EXPECT_EQ(third->y() - first->geometry().bottom() - 1, 16);
    EXPECT_NE(shown(QStringLiteral("buy_sell_preset_custom")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_amount_value"), first), QStringLiteral("50"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_amount_symbol"), first), QStringLiteral("USD"));
    // A wallet with its coin alone has no crypto picker; the fiat one says how the user pays.
    EXPECT_EQ(shown(QStringLiteral("buy_sell_crypto_picker")), nullptr);
    EXPECT_EQ(
        labelText(QStringLiteral("buy_sell_picker_label"), shown(QStringLiteral("buy_sell_fiat_picker"))),
        QStringLiteral("Purchase with"));
    EXPECT_EQ(
        labelText(QStringLiteral("buy_sell_picker_name"), shown(QStringLiteral("buy_sell_fiat_picker"))),
        FiatCurrency::usd().fullName());
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_choose_amount")), QStringLiteral("Choose amount to buy"));
    EXPECT_EQ(shown<newui::ModalTopBar>(QStringLiteral("buy_sell_amount_bar"))->title(),
              QStringLiteral("Buy"));
    picture(QStringLiteral("amount_light"), QStringLiteral("buy_sell_amount_page"));

    // Two quick taps while the methods load: the page is busy after the first, and the providers open
    // once the methods are in.
    model->paymentMethodState.set(BuySellStateKind::loading);
    click(QStringLiteral("buy_sell_preset_100"));
    click(QStringLiteral("buy_sell_preset_100"));
    EXPECT_EQ(model->calls.count(QStringLiteral("changeFiatAmount 100")), 2);
    EXPECT_NE(shown(QStringLiteral("buy_sell_amount_spinner")), nullptr)
        << "the tapped preset shows it is busy";
    EXPECT_EQ(flow->navigator()->depth(), 1);
    EXPECT_FALSE(model->selectedPaymentMethod.get().has_value());
    loadMethods();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_provider_page")) != nullptr; }));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(flow->navigator()->depth(), 2);
    ASSERT_TRUE(model->selectedPaymentMethod.get().has_value());
    EXPECT_EQ(model->selectedPaymentMethod.get()->paymentType, PaymentType::all);
    EXPECT_EQ(model->calls.count(QStringLiteral("calculateBestRate")), 2);
    auto* page = flow->findChild<newui::NewBuySellAmountPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isBusy());

    // The close icon closes the whole sheet.
    flow->navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_amount_close")) != nullptr; }));
    QPointer<newui::ModalSheet> sheet = newui::ModalSheet::of(flow);
    click(QStringLiteral("buy_sell_amount_close"));
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

// The crypto pill shows the currency's icon with the badge of its network, as the pickers do.
TEST_F(BuySellPagesTest, TheCryptoPillShowsTheIconWithItsNetworksBadge) {
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("USDC");
    fields.name = QStringLiteral("usdc");
    fields.iconPath = QStringLiteral("assets/images/close.svg");
    fields.chainIconPath = QStringLiteral("assets/images/close.svg");
    const auto token = std::make_shared<CryptoCurrency>(fields);
    model->walletCurrencies.push_back(token);
    model->cryptoCurrency.set(token);
    open();
    QWidget* crypto = shown(QStringLiteral("buy_sell_crypto_picker"));
    ASSERT_NE(crypto, nullptr);
    auto* display = crypto->findChild<kit::TokenChainDisplay*>();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->badge(), nullptr);
    EXPECT_TRUE(display->badge()->isVisible());
    picture(QStringLiteral("amount_network_badge_light"), QStringLiteral("buy_sell_amount_page"));
}

TEST_F(BuySellPagesTest, FailedPaymentMethodsStopTheMoveWithAnAlert) {
    useTheme(ThemeList::darkTheme());
    model->walletCurrencies.push_back(CryptoCurrency::deserialize(currency_raw::eth));
    newui::ModalNavigator* flow = open();
    // Several currencies in the wallet: the crypto picker pill comes first.
    QWidget* crypto = shown(QStringLiteral("buy_sell_crypto_picker"));
    ASSERT_NE(crypto, nullptr);
    EXPECT_LT(crypto->y(), shown(QStringLiteral("buy_sell_fiat_picker"))->y());
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_picker_name"), crypto), QStringLiteral("Bitcoin"));
    picture(QStringLiteral("amount_two_currencies_dark"), QStringLiteral("buy_sell_amount_page"));

    model->paymentMethodState.set(BuySellStateKind::failed);
    click(QStringLiteral("buy_sell_preset_500"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_methods_failed_ok")) != nullptr; }));
    QWidget* alert = shown(QStringLiteral("buy_sell_methods_failed_ok"))->window();
    QStringList texts;
    for (QLabel* label : alert->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Failed to load payment methods")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Please try again later."))) << texts.join('|').toStdString();
    EXPECT_EQ(flow->navigator()->depth(), 1);
    EXPECT_FALSE(flow->findChild<newui::NewBuySellAmountPage*>()->isBusy());
    click(QStringLiteral("buy_sell_methods_failed_ok"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_methods_failed_ok")) == nullptr; }));
    // The user may try again, and the page moves on once the methods are in.
    loadMethods();
    click(QStringLiteral("buy_sell_preset_500"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_provider_page")) != nullptr; }));
}

// Each alert of the flow takes a language change while it is open; a provider's own title and message,
// handed over finished, stay as given.
TEST_F(BuySellPagesTest, ItsAlertsFollowALanguageChangeWhileOpen) {
    newui::ModalNavigator* flow = open();
    const std::shared_ptr<BuyLaunchUi> launchUi = newui::makeWindowBuyLaunchUi();
    std::optional<QCoro::Task<>> launchAlert;
    const QString given = QStringLiteral("The MoonPay service is currently unavailable: timeout");
    const struct {
        const char* how;
        QString okKey;
        std::function<void()> open;
        QString content;
    } cases[] = {
        {"payment methods that failed to load", QStringLiteral("buy_sell_methods_failed_ok"),
         [&] {
             model->paymentMethodState.set(BuySellStateKind::failed);
             click(QStringLiteral("buy_sell_preset_500"));
         },
         QString()},
        {"a provider's launch that failed", QStringLiteral("buy_sell_launch_alert_ok"),
         [&] { launchAlert.emplace(launchUi->showAlert(flow, QStringLiteral("MoonPay"), given)); }, given},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.open();
        ASSERT_TRUE(waitUntil([&] { return shown(c.okKey) != nullptr; }));
        EXPECT_EQ(l10n::englishTextsShownIn(*shown(c.okKey)), QStringList{c.okKey + QStringLiteral(": OK")});
        EXPECT_EQ(test::englishLeftOnTheAlertOf(shown(c.okKey)), QStringList());
        if (!c.content.isEmpty()) {
            EXPECT_EQ(labelText(QStringLiteral("alert_content"), shown(c.okKey)->window()), c.content);
        }
        click(c.okKey);
        ASSERT_TRUE(waitUntil([&] { return shown(c.okKey) == nullptr; }));
    }
}

TEST_F(BuySellPagesTest, ACustomAmountIsTypedWithItsEstimateAndTheLimitOnlyInCustomMode) {
    model = std::make_shared<ScriptedBuySell>(BuySellPageMode::sell);
    loadMethods();
    model->maxFiat.set(QStringLiteral("20000.00"));
    newui::ModalNavigator* flow = open();
    auto* page = flow->findChild<newui::NewBuySellAmountPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown<newui::ModalTopBar>(QStringLiteral("buy_sell_amount_bar"))->title(),
              QStringLiteral("Sell Bitcoin"));
    EXPECT_EQ(shown(QStringLiteral("modal_top_bar_bottom_text")), nullptr) << "no limit outside custom mode";
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_picker_label")), QStringLiteral("Receive"));

    click(QStringLiteral("buy_sell_preset_custom"));
    ASSERT_TRUE(waitUntil([&] { return page->isCustomMode(); }));
    EXPECT_TRUE(model->calls.contains(QStringLiteral("changeFiatAmount ")));
    ASSERT_TRUE(waitUntil([&] { return page->customField() && page->customField()->hasFocus(); }));
    EXPECT_EQ(labelText(QStringLiteral("modal_top_bar_bottom_text")), QStringLiteral("Up to ~20000.00 USD"));
    auto* next = shown<newui::NewPrimaryButton>(QStringLiteral("buy_sell_continue"));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isDisabledState());
    // The estimate keeps its place while there is none.
    auto* estimate = shown<QLabel>(QStringLiteral("buy_sell_crypto_estimate"));
    ASSERT_NE(estimate, nullptr);
    EXPECT_GT(estimate->height(), 0);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(estimate->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->opacity(), 0);
    // Without a known limit the line goes.
    model->maxFiat.set(std::nullopt);
    EXPECT_EQ(shown(QStringLiteral("modal_top_bar_bottom_text")), nullptr);
    model->maxFiat.set(QStringLiteral("20000.00"));

    QTest::keyClicks(page->customField(), QStringLiteral("250"));
    EXPECT_TRUE(model->calls.contains(QStringLiteral("setCryptoAmountFromFiat 250")));
    EXPECT_FALSE(next->isDisabledState());
    model->cryptoAmount.set(QStringLiteral("0.00384615"));
    EXPECT_EQ(estimate->text(), QStringLiteral("\u2248 0.00384615 BTC"));
    EXPECT_EQ(effect->opacity(), 1);
    picture(QStringLiteral("custom_light"), QStringLiteral("buy_sell_amount_page"));
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_provider_page")) != nullptr; }));
    EXPECT_EQ(flow->navigator()->depth(), 2);
}

// The typed amount stays as typed or pasted; one that is no amount shows the amount message, reaches the
// view model as no amount, and Continue names it again instead of going on.
TEST_F(BuySellPagesTest, ACustomAmountThatIsNoAmountIsKeptAndNamed) {
    for (const BuySellPageMode mode : {BuySellPageMode::buy, BuySellPageMode::sell}) {
        SCOPED_TRACE(mode == BuySellPageMode::buy ? "buy" : "sell");
        model = std::make_shared<ScriptedBuySell>(mode);
        loadMethods();
        newui::ModalNavigator* flow = open();
        auto* page = flow->findChild<newui::NewBuySellAmountPage*>();
        ASSERT_NE(page, nullptr);
        click(QStringLiteral("buy_sell_preset_custom"));
        ASSERT_TRUE(waitUntil([&] { return page->customField() && page->customField()->hasFocus(); }));
        auto* next = shown<newui::NewPrimaryButton>(QStringLiteral("buy_sell_continue"));
        ASSERT_NE(next, nullptr);
        const QString numbers = QStringLiteral("Amount can only contain numbers");
        const struct {
            QString text;
            QString error;
        } cases[] = {
            {"1e308", numbers},
            {"-5", numbers},
            {"0x10", numbers},
            {QStringLiteral("\u200E5"), numbers},
            {QStringLiteral("\u0661\u0660"), numbers},
            {"12.345", QStringLiteral("Too many decimal places")},
            {"12,5", QString()},
        };
        const QString call = mode == BuySellPageMode::buy ? QStringLiteral("changeFiatAmount ")
                                                          : QStringLiteral("setCryptoAmountFromFiat ");
        for (const bool pasted : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE((pasted ? "pasted " : "typed ") + c.text.toStdString());
                QLineEdit* field = page->customField();
                field->clear();
                model->calls.clear();
                if (pasted) {
                    QApplication::clipboard()->setText(c.text);
                    field->paste();
                } else if (std::ranges::all_of(
                               c.text, [](QChar ch) { return ch.unicode() < 0x80 && ch.isPrint(); })) {
                    QTest::keyClicks(field, c.text);
                } else {
                    // Keys are typed in ASCII only: other text (a direction mark, Arabic-Indic digits) comes
                    // as an input method would put it.
                    field->insert(c.text);
                }
                EXPECT_EQ(field->text(), c.text);
                EXPECT_EQ(labelText(QStringLiteral("buy_sell_amount_error")),
                          c.error.isEmpty() ? QStringLiteral("<none>") : c.error);
                EXPECT_EQ(model->calls.contains(call + c.text), c.error.isEmpty())
                    << "the view model is given amounts only";
                if (c.error.isEmpty())
                    continue;
                if (!pasted && c.text == QLatin1String("1e308"))
                    picture(QStringLiteral("amount_no_amount_light"), QStringLiteral("buy_sell_amount_page"));
                EXPECT_FALSE(next->isDisabledState()) << "Continue can say what is wrong";
                QTest::mouseClick(next, Qt::LeftButton);
                QApplication::processEvents();
                EXPECT_EQ(flow->navigator()->depth(), 1);
                EXPECT_EQ(labelText(QStringLiteral("buy_sell_amount_error")), c.error) << "after Continue";
                EXPECT_TRUE(field->hasFocus());
            }
        }
        flow->closeSheet();
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_amount_page")) == nullptr; }));
    }
}

TEST_F(BuySellPagesTest, TheProviderPageShowsTheQuotesStatesAndTheMoreOptions) {
    loadMethods();
    model->selectedPaymentMethod.set(model->paymentMethods.get().front());
    model->fiatAmount.set(QStringLiteral("1000"));
    auto onramper = quote(QStringLiteral("Onramper"), QStringLiteral("assets/icons/corvane.svg"));
    onramper->ramp = QStringLiteral("Banxa");
    onramper->badgeTexts = {QStringLiteral("Best Rate"), QStringLiteral("Low KYC")};
    auto moonpay = quote(QStringLiteral("MoonPay"), QStringLiteral("assets/icons/bnb.svg"));
    moonpay->fiat.reset();
    auto other = quote(QStringLiteral("Meld"), QStringLiteral("assets/icons/usdt.svg"));
    newui::ModalNavigator* flow = open();
    flow->navigator()->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellProviderPage(model, services, parent); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_provider_page")) != nullptr; }));
    EXPECT_EQ(flow->navigator()->currentPage()->findChild<newui::ModalTopBar*>()->title(),
              QStringLiteral("Buy Bitcoin"));

    model->buySellQuotState.set({BuySellStateKind::loading, {}});
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_loading_rates")), QStringLiteral("Loading rates..."));
    model->buySellQuotState.set(
        {BuySellStateKind::failed, QStringLiteral("No providers found for Bitcoin.")});
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_failure_title")), QStringLiteral("Could not load quotes"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_failure_message")),
              QStringLiteral("No providers found for Bitcoin."));
    picture(QStringLiteral("quotes_failed_light"), QStringLiteral("buy_sell_provider_page"));

    reactive::runInAction([&] {
        model->sortedRecommendedQuotes.set({onramper, moonpay});
        model->sortedQuotes.set({});
        model->buySellQuotState.set({BuySellStateKind::loaded, {}});
    });
    ASSERT_TRUE(rowShown(QStringLiteral("payment method")));
    EXPECT_EQ(labelText(QStringLiteral("list_item_trailing_text"), row(QStringLiteral("payment method"))),
              QStringLiteral("All Payment Methods"));
    // The ramp's name with the provider after it, and the badges joined.
    kit::ListItemStyleWrapper* ramp = row(QStringLiteral("Onramper"));
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(labelText(QStringLiteral("list_item_title"), ramp), QStringLiteral("Banxa"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_label_suffix"), ramp), QStringLiteral("Onramper"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_subtitle"), ramp), QStringLiteral("Best Rate - Low KYC"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_quote_amount"), ramp), QStringLiteral("0.01536143 BTC"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_quote_fiat"), ramp), QStringLiteral("998.4 USD"))
        << "the kit's amounts drop trailing zeros";
    kit::ListItemStyleWrapper* plain = row(QStringLiteral("MoonPay"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(labelText(QStringLiteral("list_item_title"), plain), QStringLiteral("MoonPay"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_label_suffix"), plain), QStringLiteral("<none>"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_subtitle"), plain), QStringLiteral("<none>"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_quote_fiat"), plain), QStringLiteral("<none>"));
    EXPECT_LT(ramp->mapTo(&window, QPoint()).y(), plain->mapTo(&window, QPoint()).y());
    EXPECT_FALSE(rowShown(QStringLiteral("more options"))) << "no other quotes, no More Options";

    // Other quotes stay hidden until More Options is tapped, and hide again on a second tap.
    model->sortedQuotes.set({other});
    ASSERT_TRUE(rowShown(QStringLiteral("more options")));
    EXPECT_FALSE(rowShown(QStringLiteral("Meld")));
    clickRow(QStringLiteral("more options"));
    EXPECT_TRUE(rowShown(QStringLiteral("Meld")));
    picture(QStringLiteral("quotes_light"), QStringLiteral("buy_sell_provider_page"));
    model->buySellQuotState.set({BuySellStateKind::loading, {}});
    model->buySellQuotState.set({BuySellStateKind::loaded, {}});
    EXPECT_TRUE(rowShown(QStringLiteral("Meld"))) << "the flag survives a recalculation";
    clickRow(QStringLiteral("more options"));
    EXPECT_FALSE(rowShown(QStringLiteral("Meld")));

    // The page again in the dark theme, the other quotes shown.
    useTheme(ThemeList::darkTheme());
    flow->navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_provider_page")) == nullptr; }));
    flow->navigator()->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellProviderPage(model, services, parent); }));
    ASSERT_TRUE(waitUntil([&] { return rowShown(QStringLiteral("more options")); }));
    clickRow(QStringLiteral("more options"));
    EXPECT_TRUE(rowShown(QStringLiteral("Meld")));
    picture(QStringLiteral("quotes_dark"), QStringLiteral("buy_sell_provider_page"));

    // A quote's tap selects it and opens the confirmation.
    clickRow(QStringLiteral("MoonPay"));
    EXPECT_TRUE(model->calls.contains(QStringLiteral("changeOption quote MoonPay")));
    EXPECT_EQ(model->selectedQuote.get(), moonpay);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_confirmation_page")) != nullptr; }));
    EXPECT_EQ(flow->navigator()->depth(), 3);
}

TEST_F(BuySellPagesTest, ThePaymentMethodPageMarksTheChoiceAndRecalculates) {
    loadMethods();
    model->selectedPaymentMethod.set(model->paymentMethods.get().front());
    newui::ModalNavigator* flow = open();
    flow->navigator()->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellProviderPage(model, services, parent); }));
    ASSERT_TRUE(waitUntil([&] { return rowShown(QStringLiteral("payment method")); }));
    clickRow(QStringLiteral("payment method"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_payment_method_page")) != nullptr; }));
    QApplication::processEvents();
    int lastY = -1;
    for (const PaymentMethod& m : model->paymentMethods.get()) {
        kit::ListItemStyleWrapper* r = row(m.title);
        ASSERT_NE(r, nullptr) << m.title.toStdString();
        EXPECT_GT(r->mapTo(&window, QPoint()).y(), lastY);
        lastY = r->mapTo(&window, QPoint()).y();
        EXPECT_EQ(r->findChild<QWidget*>(QStringLiteral("buy_sell_method_selected")) != nullptr,
                  m.paymentType == PaymentType::all)
            << m.title.toStdString();
        EXPECT_EQ(r->findChild<QWidget*>(QStringLiteral("list_item_arrow")), nullptr);
    }
    picture(QStringLiteral("payment_methods_light"), QStringLiteral("buy_sell_payment_method_page"));
    const int before = int(model->calls.count(QStringLiteral("calculateBestRate")));
    clickRow(QStringLiteral("Credit Card"));
    EXPECT_TRUE(model->calls.contains(QStringLiteral("changeOption method Credit Card")));
    EXPECT_EQ(model->calls.count(QStringLiteral("calculateBestRate")), before + 1);
    ASSERT_TRUE(waitUntil([&] { return flow->navigator()->depth() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        return labelText(QStringLiteral("list_item_trailing_text"), row(QStringLiteral("payment method"))) ==
               QStringLiteral("Credit Card");
    }));
}

using l10n::englishLeftAfterALanguageChange;

// The selector, the open amount page and the confirmation show every text in the new language after a
// change.
TEST_F(BuySellPagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    QWidget host;
    host.resize(420, 600);
    (new newui::BuySellSelectorModal({}, &host))->resize(host.size());
    host.show();
    EXPECT_EQ(englishLeftAfterALanguageChange(host), QStringList());
    l10n::TextTable::setCurrent(S::base());

    loadMethods();
    model->selectedQuote.set(quote(QStringLiteral("MoonPay"), QStringLiteral("assets/icons/bnb.svg")));
    newui::ModalNavigator* flow = open();
    EXPECT_EQ(englishLeftAfterALanguageChange(*flow), QStringList());
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_choose_amount")), S::current().choose_amount_to_buy());
    l10n::TextTable::setCurrent(S::base());
    flow->navigator()->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellConfirmationPage(model, services, parent); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_confirmation_page")) != nullptr; }));
    QApplication::processEvents();
    EXPECT_EQ(englishLeftAfterALanguageChange(*shown(QStringLiteral("buy_sell_confirmation_page"))),
              QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(BuySellPagesTest, TheConfirmationShowsTheQuoteAndHandsOverOnTheApplicationsNavigator) {
    loadMethods();
    model->fiatAmount.set(QStringLiteral("1000"));
    auto chosen = quote(QStringLiteral("MoonPay"), QStringLiteral("assets/icons/bnb.svg"));
    chosen->quoteLimits = {30, 20000};
    model->selectedQuote.set(chosen);
    newui::ModalNavigator* flow = open();
    flow->navigator()->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellConfirmationPage(model, services, parent); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_confirmation_page")) != nullptr; }));
    QApplication::processEvents();
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_confirmation_fiat")), QStringLiteral("1000 USD"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_confirmation_crypto")),
              QStringLiteral("\u2248 0.01536143 BTC"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_confirmation_provider")), QStringLiteral("MoonPay"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_trailing_text"), row(QStringLiteral("payment method"))),
              QStringLiteral("Credit Card"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_trailing_text"), row(QStringLiteral("rate"))),
              QStringLiteral("1 BTC = 65,000.50 USD"));
    EXPECT_EQ(labelText(QStringLiteral("list_item_trailing_text"), row(QStringLiteral("limits"))),
              QStringLiteral("30.0 - 20000.0"));
    picture(QStringLiteral("confirmation_light"), QStringLiteral("buy_sell_confirmation_page"));

    // Without a maximum or a titled payment type those rows go.
    auto bare = quote(QStringLiteral("Kryptonim"), QStringLiteral("assets/icons/usdt.svg"));
    bare->type = PaymentType::unknown;
    bare->quoteLimits = {30, std::nullopt};
    bare->amount.reset();
    model->selectedQuote.set(bare);
    EXPECT_FALSE(rowShown(QStringLiteral("limits")));
    EXPECT_FALSE(rowShown(QStringLiteral("payment method")));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_confirmation_crypto")), QStringLiteral("<none>"));
    useTheme(ThemeList::darkTheme());
    model->selectedQuote.set(chosen);
    flow->navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_confirmation_page")) == nullptr; }));
    flow->navigator()->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellConfirmationPage(model, services, parent); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_proceed")) != nullptr; }));
    picture(QStringLiteral("confirmation_dark"), QStringLiteral("buy_sell_confirmation_page"));

    // Proceed: the sheet closes and the hand-over opens on the application's navigator, where a back
    // request does nothing; after two seconds the provider is launched and the close button shows.
    QPointer<newui::ModalSheet> sheet = newui::ModalSheet::of(flow);
    click(QStringLiteral("buy_sell_proceed"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_redirecting_page")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(root->depth(), 2);
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_connecting")),
              QStringLiteral("Connecting you to MoonPay..."));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_redirect_amounts")),
              QStringLiteral("1000 USD \u2192 0.01536143 BTC"));
    EXPECT_EQ(shown(QStringLiteral("buy_sell_redirect_close")), nullptr);
    EXPECT_FALSE(root->maybePop());
    EXPECT_EQ(root->depth(), 2);
    picture(QStringLiteral("redirecting_dark"), QStringLiteral("buy_sell_redirecting_page"));
    clock.advance(std::chrono::milliseconds(1999));
    QApplication::processEvents();
    EXPECT_EQ(shown(QStringLiteral("buy_sell_redirect_close")), nullptr);
    EXPECT_FALSE(model->calls.contains(QStringLiteral("launchTrade")));
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return model->calls.contains(QStringLiteral("launchTrade")); }));
    EXPECT_EQ(model->launchContext.data(), shown(QStringLiteral("buy_sell_redirecting_page")));
    ASSERT_NE(shown(QStringLiteral("buy_sell_redirect_close")), nullptr);
    click(QStringLiteral("buy_sell_redirect_close"));
    ASSERT_TRUE(waitUntil([&] { return root->depth() == 1; }));
}

TEST_F(BuySellPagesTest, AFailedLaunchShowsItsMessageWithTheCloseButton) {
    model->selectedQuote.set(quote(QStringLiteral("MoonPay"), QStringLiteral("assets/icons/bnb.svg")));
    model->launchFailure = QStringLiteral("Using Tor is not supported");
    root->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellRedirectingPage(model, &clock, parent); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_redirecting_page")) != nullptr; }));
    clock.advance(std::chrono::milliseconds(2000));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_trade_failed")) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_failure_title")),
              QStringLiteral("Could not proceed with trade"));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_failure_message")),
              QStringLiteral("Using Tor is not supported"));
    EXPECT_NE(shown(QStringLiteral("buy_sell_redirect_close")), nullptr);
    picture(QStringLiteral("redirect_failed_light"), QStringLiteral("buy_sell_redirecting_page"));
    // A failure that comes before the two seconds shows the button at once.
    model->buySellQuotState.set({});
    root->push(handleRouteWithPlatformAwareness(
        [this](QWidget* parent) { return new newui::BuySellRedirectingPage(model, &clock, parent); }));
    ASSERT_TRUE(waitUntil([&] { return root->depth() == 3; }));
    model->buySellQuotState.set(
        {BuySellStateKind::failed, QStringLiteral("Something went wrong please try again later")});
    EXPECT_NE(shown(QStringLiteral("buy_sell_redirect_close")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_failure_message")),
              QStringLiteral("Something went wrong please try again later"));
}

TEST_F(BuySellPagesTest, TheSelectorAndTheRegisteredAmountPageOpenTheFlowInTheModeChosen) {
    ServiceRegistry registry;
    std::vector<newui::NewBuySellParams> made;
    registerBuySellPages(
        registry,
        [&](const newui::NewBuySellParams& params) {
            made.push_back(params);
            return std::make_shared<ScriptedBuySell>(params.mode);
        },
        [this] { return root.data(); });
    // The openers' arguments: none, the chart's (buying, currency) pair, the parameters themselves.
    const CryptoCurrency::Ptr eth = CryptoCurrency::deserialize(currency_raw::eth);
    EXPECT_EQ(buySellParamsFrom({}).mode, BuySellPageMode::buy);
    EXPECT_EQ(buySellParamsFrom(std::pair<bool, CryptoCurrency::Ptr>{false, eth}).mode,
              BuySellPageMode::sell);
    EXPECT_EQ(buySellParamsFrom(std::pair<bool, CryptoCurrency::Ptr>{false, eth}).currency, eth);
    EXPECT_THROW(buySellParamsFrom(QStringLiteral("buy")), RouteArgumentError);

    QWidget* blank = shown(QStringLiteral("blank_page"));
    newui::showModalSheet(blank, [&](newui::ModalSheet&) {
        return buildRegisteredPage(registry, QStringLiteral("BuySellSelectorModal"), {}, std::nullopt,
                                   nullptr);
    });
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_selector")) != nullptr; }));
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_selector_title")), QStringLiteral("Buy or Sell"));
    picture(QStringLiteral("selector_light"), QStringLiteral("buy_sell_selector"));
    useTheme(ThemeList::darkTheme());
    click(QStringLiteral("buy_sell_selector_sell"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buy_sell_amount_page")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("buy_sell_selector")), nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front().mode, BuySellPageMode::sell);
    EXPECT_EQ(made.front().currency, nullptr);
    EXPECT_EQ(labelText(QStringLiteral("buy_sell_choose_amount")), QStringLiteral("Choose amount to sell"));
}

TEST_F(BuySellPagesTest, TheRouteOpensTheAmountPageForBuyingWithoutACurrency) {
    ServiceRegistry registry;
    std::vector<newui::NewBuySellParams> made;
    registerBuySellPages(
        registry,
        [&](const newui::NewBuySellParams& params) {
            made.push_back(params);
            return std::make_shared<ScriptedBuySell>(params.mode);
        },
        [this] { return root.data(); });
    const RouteTable routes(registry, newBuySellRoutes());
    const PageRoute route = routes.createRoute(RouteSettings{QStringLiteral("/buy_sell_page"), {}});
    EXPECT_TRUE(route.surface);
    std::unique_ptr<QWidget> page(route.builder(nullptr));
    ASSERT_TRUE(page);
    auto* amountPage = qobject_cast<newui::NewBuySellAmountPage*>(page.get());
    if (!amountPage)
        amountPage = page->findChild<newui::NewBuySellAmountPage*>();
    EXPECT_NE(amountPage, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front().mode, BuySellPageMode::buy);
    EXPECT_EQ(made.front().currency, nullptr);
}

} // namespace
} // namespace qv::test
