#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/corvane_review.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/corvane/corvane_page_section_pieces.h"
#include "ui/classic/corvane/dex_page_base.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/pull_to_refresh.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"

#include <QAccessible>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::programme {

namespace {

template <class T, class V> void assign(reactive::Observable<T>& field, V value) {
    reactive::runInAction([&] { field.set(T(std::move(value))); });
}

QCoro::Task<bool> refused() {
    co_return false;
}

QDialog* showReview(QWidget* context, const QString& title, const QString& body, const QString& cancel,
                    const QString& accept, const std::function<QWidget*()>& content = {}) {
    return showCorvaneReview(context, title, body, cancel, accept, QStringLiteral("corvane_dialog_cancel"),
                             QStringLiteral("corvane_dialog_confirm"), content);
}

// Selectable text whose long values (addresses) may break anywhere at the width; a copy of its selection
// leaves the break opportunities out, so a copied address is the address itself.
class AddressText : public QLabel {
public:
    explicit AddressText(const QString& shown) : QLabel(DexPageBase::breakAnywhere(shown)) {
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::StrongFocus);
        QClipboard* board = QGuiApplication::clipboard();
        connect(board, &QClipboard::changed, this, [this, board](QClipboard::Mode mode) {
            const QString copied = board->text(mode);
            if (hasSelectedText() && copied.contains(kBreak))
                board->setText(QString(copied).remove(kBreak), mode);
        });
    }
    static constexpr QChar kBreak{0x200B};
};

// The tabs' icons in tab order, and their side.
constexpr const char* kTabIcons[] = {"dashboard", "add-circle", "layers", "tree"};
constexpr int kTabIcon = 16;

// The four tabs, two a row on narrow screens.
class SwitcherRow : public QWidget {
public:
    explicit SwitcherRow(std::vector<QPushButton*> tabs) : m_tabs(std::move(tabs)) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QPushButton* tab : m_tabs)
            tab->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int perRow = perRowFor(width);
        const int rows = (static_cast<int>(m_tabs.size()) + perRow - 1) / perRow;
        return rows * tabHeight() + (rows - 1) * kGap;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const int width = event->size().width();
        const int perRow = perRowFor(width);
        const int tab = corvaneTabWidth(width, 1);
        const int gap = perRow > 1 ? (width - perRow * tab) / (perRow - 1) : 0;
        for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i)
            m_tabs[i]->setGeometry((i % perRow) * (tab + gap), (i / perRow) * (tabHeight() + kGap), tab,
                                   tabHeight());
        QWidget::resizeEvent(event);
    }

private:
    static constexpr int kGap = 8;
    // Half-width tabs stand two a row; an odd width's rounding must not tip them to four.
    static int perRowFor(int width) { return corvaneTabWidth(width, 1) > (width - 14) / 4 ? 2 : 4; }
    int tabHeight() const { return m_tabs.empty() ? 40 : std::max(40, m_tabs.front()->sizeHint().height()); }
    std::vector<QPushButton*> m_tabs;
};

} // namespace

QString corvaneDate(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int corvaneTabWidth(int width, qreal textScale) {
    const bool narrow = width / (textScale > 0 ? textScale : 1) < 300;
    return (width - 14) / (narrow ? 2 : 4);
}

CorvanePage::CorvanePage(CorvanePageArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)) {
    setObjectName(QStringLiteral("corvane_programme_page"));
    build();
    ExceptionHandler::runGuarded(_load());
}

CorvanePage::~CorvanePage() {
    // A reload still running drops its results.
    ++m_generation;
    m_autoruns.clear();
}

QString CorvanePage::text(const char* english, const char* russian) const {
    return m_args.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

bool CorvanePage::shown() const {
    return true;
}

bool CorvanePage::canAct() const {
    const std::shared_ptr<const CorvaneSnapshot>& s = m_snapshot.get();
    return s && s->flag(QStringLiteral("isMember")) && !s->flag(QStringLiteral("isSuspended")) &&
           !m_busy.get() && !m_loading.get();
}

QString CorvanePage::_error(std::exception_ptr failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const CorvaneException& e) {
        return e.message();
    } catch (...) {
    }
    return text("Could not complete the request. Check your BSC connection and transaction status, then retry.",
                "Не удалось выполнить запрос. Проверьте соединение с BSC и статус транзакции, затем повторите.");
}

