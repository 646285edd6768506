#include "ui/classic/auth/welcome_pages.h"

#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* text(const QString& content, kit::TextSlot slot, int size, const char* key = nullptr,
             kit::ColorRole role = kit::ColorRole::onSurface) {
    auto* label = new QLabel(content);
    if (key)
        label->setObjectName(QString::fromLatin1(key));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("textStyle", kit::textSlotName(slot));
    label->setProperty("textSize", QString::number(size));
    label->setProperty("foregroundRole", kit::colorRoleName(role));
    return label;
}

// A main button whose label stays centred while its glyph sits at the end (30 before the label, 10
// after it, the glyph 20 across).
kit::PrimaryButton* mainButton(const QString& label, const QString& key, kit::ColorRole background,
                               kit::ColorRole foreground, const QString& glyph) {
    auto* button = new kit::PrimaryButton(QString(), background, foreground);
    button->setObjectName(key);
    button->setAccessibleName(label);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 16, 0);
    row->setSpacing(0);
    row->addSpacing(30);
    auto* text = new QLabel(label, button);
    text->setObjectName(QStringLiteral("onboarding_button_label"));
    text->setAlignment(Qt::AlignCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setProperty("foregroundRole", kit::colorRoleName(foreground));
    text->setProperty("textSize", QStringLiteral("16"));
    text->setProperty("textWeight", QStringLiteral("600"));
    row->addWidget(text, 1);
    row->addSpacing(10);
    row->addWidget(onboardingGlyph(glyph, 20, foreground));
    return button;
}

// The artwork that follows the body's height: a widget kept square at a clamp of it.
std::function<void(int)> keepSquare(QWidget* widget, double fraction, int low, int high) {
    return [widget = QPointer<QWidget>(widget), fraction, low, high](int bodyHeight) {
        if (widget) {
            const int side = onboardingSize(bodyHeight, fraction, low, high);
            widget->setFixedSize(side, side);
        }
    };
}

} // namespace

CreatePinWelcomePage::CreatePinWelcomePage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("create_pin_welcome_page"));
}

QWidget* CreatePinWelcomePage::body() {
    auto* hero = new QWidget;
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(0, 0, 0, 0);
    heroColumn->setSpacing(0);
    heroColumn->addSpacing(12);
    auto* orbit = new BrandOrbit;
    heroColumn->addWidget(orbit, 0, Qt::AlignHCenter);
    heroColumn->addSpacing(24);
    auto* welcome =
        text(QStringLiteral("WELCOME TO"), kit::TextSlot::labelMedium, 11, nullptr, kit::ColorRole::primary);
    heroColumn->addWidget(welcome);
    heroColumn->addSpacing(10);
    auto* title = text(QStringLiteral("Corvane Wallet"), kit::TextSlot::headlineLarge, 38,
                       "create_pin_welcome_page_title");
    heroColumn->addWidget(title);
    heroColumn->addSpacing(16);
    heroColumn->addWidget(text(QStringLiteral("Your assets. Your keys.\nCorvane, all in one wallet."),
                               kit::TextSlot::bodyLarge, 15, nullptr, kit::ColorRole::onSurfaceVariant));
    heroColumn->addSpacing(26);
    auto* badges = new QWidget;
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(8);
    badgeRow->addStretch();
    badgeRow->addWidget(corvaneBadge(QStringLiteral("Self-custody"), QStringLiteral("key")));
    badgeRow->addWidget(corvaneBadge(QStringLiteral("Corvane inside"), QStringLiteral("apps")));
    badgeRow->addStretch();
    heroColumn->addWidget(badges);

    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(0);
    actionColumn->addWidget(
        text(QStringLiteral("By continuing, you agree to the"), kit::TextSlot::bodySmall, 12));
    auto* terms = new QPushButton(QStringLiteral("Terms of Use"));
    terms->setObjectName(termsButtonKey());
    terms->setFlat(true);
    terms->setCursor(Qt::PointingHandCursor);
    terms->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::primary));
    kit::setFocusFrame(terms, kit::ColorRole::surface);
    connect(terms, &QPushButton::clicked, this,
            [this] { pushFrom(this, QStringLiteral("/read_disclaimer")); });
    actionColumn->addWidget(terms, 0, Qt::AlignHCenter);
    actionColumn->addSpacing(12);
    auto* setPin = mainButton(QStringLiteral("Set a PIN"), setPinButtonKey(), kit::ColorRole::primary,
                              kit::ColorRole::onPrimary, QStringLiteral("arrow_forward"));
    setPin->setAction([this] { pushFrom(this, QStringLiteral("/welcome_create_restore_wallet")); });
    setDefaultButton(setPin);
    actionColumn->addWidget(kit::ResponsiveLayoutUtil::centredRow(setPin, 400));
    return new OnboardingFrame(hero, actions, {}, false, keepSquare(orbit, 0.32, 170, 260));
}

