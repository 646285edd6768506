#include "ui/classic/corvane/kvn_swap_page.h"
#include "ui/classic/corvane/corvane_review.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace qv {

namespace {

template <class T, class V> void assign(reactive::Observable<T>& field, V value) {
    reactive::runInAction([&] { field.set(T(std::move(value))); });
}

QPushButton* kitButton(const QString& text, const char* kind, const QString& key, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setProperty("corvaneKind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* line(const QString& text, const CorvaneTextStyle& style, const QString& key = QString()) {
    auto* label = corvaneLabel(text, style, Qt::AlignLeft | Qt::AlignVCenter);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

CorvaneAsset quoteAsset(const KvnSwapClient* swap) {
    return swap && swap->quoteSymbol() == QLatin1String("USDT") ? CorvaneAsset::usdt : CorvaneAsset::bnb;
}

QCoro::Task<bool> refused() {
    co_return false;
}

// The page's review dialog; its result is true for the accepting button.
QDialog* showReview(QWidget* context, const QString& title, const QString& body, const QString& cancel,
                    const QString& accept) {
    return showCorvaneReview(context, title, body, cancel, accept, QStringLiteral("kvn_swap_dialog_cancel"),
                             QStringLiteral("kvn_swap_dialog_accept"));
}

} // namespace

KvnSwapPage::KvnSwapPage(KvnSwapPageArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)) {
    setObjectName(QStringLiteral("kvn_swap_page"));
    build();
    if (!m_args.swap) {
        assign(m_loading, false);
        assign(m_error, m_args.swapError);
        return;
    }
    ExceptionHandler::runGuarded(load());
}

KvnSwapPage::~KvnSwapPage() = default;

QString KvnSwapPage::text(const char* english, const char* russian) const {
    return m_args.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

QString KvnSwapPage::title() const {
    return m_args.buy ? text("Buy KVN", "Купить KVN") : text("Sell KVN", "Продать KVN");
}

// Without a configured quote token only its side is unknown ("—"); KVN keeps its name.
QString KvnSwapPage::input() const {
    if (m_args.swap)
        return m_args.swap->paidSymbol(m_args.buy);
    return m_args.buy ? QStringLiteral("—") : QStringLiteral("KVN");
}

QString KvnSwapPage::output() const {
    if (m_args.swap)
        return m_args.swap->receivedSymbol(m_args.buy);
    return m_args.buy ? QStringLiteral("KVN") : QStringLiteral("—");
}

QString KvnSwapPage::describe(std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const CorvaneException& e) {
        return e.message();
    } catch (...) {
    }
    return text("Could not complete the request. Check your BSC connection.",
                "Не удалось выполнить запрос. Проверьте подключение к BSC.");
}

void KvnSwapPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<KvnSwapPage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        KvnSwapPage* p = self;
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Not a Tab stop of its own: it would hold the focus with nothing shown as focused.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("corvane_page"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(20, 12, 20, 20);
        column->setSpacing(10);
        // The app bar: back to where the visit was opened from, and the title.
        auto* bar = new QHBoxLayout;
        bar->setSpacing(4);
        auto* back = new kit::BackButton;
        back->setObjectName(QStringLiteral("kvn_swap_back"));
        back->setToolTip(p->text("Back", "Назад"));
        QObject::connect(back, &QToolButton::clicked, p, [self] {
            if (Navigator* navigator = self ? navigatorOf(self) : nullptr)
                navigator->maybePop();
        });
        bar->addWidget(back);
        bar->addWidget(line(p->title(), theme.appBarTitle, QStringLiteral("kvn_swap_title")), 1);
        column->addLayout(bar);

        auto* panel = new CorvanePanel;
        auto* icons = new QHBoxLayout;
        const bool buy = p->m_args.buy;
        const KvnSwapClient* swap = p->m_args.swap.get();
        icons->addWidget(new CorvaneAssetIcon(buy ? quoteAsset(swap) : CorvaneAsset::corvane, 48));
        icons->addWidget(onboardingGlyph(QStringLiteral("arrow_forward"), 22, theme.colors.accent()));
        icons->addWidget(new CorvaneAssetIcon(buy ? CorvaneAsset::corvane : quoteAsset(swap), 48));
        icons->addStretch(1);
        panel->column()->addLayout(icons);
        panel->column()->addWidget(line(p->input() + QStringLiteral(" → ") + p->output(), theme.titleLarge));
        panel->column()->addWidget(line(QStringLiteral("PancakeSwap V2 · BNB Smart Chain"), theme.bodySmall));
        p->m_balanceLine = line(QString(), theme.bodyMedium, balanceKey());
        panel->column()->addWidget(p->m_balanceLine);
        panel->column()->addWidget(
            line(p->text("You pay", "Отдаёте") + QStringLiteral(" (") + p->input() + QLatin1Char(')'),
                 theme.bodySmall));
        auto* field = new QHBoxLayout;
        p->m_amount = new QLineEdit;
        p->m_amount->setObjectName(amountKey());
        p->m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        p->m_amount->setAccessibleName(p->text("You pay", "Отдаёте"));
        field->addWidget(p->m_amount, 1);
        p->m_max = kitButton(QStringLiteral("MAX"), "text", maxKey(), nullptr);
        field->addWidget(p->m_max);
        panel->column()->addLayout(field);
        panel->column()->addWidget(
            line(p->text("KVN market tax: 3%, included in the quote. Price tolerance: 1% after tax.",
                         "Налог KVN при обмене: 3%, учтён в котировке. Допуск цены: 1% после налога."),
                 theme.bodySmall));
        panel->column()->addWidget(line(
            p->text(
                "Network fees are paid in BNB. You review every approval and swap before signing.",
                "Комиссия сети оплачивается в BNB. Каждое разрешение и обмен подтверждаются перед подписью."),
            theme.bodySmall));
        p->m_review = kitButton(p->text("Review swap", "Рассчитать обмен"), "filled", reviewKey(), nullptr);
        panel->column()->addWidget(p->m_review);
        p->m_wrap = kitButton(QStringLiteral("Wrap / Unwrap BNB"), "outlined", wrapKey(), nullptr);
        panel->column()->addWidget(p->m_wrap);
        column->addWidget(panel);

        p->m_progress = new QProgressBar;
        p->m_progress->setRange(0, 0);
        p->m_progress->setTextVisible(false);
        p->m_progress->setFixedHeight(4);
        column->addWidget(p->m_progress);
        CorvaneTextStyle errorStyle = theme.bodyMedium;
        errorStyle.color = theme.colors.peach();
        p->m_errorLine = line(QString(), errorStyle, errorKey());
        p->m_errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(p->m_errorLine);
        CorvaneTextStyle noticeStyle = theme.bodyMedium;
        noticeStyle.color = theme.colors.accent();
        p->m_noticeLine = line(QString(), noticeStyle, noticeKey());
        column->addWidget(p->m_noticeLine);

        p->m_pendingBlock = new QWidget;
        p->m_pendingBlock->setObjectName(pendingKey());
        auto* pending = new QVBoxLayout(p->m_pendingBlock);
        pending->setContentsMargins(0, 0, 0, 0);
        pending->addWidget(line(p->text("A transaction is pending. Check it before continuing.",
                                        "Есть ожидающая транзакция. Проверьте её перед продолжением."),
                                theme.bodyMedium));
        // A hash has no spaces to wrap at: a read-only box that breaks it anywhere keeps it whole and
        // selectable at any width.
        p->m_pendingHash = new QPlainTextEdit;
        p->m_pendingHash->setObjectName(QStringLiteral("kvn_swap_pending_hash"));
        p->m_pendingHash->setReadOnly(true);
        p->m_pendingHash->setWordWrapMode(QTextOption::WrapAnywhere);
        p->m_pendingHash->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        p->m_pendingHash->setFixedHeight(64);
        p->m_pendingHash->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: 4px; font-size: 11px; }"));
        pending->addWidget(p->m_pendingHash);
        auto* view = kitButton(p->text("View on BscScan", "Открыть BscScan"), "outlined", viewKey(), nullptr);
        pending->addWidget(view);
        p->m_check = kitButton(p->text("Check confirmation", "Проверить подтверждение"), "outlined",
                               checkKey(), nullptr);
        pending->addWidget(p->m_check);
        column->addWidget(p->m_pendingBlock);
        p->m_refresh = kitButton(p->text("Refresh", "Обновить"), "text", refreshKey(), nullptr);
        column->addWidget(p->m_refresh);
        column->addStretch(1);
        scroll->setWidget(page);