void CorvanePage::_copy(const QString& copied) {
    bool done = true;
    try {
        kit::ClipboardUtil::setSensitiveDataToClipboard(copied, false);
    } catch (...) {
        done = false;
    }
    kit::showBar(this, done ? text("Copied", "Скопировано")
                            : text("Copy failed. Select and copy the text manually.",
                                   "Не удалось скопировать. Выделите и скопируйте текст вручную."));
}

QCoro::Task<void> CorvanePage::_load() {
    QPointer<CorvanePage> self = this;
    const int g = ++m_generation;
    reactive::runInAction([&] {
        m_loading.set(true);
        m_error.set(std::nullopt);
    });
    const auto current = [self, g] { return self && self->m_generation == g; };
    std::shared_ptr<CorvaneClient> client = m_args.client;
    const int page = m_page.get();
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<QString>> pending = client->session().pendingHash();
        const std::optional<QString> hash = co_await std::move(pending);
        if (current() && hash)
            assign(m_latestHash, hash);
        QCoro::Task<CorvaneSnapshot> read = client->snapshot(page);
        CorvaneSnapshot s = co_await std::move(read);
        if (current())
            assign(m_snapshot, std::make_shared<const CorvaneSnapshot>(std::move(s)));
    } catch (...) {
        if (current())
            failure = _error(std::current_exception());
    }
    if (!current())
        co_return;
    reactive::runInAction([&] {
        if (failure) {
            m_error.set(failure);
            m_snapshot.set(nullptr);
        }
        m_loading.set(false);
    });
}

