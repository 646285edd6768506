#include "ui/classic/corvane/dex_page_base.h"
#include "ui/classic/corvane/corvane_review.h"

#include "corvane/corvane_client.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QPushButton* kitButton(const QString& text, const char* kind, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setProperty("corvaneKind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A circular arrow in the colour, for the app bar's refresh button.
QIcon refreshIcon(const QColor& color) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(10, 10, 28, 28);
    painter.drawArc(ring, 60 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(31, 4);
    head.lineTo(40, 14);
    head.lineTo(27, 17);
    head.closeSubpath();
    painter.fillPath(head, color);
    return QIcon(pixmap);
}

constexpr QChar kBreak(0x200B);

// The review's body: wraps at the break opportunities `breakAnywhere` put into long values, and a copy of
// its selection leaves them out, so a copied hash or address is the value itself.
class ReviewText : public QLabel {
public:
    explicit ReviewText(const QString& body) : QLabel(DexPageBase::breakAnywhere(body)) {
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QClipboard* board = QGuiApplication::clipboard();
        connect(board, &QClipboard::changed, this, [this, board](QClipboard::Mode mode) {
            const QString copied = board->text(mode);
            if (hasSelectedText() && copied.contains(kBreak))
                board->setText(QString(copied).remove(kBreak), mode);
        });
    }
};

} // namespace

QString DexPageBase::breakAnywhere(const QString& text) {
    // Longer than any word of the texts around: only values such as hashes and addresses are broken.
    constexpr qsizetype kLong = 24;
    QString out;
    out.reserve(text.size() * 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QStringView run = QStringView(text).mid(start, i - start);
        for (qsizetype k = 0; k < run.size(); ++k) {
            if (run.size() > kLong && k > 0 && !run.at(k).isLowSurrogate())
                out += kBreak;
            out += run.at(k);
        }
        if (i < text.size())
            out += text.at(i);
        start = i + 1;
    }
    return out;
}

QDialog* DexPageBase::showReviewDialog(QWidget* context, const ReviewDialog& review) {
    const QString bodyKey = review.bodyKey;
    const auto body = [review] {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(review.bodyKey);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setMaximumHeight(review.maxHeight);
        auto* label = new ReviewText(review.body);
        // The contract's "0x" drawn as typed, not as a multiplication sign.
        if (review.asTyped)
            label->setFont(kit::addressFont(label->font()));
        scroll->setWidget(label);
        return static_cast<QWidget*>(scroll);
    };
    QDialog* dialog = showCorvaneReview(context, review.title, review.body, review.cancel, review.accept,
                                        review.cancelKey, review.acceptKey, body);
    // The body's own area, holding only text, keeps its Tab stop for scrolling by keyboard; the alert's area
    // around it holds that stop, so by the kit's rule it takes none itself.
    if (QWidget* shown = dialog ? dialog->findChild<QScrollArea*>(bodyKey) : nullptr)
        for (QWidget* up = shown->parentWidget(); up && up != dialog; up = up->parentWidget())
            if (auto* around = qobject_cast<QScrollArea*>(up)) {
                around->setFocusPolicy(Qt::NoFocus);
                break;
            }
    return dialog;
}

DexPageBase::DexPageBase(std::shared_ptr<DexOperationState> state, QString title, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_title(std::move(title)) {
    QPointer<DexPageBase> self = this;
    m_state->dialog = [self](QString title, QString body) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        QCoro::Task<bool> asked = self->review(std::move(title), std::move(body));
        const bool yes = co_await std::move(asked);
        co_return yes;
    };
}

DexPageBase::~DexPageBase() {
    m_autoruns.clear();
    m_state->detach();
    m_state->dialog = nullptr;
    m_state->load = nullptr;
}

void DexPageBase::start() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<DexPageBase> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        return self ? self->scaffold(theme) : new QWidget;
    }));
    ExceptionHandler::runGuarded(m_state->refresh());
}

QCoro::Task<bool> DexPageBase::review(QString title, QString body) {
    ReviewDialog shown;
    shown.title = title;
    shown.body = body;
    shown.cancel = m_state->tr("Cancel", "Отмена");
    shown.accept = m_state->tr("Confirm", "Подтвердить");
    shown.cancelKey = dialogCancelKey();
    shown.acceptKey = dialogConfirmKey();
    shown.bodyKey = QStringLiteral("dex_dialog_body");
    QDialog* dialog = showReviewDialog(this, shown);
    QCoro::Task<bool> closed = kit::dialogAccepted(dialog);
    const bool yes = co_await std::move(closed);
    co_return yes;
}

void DexPageBase::run(std::function<QCoro::Task<void>()> action) {
    ExceptionHandler::runGuarded(m_state->work(std::move(action)));
}

void DexPageBase::bind(std::function<void()> update) {
    m_autoruns.push_back(reactive::autorun(std::move(update)));
}

