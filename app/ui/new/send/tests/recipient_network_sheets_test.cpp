// The EVM network sheets: how the recipient sheet splits its networks, what each sheet answers for a row
// and for closing, the selector under the address field, and pictures of all three.
#include "ui/new/send/recipient_network_sheets.h"

#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/network_list_card.h"
#include "ui/new/send/stacked_network_icons.h"
#include "ui/new/send/symbol_icons.h"

#include "send_page_test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

const std::initializer_list<std::tuple<qint64, const char*, WalletType>> kChains{
    {1, "Ethereum", WalletType::ethereum},    {137, "Polygon", WalletType::polygon},
    {8453, "Base", WalletType::base},         {42161, "Arbitrum", WalletType::arbitrum},
    {56, "BNB Smart Chain", WalletType::bsc}, {4663, "Robinhood Chain", WalletType::robinhood}};

// As the send page makes them: the symbol icon as the row's icon.
QList<RecipientNetworkItem> sixChains() {
    QList<RecipientNetworkItem> items;
    for (const auto& [id, name, type] : kChains)
        items.append({id, QString::fromLatin1(name), symbolIconForWalletType(type), QString()});
    return items;
}

// As the pay flow makes them: the wallet-list icon, and the symbol icon for the rows.
QList<RecipientNetworkItem> sixChainsOfTheFlow() {
    QList<RecipientNetworkItem> items;
    for (const auto& [id, name, type] : kChains)
        items.append({id, QString::fromLatin1(name), getCryptoCurrencyIconForWalletListItem(type, int(id)),
                      symbolIconForWalletType(type)});
    return items;
}

QStringList namesOf(const QList<RecipientNetworkItem>& items) {
    QStringList names;
    for (const RecipientNetworkItem& item : items)
        names << item.name;
    return names;
}

class RecipientNetworkSheetsTest : public SendPartsTest {};

TEST_F(RecipientNetworkSheetsTest, TheCurrentChainStandsApartFromTheCompatibleOnes) {
    QList<RecipientNetworkItem> twice = sixChains();
    twice.append(twice[2]);
    const struct {
        const char* what;
        qint64 current;
        QList<RecipientNetworkItem> items;
        std::optional<QString> currentName;
        int compatible;
    } cases[] = {
        {"Base is current", 8453, sixChains(), QStringLiteral("Base"), 5},
        {"an unknown current chain lists every chain as compatible", 999, sixChains(), std::nullopt, 6},
        {"only the current chain", 1, sixChains().mid(0, 1), QStringLiteral("Ethereum"), 0},
        {"a second item of the current chain is compatible", 8453, twice, QStringLiteral("Base"), 6},
    };
    for (const auto& c : cases) {
        SelectRecipientNetworkSheet sheet(c.current, c.items, {});
        EXPECT_EQ(sheet.currentItem() ? std::optional<QString>(sheet.currentItem()->name) : std::nullopt,
                  c.currentName)
            << c.what;
        EXPECT_EQ(sheet.compatibleItems().size(), c.compatible) << c.what;
        EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("select_recipient_network_current")) != nullptr,
                  c.currentName.has_value())
            << c.what;
        EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("select_recipient_network_compatible_caption")) !=
                      nullptr,
                  c.compatible > 0)
            << c.what;
    }
    SelectRecipientNetworkSheet base(8453, sixChains(), {});
    EXPECT_EQ(namesOf(base.compatibleItems()),
              (QStringList{"Ethereum", "Polygon", "Arbitrum", "BNB Smart Chain", "Robinhood Chain"}));
    auto* current = base.findChild<QWidget*>(QStringLiteral("select_recipient_network_current"));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->findChild<QLabel*>(QStringLiteral("recipient_network_subtitle"))->text(),
              QStringLiteral("Current Network"));
}

