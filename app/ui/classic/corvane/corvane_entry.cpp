#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_review.h"
#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/dex_limit_page.h"
#include "ui/classic/corvane/dex_page_base.h"
#include "ui/classic/corvane/kvn_swap_page.h"

#include "corvane/corvane_client.h"

#include "app_core/exception_handler.h"
#include "auth/auth_navigation.h"
#include "core/wallet_base.h"
#include "dashboard/dex_navigation.h"
#include "dashboard/dashboard_view_model.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/registered_page.h"

#include <QCoroSignal>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kBscChainId = 56;

struct EntryTexts {
    bool russian = false;
    QString pick(const char* english, const char* russianText) const {
        return russian ? QString::fromUtf8(russianText) : QString::fromUtf8(english);
    }
};

EntryTexts textsFor(const DashboardViewModel& model) {
    const auto& settings = model.settingsStore();
    return {settings && corvaneRussian(settings->languageCode.get())};
}

QDialog* askEvmWallet(QWidget* context, const EntryTexts& t) {
    return kit::showPopUp(
        [t](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(
                window, QStringLiteral("Corvane • BNB Smart Chain"),
                t.pick("Select or create an EVM wallet, then open Corvane. Network fees require BNB on BSC.",
                       "Выберите или создайте EVM-кошелёк, затем откройте Corvane. Для комиссий нужен BNB в "
                       "сети BSC."),
                t.pick("OK", "Понятно"), {}, true, QString(), CorvaneEntry::evmDialogKey());
            kit::closeOnPress(alert, CorvaneEntry::evmDialogKey());
            return alert;
        },
        context);
}

QDialog* askSwitch(QWidget* context, const EntryTexts& t) {
    return kit::showPopUp(
        [t](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = CorvaneEntry::switchCancelKey();
            options.alertRightActionButtonKey = CorvaneEntry::switchKey();
            QPointer<QDialog> held;
            auto* alert = new kit::AlertWithTwoActions(
                window, QStringLiteral("BNB Smart Chain"),
                t.pick("Switch the selected wallet to BNB Smart Chain to use Corvane?",
                       "Переключить выбранный кошелёк на BNB Smart Chain для работы с Corvane?"),
                t.pick("Cancel", "Отмена"), t.pick("Switch", "Переключить"), {}, {}, options);
            kit::closeOnPress(alert, CorvaneEntry::switchCancelKey(),
                              [alert] { alert->setResult(QDialog::Rejected); });
            held = alert;
            // "Switch" is the only answer that goes on; closing the dialog otherwise is a no.
            for (QPushButton* button : alert->findChildren<QPushButton*>(CorvaneEntry::switchKey()))
                QObject::connect(button, &QPushButton::clicked, alert, [held] {
                    if (held)
                        held->accept();
                });
            return alert;
        },
        context);
}

QString connectFailure(const EntryTexts& t) {
    return t.pick("Could not connect to BSC. Check the selected node.",
                  "Не удалось подключить BSC. Проверьте выбранный узел.");
}

// The authorisation pages report to these and are closed here.
struct AuthOutcome {
    bool passed = false;
};

AuthPageCompletion rememberAndClose(std::shared_ptr<AuthOutcome> outcome) {
    return [outcome](bool accepted, AuthPageHandle& page) {
        if (!accepted)
            return;
        outcome->passed = true;
        [[maybe_unused]] auto closing = page.pop();
    };
}

TotpAuthArgumentsModel totpCheck(std::shared_ptr<AuthOutcome> outcome) {
    TotpAuthArgumentsModel arguments;
    arguments.isForSetup = false;
    arguments.onTotpAuthenticationFinished = rememberAndClose(std::move(outcome));
    return arguments;
}

QString routeName(const char* name) {
    return QString::fromLatin1(name);
}

// Completes once the visit's route is popped or its navigator is gone.
class VisitWaiter : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish() {
        if (done)
            return;
        done = true;
        emit completed();
    }