QCoro::Task<void> CorvanePage::_run(std::function<QCoro::Task<void>()> action, bool fromDeposit) {
    if (m_busy.get() || m_loading.get())
        co_return;
    QPointer<CorvanePage> self = this;
    reactive::runInAction([&] {
        m_busy.set(true);
        m_depositFeedback.set(fromDeposit);
        m_error.set(std::nullopt);
        m_status.set(text("Checking current state…", "Проверка текущего состояния…"));
    });
    revealFeedback();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> ran = action();
        co_await std::move(ran);
    } catch (...) {
        if (self)
            failure = _error(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        reactive::runInAction([&] {
            m_error.set(failure);
            m_status.set(std::nullopt);
        });
    std::shared_ptr<CorvaneClient> client = m_args.client;
    bool refreshed = true;
    try {
        QCoro::Task<std::optional<QString>> pending = client->session().pendingHash();
        const std::optional<QString> hash = co_await std::move(pending);
        if (self && hash)
            assign(m_latestHash, hash);
        if (self) {
            QCoro::Task<CorvaneSnapshot> read = client->snapshot(m_page.get());
            CorvaneSnapshot s = co_await std::move(read);
            if (self)
                assign(m_snapshot, std::make_shared<const CorvaneSnapshot>(std::move(s)));
        }
    } catch (...) {
        refreshed = false;
    }
    if (!self)
        co_return;
    reactive::runInAction([&] {
        if (!refreshed) {
            m_snapshot.set(nullptr);
            if (!m_error.get())
                m_error.set(text("Refresh required. Check the connection.", "Обновите данные. Проверьте соединение."));
        }
        m_busy.set(false);
    });
    revealFeedback();
}

QCoro::Task<bool> CorvanePage::_execute(CorvaneCall call) {
    QPointer<CorvanePage> self = this;
    std::shared_ptr<CorvaneClient> client = m_args.client;
    CorvaneSession& session = client->session();
    const auto cancelled = [self] {
        if (self)
            assign(self->m_status, self->text("Operation cancelled", "Операция отменена"));
        return false;
    };
    session.assertCurrent();
    QCoro::Task<std::optional<QString>> pending = session.pendingHash();
    if ((co_await std::move(pending)).has_value())
        throw CorvaneException(QStringLiteral("Check the pending transaction before sending another."));
    QCoro::Task<CorvanePreview> simulated = client->simulate(call);
    const CorvanePreview preview = co_await std::move(simulated);
    if (!self)
        co_return false;
    QCoro::Task<bool> asked = _confirm(preview);
    if (!(co_await std::move(asked)) || !self)
        co_return cancelled();
    QCoro::Task<bool> authorised = m_args.authorize ? m_args.authorize() : refused();
    if (!(co_await std::move(authorised)) || !self)
        co_return cancelled();
    QCoro::Task<CorvanePreview> again = client->simulate(call);
    const CorvanePreview second = co_await std::move(again);
    if (!self)
        co_return false;
    if (second.fee > preview.fee) {
        QCoro::Task<bool> askedAgain = _confirm(second);
        if (!(co_await std::move(askedAgain)) || !self)
            co_return cancelled();
    }
    session.assertCurrent();
    assign(m_status, text("Signing transaction…", "Подпись транзакции…"));
    QCoro::Task<QString> sent = session.send(call);
    const QString hash = co_await std::move(sent);
    if (self) {
        reactive::runInAction([&] {
            m_latestHash.set(hash);
            m_status.set(text("Waiting for BSC confirmation…", "Ожидание подтверждения BSC…"));
        });
        revealFeedback();
    }
    QCoro::Task<void> waited = client->waitForReceipt(hash);
    co_await std::move(waited);
    if (!self)
        co_return false;
    assign(m_status, text("Transaction confirmed", "Транзакция подтверждена"));
    co_return true;
}

QCoro::Task<bool> CorvanePage::_confirm(CorvanePreview preview) {
    const QString title = text("Confirm Corvane transaction", "Подтвердить операцию Corvane");
    const QString body =
        preview.call.description + QStringLiteral("\n\n") + text("Estimated network fee", "Оценка комиссии сети") +
        QStringLiteral("\n") + units(preview.fee, 18, 10) + QStringLiteral(" BNB\n") +
        QStringLiteral("BNB Smart Chain • 56\n\n") + text("From", "От") + QStringLiteral(": ") +
        m_args.client->session().maker() + QStringLiteral("\n") + text("Contract", "Контракт") +
        QStringLiteral(": ") + preview.call.to;
    const QString cancel = text("Cancel", "Отмена");
    const QString accept = text("Confirm", "Подтвердить");
    if (m_args.confirm) {
        QCoro::Task<bool> answered = m_args.confirm(title, body, cancel, accept);
        const bool yes = co_await std::move(answered);
        co_return yes;
    }
    QDialog* dialog = showReview(this, title, body, cancel, accept, [this, preview] { return confirmContent(preview); });
    QCoro::Task<bool> closed = kit::dialogAccepted(dialog);
    const bool yes = co_await std::move(closed);
    co_return yes;
}

QWidget* CorvanePage::confirmContent(const CorvanePreview& preview) const {
    const CorvaneThemeData theme = m_theme ? *m_theme : corvaneTheme(CorvaneColors::current().brightness());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("corvane_confirm_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto line = [&](const QString& shown, const CorvaneTextStyle& style, const QString& key) {
        QLabel* label = pieceLabel(shown, style, key);
        column->addWidget(label);
        return label;
    };
    line(preview.call.description, theme.bodyMedium, QStringLiteral("corvane_confirm_description"));
    column->addSpacing(6);
    line(text("Estimated network fee", "Оценка комиссии сети"), theme.bodySmall, QString());
    CorvaneTextStyle bold = theme.bodyMedium;
    bold.weight = 700;
    line(units(preview.fee, 18, 10) + QStringLiteral(" BNB"), bold, QStringLiteral("corvane_confirm_fee"));
    line(QStringLiteral("BNB Smart Chain • 56"), theme.bodySmall, QString());
    column->addSpacing(6);
    // Both addresses are there to be checked and copied: selectable by mouse and keyboard, "0x" as typed, and
    // wrapped inside a narrow dialog.
    auto* accounts = new AddressText(text("From", "От") + QStringLiteral(": ") + m_args.client->session().maker() +
                                     QStringLiteral("\n") + text("Contract", "Контракт") + QStringLiteral(": ") +
                                     preview.call.to);
    accounts->setObjectName(QStringLiteral("corvane_confirm_accounts"));
    accounts->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; }")
                                .arg(kit::cssColor(theme.bodySmall.color))
                                .arg(theme.bodySmall.size));
    QFont font = accounts->font();
    if (!theme.bodySmall.families.isEmpty())
        font.setFamilies(theme.bodySmall.families);
    accounts->setFont(kit::addressFont(font));
    column->addWidget(accounts);
    // A taller dialog body leaves the room below the lines instead of spreading them apart.
    column->addStretch(1);
    return content;
}

