#include "ui/classic/auth/welcome_pages.h"

#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/routing/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// The artwork that follows the body's height: a widget kept square at a clamp of it.
std::function<void(int)> keepSquare(QWidget* widget, double fraction, int low, int high) {
    return [widget = QPointer<QWidget>(widget), fraction, low, high](int bodyHeight) {
        if (widget) {
            const int side = onboardingSize(bodyHeight, fraction, low, high);
            widget->setFixedSize(side, side);
        }
    };
}

QWidget* column(QVBoxLayout*& layout) {
    auto* box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return box;
}

} // namespace

CreatePinWelcomePage::CreatePinWelcomePage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("create_pin_welcome_page"));
}

QWidget* CreatePinWelcomePage::body() {
    return new CorvaneTheme([this](const CorvaneThemeData&) { return screen(); });
}

QWidget* CreatePinWelcomePage::screen() {
    const CorvaneColors colors = CorvaneColors::current();
    QVBoxLayout* heroColumn = nullptr;
    QWidget* hero = column(heroColumn);
    heroColumn->addSpacing(12);
    auto* orbit = new BrandOrbit;
    heroColumn->addWidget(orbit, 0, Qt::AlignHCenter);
    heroColumn->addSpacing(24);
    auto* welcome =
        corvaneLabel(onboardingText(QStringLiteral("WELCOME TO"), QStringLiteral("ДОБРО ПОЖАЛОВАТЬ В")),
                     {11, 500, 2, colors.accent(), 0, corvaneFontFamilies(CorvaneFont::body)});
    welcome->setObjectName(QStringLiteral("create_pin_welcome_page_welcome_to"));
    heroColumn->addWidget(welcome);
    heroColumn->addSpacing(10);
    auto* title = corvaneLabel(QStringLiteral("Corvane Wallet"), corvaneHeadline(colors, 38, -1.3));
    title->setObjectName(QStringLiteral("create_pin_welcome_page_title"));
    heroColumn->addWidget(title);
    heroColumn->addSpacing(16);
    auto* subtitle = new CorvaneParagraph(
        onboardingText(QStringLiteral("Your assets. Your keys.\nCorvane, all in one wallet."),
                       QStringLiteral("Ваши активы. Ваши ключи.\nCorvane — в одном кошельке.")),
        corvaneBodyLarge(colors));
    subtitle->setObjectName(QStringLiteral("create_pin_welcome_page_subtitle"));
    heroColumn->addWidget(subtitle);
    heroColumn->addSpacing(26);
    auto* badges = new QWidget;
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(8);
    badgeRow->addStretch();
    badgeRow->addWidget(
        corvaneBadge(onboardingText(QStringLiteral("Self-custody"), QStringLiteral("Ключи у вас")),
                     QStringLiteral("key")));
    badgeRow->addWidget(
        corvaneBadge(onboardingText(QStringLiteral("Corvane inside"), QStringLiteral("Corvane внутри")),
                     QStringLiteral("apps")));
    badgeRow->addStretch();
    heroColumn->addWidget(badges);

    QVBoxLayout* actionColumn = nullptr;
    QWidget* actions = column(actionColumn);
    auto* agree = new CorvaneParagraph(onboardingText(QStringLiteral("By continuing, you agree to the"),
                                                      QStringLiteral("Продолжая, вы принимаете")),
                                       corvaneBodySmall(colors));
    agree->setObjectName(QStringLiteral("create_pin_welcome_page_agree"));
    actionColumn->addWidget(agree);
    auto* terms =
        new CorvaneButton(CorvaneButton::Kind::text, onboardingText(QStringLiteral("Terms of Use"),
                                                                    QStringLiteral("Условия использования")));
    terms->setObjectName(termsButtonKey());
    terms->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(terms, &QPushButton::clicked, this,
            [this] { pushFrom(this, QStringLiteral("/read_disclaimer")); });
    actionColumn->addWidget(terms, 0, Qt::AlignHCenter);
    actionColumn->addSpacing(12);
    auto* setPin =
        new CorvaneButton(CorvaneButton::Kind::filled,
                          onboardingText(QStringLiteral("Set a PIN"), QStringLiteral("Создать PIN-код")),
                          QStringLiteral("arrow_forward"));
    setPin->setObjectName(setPinButtonKey());
    connect(setPin, &QPushButton::clicked, this,
            [this] { pushFrom(this, QStringLiteral("/welcome_create_restore_wallet")); });
    setDefaultButton(setPin);
    actionColumn->addWidget(setPin);
    return new OnboardingFrame(hero, actions, {}, false, keepSquare(orbit, 0.32, 170, 260));
}

