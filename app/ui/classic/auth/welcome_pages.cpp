#include "ui/classic/auth/welcome_pages.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QHBoxLayout>
#include <QLabel>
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

kit::PrimaryButton* mainButton(const QString& label, const QString& key, kit::ColorRole background,
                               kit::ColorRole foreground) {
    auto* button = new kit::PrimaryButton(label, background, foreground);
    button->setObjectName(key);
    return button;
}

// Hero at the top, actions at the foot.
QWidget* onboardingBody(QWidget* hero, QWidget* actions) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 8, 24, 24);
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(hero, 480));
    column->addStretch(1);
    column->addSpacing(32);
    // The buttons are at most 400 wide.
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(actions, 400));
    return box;
}

} // namespace

CreatePinWelcomePage::CreatePinWelcomePage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("create_pin_welcome_page"));
}

QWidget* CreatePinWelcomePage::body() {
    auto* hero = new QWidget;
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->addSpacing(12);
    heroColumn->addWidget(
        text(QStringLiteral("WELCOME TO"), kit::TextSlot::labelMedium, 11, nullptr, kit::ColorRole::primary));
    heroColumn->addSpacing(10);
    heroColumn->addWidget(text(QStringLiteral("Corvane Wallet"), kit::TextSlot::headlineLarge, 30,
                               "create_pin_welcome_page_title"));
    heroColumn->addSpacing(16);
    heroColumn->addWidget(text(QStringLiteral("Your assets. Your keys.\nCorvane, all in one wallet."),
                               kit::TextSlot::bodyLarge, 15, nullptr, kit::ColorRole::onSurfaceVariant));

    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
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
    auto* setPin = mainButton(QStringLiteral("Set a PIN  →"), setPinButtonKey(), kit::ColorRole::primary,
                              kit::ColorRole::onPrimary);
    setPin->setAction([this] { pushFrom(this, QStringLiteral("/welcome_create_restore_wallet")); });
    actionColumn->addWidget(setPin);
    return onboardingBody(hero, actions);
}

WelcomePage::WelcomePage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("welcome_page"));
}

QWidget* WelcomePage::leading() {
    auto* back = new kit::BackButton;
    back->setObjectName(backButtonKey());
    back->setToolTip(tr("Back"));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = navigatorOf(this); navigator && navigator->canPop())
            popPageOf(this);
    });
    return back;
}

QWidget* WelcomePage::body() {
    auto* hero = new QWidget;
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->addSpacing(8);
    heroColumn->addWidget(
        text(QStringLiteral("Make it yours"), kit::TextSlot::headlineLarge, 30, "welcome_page_title"));
    heroColumn->addSpacing(14);
    heroColumn->addWidget(text(QStringLiteral("Start fresh or bring your existing wallet\nto Corvane."),
                               kit::TextSlot::bodyLarge, 15, nullptr, kit::ColorRole::onSurfaceVariant));
    heroColumn->addSpacing(24);
    auto* hint = text(QStringLiteral("Restoring a wallet? Have your recovery phrase or private key ready."),
                      kit::TextSlot::bodySmall, 12);
    hint->setContentsMargins(16, 16, 16, 16);
    hint->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surfaceContainer));
    heroColumn->addWidget(hint);

    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    auto* create = mainButton(QStringLiteral("Create new wallet"), createButtonKey(), kit::ColorRole::primary,
                              kit::ColorRole::onPrimary);
    create->setAction([this] { pushFrom(this, QStringLiteral("/new_wallet_from_welcome")); });
    setDefaultButton(create);
    actionColumn->addWidget(create);
    actionColumn->addSpacing(12);
    auto* restore = mainButton(QStringLiteral("Restore wallet"), restoreButtonKey(),
                               kit::ColorRole::surfaceContainer, kit::ColorRole::primary);
    restore->setAction([this] { pushFrom(this, QStringLiteral("/restore_options"), true); });
    actionColumn->addWidget(restore);
    return onboardingBody(hero, actions);
}

} // namespace qv