signals:
    void completed();
};

// Every page a visit can show refuses back while it sends; any other page lets it go.
bool corvaneBackAllowed(const QWidget* page) {
    if (const auto* dex = dynamic_cast<const DexPageBase*>(page))
        return dex->onBackRequest();
    if (const auto* swap = dynamic_cast<const KvnSwapPage*>(page))
        return swap->onBackRequest();
    if (const auto* limit = dynamic_cast<const DexLimitPage*>(page))
        return limit->onBackRequest();
    if (const auto* programme = dynamic_cast<const programme::CorvanePage*>(page))
        return programme->onBackRequest();
    return true;
}

QCoro::Task<void> pushAndWait(Navigator* navigator, PageRoute route) {
    auto waiter = std::make_shared<VisitWaiter>();
    QObject::connect(navigator, &QObject::destroyed, waiter.get(), [w = waiter.get()] { w->finish(); });
    navigator->push(std::move(route), [waiter](const std::any&) { waiter->finish(); });
    if (!waiter->done)
        co_await qCoro(waiter.get(), &VisitWaiter::completed);
}

} // namespace

bool corvaneRussian(const QString& languageCode) {
    // QLocale maps the deprecated codes to their current ones.
    return !languageCode.isEmpty() && QLocale(languageCode).language() == QLocale::Russian;
}