WelcomePage::WelcomePage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("welcome_page"));
}

QWidget* WelcomePage::body() {
    auto* hero = new QWidget;
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(0, 0, 0, 0);
    heroColumn->setSpacing(0);
    heroColumn->addSpacing(8);
    auto* illustration =
        new kit::AssetImage(QStringLiteral("assets/illustrations/wallet-add.svg"), std::nullopt);
    illustration->setObjectName(QStringLiteral("welcome_page_illustration"));
    illustration->setFixedSize(180, 180);
    heroColumn->addWidget(illustration, 0, Qt::AlignHCenter);
    heroColumn->addSpacing(22);
    auto* title =
        text(QStringLiteral("Make it yours"), kit::TextSlot::headlineLarge, 34, "welcome_page_title");
    heroColumn->addWidget(title);
    heroColumn->addSpacing(14);
    heroColumn->addWidget(text(QStringLiteral("Start fresh or bring your existing wallet\nto Corvane."),
                               kit::TextSlot::bodyLarge, 15, nullptr, kit::ColorRole::onSurfaceVariant));
    heroColumn->addSpacing(24);
    auto* hint = new QFrame;
    hint->setObjectName(QStringLiteral("welcome_page_restore_hint"));
    hint->setStyleSheet(
        QStringLiteral("QFrame#welcome_page_restore_hint { border-radius: 18px; background: %1; "
                       "border: 1px solid %2; }")
            .arg(kit::cssColor(kit::ThemeX::color(kit::ColorRole::surfaceContainer)),
                 kit::cssColor(kit::ThemeX::color(kit::ColorRole::outlineVariant))));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(16, 16, 16, 16);
    hintRow->setSpacing(12);
    hintRow->addWidget(onboardingGlyph(QStringLiteral("key"), 34, kit::ColorRole::primary), 0, Qt::AlignTop);
    auto* hintText =
        text(QStringLiteral("Restoring a wallet? Have your recovery phrase or private key ready."),
             kit::TextSlot::bodySmall, 12);
    hintText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hintRow->addWidget(hintText, 1);
    heroColumn->addWidget(hint);

    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(0);
    auto* create = mainButton(QStringLiteral("Create new wallet"), createButtonKey(), kit::ColorRole::primary,
                              kit::ColorRole::onPrimary, QStringLiteral("add"));
    create->setAction([this] { pushFrom(this, QStringLiteral("/new_wallet_from_welcome")); });
    setDefaultButton(create);
    actionColumn->addWidget(kit::ResponsiveLayoutUtil::centredRow(create, 400));
    actionColumn->addSpacing(12);
    auto* restore =
        mainButton(QStringLiteral("Restore wallet"), restoreButtonKey(), kit::ColorRole::surfaceContainer,
                   kit::ColorRole::primary, QStringLiteral("restore"));
    restore->setAction([this] { pushFrom(this, QStringLiteral("/restore_options"), true); });
    actionColumn->addWidget(kit::ResponsiveLayoutUtil::centredRow(restore, 400));
    // Back leaves the page when there is a page to go back to.
    const auto back = [this] {
        if (Navigator* navigator = navigatorOf(this); navigator && navigator->canPop())
            popPageOf(this);
    };
    return new OnboardingFrame(hero, actions, back, true, keepSquare(illustration, 0.37, 180, 290));
}

} // namespace qv
