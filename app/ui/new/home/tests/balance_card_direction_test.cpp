#include "ui/new/home/balance_card.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using newui::BalanceCard;
using newui::BalanceCardAction;
using newui::BalanceCardData;

// A front card on a black gradient whose texts are white, so the drawn text is the card's bright pixels.
BalanceCardData blackCard() {
    BalanceCardData data;
    data.title = QStringLiteral("Main");
    data.balanceText = QStringLiteral("1.5");
    data.assetTitle = QStringLiteral("LTC");
    data.isSelected = true;
    CardColorCombination white{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    data.design = CardDesign::gradientOnlyDesign().withGradientAndColorCombination(
        CardGradient{{0xFF000000, 0xFF000000}}, white);
    data.actions.push_back(BalanceCardAction{QStringLiteral("Buy"), BalanceCardAction::Icon::chevronForward, [] {}});
    data.onMenuTap = [] {};
    return data;
}

// The leftmost and rightmost column of the card's own drawing (its children left out) that holds text:
// bright pixels away from the edge line.
std::pair<int, int> textColumns(BalanceCard& card) {
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    int left = image.width();
    int right = -1;
    for (int y = 12; y < image.height() - 12; ++y)
        for (int x = 12; x < image.width() - 12; ++x)
            if (qGray(image.pixel(x, y)) > 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

// Right to left the card is its own mirror: the title and the amount stand at the right, the menu at the
// left and the pills start from the right; left to right the other way round.
TEST(BalanceCardDirection, RightToLeftTheCardIsLaidOutAsItsMirror) {
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    BalanceCard card;
    card.setData(blackCard());
    card.resize(343, int(343 * 0.5022));
    card.show();
    QApplication::processEvents();
    const int w = card.width();
    QWidget* menu = card.findChild<QWidget*>(BalanceCard::menuKey());
    ASSERT_NE(menu, nullptr);
    auto* pill = card.findChild<QPushButton*>(QStringLiteral("balance_card_action_buy"));
    ASSERT_NE(pill, nullptr);

    const auto [ltrLeft, ltrRight] = textColumns(card);
    ASSERT_GE(ltrRight, 0) << "no text drawn";
    EXPECT_LT(ltrRight, w / 2);
    EXPECT_GT(menu->x(), w / 2);
    EXPECT_LT(pill->geometry().right(), w / 2);

    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    const auto [rtlLeft, rtlRight] = textColumns(card);
    EXPECT_GT(rtlLeft, w / 2);
    // The same pieces, mirrored: the text ends where it began from the other edge.
    EXPECT_NEAR(w - 1 - rtlRight, ltrLeft, 2);
    EXPECT_LT(menu->geometry().right(), w / 2);
    EXPECT_GT(pill->x(), w / 2);
    EXPECT_NEAR(w - pill->geometry().right() - 1, pill->width() > 0 ? int(w * 0.05) : 0, 1);
}

} // namespace
} // namespace qv::test