QWidget* DexPageBase::scaffold(const CorvaneThemeData& theme) {
    // Built again on a theme change: the old widgets' bindings go with them.
    m_autoruns.clear();
    m_controls.clear();
    QPointer<DexPageBase> self = this;
    DexOperationState& s = *m_state;

    auto* frame = new QWidget;
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    // The app bar: back, the title, refresh.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 4);
    bar->setSpacing(4);
    auto* back = new kit::BackButton;
    back->setObjectName(backKey());
    back->setToolTip(s.tr("Back", "Назад"));
    back->setAccessibleName(s.tr("Back", "Назад"));
    QObject::connect(back, &QToolButton::clicked, this, [self] {
        if (!self || !self->onBackRequest())
            return;
        if (Navigator* navigator = navigatorOf(self))
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(text(m_title, theme.appBarTitle, titleKey()), 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(refreshKey());
    refresh->setIcon(refreshIcon(theme.colors.accent()));
    refresh->setIconSize(QSize(22, 22));
    refresh->setFixedSize(40, 40);
    refresh->setAutoRaise(true);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setToolTip(s.tr("Refresh", "Обновить"));
    refresh->setAccessibleName(s.tr("Refresh", "Обновить"));
    QObject::connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->run([]() -> QCoro::Task<void> { co_return; });
    });
    m_controls.push_back({refresh, {}});
    bar->addWidget(refresh);
    frameColumn->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from control to control; the area follows the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("corvane_page"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 48);
    column->setSpacing(0);

    auto* progress = new QProgressBar;
    progress->setObjectName(progressKey());
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    QWidget* progressGap = gap();
    column->addWidget(progress);
    column->addWidget(progressGap);

    CorvaneTextStyle errorStyle = theme.bodyMedium;
    errorStyle.color = theme.colors.peach();
    QLabel* errorLine = text(QString(), errorStyle, errorKey());
    errorLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QWidget* errorGap = gap();
    column->addWidget(errorLine);
    column->addWidget(errorGap);
    CorvaneTextStyle noticeStyle = theme.bodyMedium;
    noticeStyle.color = theme.colors.accent();
    QLabel* noticeLine = text(QString(), noticeStyle, noticeKey());
    QWidget* noticeGap = gap();
    column->addWidget(noticeLine);
    column->addWidget(noticeGap);

    CorvanePanel* pendingPanel = panel(s.tr("Pending transaction", "Ожидающая транзакция"), theme);
    pendingPanel->setObjectName(pendingKey());
    // A hash has no spaces to wrap at: a read-only box that breaks it anywhere keeps it whole.
    auto* hash = new QPlainTextEdit;
    hash->setObjectName(pendingHashKey());
    hash->setReadOnly(true);
    hash->setWordWrapMode(QTextOption::WrapAnywhere);
    hash->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hash->setFixedHeight(56);
    hash->setTabChangesFocus(true);
    hash->setStyleSheet(QStringLiteral("QPlainTextEdit { padding: 4px; font-size: 11px; }"));
    pendingPanel->column()->addWidget(hash);
    pendingPanel->column()->addWidget(gap(8));
    QPushButton* check = button(
        s.tr("Check confirmation", "Проверить подтверждение"), checkKey(),
        [self]() -> QCoro::Task<void> {
            if (!self || !self->m_state->pending().get())
                co_return;
            std::shared_ptr<DexOperationState> state = self->m_state;
            const QString pendingHash = *state->pending().get();
            QCoro::Task<void> waited = state->chain()->waitForReceipt(pendingHash);
            co_await std::move(waited);
        },
        {}, false);
    pendingPanel->column()->addWidget(check);
    QPushButton* view = kitButton(s.tr("View on BscScan", "Открыть в BscScan"), "text", viewKey());
    QObject::connect(view, &QPushButton::clicked, this, [self] {
        if (self && self->m_state->pending().get() && self->m_state->actions().viewTransaction)
            self->m_state->actions().viewTransaction(*self->m_state->pending().get());
    });
    pendingPanel->column()->addWidget(view);
    QWidget* pendingGap = gap();
    column->addWidget(pendingPanel);
    column->addWidget(pendingGap);

    body(theme, column);
    column->addStretch(1);
    scroll->setWidget(page);
    frameColumn->addWidget(scroll, 1);

    bind([self, progress, progressGap, errorLine, errorGap, noticeLine, noticeGap, pendingPanel, pendingGap,
          hash] {
        if (!self)
            return;
        DexOperationState& state = *self->m_state;
        const bool working = state.busy().get() || state.loading().get();
        progress->setVisible(working);
        progressGap->setVisible(working);
        const std::optional<QString>& error = state.error().get();
        errorLine->setVisible(error.has_value());
        errorGap->setVisible(error.has_value());
        errorLine->setText(error.value_or(QString()));
        const std::optional<QString>& notice = state.notice().get();
        noticeLine->setVisible(notice.has_value());
        noticeGap->setVisible(notice.has_value());
        noticeLine->setText(notice.value_or(QString()));
        const std::optional<QString>& pending = state.pending().get();
        pendingPanel->setVisible(pending.has_value());
        pendingGap->setVisible(pending.has_value());
        if (hash->toPlainText() != pending.value_or(QString()))
            hash->setPlainText(pending.value_or(QString()));
    });
    // Every control of the page is usable only while the page is idle, and as its own check says.
    bind([self] {
        if (!self)
            return;
        const bool idle = self->m_state->idle();
        for (const Control& control : self->m_controls)
            if (control.widget)
                control.widget->setEnabled(idle && (!control.enabled || control.enabled()));
    });
    return frame;
}

CorvanePanel* DexPageBase::panel(const QString& title, const CorvaneThemeData& theme) const {
    auto* made = new CorvanePanel;
    made->column()->addWidget(text(title, theme.titleLarge));
    made->column()->addWidget(gap());
    return made;
}

QPushButton* DexPageBase::button(const QString& label, const QString& key,
                                 std::function<QCoro::Task<void>()> action, std::function<bool()> enabled,
                                 bool primary) {
    QPushButton* made = kitButton(label, primary ? "filled" : "outlined", key);
    made->setMinimumHeight(44);
    QPointer<DexPageBase> self = this;
    QObject::connect(made, &QPushButton::clicked, this, [self, action] {
        if (self)
            self->run(action);
    });
    m_controls.push_back({made, std::move(enabled)});
    return made;
}

QPushButton* DexPageBase::textButton(const QString& label, const QString& key,
                                     std::function<QCoro::Task<void>()> action,
                                     std::function<bool()> enabled) {
    QPushButton* made = kitButton(label, "text", key);
    QPointer<DexPageBase> self = this;
    QObject::connect(made, &QPushButton::clicked, this, [self, action] {
        if (self)
            self->run(action);
    });
    m_controls.push_back({made, std::move(enabled)});
    return made;
}

QLineEdit* DexPageBase::field(QVBoxLayout* column, const QString& key, const QString& label,
                              const CorvaneThemeData& theme, std::function<void(const QString&)> onChanged,
                              std::function<QCoro::Task<void>()> onMax) {
    column->addWidget(text(label, theme.bodySmall));
    column->addWidget(gap(6));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(QStringLiteral("0.0"));
    // The height of a field with the theme's padding: a field that ends in MAX is laid out before that
    // padding reaches it and was cut to the button's height, its value drawn low and clipped.
    edit->setMinimumHeight(56);
    // Digits with one decimal point and no sign.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]*\\.?[0-9]*$")), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    if (onChanged)
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [onChanged](const QString& value) { onChanged(value); });
    m_controls.push_back({edit, {}});
    row->addWidget(edit, 1);
    if (onMax)
        row->addWidget(textButton(QStringLiteral("MAX"), key + QStringLiteral("_max"), std::move(onMax)));
    column->addLayout(row);
    return edit;
}

