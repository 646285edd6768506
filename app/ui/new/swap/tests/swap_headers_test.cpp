// The swap's small display parts: the source selector without a chain icon or wallet name, and the
// section header's icon tint.

#include "ui/new/swap/swap_components.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

namespace qv::newui {
namespace {

TEST(SwapSourceSelectorTest, MissingChainIconAndWalletNameLeaveTheRestInPlace) {
    int taps = 0;
    SwapSourceSelector plain(SwapSourceSelectorArgs{QStringLiteral("assets/x.svg"), QStringLiteral("BTC"),
                                                    QStringLiteral("—"), [&] { ++taps; }, QString(),
                                                    QString()});
    EXPECT_FALSE(plain.findChild<QWidget*>(QStringLiteral("swap_source_selector_chain")));
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("swap_source_selector_wallet"))->text(), QString());
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("swap_source_selector_balance"))->text(),
              QStringLiteral("Avl: —"));
    auto* field = plain.findChild<TapFrame*>(QStringLiteral("swap_source_selector_field"));
    ASSERT_TRUE(field);
    plain.show();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    EXPECT_EQ(taps, 1);

    SwapSourceSelector onNetwork(SwapSourceSelectorArgs{QStringLiteral("assets/x.svg"),
                                                        QStringLiteral("USDT"),
                                                        QStringLiteral("12.5"),
                                                        {},
                                                        QStringLiteral("assets/trx.svg"),
                                                        QStringLiteral("Daily")});
    EXPECT_TRUE(onNetwork.findChild<QWidget*>(QStringLiteral("swap_source_selector_chain")));
    EXPECT_EQ(onNetwork.findChild<QLabel*>(QStringLiteral("swap_source_selector_balance"))->text(),
              QStringLiteral("Avl: 12.5"));
}

TEST(SwapSectionHeaderTest, SymbolIconsTakeTheAccentColour) {
    SwapSectionHeader symbol(QStringLiteral("From"), QStringLiteral("Bitcoin"),
                             QStringLiteral("assets/new-ui/symbol_icons/btc.svg"));
    EXPECT_TRUE(symbol.findChild<QWidget*>(QStringLiteral("swap_section_header_tinted_icon")));
    SwapSectionHeader coloured(QStringLiteral("To"), QStringLiteral("Monero"),
                               QStringLiteral("assets/images/xmr.svg"));
    EXPECT_TRUE(coloured.findChild<QWidget*>(QStringLiteral("swap_section_header_icon")));
    EXPECT_FALSE(coloured.findChild<QWidget*>(QStringLiteral("swap_section_header_tinted_icon")));
    EXPECT_EQ(coloured.findChild<QLabel*>(QStringLiteral("swap_section_header_value"))->text(),
              QStringLiteral("Monero"));
}

} // namespace
} // namespace qv::newui