TEST_F(RecipientNetworkSheetsTest, ARowAnswersItsChainAndClosingAnswersNothing) {
    QWidget window;
    window.resize(420, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto open = [&](bool evm) {
        auto answer = std::make_shared<std::optional<std::optional<qint64>>>();
        [](QWidget* at, bool evmSheet,
           std::shared_ptr<std::optional<std::optional<qint64>>> into) -> QCoro::Task<> {
            std::optional<qint64> chosen;
            if (evmSheet)
                chosen = co_await EvmAddressDetectedSheet::show(at, sixChains());
            else
                chosen = co_await SelectRecipientNetworkSheet::show(at, 1, sixChains());
            *into = chosen;
        }(&window, evm, answer);
        return answer;
    };
    const auto sheet = [&] { return window.findChild<ModalSheet*>(); };
    for (const bool evm : {true, false}) {
        // A row's chain id.
        auto answer = open(evm);
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
        EXPECT_EQ(sheet()->dragDismissible(), evm);
        EXPECT_EQ(sheet()->barrierDismissible(), evm);
        sheet()->findChild<QAbstractButton*>(QStringLiteral("recipient_network_row_42161"))->click();
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        EXPECT_EQ(**answer, std::optional<qint64>(42161));
        ASSERT_TRUE(waitUntil([&] { return gone(sheet()); }));

        // The close cross.
        answer = open(evm);
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
        auto* bar = sheet()->findChild<QWidget*>(QStringLiteral("recipient_network_sheet_top_bar"));
        ASSERT_TRUE(bar);
        auto* cross = bar->findChild<QAbstractButton*>();
        ASSERT_TRUE(cross);
        cross->click();
        ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
        EXPECT_FALSE(answer->value()) << "evm " << evm;
        ASSERT_TRUE(waitUntil([&] { return gone(sheet()); }));
    }
    // The EVM sheet closed otherwise (a tap outside, a drag) answers nothing as well.
    auto answer = open(true);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    sheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
    EXPECT_FALSE(answer->value());
}

TEST_F(RecipientNetworkSheetsTest, TheSelectorIsOneButtonNamingItsNetwork) {
    int taps = 0;
    RecipientNetworkSelector selector(QStringLiteral("Polygon"), symbolIconForWalletType(WalletType::polygon),
                                      [&taps] { ++taps; });
    EXPECT_EQ(selector.accessibleName(), QStringLiteral("on Polygon"));
    EXPECT_EQ(selector.findChild<QLabel*>(QStringLiteral("recipient_network_selector_name"))->text(),
              QStringLiteral("Polygon"));
    selector.show();
    QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(selector.width() - 4, selector.height() / 2));
    EXPECT_EQ(taps, 1);
    // The cards put a divider between two rows and none after the last.
    QList<QWidget*> rows{new QWidget, new QWidget, new QWidget};
    NetworkListCard card(rows);
    EXPECT_EQ(card.findChildren<QWidget*>(QStringLiteral("network_list_card_divider")).size(), 2);
}

TEST_F(RecipientNetworkSheetsTest, PicturesOfTheSheetsAndTheSelector) {
    pictures(
        QStringLiteral("evm_address_detected_sheet"), {420, 760}, kit::ColorRole::surface,
        [](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            QList<RecipientNetworkItem> items = sixChainsOfTheFlow();
            column->addWidget(new EvmAddressDetectedSheet(items, {}, &host));
        },
        [](QWidget& host) {
            auto* icons = host.findChild<StackedNetworkIcons*>();
            inside(host, icons, QStringLiteral("icons"));
            EXPECT_EQ(icons->width(), 220);
            for (const char* key : {"evm_address_detected_title", "evm_address_detected_description",
                                    "recipient_network_row_1", "recipient_network_row_4663"})
                inside(host, host.findChild<QWidget*>(QString::fromLatin1(key)), QString::fromLatin1(key));
        });
    pictures(
        QStringLiteral("select_recipient_network_sheet"), {420, 760}, kit::ColorRole::surface,
        [](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            column->addWidget(new SelectRecipientNetworkSheet(8453, sixChains(), {}, &host));
        },
        [](QWidget& host) {
            for (const char* key : {"select_recipient_network_icon", "select_recipient_network_title",
                                    "select_recipient_network_current", "select_recipient_network_compatible",
                                    "recipient_network_row_4663"})
                inside(host, host.findChild<QWidget*>(QString::fromLatin1(key)), QString::fromLatin1(key));
        });
    pictures(
        QStringLiteral("recipient_network_selector"), {260, 60}, kit::ColorRole::surface,
        [](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            column->addWidget(new RecipientNetworkSelector(
                QStringLiteral("Ethereum"), symbolIconForWalletType(WalletType::ethereum), {}, &host));
        },
        [](QWidget& host) {
            inside(host, host.findChild<QWidget*>(QStringLiteral("recipient_network_selector")),
                   QStringLiteral("selector"));
        });
}

} // namespace
} // namespace qv::test
