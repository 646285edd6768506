#include "ui/new/lightning/lightning_username_page.h"

#include "core/wallet_name_generator.h"
#include "l10n/texts.h"
#include "settings/theme_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

const QColor kGreen(0xFF12A439);

QWidget* picture(bool light) {
    kit::QovaImageOptions options;
    options.width = 160;
    options.height = 120;
    auto* image =
        new kit::QovaImageWidget(light ? QStringLiteral("assets/new-ui/lightning_username_setup_light.svg")
                                       : QStringLiteral("assets/new-ui/lightning_username_setup.svg"),
                                 options);
    image->setObjectName(QStringLiteral("lightning_username_picture"));
    image->setFixedSize(160, 120);
    return image;
}

QLabel* centredText(const QString& text, qreal size, const QColor& color, const QString& name) {
    QLabel* label = kitLabel(text, size, 400, color, name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void fadeIn(QWidget* widget) {
    if (animationMs(200) == 0)
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(animationMs(200));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

LightningUsernamePage::LightningUsernamePage(bool isSetup, std::shared_ptr<ThemeStore> themeStore,
                                             std::shared_ptr<LightningUsernameBloc> bloc, QWidget* parent)
    : QWidget(parent), m_isSetup(isSetup), m_editMode(isSetup), m_themeStore(std::move(themeStore)),
      m_bloc(std::move(bloc)) {
    setObjectName(QStringLiteral("lightning_username_page"));
    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    const QColor primary = themeColor(kit::ColorRole::primary);
    const QString domain = QLatin1Char('@') + m_bloc->domain();

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);

    // ---- the info view: the current name and what it is for ----
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("lightning_username_info"));
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(16);
    infoColumn->addWidget(picture(isLightMode()), 0, Qt::AlignHCenter);
    m_infoName = kitLabel(QString(), 20, 500, text, QStringLiteral("lightning_username_info_name"));
    m_infoName->setTextFormat(Qt::RichText);
    m_infoName->setAlignment(Qt::AlignCenter);
    m_infoName->setWordWrap(true);
    infoColumn->addWidget(m_infoName);
    infoColumn->addWidget(centredText(S::current().lightning_username_desc_completed(), 14, dim,
                                      QStringLiteral("lightning_username_desc_completed")));

    // ---- the editor ----
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("lightning_username_editor"));
    auto* editorColumn = new QVBoxLayout(editor);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(16);
    editorColumn->addWidget(picture(isLightMode()), 0, Qt::AlignHCenter);
    if (m_isSetup)
        editorColumn->addWidget(centredText(S::current().lightning_username_desc(), 14, dim,
                                            QStringLiteral("lightning_username_desc")));
    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(0);
    m_field = new QLineEdit;
    m_field->setObjectName(fieldKey());
    m_field->setAccessibleName(S::current().username());
    m_field->setPlaceholderText(S::current().username());
    m_field->setFixedHeight(56);
    m_field->setFont(kitFont(16, 500));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                                          "border-top-left-radius: 16px; border-bottom-left-radius: 16px; "
                                          "padding: 0 8px 0 16px; }")
                               .arg(themeColor(kit::ColorRole::surfaceContainer).name(), text.name()));
    // Only the user's own edits start a check; a name put in by the page does not.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_bloc->add(ChangeUsername{typed}); });
    QPixmap die(QSize(40, 40));
    die.fill(Qt::transparent);
    {
        QPainter painter(&die);
        painter.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(painter, QStringLiteral("assets/new-ui/randomize.svg"), QRectF(0, 0, 40, 40), primary);
    }
    die.setDevicePixelRatio(2);
    QAction* randomize = m_field->addAction(QIcon(die), QLineEdit::TrailingPosition);
    randomize->setObjectName(randomizeKey());
    randomize->setToolTip(tr("Random username"));
    connect(randomize, &QAction::triggered, this, [this] { randomizeUsername(); });
    for (QToolButton* button : m_field->findChildren<QToolButton*>()) {
        if (button->defaultAction() == randomize) {
            button->setObjectName(randomizeKey());
            button->setAccessibleName(tr("Random username"));
            button->setCursor(Qt::PointingHandCursor);
            // Reachable with Tab from the field, like every other control of the page.
            button->setFocusPolicy(Qt::TabFocus);
        }
    }
    auto* fieldBox = new QWidget;
    auto* fieldLayout = new QHBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->addWidget(m_field);
    inputRow->addWidget(fieldBox, 1);
    auto* domainBox = kitLabel(domain, 16, 500, text, QStringLiteral("lightning_username_domain"));
    domainBox->setFixedHeight(56);
    domainBox->setAlignment(Qt::AlignCenter);
    domainBox->setStyleSheet(
        QStringLiteral("QLabel { color: %2; background: %1; border-top-right-radius: 16px; "
                       "border-bottom-right-radius: 16px; padding: 0 14px; }")
            .arg(themeColor(kit::ColorRole::surfaceContainerHigh).name(), text.name()));
    domainBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    inputRow->addWidget(domainBox);
    editorColumn->addLayout(inputRow);
    m_status = kitLabel(QString(), 13, 500, text, statusKey());
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setMinimumHeight(m_status->fontMetrics().height());
    editorColumn->addWidget(m_status);

    m_views = new QStackedLayout;
    m_views->addWidget(info);
    m_views->addWidget(editor);
    column->addLayout(m_views);
    column->addStretch(1);

    // ---- the bottom column ----
    column->addSpacing(24);
    if (m_isSetup) {
        column->addWidget(centredText(S::current().lightning_username_setup_later(), 12, dim,
                                      QStringLiteral("lightning_username_setup_later")));
        column->addSpacing(12);
        auto* skip = new NewPrimaryButton(S::current().skip(), themeColor(kit::ColorRole::surfaceContainer),
                                          text, [this] { leave(); });
        skip->setObjectName(skipButtonKey());
        column->addWidget(skip);
        column->addSpacing(12);
    }
    m_main = new NewPrimaryButton(QString(), primary, themeColor(kit::ColorRole::onPrimary), [this] {
        if (!m_editMode) {
            setEditMode(true);
            return;
        }
        if (std::holds_alternative<LightningUsernameReady>(m_bloc->state()))
            m_bloc->add(RequestUsernameSave{});
    });
    m_main->setObjectName(mainButtonKey());
    column->addWidget(m_main);

    ModalTopBarOptions bar;
    // A desktop pointer target: 40 points rather than the bar's 36.
    ModernButtonOptions back;
    back.icon = KitIcon::backIos();
    back.iconColor = themeColor(kit::ColorRole::onSurfaceVariant);
    back.semanticLabel = S::current().seed_alert_back();
    back.onPressed = [this] { popPageOf(this); };
    bar.leadingWidget = new ModernButton(40, back);
    bar.leadingWidget->setObjectName(QStringLiteral("lightning_username_back"));
    // The body fills the page below the bar, its buttons at the bottom; a short window scrolls it.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("lightning_username_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    setPalette(surface);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_topBar = new ModalTopBar(tr("Lightning ") + S::current().username(), bar);
    outer->addWidget(m_topBar);
    outer->addWidget(scroll, 1);

    m_subscription = m_bloc->subscribe([this](const LightningUsernameState& state) { onState(state); });
    setEditMode(m_editMode);
    onState(m_bloc->state());
}

