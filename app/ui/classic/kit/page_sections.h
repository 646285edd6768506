#pragma once
// Building blocks that classic pages put around or inside their bodies: the scroll body with a fixed
// bottom section, and the one-screen information page.

#include "ui/classic/kit/base_page.h"

#include <QFrame>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv::kit {

// The content scrolls; the bottom section (typically the page's buttons) stays fixed under it. The top
// inset of the top and bottom sections is always 10.
class ScrollableWithBottomSection : public QWidget {
    Q_OBJECT
public:
    ScrollableWithBottomSection(QWidget* content, QWidget* bottomSection, QWidget* topSection = nullptr,
                                QMargins contentPadding = {}, QMargins bottomSectionPadding = {},
                                std::optional<QMargins> topSectionPadding = std::nullopt,
                                QWidget* parent = nullptr);
};

// Two stacked cards: the upper content on surfaceContainerLow (at most 38 % of the window's height)
// over the lower content, both on surfaceContainer with rounded bottom corners.
class RoundedOverlayCards : public QFrame {
    Q_OBJECT
public:
    RoundedOverlayCards(QWidget* upper, QWidget* lower, int screenHeight, QWidget* parent = nullptr);
};

// A one-screen explanation with a theme-following image, a text and one button; drawn on the page
// gradient.
class InfoPage : public BasePage {
    Q_OBJECT
public:
    struct Content {
        QString pageTitle;
        QString pageDescription;
        QString buttonText;
        QString buttonKey;
        QString lightImagePath;
        QString darkImagePath;
        std::function<void()> onButtonPressed;
    };
    explicit InfoPage(Content content, QWidget* parent = nullptr);

protected:
    QString title() const override { return m_content.pageTitle; }
    bool transparentBackground() const override { return true; }
    QWidget* rootWrapper(QWidget* page) override { return new GradientBackground(page); }
    QWidget* body() override;

private:
    Content m_content;
};

} // namespace qv::kit
