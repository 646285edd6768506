#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"
#include "ui/new/pickers/picker_parts.h"

#include "core/erc20_token.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/token_image_widget.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "wait_until.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using Ptr = CryptoCurrency::Ptr;
using test::waitUntil;
using namespace currency_raw;

Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class PickersTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }
    // Opens the asset sheet; choices are recorded.
    void open(CurrencyPickerArgs args) {
        args.onSelected = [this](const Ptr& chosen) {
            choices.push_back(chosen);
            closedBeforeChoice = sheet.isNull();
        };
        sheet = newui::CurrencyPickerSheet::show(&window, std::move(args));
        ASSERT_TRUE(sheet);
        QApplication::processEvents();
    }
    template <class T = QWidget> T* shown(const QString& name) const {
        if (!sheet)
            return nullptr;
        for (T* w : sheet->findChildren<T*>(name)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    void tap(const QString& name) {
        auto* button = shown<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void type(const QString& text) {
        auto* edit = shown<QLineEdit>(QStringLiteral("currency_picker_search_text"));
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
    }
    QStringList titles() const {
        if (auto* multi = sheet->findChild<newui::MultiNetworkCurrencyPicker*>())
            return multi->sectionTitles();
        return sheet->findChild<newui::SingleNetworkCurrencyPicker*>()->sectionTitles();
    }

    QWidget window;
    QPointer<newui::ModalSheet> sheet;
    std::vector<Ptr> choices;
    bool closedBeforeChoice = false;

private:
    double m_scale = 1;
};

TEST_F(PickersTest, ChipsAppearForTwoNetworksAndNarrowTheList) {
    CurrencyPickerArgs one;
    one.currencies = {c(eth), c(usdterc20), c(btc), c(xmr)};
    open(one);
    EXPECT_EQ(shown(QStringLiteral("chain_chip_strip")), nullptr);
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    CurrencyPickerArgs two;
    two.currencies = {c(trx), c(eth), c(usdttrc20), c(usdterc20), c(btc)};
    open(two);
    auto* strip = shown(QStringLiteral("chain_chip_strip"));
    ASSERT_NE(strip, nullptr);
    // One set of exclusive choices for assistive technology, "All" chosen.
    QStringList chips;
    QStringList chosen;
    for (auto* b : strip->findChildren<QRadioButton*>()) {
        chips.append(b->text());
        QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->role(), QAccessible::RadioButton);
        if (chip->state().checked)
            chosen.append(b->text());
    }
    EXPECT_EQ(chips, (QStringList{"All", "Tron", "Ethereum"}));
    EXPECT_EQ(chosen, QStringList{"All"});
    tap(QStringLiteral("picker_chip_tron"));
    EXPECT_TRUE(shown<QRadioButton>(QStringLiteral("picker_chip_tron"))->isChecked());
    EXPECT_FALSE(shown<QRadioButton>(QStringLiteral("picker_chip_all"))->isChecked());
    EXPECT_NE(shown(QStringLiteral("currency_picker_row_usdttrc20")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("currency_picker_row_eth")), nullptr);
    tap(QStringLiteral("picker_chip_all"));
    EXPECT_NE(shown(QStringLiteral("currency_picker_row_eth")), nullptr);
}

TEST_F(PickersTest, SearchShowsOneFlatListAndSpacesAreNoSearch) {
    CurrencyPickerArgs args;
    args.currencies = {c(btc), c(xmr), c(usdterc20), c(ada)};
    open(args);
    EXPECT_TRUE(titles().contains(QStringLiteral("All Assets (A-Z)")));
    type(QStringLiteral("   "));
    EXPECT_TRUE(titles().contains(QStringLiteral("All Assets (A-Z)")));
    auto* clear = shown<QAbstractButton>(QStringLiteral("currency_picker_search_clear"));
    ASSERT_NE(clear, nullptr); // any text shows the clear button
    type(QStringLiteral("erc"));
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_NE(shown(QStringLiteral("currency_picker_row_usdterc20")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("currency_picker_row_btc")), nullptr);
    type(QStringLiteral("nothing like it"));
    EXPECT_NE(shown(QStringLiteral("picker_no_matches")), nullptr);
    tap(QStringLiteral("currency_picker_search_clear"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("currency_picker_search_text"))->text(), QString());
    EXPECT_EQ(shown(QStringLiteral("currency_picker_search_clear")), nullptr);
    EXPECT_NE(shown(QStringLiteral("currency_picker_row_btc")), nullptr);
}

TEST_F(PickersTest, MoreShowsThreeUntilSeeAllAndOpensExpandedForALateSelection) {
    CurrencyPickerArgs args;
    args.currencies = {c(ada), c(dash), c(eos), c(xlm)};
    open(args);
    auto* more = shown(QStringLiteral("picker_see_all"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(more)->text(), QStringLiteral("See All"));
    // Stellar is fourth by name: hidden in More (three shown) until See All, always in All Assets.
    const auto rowCount = [&] {
        int n = 0;
        for (auto* r :
             sheet->findChildren<newui::CurrencyPickerRow*>(QStringLiteral("currency_picker_row_xlm")))
            n += r->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(rowCount(), 1);
    tap(QStringLiteral("picker_see_all"));
    ASSERT_TRUE(waitUntil([&] { return rowCount() == 2; }));
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("picker_see_all"))->text(), QStringLiteral("Show less"));
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    args.currencies = {c(ada), c(dash), c(eos)};
    open(args);
    EXPECT_EQ(shown(QStringLiteral("picker_see_all")), nullptr);
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    args.currencies = {c(ada), c(dash), c(eos), c(xlm), c(xrp)};
    args.selectedCurrency = c(xlm); // "Stellar": the fifth by name
    open(args);
    EXPECT_TRUE(sheet->findChild<newui::MultiNetworkCurrencyPicker*>()->moreExpanded());
}

using l10n::englishLeftAfterALanguageChange;

// The open asset sheet with its network page, and the fiat sheet, show every text in the new language
// after a change.
TEST_F(PickersTest, OpenSheetsShowTheirTextsInANewLanguage) {
    CurrencyPickerArgs args;
    args.showStablecoins = true;
    args.currencies = {c(trx), c(eth), c(usdterc20), c(usdttrc20), c(usdtbsc), c(bnb)};
    open(args);
    tap(QStringLiteral("stablecoin_pill_usdterc20"));
    ASSERT_TRUE(sheet->findChild<newui::CurrencyPickerSheet*>()->showsNetworkPage());
    EXPECT_EQ(englishLeftAfterALanguageChange(*sheet), QStringList());
    EXPECT_EQ(titles().value(0), S::current().picker_section_stablecoins());
    l10n::TextTable::setCurrent(S::base());

    newui::FiatPickerArgs fiatArgs;
    fiatArgs.selectedFiat = &FiatCurrency::deserialize(QStringLiteral("EUR"));
    fiatArgs.cryptoOption = c(btc);
    QPointer<newui::ModalSheet> fiat = newui::FiatCurrencyPickerSheet::show(&window, fiatArgs);
    ASSERT_TRUE(fiat);
    EXPECT_EQ(englishLeftAfterALanguageChange(*fiat), QStringList());
    EXPECT_EQ(fiat->findChild<newui::FiatCurrencyPickerSheet*>()->sectionTitles().value(0),
              S::current().picker_section_selected());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(PickersTest, AStablecoinOnSeveralNetworksAsksForTheNetworkAndReportsOnce) {
    CurrencyPickerArgs args;
    args.showStablecoins = true;
    args.currencies = {c(trx), c(eth), c(usdterc20), c(usdttrc20), c(usdtbsc), c(bnb)};
    open(args);
    // A stablecoin's card: its image and symbol, and a chevron, as it may ask for the network.
    auto* card = shown(QStringLiteral("stablecoin_pill_usdterc20"));
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->findChild<kit::TokenImageWidget*>(QStringLiteral("currency_pill_image")), nullptr);
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("currency_pill_chevron")), nullptr);
    EXPECT_LE(card->width(), card->parentWidget()->width() / 2);
    tap(QStringLiteral("stablecoin_pill_usdterc20"));
    auto* picker = sheet->findChild<newui::CurrencyPickerSheet*>();
    ASSERT_TRUE(picker->showsNetworkPage());
    EXPECT_NE(shown(QStringLiteral("select_network_row_usdtbsc")), nullptr);
    // Back: no choice, the picker again.
    auto* page = shown(QStringLiteral("select_network_page"));
    auto* back = page->findChildren<QAbstractButton*>().front();
    back->click();
    ASSERT_TRUE(waitUntil([&] { return !picker->showsNetworkPage(); }));
    EXPECT_TRUE(choices.empty());

    tap(QStringLiteral("stablecoin_pill_usdterc20"));
    tap(QStringLiteral("select_network_row_usdttrc20"));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices.front(), c(usdttrc20));
    EXPECT_FALSE(closedBeforeChoice);

    // With the Tron chip and one Tron USDT the pill chooses at once.
    choices.clear();
    open(args);
    tap(QStringLiteral("picker_chip_tron"));
    tap(QStringLiteral("stablecoin_pill_usdttrc20"));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices.front(), c(usdttrc20));
}