void LightningUsernamePage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_topBar) {
        const auto set = [this](const char* name, const QString& text) {
            if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
                label->setText(text);
        };
        set("lightning_username_desc_completed", S::current().lightning_username_desc_completed());
        set("lightning_username_desc", S::current().lightning_username_desc());
        set("lightning_username_setup_later", S::current().lightning_username_setup_later());
        m_field->setAccessibleName(S::current().username());
        m_field->setPlaceholderText(S::current().username());
        if (auto* skip = findChild<NewPrimaryButton*>(skipButtonKey()))
            skip->setText(S::current().skip());
        m_topBar->setTitle(tr("Lightning ") + S::current().username());
        // The main button and the status line say what the state says.
        onState(m_bloc->state());
    }
    QWidget::changeEvent(event);
}

LightningUsernamePage::~LightningUsernamePage() {
    m_bloc->unsubscribe(m_subscription);
    m_bloc->close();
}

bool LightningUsernamePage::isLightMode() {
    if (!m_isLightMode)
        m_isLightMode = !m_themeStore || !m_themeStore->isDarkMode();
    return *m_isLightMode;
}

void LightningUsernamePage::setEditMode(bool on) {
    const bool changed = m_editMode != on;
    m_editMode = on;
    m_views->setCurrentIndex(on ? 1 : 0);
    if (changed)
        fadeIn(m_views->currentWidget());
    if (on)
        m_field->setFocus();
    onState(m_bloc->state());
}

void LightningUsernamePage::onState(const LightningUsernameState& state) {
    const QString name = usernameOf(state);
    m_infoName->setText(name.toHtmlEscaped() + QStringLiteral("<span style=\"color:%1\">@%2</span>")
                                                   .arg(themeColor(kit::ColorRole::primary).name(),
                                                        m_bloc->domain().toHtmlEscaped()));
    if (const auto* error = std::get_if<LightningUsernameError>(&state)) {
        m_status->setText(error->error.message);
        const QColor color = error->error.isOwnName ? kGreen : themeColor(kit::ColorRole::error);
        m_status->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name()));
    } else if (std::holds_alternative<LightningUsernameReady>(state)) {
        m_status->setText(QStringLiteral("\u2713 ") + S::current().username_available());
        m_status->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(kGreen.name()));
    } else {
        m_status->clear();
    }
    if (m_editMode) {
        m_main->setText(S::current().confirm());
        m_main->setLoading(std::holds_alternative<LightningUsernameSaving>(state));
        m_main->setDisabledState(!std::holds_alternative<LightningUsernameReady>(state));
    } else {
        m_main->setText(S::current().change_username());
        m_main->setLoading(false);
        m_main->setDisabledState(false);
    }
    if (std::holds_alternative<LightningUsernameSaved>(state)) {
        leave();
    } else if (std::holds_alternative<LightningUsernameInitial>(state) && !m_isSetup) {
        // "Change Username" starts from the current name.
        m_field->setText(name);
    }
}

void LightningUsernamePage::leave() {
    if (!m_isSetup) {
        popPageOf(this);
        return;
    }
    // Back to the first route: the new wallet's home.
    changeNavigatorLater(
        this, [](Navigator& navigator) { navigator.popUntil([](const PageRoute&) { return false; }); });
}

void LightningUsernamePage::randomizeUsername() {
    const QString name = randomUsername(generateName(), secureRandomUsernameNumber());
    m_bloc->add(ChangeUsername{name});
    m_field->setText(name);
}

} // namespace qv::newui