        QObject::connect(p->m_max, &QPushButton::clicked, p, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->maxAmount());
        });
        QObject::connect(p->m_review, &QPushButton::clicked, p, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->review());
        });
        QObject::connect(p->m_wrap, &QPushButton::clicked, p, [self] {
            if (!self || !self->m_args.openWrap)
                return;
            ExceptionHandler::runGuarded(self->work([self]() -> QCoro::Task<void> {
                if (self)
                    self->m_args.openWrap();
                co_return;
            }));
        });
        QObject::connect(view, &QPushButton::clicked, p, [self] {
            if (self && self->m_pending.get() && self->m_args.openTransaction)
                self->m_args.openTransaction(*self->m_pending.get());
        });
        QObject::connect(p->m_check, &QPushButton::clicked, p, [self] {
            if (self)
                ExceptionHandler::runGuarded(self->checkConfirmation());
        });
        QObject::connect(p->m_refresh, &QPushButton::clicked, p, [self] {
            if (!self)
                return;
            assign(self->m_loading, true);
            assign(self->m_error, std::nullopt);
            ExceptionHandler::runGuarded(self->load());
        });

        // The widgets follow the state; rebuilt with the theme, they are bound again.
        p->m_autoruns.clear();
        p->m_autoruns.push_back(reactive::autorun([self] {
            if (!self)
                return;
            KvnSwapPage& s = *self;
            const bool busy = s.m_busy.get();
            const bool loading = s.m_loading.get();
            const std::optional<BigInt>& balance = s.m_balance.get();
            const std::optional<QString>& pending = s.m_pending.get();
            const bool usable = !busy && !loading && balance.has_value() && !pending && s.m_args.swap;
            s.m_amount->setEnabled(usable);
            s.m_max->setEnabled(usable);
            s.m_review->setEnabled(usable);
            s.m_wrap->setEnabled(!busy && !loading && !pending && s.m_args.swap);
            s.m_balanceLine->setText(s.text("In wallet", "В кошельке") + QStringLiteral(": ") +
                                     (balance ? units(*balance, 18, 8) : QStringLiteral("—")) +
                                     QLatin1Char(' ') + s.input());
            s.m_progress->setVisible(loading || busy);
            const std::optional<QString>& error = s.m_error.get();
            s.m_errorLine->setVisible(error.has_value());
            s.m_errorLine->setText(error.value_or(QString()));
            const std::optional<QString>& notice = s.m_notice.get();
            s.m_noticeLine->setVisible(notice.has_value());
            s.m_noticeLine->setText(notice.value_or(QString()));
            s.m_pendingBlock->setVisible(pending.has_value());
            if (s.m_pendingHash->toPlainText() != pending.value_or(QString()))
                s.m_pendingHash->setPlainText(pending.value_or(QString()));
            s.m_check->setEnabled(!busy);
            s.m_refresh->setVisible(!busy);
        }));
        return scroll;
    }));
}