QCoro::Task<void> CorvanePage::_claims() {
    QPointer<CorvanePage> self = this;
    std::shared_ptr<CorvaneClient> client = m_args.client;
    QCoro::Task<QList<CorvaneCall>> planned = client->planClaims();
    const QList<CorvaneCall> plan = co_await std::move(planned);
    if (plan.isEmpty())
        throw CorvaneException(QStringLiteral("No yield batch has reached the minimum payout yet."));
    for (int i = 0; i < plan.size() && self; ++i) {
        assign(m_status, text("Collecting yield", "Сбор дохода") + QLatin1Char(' ') + QString::number(i + 1) +
                             QLatin1Char('/') + QString::number(plan.size()));
        QCoro::Task<bool> still = client->stillClaimable(plan[i]);
        if (!(co_await std::move(still)) || !self)
            continue;
        QCoro::Task<bool> executed = _execute(plan[i]);
        if (!(co_await std::move(executed)))
            break;
    }
}

void CorvanePage::revealFeedback() {
    if (!m_depositFeedback.get())
        return;
    QPointer<CorvanePage> self = this;
    // After the next frame, when the block has its place.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_scroll || !self->m_feedback || !self->m_feedback->isVisible())
            return;
        QScrollArea* scroll = self->m_scroll;
        const QPoint at = self->m_feedback->mapTo(scroll->widget(), QPoint(0, 0));
        const int target = at.y() - static_cast<int>(scroll->viewport()->height() * 0.8);
        QScrollBar* bar = scroll->verticalScrollBar();
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(200);
        animation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QPushButton* CorvanePage::ruled(QPushButton* button, std::function<bool()> rule) {
    m_rules.push_back({button, std::move(rule)});
    return button;
}

void CorvanePage::press(std::function<QCoro::Task<void>()> action, bool fromDeposit) {
    ExceptionHandler::runGuarded(_run(std::move(action), fromDeposit));
}

void CorvanePage::pullRefresh() {
    // While busy the pull ends with nothing started.
    if (!m_busy.get())
        ExceptionHandler::runGuarded(_load());
}

void CorvanePage::build() {
    kit::PullToRefresh::installRefreshKey(this, [this] { pullRefresh(); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<CorvanePage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        return self ? self->buildContent(theme) : new QWidget;
    }));
}

