// Every picture the card designs name is in the application's resources and draws: each icon style of
// each currency, the icon designs, the branded design and the empty picture of the gradient-only one.

#include "core/card_design.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <map>

namespace qv {
namespace {

// Whether any pixel of the picture is painted.
bool painted(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

QImage canvas() {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(CardAssets, EveryPictureTheCardDesignsNameIsShippedAndDraws) {
    // Path -> whether it is drawn in its own colours.
    std::map<QString, bool> named;
    for (const CryptoCurrency::Ptr& currency : CryptoCurrency::all()) {
        for (const CardIconPath& icon : CardDesign::iconPathsForWalletType(currency))
            named[icon.assetPath] = icon.keepsColors;
        const CardDesign design = CardDesign::forCurrencyIcon(currency);
        named.try_emplace(design.imagePath, design.iconKeepsColors);
    }
    named.try_emplace(CardDesign::brandedDesign().imagePath, true);
    const QString blank = CardDesign::gradientOnlyDesign().imagePath;
    ASSERT_GT(named.size(), 60u);

    for (const auto& [path, keepsColors] : named) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFile::exists(QStringLiteral(":/") + path));
        QImage own = canvas();
        {
            QPainter p(&own);
            EXPECT_TRUE(newui::paintAssetImage(p, path, QRectF(0, 0, 48, 48)));
        }
        EXPECT_TRUE(painted(own));
        if (!keepsColors) {
            // The tinted styles are drawings the tint fills.
            QImage tinted = canvas();
            {
                QPainter p(&tinted);
                newui::paintTintedSvg(p, path, QRectF(0, 0, 48, 48), Qt::white);
            }
            EXPECT_TRUE(painted(tinted));
        }
    }
    // The gradient-only design's picture exists and is empty on purpose.
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/") + blank));
    QImage empty = canvas();
    {
        QPainter p(&empty);
        EXPECT_TRUE(newui::paintAssetImage(p, blank, QRectF(0, 0, 48, 48)));
    }
    EXPECT_FALSE(painted(empty));
}

} // namespace
} // namespace qv
