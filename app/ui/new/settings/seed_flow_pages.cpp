#include "ui/new/settings/seed_flow_pages.h"

#include "app_core/exception_handler.h"
#include "auth/auth_service.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/seed/seed_flow.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/stacked_buttons.h"
#include "ui/new/settings/page_authentication.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

QWidget* column(int spacing, QWidget* parent = nullptr) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

QWidget* introHeader() {
    QLabel* text =
        seedBodyText(S::current().recovery_phrase_intro_description(),
                     themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("seed_page_body"));
    return seedPageHeader(seedHeroImage(false), S::current().recovery_phrase_intro_title(), text, 24, 12);
}

// The page's one content, in place of the one before (left to a later deletion).
void setPageContent(QWidget* page, QWidget* content) {
    auto* layout = page->layout();
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (QLayoutItem* old = layout->takeAt(0)) {
        if (QWidget* shown = old->widget()) {
            shown->hide();
            shown->deleteLater();
        }
        delete old;
    }
    layout->addWidget(content);
}

void pushPlainPage(QWidget* context, PageBuilder builder) {
    if (Navigator* navigator = navigatorOf(context)) {
        PageRoute route = handleRouteWithPlatformAwareness(std::move(builder));
        route.kind = PageRouteKind::sliding;
        route.surface = true;
        navigator->push(std::move(route));
    }
}

} // namespace

PreSeedPage::PreSeedPage(WalletType type, QWidget* parent) : QWidget(parent), m_type(type) {
    setObjectName(QStringLiteral("pre_seed_page"));
    build();
}

// Made again on a language change; the boxes ticked stay ticked.
void PreSeedPage::build() {
    auto* body = column(24);
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    layout->addWidget(introHeader());
    auto* checks = column(12, body);
    struct Row {
        const char* icon;
        QString text;
        bool PreSeedPage::*field;
        QString key;
    } const rows[] = {
        {"assets/new-ui/key.svg",
         S::current().recovery_phrase_check_only_way(),
         &PreSeedPage::m_onlyWay, onlyWayKey()},
        {"assets/new-ui/set-amount.svg",
         S::current().recovery_phrase_check_write_down(),
         &PreSeedPage::m_writeDown, writeDownKey()},
        {"assets/new-ui/visibility.svg",
         S::current().recovery_phrase_check_never_share(),
         &PreSeedPage::m_neverShare, neverShareKey()},
    };
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        m_rows[i] = new SeedCheckboxRow(QString::fromLatin1(row.icon), row.text, this->*row.field,
                                        [this, i, field = row.field](bool value) {
                                            this->*field = value;
                                            m_rows[i]->setChecked(value);
                                            rebuild();
                                        });
        m_rows[i]->setObjectName(row.key);
        checks->layout()->addWidget(m_rows[i]);
    }
    layout->addWidget(checks);
    m_hint = seedBodyText(S::current().recovery_phrase_check_all_to_proceed(), seedWarningColor(),
                          hintKey(), body);
    layout->addWidget(m_hint);
    m_scaffold = new SeedPageScaffold(body, nullptr, true, this);
    setPageContent(this, m_scaffold);
    rebuild();
}

void PreSeedPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

void PreSeedPage::rebuild() {
    const bool all = allAccepted();
    m_hint->setVisible(!all);
    if (!all) {
        if (m_scaffold->buttons())
            m_scaffold->setButtons(nullptr);
        return;
    }
    if (m_scaffold->buttons())
        return;
    StackedButtonsOptions options;
    options.primaryText = S::current().show_recovery_phrase();
    options.primaryKey = showPhraseButtonKey();
    // No authentication: the wallet was made a moment ago.
    options.onPrimaryPressed = [this] { pushFrom(this, QStringLiteral("/seed"), true); };
    options.secondaryText = S::current().skip_this_step();
    options.secondaryKey = skipButtonKey();
    options.secondaryAsTextButton = true;
    options.onSecondaryPressed = [this] { skip(); };
    m_scaffold->setButtons(new StackedButtons(options));
}