TEST_F(PickersTest, TheNetworkPageRisesFromTheBottomAndSinksBackOverThePicker) {
    newui::setAnimationScale(1);
    CurrencyPickerArgs args;
    args.showStablecoins = true;
    args.currencies = {c(trx), c(eth), c(usdterc20), c(usdttrc20)};
    open(args);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
    auto* picker = sheet->findChild<newui::CurrencyPickerSheet*>();
    tap(QStringLiteral("stablecoin_pill_usdterc20"));
    ASSERT_TRUE(picker->showsNetworkPage());
    auto* page = picker->findChild<QWidget*>(QStringLiteral("select_network_page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(picker->isSliding());
    EXPECT_GT(page->y(), 0);
    ASSERT_TRUE(waitUntil([&] { return !picker->isSliding(); }));
    EXPECT_EQ(page->pos(), QPoint(0, 0));
    // Once covered, the picker is out of the keyboard's reach.
    auto* search = picker->findChild<QLineEdit*>(QStringLiteral("currency_picker_search_text"));
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->isVisible());

    picker->popNetworkPage();
    EXPECT_FALSE(picker->showsNetworkPage());
    EXPECT_TRUE(picker->isSliding());
    EXPECT_TRUE(search->isVisible());
    QPointer<QWidget> leaving = page;
    ASSERT_TRUE(waitUntil([&] { return leaving.isNull(); }));
    EXPECT_TRUE(choices.empty());
    newui::setAnimationScale(0);
}

TEST_F(PickersTest, OneNetworkListsItsCoinThenTokensWithTheirBalances) {
    Erc20Token::Args a;
    a.symbol = QStringLiteral("AAA");
    a.name = QStringLiteral("Alpha");
    a.contractAddress = QStringLiteral("0xa");
    a.tag = QStringLiteral("ETH");
    const auto alpha = std::make_shared<Erc20Token>(a);
    a.symbol = QStringLiteral("BBB");
    a.name = QStringLiteral("Beta");
    a.contractAddress = QStringLiteral("0xb");
    const auto beta = std::make_shared<Erc20Token>(a);
    CurrencyPickerArgs args;
    args.useSingleNetworkLayout = true;
    args.network = WalletType::ethereum;
    args.currencies = {c(eth), alpha, beta, c(btc)};
    args.balanceByAsset = CurrencyPickerBalanceMap{{beta, {"2 BBB", "3.00 USD", 3.0}}};
    open(args);
    EXPECT_EQ(titles(), (QStringList{"Gas Token", "Tokens (ERC-20)"}));
    auto* amount = shown(QStringLiteral("currency_picker_row_Alpha"))
                       ->findChild<QLabel*>(QStringLiteral("currency_picker_row_amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(shown(QStringLiteral("currency_picker_row_btc")), nullptr);
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    args.network = WalletType::bitcoin;
    args.currencies = {c(btc), c(eth)};
    open(args);
    EXPECT_TRUE(titles().isEmpty()); // one card, no headers
    EXPECT_EQ(sheet->findChildren<newui::CurrencyPickerListContainer*>().size(), 1);
    tap(QStringLiteral("currency_picker_row_btc"));
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(choices, std::vector<Ptr>{c(btc)});
}

TEST_F(PickersTest, TheFiatSheetShowsTheChoiceThenPopularThenAll) {
    const FiatCurrency& eur = FiatCurrency::deserialize(QStringLiteral("EUR"));
    std::vector<QString> chosen;
    newui::FiatPickerArgs args;
    args.selectedFiat = &eur;
    args.cryptoOption = c(btc);
    args.onSelected = [&](const FiatCurrency& f) { chosen.push_back(f.raw()); };
    QPointer<newui::ModalSheet> fiat = newui::FiatCurrencyPickerSheet::show(&window, args);
    ASSERT_TRUE(fiat);
    auto* picker = fiat->findChild<newui::FiatCurrencyPickerSheet*>();
    EXPECT_EQ(picker->sectionTitles(), (QStringList{"Selected", "Crypto", "Popular", "All Currencies"}));
    // EUR is marked twice (the choice and in the full list) and is not among the popular ones.
    const auto eurRows = fiat->findChildren<QAbstractButton*>(QStringLiteral("fiat_row_EUR")).size();
    EXPECT_EQ(eurRows, 2);
    picker->searchField()->lineEdit()->setText(QStringLiteral(" zzz "));
    EXPECT_NE(fiat->findChild<QLabel*>(QStringLiteral("picker_no_matches")), nullptr);
    picker->searchField()->lineEdit()->setText(QStringLiteral("united states"));
    auto* usd = fiat->findChild<QAbstractButton*>(QStringLiteral("fiat_row_USD"));
    ASSERT_NE(usd, nullptr);
    usd->click();
    ASSERT_TRUE(waitUntil([&] { return fiat.isNull(); }));
    EXPECT_EQ(chosen, std::vector<QString>{"USD"});

    // The coin chosen: it is the choice, no Crypto section, five popular; the coin without a callback
    // only closes.
    newui::FiatPickerArgs coin;
    coin.selectedCrypto = c(btc);
    coin.cryptoOption = c(btc);
    fiat = newui::FiatCurrencyPickerSheet::show(&window, coin);
    ASSERT_TRUE(fiat);
    picker = fiat->findChild<newui::FiatCurrencyPickerSheet*>();
    EXPECT_EQ(picker->sectionTitles(), (QStringList{"Selected", "Popular", "All Currencies"}));
    // The popular euro and pound show their flags, not the empty box of a missing image.
    for (const QString& country : {QStringLiteral("eur"), QStringLiteral("gbr")}) {
        const QString path = QStringLiteral("assets/images/flags/%1.png").arg(country);
        int drawn = 0;
        for (auto* image : fiat->findChildren<kit::QovaImageWidget*>()) {
            if (image->imagePath() == path) {
                EXPECT_EQ(image->state(), kit::QovaImageWidget::State::raster) << path.toStdString();
                ++drawn;
            }
        }
        EXPECT_GE(drawn, 2) << path.toStdString(); // in Popular and in the full list
    }
    fiat->findChild<QAbstractButton*>(QStringLiteral("crypto_option_row"))->click();
    ASSERT_TRUE(waitUntil([&] { return fiat.isNull(); }));
}

TEST(PickerRulesWithoutEvm, DefaultTokensAreNotAddedWithoutTheEvmFamily) {
    ASSERT_EQ(evm(), nullptr);
    std::vector<Ptr> list = {c(eth)};
    appendEvmDefaultTokens(list);
    EXPECT_EQ(list, std::vector<Ptr>{c(eth)});
}

} // namespace
} // namespace qv