CorvaneEntry::CorvaneEntry(std::shared_ptr<DashboardViewModel> model, CorvaneEntryServices services,
                           QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_services(std::move(services)) {
    setObjectName(QStringLiteral("corvane_entry"));
    const EntryTexts t = textsFor(*m_model);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<CorvaneEntry> self = this;
    outer->addWidget(new CorvaneTheme([self, t](const CorvaneThemeData& theme) -> QWidget* {
        auto* panel = new CorvanePanel;
        panel->column()->setContentsMargins(12, 8 + 12, 12, 8 + 12);
        auto* card = new QPushButton(panel);
        card->setObjectName(cardKey());
        card->setFlat(true);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(56);
        card->setAccessibleName(QStringLiteral("Corvane"));
        card->setStyleSheet(
            QStringLiteral("QPushButton#corvane_entry_card { background: transparent; border: "
                           "none; text-align: left; }"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(14);
        row->addWidget(new CorvaneAssetIcon(CorvaneAsset::corvane, 44, card));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title =
            corvaneLabel(QStringLiteral("Corvane"), theme.titleLarge, Qt::AlignLeft | Qt::AlignVCenter);
        title->setObjectName(QStringLiteral("corvane_entry_title"));
        texts->addWidget(title);
        auto* subtitle =
            corvaneLabel(t.pick("Deposits, yield and your network", "Депозиты, доход и реферальная сеть"),
                         theme.bodySmall, Qt::AlignLeft | Qt::AlignVCenter);
        subtitle->setObjectName(QStringLiteral("corvane_entry_subtitle"));
        texts->addWidget(subtitle);
        for (QLabel* label : {title, subtitle})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addLayout(texts, 1);
        row->addWidget(onboardingGlyph(QStringLiteral("arrow_forward"), 22, theme.colors.accent()));
        card->setAccessibleDescription(subtitle->text());
        QObject::connect(card, &QPushButton::clicked, card, [self, card] {
            if (self)
                ExceptionHandler::runGuarded(open(QPointer<QWidget>(card), self->m_model, self->m_services));
        });
        panel->column()->addWidget(card);
        return panel;
    }));
}

QCoro::Task<void> CorvaneEntry::open(QPointer<QWidget> context, std::shared_ptr<DashboardViewModel> model,
                                     CorvaneEntryServices services, CorvaneOpenArgs args) {
    if (!context || !model)
        co_return;
    // The language of this flow's dialogs, decided once.
    const EntryTexts t = textsFor(*model);
    EVM* evm = services.evm ? services.evm : qv::evm();
    if (!model->isEVMWallet.get() || !evm) {
        QDialog* dialog = askEvmWallet(context, t);
        QCoro::Task<bool> closed = kit::dialogAccepted(dialog);
        co_await std::move(closed);
        co_return;
    }
    bool failed = false;
    try {
        std::optional<int> chain;
        if (services.selectedChain) {
            chain = services.selectedChain();
        } else if (const std::shared_ptr<WalletBase> wallet = model->wallet.get()) {
            chain = evm->getSelectedChainId(*wallet);
        }
        if (chain != kBscChainId) {
            QDialog* dialog = askSwitch(context, t);
            QCoro::Task<bool> answered = kit::dialogAccepted(dialog);
            const bool switchChain = co_await std::move(answered);
            if (!switchChain)
                co_return;
            QCoro::Task<void> switched = services.selectChain ? services.selectChain() : model->selectChain();
            co_await std::move(switched);
        }
        if (!context)
            co_return;
        std::shared_ptr<QovaCorvaneSession> session;
        // The page the session's send dialog stands over, once the visit's route has built it.
        auto dialogParent = std::make_shared<QPointer<QWidget>>();
        if (services.makeSession) {
            session = services.makeSession();
        } else {
            QovaCorvaneSessionServices sessionServices = services.session;
            if (!sessionServices.evm)
                sessionServices.evm = evm;
            if (!sessionServices.confirm)
                sessionServices.confirm = [dialogParent](CorvaneSendDialog dialog) {
                    return askSend(*dialogParent, std::move(dialog));
                };
            session = QovaCorvaneSession::create(*model, std::move(sessionServices));
        }
        auto client = std::make_shared<CorvaneClient>(session);
        Navigator* navigator = navigatorOf(context);
        if (!navigator)
            co_return;

        CorvaneVisit visit;
        visit.model = model;
        visit.session = session;
        visit.client = client;
        visit.args = args;
        const LinkOpener opener = services.opener;
        visit.openTransaction = [opener](QString hash) { openCorvaneTransaction(opener, hash); };
        visit.openNested = [model, services](QWidget* from, CorvaneOpenArgs nested) {
            ExceptionHandler::runGuarded(open(QPointer<QWidget>(from), model, services, nested));
        };
        const CorvanePageKind kind = corvanePageChoice(args);
        const QString typeName = corvanePageTypeName(kind);
        ServiceRegistry* registry = services.registry;
        // The built page says whether back may leave it (not while it is sending), for the back key too.
        auto shownPage = std::make_shared<QPointer<QWidget>>();
        PageRoute route = handleRouteWithPlatformAwareness(
            [visit, kind, typeName, registry, opener, shownPage, dialogParent](QWidget* parent) mutable {
                auto* holder = new QWidget(parent);
                holder->setObjectName(QStringLiteral("corvane_visit"));
                *dialogParent = holder;
                // Inter, standing in for the product's typefaces, draws the x of "0x1…" as a multiplication
                // sign (a contextual alternate): the pages' addresses and hashes are drawn glyph for character.
                holder->setFont(kit::addressFont(holder->font()));
                auto* column = new QVBoxLayout(holder);
                column->setContentsMargins(0, 0, 0, 0);
                QPointer<QWidget> page = holder;
                const bool russian = visit.model->settingsStore() &&
                                     corvaneRussian(visit.model->settingsStore()->languageCode.get());
                visit.session->setContext(
                    CorvanePage{QPointer<QObject>(holder), [page] { return page && isOnTopPage(page); },
                                russian ? QLocale(QLocale::Russian) : QLocale(QLocale::English)});
                const std::shared_ptr<DashboardViewModel> model = visit.model;
                visit.authorize = [page, model]() { return authorize(page, model); };
                if (corvanePageTakesActions(kind))
                    visit.actions = corvaneDexActions(visit.session, kind, visit.authorize, opener);
                QWidget* built = nullptr;
                if (registry)
                    built = buildRegisteredPage(*registry, typeName, visit, typeName, holder);
                else
                    built = new QLabel(QStringLiteral("No route defined for ") + typeName, holder);
                column->addWidget(built);
                *shownPage = built;
                return holder;
            });
        route.onBackRequest = [shownPage] { return corvaneBackAllowed(shownPage->data()); };
        QCoro::Task<void> closed = pushAndWait(navigator, std::move(route));
        co_await std::move(closed);
    } catch (...) {
        failed = true;
    }
    if (failed && context)
        kit::showBar(context, connectFailure(t));
}

QCoro::Task<void> CorvaneEntry::openDexTrade(QPointer<QWidget> context,
                                             std::shared_ptr<DashboardViewModel> model,
                                             CorvaneEntryServices services, std::optional<bool> buy,
                                             CorvaneOpenArgs args) {
    args.buy = buy;
    QCoro::Task<void> visit = open(context, std::move(model), std::move(services), args);
    co_await std::move(visit);
}

QCoro::Task<void> CorvaneEntry::openKvnSwap(QPointer<QWidget> context, std::shared_ptr<DashboardViewModel> model,
                                            CorvaneEntryServices services, bool buy) {
    if (!context)
        co_return;
    if (const DexNavigation* navigation = DexNavigation::maybeOf(context); navigation && navigation->openTrade(buy))
        co_return;
    QCoro::Task<void> visit = openDexTrade(context, std::move(model), std::move(services), buy);
    co_await std::move(visit);
}

QCoro::Task<bool> CorvaneEntry::askSend(QPointer<QWidget> context, CorvaneSendDialog texts) {
    if (!context)
        co_return false;
    QDialog* dialog = kit::showPopUp(
        [texts](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = sendCancelKey();
            options.alertRightActionButtonKey = sendKey();
            auto* alert = new kit::AlertWithTwoActions(window, texts.title, texts.text, texts.cancel, texts.send,
                                                       {}, {}, options);
            // The call's description holds contract addresses.
            drawAddressesAsTyped(alert);
            kit::closeOnPress(alert, sendCancelKey(), [alert] { alert->setResult(QDialog::Rejected); });
            QPointer<QDialog> held = alert;
            // "Send" is the only answer that sends; closing the dialog otherwise is a no.
            for (QPushButton* button : alert->findChildren<QPushButton*>(sendKey()))
                QObject::connect(button, &QPushButton::clicked, alert, [held] {
                    if (held)
                        held->accept();
                });
            return alert;
        },
        context);
    if (!dialog)
        co_return false;
    QCoro::Task<bool> answered = kit::dialogAccepted(dialog);
    const bool sent = co_await std::move(answered);
    co_return sent;
}

QCoro::Task<bool> CorvaneEntry::authorize(QPointer<QWidget> context,
                                          std::shared_ptr<DashboardViewModel> model) {
    Navigator* navigator = context ? navigatorOf(context) : nullptr;
    if (!navigator || !model)
        co_return false;
    auto outcome = std::make_shared<AuthOutcome>();
    QCoro::Task<std::any> pin = pushForResult(navigator, routeName("/auth"), rememberAndClose(outcome));
    co_await std::move(pin);
    if (!outcome->passed || !context)
        co_return false;
    const std::shared_ptr<SettingsStore> settings = model->settingsStore();
    if (settings && settings->useTOTP2FA.get() && settings->shouldRequireTOTP2FAForSendsToNonContact.get()) {
        outcome->passed = false;
        navigator = navigatorOf(context);
        if (!navigator)
            co_return false;
        QCoro::Task<std::any> code =
            pushForResult(navigator, routeName("/totp_auth_code_page"), totpCheck(outcome));
        co_await std::move(code);
    }
    const bool passed = outcome->passed;
    co_return passed;
}

} // namespace qv

#include "corvane_entry.moc"
