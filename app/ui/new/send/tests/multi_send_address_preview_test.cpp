// A recipient row of a payment to several: shortened until tapped, then the whole address in groups, and
// it does not fold back; a short address stays whole but still expands.
#include "ui/new/send/multi_send_address_preview.h"

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "kit_themed_test.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class MultiSendAddressPreviewTest : public ThemedTest {};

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
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        useTheme(theme);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surfaceContainer));
        page.setPalette(palette);
        page.resize(360, 200);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* first =
            new MultiSendAddressPreview(1, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                                        QStringLiteral("0.015 BTC"), QStringLiteral("937.50 USD"), &page);
        column->addWidget(first);
        column->addWidget(new MultiSendAddressPreview(
            2, QStringLiteral("ltc1qg82tzq3fpt0dvkwzv0hqswh3wr5qg9mxzhjxad"), QStringLiteral("1,250.5 LTC"),
            QStringLiteral("88,035.20 USD"), &page));
        column->addStretch(1);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        first->expand();
        QApplication::processEvents();
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->wordWrap())
                continue;
            const QRect box(label->mapTo(&page, QPoint(0, 0)), label->size());
            EXPECT_TRUE(page.rect().contains(box)) << label->objectName().toStdString();
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->objectName().toStdString() << " is clipped";
        }
        const QImage image = page.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(
                image.save(QDir(shots).filePath(QStringLiteral("send_multi_address_%1.png").arg(name))));
        }
    }
}

} // namespace
} // namespace qv::test