QWidget* CorvanePage::buildContent(const CorvaneThemeData& theme) {
    QPointer<CorvanePage> self = this;
    m_autoruns.clear();
    m_rules.clear();
    m_snapshotRules.clear();
    m_values.clear();
    m_tabs.clear();
    m_sections.clear();
    m_chips.clear();
    m_planTiles.clear();
    m_filledFor = nullptr;
    m_theme = std::make_unique<CorvaneThemeData>(theme);

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("corvane_page"));
    auto* rootColumn = new QVBoxLayout(root);
    rootColumn->setContentsMargins(0, 0, 0, 0);
    rootColumn->setSpacing(0);

    // The app bar: back, the product's mark and title, refresh.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(8);
    auto* back = new kit::BackButton;
    back->setObjectName(QStringLiteral("corvane_back"));
    back->setToolTip(text("Back", "Назад"));
    QObject::connect(back, &QToolButton::clicked, this, [self] {
        if (!self || !self->onBackRequest())
            return;
        if (Navigator* navigator = navigatorOf(self))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(new CorvaneAssetIcon(CorvaneAsset::corvane, 32));
    bar->addWidget(pieceLabel(QStringLiteral("Corvane"), theme.appBarTitle, QStringLiteral("corvane_title")), 1);
    auto* refresh = pieceButton(text("Refresh", "Обновить"), "text", QStringLiteral("corvane_refresh"));
    refresh->setToolTip(text("Refresh", "Обновить"));
    ruled(refresh, [self] { return !self->m_busy.get() && !self->m_loading.get(); });
    QObject::connect(refresh, &QPushButton::clicked, this, [self] {
        if (self && !self->m_busy.get() && !self->m_loading.get())
            ExceptionHandler::runGuarded(self->_load());
    });
    bar->addWidget(refresh);
    rootColumn->addLayout(bar);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("corvane_progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    rootColumn->addWidget(m_progress);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("corvane_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list scrolls under the wheel and with its controls' focus; Tab goes to those controls.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("corvane_list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);
    column->addWidget(header(theme));
    m_topFeedback = new QVBoxLayout;
    m_topFeedback->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_topFeedback);
    m_feedback = feedback(theme);
    m_topFeedback->addWidget(m_feedback);
    m_retry = pieceButton(text("Retry", "Повторить"), "outlined", QStringLiteral("corvane_retry"));
    ruled(m_retry, [self] { return !self->m_busy.get(); });
    QObject::connect(m_retry, &QPushButton::clicked, this, [self] {
        if (self && !self->m_busy.get())
            ExceptionHandler::runGuarded(self->_load());
    });
    column->addWidget(m_retry);
    CorvaneTextStyle errorStyle = theme.bodyMedium;
    errorStyle.color = theme.colors.peach();
    m_suspended = pieceLabel(text("This Corvane account is suspended.", "Аккаунт Corvane приостановлен."),
                             errorStyle, QStringLiteral("corvane_suspended"));
    column->addWidget(m_suspended);
    m_enrollment = enrollment(theme);
    column->addWidget(m_enrollment);
    m_switcher = switcher(theme);
    column->addWidget(m_switcher);
    m_sections = {overview(theme), depositSection(theme), positionsSection(theme), networkSection(theme)};
    for (QWidget* section : m_sections)
        column->addWidget(section);
    column->addStretch(1);
    m_scroll->setWidget(list);
    rootColumn->addWidget(m_scroll, 1);
    kit::PullToRefresh::install(m_scroll, [this] { pullRefresh(); });

    m_autoruns.push_back(reactive::autorun([self] {
        if (self)
            self->render();
    }));
    return root;
}

QWidget* CorvanePage::header(const CorvaneThemeData& theme) {
    auto* panel = new CorvanePanel(true);
    panel->setObjectName(QStringLiteral("corvane_header"));
    panel->column()->addWidget(
        pieceChips({new CorvaneBadge(QStringLiteral("BNB Smart Chain"), QString(), QColor(), CorvaneAsset::bnb),
                    new CorvaneBadge(shortAddress(m_args.client->session().maker()), QStringLiteral("key"))}));
    panel->column()->addWidget(pieceLabel(text("Available to withdraw", "Доступно к выводу"), theme.bodySmall));
    auto* available = pieceLabel(QStringLiteral("—"), corvaneHeading(theme.colors, 30),
                                 QStringLiteral("corvane_header_available"));
    panel->column()->addWidget(available);
    QPointer<CorvanePage> self = this;
    const auto usdOf = [self](const char* key) {
        return [self, key] {
            const std::shared_ptr<const CorvaneSnapshot>& s = self->m_snapshot.get();
            try {
                return s ? usd(s->number(QString::fromLatin1(key))) : QStringLiteral("—");
            } catch (const std::exception&) {
                return QStringLiteral("—");
            }
        };
    };
    m_values.emplace_back(available, usdOf("claimableUsd"));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    panel->column()->addWidget(divider);
    CorvaneTextStyle accent = theme.titleMedium;
    accent.color = theme.colors.accent();
    const auto metric = [&](const QString& label, const char* key, const QString& icon, const QString& name) {
        auto* tile = new QWidget;
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(onboardingGlyph(icon, 16, theme.colors.accent()), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(pieceLabel(label, theme.bodySmall));
        auto* value = pieceLabel(QStringLiteral("—"), accent, name);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        m_values.emplace_back(value, usdOf(key));
        return tile;
    };
    panel->column()->addWidget(new CorvaneGrid(
        {metric(text("Active principal", "Активный капитал"), "committedCapitalUsd", QStringLiteral("shield"),
                QStringLiteral("corvane_header_principal")),
         metric(text("Pending yield", "Накопленный доход"), "accountYieldDue", QStringLiteral("arrow_forward"),
                QStringLiteral("corvane_header_yield"))},
        2));
    return panel;
}

QWidget* CorvanePage::feedback(const CorvaneThemeData& theme) {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("corvane_feedback"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    m_messages = new QWidget;
    auto* messages = new QVBoxLayout(m_messages);
    messages->setContentsMargins(0, 0, 0, 0);
    m_errorMessage = makeMessage(theme, true, QStringLiteral("corvane_error"));
    m_statusMessage = makeMessage(theme, false, QStringLiteral("corvane_status"));
    messages->addWidget(m_errorMessage.box);
    messages->addWidget(m_statusMessage.box);
    column->addWidget(m_messages);

    auto* card = pieceCard();
    card->setObjectName(QStringLiteral("corvane_latest"));
    card->column()->addWidget(pieceLabel(text("Latest transaction", "Последняя транзакция"), theme.titleMedium));
    m_hashText = pieceLabel(QString(), theme.bodySmall, QStringLiteral("corvane_latest_hash"));
    m_hashText->setWordWrap(true);
    m_hashText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->column()->addWidget(m_hashText);
    QPointer<CorvanePage> self = this;
    auto* check = ruled(pieceButton(text("Check confirmation", "Проверить подтверждение"), "outlined",
                                    QStringLiteral("corvane_latest_check")),
                        [self] { return !self->m_busy.get() && !self->m_loading.get(); });
    QObject::connect(check, &QPushButton::clicked, this, [self] {
        if (!self || !self->m_latestHash.get())
            return;
        const QString hash = *self->m_latestHash.get();
        self->press(
            [self, hash]() -> QCoro::Task<void> {
                std::shared_ptr<CorvaneClient> client = self->m_args.client;
                QCoro::Task<void> waited = client->waitForReceipt(hash);
                co_await std::move(waited);
                if (self)
                    assign(self->m_status, self->text("Transaction confirmed", "Транзакция подтверждена"));
            },
            self->m_depositFeedback.get());
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(check);
    if (m_args.openTransaction) {
        auto* view = pieceButton(QStringLiteral("BscScan"), "outlined", QStringLiteral("corvane_latest_view"));
        QObject::connect(view, &QPushButton::clicked, this, [self] {
            if (self && self->m_latestHash.get())
                self->m_args.openTransaction(*self->m_latestHash.get());
        });
        buttons->addWidget(view);
    }
    auto* copy = pieceButton(text("Copy hash", "Копировать хеш"), "outlined", QStringLiteral("corvane_latest_copy"));
    QObject::connect(copy, &QPushButton::clicked, this, [self] {
        if (self && self->m_latestHash.get())
            self->_copy(*self->m_latestHash.get());
    });
    buttons->addWidget(copy);
    card->column()->addLayout(buttons);
    m_hashCard = card;
    column->addWidget(card);
    return area;
}

QWidget* CorvanePage::enrollment(const CorvaneThemeData& theme) {
    auto* card = pieceCard();
    card->setObjectName(QStringLiteral("corvane_enrollment"));
    card->column()->addWidget(pieceTitle(theme, text("Join Corvane", "Регистрация в Corvane"), QStringLiteral("add")));
    card->column()->addWidget(pieceLabel(
        text("One wallet. Your deposits, income and network.", "Один кошелёк. Ваши депозиты, доход и сеть."),
        theme.bodyMedium));
    card->column()->addWidget(pieceLabel(text("Sponsor or referral link", "Приглашение"), theme.bodySmall));
    m_sponsor = new QLineEdit(m_sponsorText);
    m_sponsor->setObjectName(QStringLiteral("corvane_sponsor"));
    m_sponsor->setPlaceholderText(text("Optional", "Необязательно"));
    m_sponsor->setAccessibleName(text("Sponsor or referral link", "Приглашение"));
    QPointer<CorvanePage> self = this;
    QObject::connect(m_sponsor, &QLineEdit::textChanged, this, [self](const QString& typed) {
        if (self)
            self->m_sponsorText = typed;
    });
    card->column()->addWidget(m_sponsor);
    card->column()->addWidget(pieceLabel(text("Optional", "Необязательно"), theme.bodySmall));
    auto* reg = ruled(pieceButton(text("Register", "Регистрация"), "filled", QStringLiteral("corvane_register")),
                      [self] { return !self->m_busy.get() && !self->m_loading.get(); });
    QObject::connect(reg, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        const QString sponsor = self->m_sponsorText;
        self->press([self, sponsor]() -> QCoro::Task<void> {
            std::shared_ptr<CorvaneClient> client = self->m_args.client;
            QCoro::Task<CorvaneCall> prepared = client->enroll(sponsor);
            CorvaneCall call = co_await std::move(prepared);
            if (!self)
                co_return;
            QCoro::Task<bool> executed = self->_execute(std::move(call));
            co_await std::move(executed);
        });
    });
    card->column()->addWidget(reg);
    return card;
}

QWidget* CorvanePage::switcher(const CorvaneThemeData&) {
    static const std::pair<const char*, const char*> names[] = {
        {"Overview", "Обзор"}, {"Deposit", "Депозит"}, {"Positions", "Позиции"}, {"Network", "Сеть"}};
    QPointer<CorvanePage> self = this;
    for (int i = 0; i < 4; ++i) {
        auto* tab = pieceButton(text(names[i].first, names[i].second), "outlined", tabKey(names[i].first));
        tab->setCheckable(true);
        tab->setProperty("corvaneIcon", QString::fromLatin1(kTabIcons[i]));
        tab->setIconSize(QSize(kTabIcon, kTabIcon));
        // A quarter of a narrow row is tight: the icon takes the room of the kit's side padding.
        tab->setStyleSheet(QStringLiteral("QPushButton { padding-left: 4px; padding-right: 4px; }"));
        QObject::connect(tab, &QPushButton::clicked, this, [self, i] {
            if (!self)
                return;
            assign(self->m_section, i);
            self->syncChoices();
        });
        m_tabs.push_back(tab);
    }
    auto* row = new SwitcherRow(m_tabs);
    row->setObjectName(QStringLiteral("corvane_switcher"));
    return row;
}

CorvanePage::MessageBox CorvanePage::makeMessage(const CorvaneThemeData& theme, bool isError, const QString& key) {
    const QColor color = isError ? theme.colors.peach() : theme.colors.accent();
    MessageBox message;
    message.box = new QFrame;
    message.box->setObjectName(key);
    auto* row = new QHBoxLayout(message.box);
    row->setContentsMargins(12, 10, 12, 10);
    auto* ring = new kit::BusySpinner(16, kit::ColorRole::primary);
    ring->setColor(color);
    message.ring = ring;
    row->addWidget(ring, 0, Qt::AlignTop);
    message.icon = onboardingGlyph(isError ? QStringLiteral("shield") : QStringLiteral("help"), 16, color);
    row->addWidget(message.icon, 0, Qt::AlignTop);
    message.text = pieceLabel(QString(), theme.bodyMedium, key + QStringLiteral("_text"));
    message.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(message.text, 1);
    message.box->setProperty("prominent", -1);
    message.box->hide();
    return message;
}

void CorvanePage::showMessage(MessageBox& message, const std::optional<QString>& shown, bool inProgress,
                              bool isError, bool prominent) {
    message.box->setVisible(shown.has_value());
    if (!shown)
        return;
    const CorvaneThemeData& theme = *m_theme;
    const QColor color = isError ? theme.colors.peach() : theme.colors.accent();
    if (message.box->property("prominent").toInt() != int(prominent)) {
        message.box->setProperty("prominent", int(prominent));
        const QString key = message.box->objectName();
        message.box->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; border: %3; }")
                .arg(key, CorvaneColors::at(color, 0.08).name(QColor::HexArgb),
                     prominent ? QStringLiteral("1px solid ") + color.name() : QStringLiteral("none")));
        CorvaneTextStyle style = prominent ? theme.titleMedium : theme.bodyMedium;
        if (prominent)
            style.weight = 600;
        style.color = color;
        message.text->setFont(corvaneFont(style));
        message.text->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    message.ring->setVisible(inProgress);
    message.icon->setVisible(!inProgress);
    if (message.text->text() != *shown) {
        message.text->setText(*shown);
        message.box->setAccessibleName(*shown);
        // Announced as a live region would be.
        QAccessibleEvent changed(message.box, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void CorvanePage::render() {
    const std::shared_ptr<const CorvaneSnapshot>& s = m_snapshot.get();
    const bool busy = m_busy.get();
    const bool loading = m_loading.get();
    const int section = m_section.get();
    const std::optional<QString>& error = m_error.get();
    const std::optional<QString>& status = m_status.get();
    const std::optional<QString>& hash = m_latestHash.get();
    const bool depositFeedback = m_depositFeedback.get();
    (void)m_plan.get();
    (void)m_withdrawInToken.get();
    (void)m_page.get();
    if (s.get() != m_filledFor) {
        m_filledFor = s.get();
        fillFromSnapshot(*m_theme);
    }
    m_progress->setVisible(busy || loading);
    for (auto& [label, value] : m_values)
        if (label)
            label->setText(value());
    for (const std::vector<Rule>* rules : {&m_rules, &m_snapshotRules})
        for (const Rule& rule : *rules)
            if (rule.button)
                rule.button->setEnabled(rule.enabled());

    // The feedback: its messages, the latest transaction, and its place.
    showMessage(m_errorMessage, error, false, true, depositFeedback);
    showMessage(m_statusMessage, status, busy && !error, false, depositFeedback);
    m_messages->setVisible(error || status);
    m_hashCard->setVisible(hash.has_value());
    if (hash && m_hashText->text() != *hash)
        m_hashText->setText(*hash);
    m_feedback->setVisible(error || status || hash);
    QVBoxLayout* place = depositFeedback && section == 1 && s ? m_depositFeedbackSlot : m_topFeedback;
    if (m_feedback->parentWidget() != place->parentWidget() || place->indexOf(m_feedback) < 0)
        place->addWidget(m_feedback);

    m_retry->setVisible(!s && !loading);
    m_suspended->setVisible(s && s->flag(QStringLiteral("isSuspended")));
    m_enrollment->setVisible(s && !s->flag(QStringLiteral("isMember")));
    m_sponsor->setEnabled(!busy);
    m_switcher->setVisible(s != nullptr);
    for (int i = 0; i < static_cast<int>(m_sections.size()); ++i)
        m_sections[i]->setVisible(s && i == section);
    m_deposit->setEnabled(!busy);
    m_withdraw->setEnabled(!busy);
    for (int i = 0; i < static_cast<int>(m_chips.size()); ++i) {
        m_chips[i]->setEnabled(!busy);
    }
    for (int i = 0; i < static_cast<int>(m_planTiles.size()); ++i) {
        if (!m_planTiles[i])
            continue;
        m_planTiles[i]->setEnabled(!busy);
    }
    syncChoices();
}

void CorvanePage::syncChoices() {
    const int section = m_section.get();
    for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i) {
        QPushButton* tab = m_tabs[i];
        tab->setChecked(i == section);
        QFont font = tab->font();
        font.setBold(i == section);
        tab->setFont(font);
        tab->setProperty("corvaneKind", i == section ? QStringLiteral("filled") : QStringLiteral("outlined"));
        tab->style()->unpolish(tab);
        tab->style()->polish(tab);
        // The icon in the tab's text colour: the accent's ink on the chosen one, the accent on the others.
        const CorvaneColors colors = m_theme ? m_theme->colors : CorvaneColors::current();
        tab->setIcon(QIcon(pieceIcon(tab->property("corvaneIcon").toString(), kTabIcon,
                                     i == section ? colors.accentInk() : colors.accent(), tab->devicePixelRatioF())));
    }
    for (int i = 0; i < static_cast<int>(m_chips.size()); ++i)
        m_chips[i]->setChecked((i == 0) == m_withdrawInToken.get());
    for (int i = 0; i < static_cast<int>(m_planTiles.size()); ++i)
        if (m_planTiles[i])
            m_planTiles[i]->setChecked(i == m_plan.get());
}

} // namespace qv::programme
