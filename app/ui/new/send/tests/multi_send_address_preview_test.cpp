// A recipient row of a payment to several: shortened until tapped, then the whole address in groups, and
// it does not fold back; a short address stays whole but still expands.
#include "ui/new/send/multi_send_address_preview.h"

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "send_parts_test.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class MultiSendAddressPreviewTest : public SendPartsTest {};

TEST_F(MultiSendAddressPreviewTest, ATapShowsTheWholeAddressInGroupsForGood) {
    const struct {
        QString address;
        QString collapsed;
    } cases[] = {
        {QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), QStringLiteral("bc1qar0s...zzwf5mdq")},
        {QStringLiteral("1234567890123456789"), QStringLiteral("1234567890123456789")},
    };
    for (const auto& c : cases) {
        MultiSendAddressPreview row(2, c.address, QStringLiteral("0.015 BTC"), QStringLiteral("937.50 USD"));
        row.resize(360, 120);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("multi_send_address_position"))->text(),
                  QStringLiteral("2:"));
        EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("multi_send_address_fiat"))->text(),
                  QStringLiteral("937.50 USD"));
        auto* collapsed = row.findChild<QAbstractButton*>(QStringLiteral("multi_send_address_short"));
        ASSERT_TRUE(collapsed);
        EXPECT_EQ(collapsed->text(), c.collapsed);
        EXPECT_EQ(collapsed->accessibleName(), c.address);
        EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("multi_send_address_full")), nullptr);
        QTest::mouseClick(collapsed, Qt::LeftButton);
        ASSERT_TRUE(row.isExpanded());
        auto* full = row.findChild<QLabel*>(QStringLiteral("multi_send_address_full"));
        ASSERT_TRUE(full);
        EXPECT_TRUE(full->isVisible());
        EXPECT_FALSE(collapsed->isVisible());
        QString shown = full->text();
        shown.remove(QRegularExpression(QStringLiteral("<[^>]*>|\\s|&nbsp;")));
        EXPECT_EQ(shown, c.address) << "every character, only grouped";
        row.expand();
        EXPECT_EQ(row.findChildren<QLabel*>(QStringLiteral("multi_send_address_full")).size(), 1);
    }
}

TEST_F(MultiSendAddressPreviewTest, AsSeenInBothThemes) {
    pictures(
        QStringLiteral("multi_address"), {360, 200}, kit::ColorRole::surfaceContainer,
        [](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            auto* first =
                new MultiSendAddressPreview(1, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                                            QStringLiteral("0.015 BTC"), QStringLiteral("937.50 USD"), &page);
            first->expand();
            column->addWidget(first);
            column->addWidget(new MultiSendAddressPreview(
                2, QStringLiteral("ltc1qg82tzq3fpt0dvkwzv0hqswh3wr5qg9mxzhjxad"),
                QStringLiteral("1,250.5 LTC"), QStringLiteral("88,035.20 USD"), &page));
            column->addStretch(1);
        },
        [](QWidget& page) {
            for (QLabel* label : page.findChildren<QLabel*>()) {
                if (!label->isVisible() || label->wordWrap())
                    continue;
                inside(page, label, label->objectName());
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << label->objectName().toStdString() << " is clipped";
            }
            EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("multi_send_address_full"))->isVisible());
        });
}

} // namespace
} // namespace qv::test