QCoro::Task<void> KvnSwapPage::load() {
    QPointer<KvnSwapPage> self = this;
    std::shared_ptr<KvnSwapClient> swap = m_args.swap;
    const bool buy = m_args.buy;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> pending = swap->client()->session().pendingHash();
        const std::optional<QString> hash = co_await std::move(pending);
        if (!self)
            co_return;
        assign(m_pending, hash);
        QCoro::Task<BigInt> held = swap->balance(buy);
        const BigInt balance = co_await std::move(held);
        if (!self)
            co_return;
        assign(m_balance, std::optional<BigInt>(balance));
    } catch (...) {
        if (!self)
            co_return;
        failure = describe(std::current_exception());
    }
    if (failure) {
        assign(m_balance, std::nullopt);
        assign(m_error, failure);
    }
    assign(m_loading, false);
}

QCoro::Task<void> KvnSwapPage::work(std::function<QCoro::Task<void>()> action) {
    if (m_busy.get() || m_loading.get())
        co_return;
    QPointer<KvnSwapPage> self = this;
    reactive::runInAction([&] {
        m_busy.set(true);
        m_error.set(std::nullopt);
        m_notice.set(std::nullopt);
    });
    std::optional<QString> failure;
    try {
        QCoro::Task<void> ran = action();
        co_await std::move(ran);
    } catch (...) {
        if (self)
            failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        assign(m_error, failure);
    QCoro::Task<void> reloaded = load();
    co_await std::move(reloaded);
    if (self)
        assign(m_busy, false);
}

QCoro::Task<void> KvnSwapPage::maxAmount() {
    if (m_busy.get() || m_loading.get() || !m_args.swap)
        co_return;
    QPointer<KvnSwapPage> self = this;
    reactive::runInAction([&] {
        m_busy.set(true);
        m_error.set(std::nullopt);
    });
    std::optional<QString> failure;
    try {
        QCoro::Task<BigInt> held = m_args.swap->balance(m_args.buy);
        const BigInt balance = co_await std::move(held);
        if (!self)
            co_return;
        m_args.swap->client()->session().assertCurrent();
        assign(m_balance, std::optional<BigInt>(balance));
        m_amount->setText(units(balance, 18, 18));
    } catch (...) {
        if (self)
            failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        assign(m_error, failure);
    assign(m_busy, false);
}

QCoro::Task<void> KvnSwapPage::checkConfirmation() {
    QPointer<KvnSwapPage> self = this;
    QCoro::Task<void> ran = work([self]() -> QCoro::Task<void> {
        if (!self || !self->m_pending.get())
            co_return;
        const QString hash = *self->m_pending.get();
        std::shared_ptr<CorvaneClient> client = self->m_args.swap->client();
        QCoro::Task<void> waited = client->waitForReceipt(hash, std::chrono::seconds(5));
        co_await std::move(waited);
        if (self)
            assign(self->m_notice, self->text("Transaction confirmed", "Транзакция подтверждена"));
    });
    co_await std::move(ran);
}

QCoro::Task<void> KvnSwapPage::review() {
    QPointer<KvnSwapPage> self = this;
    QCoro::Task<void> ran = work([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> inner = self->runReview();
        co_await std::move(inner);
    });
    co_await std::move(ran);
}

QCoro::Task<void> KvnSwapPage::runReview() {
    QPointer<KvnSwapPage> self = this;
    std::shared_ptr<KvnSwapClient> swap = m_args.swap;
    std::shared_ptr<CorvaneClient> client = swap->client();
    CorvaneSession& session = client->session();
    QCoro::Task<std::optional<QString>> pending = session.pendingHash();
    if ((co_await std::move(pending)).has_value())
        throw CorvaneException(QString::fromLatin1("Check the pending transaction first."));
    if (!self)
        co_return;
    QCoro::Task<KvnSwapQuote> quoted = swap->quote(m_amount->text(), m_args.buy);
    const KvnSwapQuote quote = co_await std::move(quoted);
    QCoro::Task<std::optional<CorvaneCall>> needed = swap->approval(quote);
    std::optional<CorvaneCall> call = co_await std::move(needed);
    const bool approval = call.has_value();
    if (!call) {
        QCoro::Task<CorvaneCall> swapCall = swap->swap(quote);
        call = co_await std::move(swapCall);
    }
    QCoro::Task<CorvanePreview> simulated = client->simulate(*call);
    const CorvanePreview preview = co_await std::move(simulated);
    if (!self)
        co_return;
    QCoro::Task<bool> asked = confirm(preview, quote);
    if (!(co_await std::move(asked)) || !self)
        co_return;
    QCoro::Task<bool> authorised = m_args.authorize ? m_args.authorize() : refused();
    if (!(co_await std::move(authorised)) || !self)
        co_return;
    QCoro::Task<CorvanePreview> again = client->simulate(*call);
    const CorvanePreview second = co_await std::move(again);
    if (!self)
        co_return;
    if (second.fee > preview.fee) {
        QCoro::Task<bool> askedAgain = confirm(second, quote);
        if (!(co_await std::move(askedAgain)) || !self)
            co_return;
    }
    session.assertCurrent();
    QCoro::Task<QString> sent = session.send(*call);
    const QString hash = co_await std::move(sent);
    if (self)
        reactive::runInAction([&] {
            m_pending.set(hash);
            m_notice.set(text("Waiting for BSC confirmation…", "Ожидание подтверждения BSC…"));
        });
    QCoro::Task<void> waited = client->waitForReceipt(hash);
    co_await std::move(waited);
    if (!self)
        co_return;
    reactive::runInAction([&] {
        m_pending.set(std::nullopt);
        m_notice.set(approval
                         ? text("Approval confirmed. Review again for a fresh swap quote.",
                                "Разрешение подтверждено. Рассчитайте обмен заново для свежей котировки.")
                         : text("Swap confirmed", "Обмен подтверждён"));
    });
    if (!approval)
        m_amount->clear();
}

KvnSwapPage::ReviewTexts KvnSwapPage::reviewTexts(const CorvanePreview& preview,
                                                  const KvnSwapQuote& quote) const {
    const bool approval = preview.call.function == QLatin1String("approve");
    QStringList lines;
    if (approval) {
        lines << text("Pay", "Отдаёте") + QStringLiteral(": ") + units(quote.amountIn, 18, 18) +
                     QLatin1Char(' ') + input();
        lines << text("Expected", "Ожидается") + QStringLiteral(": ") + units(quote.expectedOut, 18, 18) +
                     QLatin1Char(' ') + output();
        lines << text("Minimum received", "Минимум к получению") + QStringLiteral(": ") +
                     units(quote.minimumOut, 18, 18) + QLatin1Char(' ') + output();
        lines << QString();
    }
    lines << preview.call.description << QString();
    lines << text("Estimated network fee", "Оценка комиссии сети") + QStringLiteral(": ") +
                 units(preview.fee, 18, 10) + QStringLiteral(" BNB");
    return {approval ? text("Token approval", "Разрешение на списание")
                     : text("Confirm swap", "Подтвердить обмен"),
            lines.join(QLatin1Char('\n')), text("Cancel", "Отмена"),
            approval ? text("Approve", "Разрешить") : text("Confirm", "Подтвердить")};
}

QCoro::Task<bool> KvnSwapPage::confirm(CorvanePreview preview, KvnSwapQuote quote) {
    const ReviewTexts texts = reviewTexts(preview, quote);
    if (m_args.confirm) {
        QCoro::Task<bool> answered = m_args.confirm(texts.title, texts.body, texts.cancel, texts.accept);
        const bool yes = co_await std::move(answered);
        co_return yes;
    }
    QDialog* dialog = showReview(this, texts.title, texts.body, texts.cancel, texts.accept);
    QCoro::Task<bool> closed = kit::dialogAccepted(dialog);
    const bool yes = co_await std::move(closed);
    co_return yes;
}

} // namespace qv