QWidget* DexPageBase::gap(int height) {
    auto* made = new QWidget;
    made->setFixedHeight(height);
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

QLabel* DexPageBase::text(const QString& value, const CorvaneTextStyle& style, const QString& key) const {
    QLabel* label = corvaneLabel(value, style, Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

DexGroupTile::DexGroupTile(DexGroup<QWidget*> group, const CorvaneThemeData& theme, QWidget* parent)
    : QWidget(parent), m_group(std::move(group)) {
    setObjectName(m_group.storageKey());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QPushButton(m_group.title());
    m_header->setObjectName(m_group.storageKey() + QStringLiteral("_header"));
    m_header->setFlat(true);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setFont(corvaneFont(theme.titleMedium));
    m_header->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; text-align: left;"
                       " padding: 6px 0; color: %1; }")
            .arg(theme.titleMedium.color.name()));
    column->addWidget(m_header);
    m_rows = new QWidget;
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 8, 0, 12);
    rows->setSpacing(8);
    column->addWidget(m_rows);
    QObject::connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!m_group.expanded()); });
    showRows();
}

void DexGroupTile::setExpanded(bool expanded) {
    m_group.setExpanded(expanded);
    showRows();
}

void DexGroupTile::showRows() {
    // Closed, the group holds no rows; opened, it makes them afresh.
    QLayout* rows = m_rows->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        delete item;
    }
    const bool open = m_group.expanded();
    m_header->setText((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + m_group.title());
    m_header->setAccessibleName(m_group.title());
    for (QWidget* row : m_group.children())
        rows->addWidget(row);
    m_rows->setVisible(open);
}

} // namespace qv