void PreSeedPage::skip() {
    // Skipping stores nothing: the wallet's reminder stays as it is.
    pushSkipSeedVerificationPage(this, [page = QPointer<PreSeedPage>(this)] {
        if (page)
            openWalletAfterSeedFlow(page, page->m_type);
    });
}

SeedVerificationConfirmPage::SeedVerificationConfirmPage(bool isSkip, std::function<void()> onConfirm,
                                                         QWidget* parent)
    : QWidget(parent), m_isSkip(isSkip), m_onConfirm(std::move(onConfirm)) {
    setObjectName(isSkip ? QStringLiteral("skip_seed_verification_page")
                         : QStringLiteral("dismiss_seed_verification_page"));
    build();
}

void SeedVerificationConfirmPage::build() {
    const bool isSkip = m_isSkip;
    const QString prefix = objectName();
    kit::QovaImageOptions options;
    options.width = 125;
    options.height = 112;
    auto* image = new kit::QovaImageWidget(QStringLiteral("assets/new-ui/warning_triangle.svg"), options);
    image->setFixedSize(125, 112);
    QWidget* text = nullptr;
    if (isSkip) {
        text = column(24);
        text->layout()->addWidget(seedBodyText(
            S::current().skip_verification_warning(),
            seedWarningColor(), QStringLiteral("skip_verification_warning")));
        text->layout()->addWidget(seedBodyText(S::current().skip_verification_question(),
                                               themeColor(kit::ColorRole::onSurfaceVariant),
                                               QStringLiteral("skip_verification_question")));
    } else {
        QLabel* label = seedBodyText(QString(), themeColor(kit::ColorRole::onSurfaceVariant),
                                     QStringLiteral("dismiss_verification_description"));
        label->setTextFormat(Qt::RichText);
        label->setText(
            S::current().dismiss_verification_description().toHtmlEscaped() +
            QStringLiteral("<br><span style=\"color:%1\">"
                           "Settings \u2192 Wallet settings \u2192 Recovery &amp; Keys</span>")
                .arg(themeColor(kit::ColorRole::onSurface).name()));
        text = label;
    }
    QWidget* header = seedPageHeader(
        image, isSkip ? S::current().skip_verification_title() : S::current().dismiss_verification_title(), text, 48,
        24);
    header->setMaximumWidth(295);
    auto* body = new QWidget;
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(header);
    StackedButtonsOptions buttons;
    buttons.primaryText =
        isSkip ? S::current().skip_verification_confirm() : S::current().dismiss_verification_confirm();
    buttons.primaryKey = prefix + QStringLiteral("_confirm_button_key");
    buttons.onPrimaryPressed = m_onConfirm;
    buttons.secondaryText = S::current().seed_alert_back();
    buttons.secondaryKey = prefix + QStringLiteral("_back_button_key");
    buttons.onSecondaryPressed = [this] { popPageOf(this); };
    setPageContent(this, new SeedPageScaffold(body, new StackedButtons(buttons), false));
}

void SeedVerificationConfirmPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

void pushSkipSeedVerificationPage(QWidget* context, std::function<void()> onConfirm) {
    pushPlainPage(context, [onConfirm = std::move(onConfirm)](QWidget* parent) {
        return new SeedVerificationConfirmPage(true, onConfirm, parent);
    });
}

void pushDismissSeedVerificationPage(QWidget* context, std::function<void()> onConfirm) {
    pushPlainPage(context, [onConfirm = std::move(onConfirm)](QWidget* parent) {
        return new SeedVerificationConfirmPage(false, onConfirm, parent);
    });
}