WelcomePage::WelcomePage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("welcome_page"));
}

QWidget* WelcomePage::body() {
    return new CorvaneTheme([this](const CorvaneThemeData&) { return screen(); });
}

QWidget* WelcomePage::screen() {
    const CorvaneColors colors = CorvaneColors::current();
    QVBoxLayout* heroColumn = nullptr;
    QWidget* hero = column(heroColumn);
    heroColumn->addSpacing(8);
    auto* illustration =
        new kit::AssetImage(corvaneWalletIllustrationPath(), std::nullopt);
    illustration->setObjectName(QStringLiteral("welcome_page_illustration"));
    illustration->setFixedSize(180, 180);
    heroColumn->addWidget(illustration, 0, Qt::AlignHCenter);
    heroColumn->addSpacing(22);
    auto* title = corvaneLabel(onboardingText(QStringLiteral("Make it yours"), QStringLiteral("Ваш кошелёк")),
                               corvaneHeadline(colors, 34, -0.7));
    title->setObjectName(QStringLiteral("welcome_page_title"));
    heroColumn->addWidget(title);
    heroColumn->addSpacing(14);
    auto* subtitle = new CorvaneParagraph(
        onboardingText(QStringLiteral("Start fresh or bring your existing wallet\nto Corvane."),
                       QStringLiteral("Создайте новый кошелёк или перенесите\nсвой в Corvane.")),
        corvaneBodyLarge(colors));
    subtitle->setObjectName(QStringLiteral("welcome_page_subtitle"));
    heroColumn->addWidget(subtitle);
    heroColumn->addSpacing(24);
    auto* hint = new QFrame;
    hint->setObjectName(QStringLiteral("welcome_page_restore_hint"));
    hint->setStyleSheet(
        QStringLiteral("QFrame#welcome_page_restore_hint { border-radius: 18px; background: %1; "
                       "border: 1px solid %2; }")
            .arg(kit::cssColor(colors.surface()), kit::cssColor(colors.edge())));
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(16, 16, 16, 16);
    hintRow->setSpacing(12);
    hintRow->addWidget(corvaneGlyph(QStringLiteral("key"), 34, colors.accent()), 0, Qt::AlignVCenter);
    auto* hintText = new CorvaneParagraph(
        onboardingText(
            QStringLiteral("Restoring a wallet? Have your recovery phrase or private key ready."),
            QStringLiteral("Восстанавливаете кошелёк? Подготовьте фразу восстановления или приватный "
                           "ключ.")),
        corvaneBodySmall(colors), Qt::AlignLeft | Qt::AlignVCenter);
    hintText->setObjectName(QStringLiteral("welcome_page_restore_hint_text"));
    hintRow->addWidget(hintText, 1);
    heroColumn->addWidget(hint);

    QVBoxLayout* actionColumn = nullptr;
    QWidget* actions = column(actionColumn);
    auto* create = new CorvaneButton(
        CorvaneButton::Kind::filled,
        onboardingText(QStringLiteral("Create new wallet"), QStringLiteral("Создать кошелёк")),
        QStringLiteral("add"));
    create->setObjectName(createButtonKey());
    connect(create, &QPushButton::clicked, this,
            [this] { pushFrom(this, QStringLiteral("/new_wallet_from_welcome")); });
    setDefaultButton(create);
    actionColumn->addWidget(create);
    actionColumn->addSpacing(12);
    auto* restore = new CorvaneButton(
        CorvaneButton::Kind::outlined,
        onboardingText(QStringLiteral("Restore wallet"), QStringLiteral("Восстановить кошелёк")),
        QStringLiteral("restore"));
    restore->setObjectName(restoreButtonKey());
    connect(restore, &QPushButton::clicked, this,
            [this] { pushFrom(this, QStringLiteral("/restore_options"), true); });
    actionColumn->addWidget(restore);
    // Back leaves the page when there is a page to go back to.
    const auto back = [this] {
        if (Navigator* navigator = navigatorOf(this); navigator && navigator->canPop())
            popPageOf(this);
    };
    return new OnboardingFrame(hero, actions, back, true, keepSquare(illustration, 0.37, 180, 290));
}

} // namespace qv