SeedBackupReminderPage::SeedBackupReminderPage(std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                               std::shared_ptr<AuthService> authService, QWidget* parent)
    : QWidget(parent), m_dashboardViewModel(std::move(dashboardViewModel)),
      m_authService(std::move(authService)) {
    setObjectName(QStringLiteral("seed_backup_reminder_page"));
    build();
}

void SeedBackupReminderPage::build() {
    StackedButtonsOptions buttons;
    buttons.primaryText = S::current().show_recovery_phrase();
    buttons.primaryKey = showPhraseButtonKey();
    // The wallet is not new here: the phrase is shown only after the PIN.
    buttons.onPrimaryPressed = [this] {
        authenticateFromPage(
            this, m_authService,
            m_dashboardViewModel->settingsStore()->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get(),
            QStringLiteral("/seed"), false);
    };
    buttons.secondaryText = S::current().dismiss_this_step();
    buttons.secondaryKey = dismissButtonKey();
    buttons.secondaryAsTextButton = true;
    buttons.onSecondaryPressed = [this] { dismiss(); };
    setPageContent(this, new SeedPageScaffold(introHeader(), new StackedButtons(buttons), false));
}

void SeedBackupReminderPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

void SeedBackupReminderPage::dismiss() {
    pushDismissSeedVerificationPage(
        this, [page = QPointer<SeedBackupReminderPage>(this), vm = m_dashboardViewModel] {
            ExceptionHandler::runGuarded([](QPointer<SeedBackupReminderPage> page,
                                            std::shared_ptr<DashboardViewModel> vm) -> QCoro::Task<> {
                co_await vm->dismissSeedBackupReminder();
                // Only a page still shown goes back; one closed meanwhile leaves the stack as it is.
                if (page && navigatorOf(page))
                    popToFirstRoute(page);
            }(page, vm));
        });
}

void pushSeedBackupReminderPage(QWidget* context, std::shared_ptr<DashboardViewModel> dashboardViewModel,
                                std::shared_ptr<AuthService> authService) {
    pushPlainPage(context, [vm = std::move(dashboardViewModel), auth = std::move(authService)](
                               QWidget* parent) { return new SeedBackupReminderPage(vm, auth, parent); });
}

ShowKeysDisclaimerPage::ShowKeysDisclaimerPage(std::shared_ptr<AuthService> authService,
                                               std::shared_ptr<SettingsStore> settingsStore, QWidget* parent)
    : QWidget(parent), m_authService(std::move(authService)), m_settingsStore(std::move(settingsStore)) {
    setObjectName(QStringLiteral("show_keys_disclaimer_page"));
    build();
}

void ShowKeysDisclaimerPage::build() {
    QLabel* text = seedBodyText(QString(), themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("secret_information_ahead_description"));
    text->setTextFormat(Qt::RichText);
    text->setText(
        S::current().secret_information_ahead_description().toHtmlEscaped() +
        QStringLiteral("<br><br><span style=\"color:%1\">%2</span>")
            .arg(seedWarningColor().name(),
                 S::current().secret_information_ahead_warning().toHtmlEscaped().replace(QLatin1Char('\n'),
                                                                                          QStringLiteral("<br>"))));
    QWidget* header =
        seedPageHeader(seedHeroImage(true), S::current().secret_information_ahead(), text, 24, 12);
    StackedButtonsOptions buttons;
    buttons.primaryText = S::current().show_recovery_phrase_and_keys();
    buttons.primaryKey = showKeysButtonKey();
    buttons.onPrimaryPressed = [this] {
        authenticateFromPage(this, m_authService,
                             m_settingsStore->shouldRequireTOTP2FAForAllSecurityAndBackupSettings.get(),
                             QStringLiteral("/show_keys"));
    };
    buttons.secondaryText = S::current().seed_alert_back();
    buttons.secondaryKey = backButtonKey();
    buttons.onSecondaryPressed = [this] { popPageOf(this); };
    setPageContent(this, new SeedPageScaffold(header, new StackedButtons(buttons), false));
}

void ShowKeysDisclaimerPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
