#include "ui/classic/kit/list_sections.h"

#include "l10n/texts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::kit {

namespace {

constexpr int kRadius = 18;

TextStyle familyStyle(int size, int weight, const QColor& color) {
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.color = color;
    return s;
}

// A painted arrow of a row; taps go to the row.
class RowArrow : public QWidget {
public:
    enum class Look { chevronRight, chevronDown, chooser };
    RowArrow(Look look, QSize size, QWidget* parent) : QWidget(parent), m_look(look) {
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r = rect();
        switch (m_look) {
        case Look::chevronRight:
            listpaint::chevron(p, r, ThemeX::color(ColorRole::onSurfaceVariant), Qt::RightArrow);
            break;
        case Look::chevronDown:
            listpaint::chevron(p, r, ThemeX::color(ColorRole::onSurfaceVariant), Qt::DownArrow);
            break;
        case Look::chooser: {
            const QRectF half(r.left(), r.top(), r.width(), r.height() / 2);
            listpaint::chevron(p, half, ThemeX::color(ColorRole::onSurfaceVariant), Qt::UpArrow);
            listpaint::chevron(p, half.translated(0, r.height() / 2),
                               ThemeX::color(ColorRole::onSurfaceVariant), Qt::DownArrow);
            break;
        }
        }
    }

private:
    Look m_look;
};

QWidget* iconView(const QString& path, int size, std::optional<ColorRole> tint, QWidget* parent,
                  WebImageLoaderPtr loader = nullptr) {
    ImageUtil::Options options;
    options.width = size;
    options.height = size;
    options.svgImageColor = tint;
    options.webImageLoader = std::move(loader);
    QWidget* w = ImageUtil::getImageFromPath(path, options, parent);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

QLabel* rowLabel(const QString& text, const TextStyle& style, const QString& name, QWidget* parent) {
    QLabel* label = styledLabel(text, style, name, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The application style sheet gives every widget the theme's text colour over its palette: the
    // row's dimmer and coloured texts need their colour in a sheet of their own.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
    return label;
}

QHBoxLayout* contentRow(QWidget* content) {
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

} // namespace

QString listItemKey(const ListItem& item) {
    return std::visit([](const auto& v) { return v.key; }, item);
}

// ---- style wrapper ----

ListItemStyleWrapper::ListItemStyleWrapper(Options options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)), m_content(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    // The divider strip sits under the content.
    const int vertical = m_options.height ? 0 : 11;
    layout->setContentsMargins(12, vertical, 12, vertical + (hasDivider() ? 1 : 0));
    layout->setSpacing(0);
    layout->addWidget(m_content);
    if (m_options.height)
        setFixedHeight(*m_options.height + (hasDivider() ? 1 : 0));
    if (m_options.onTap)
        setCursor(Qt::PointingHandCursor);
}

TextStyle ListItemStyleWrapper::titleStyle() {
    return familyStyle(14, 400, ThemeX::color(ColorRole::onSurface));
}

TextStyle ListItemStyleWrapper::secondaryStyle() {
    QColor c = ThemeX::color(ColorRole::onSurfaceVariant);
    return familyStyle(14, 500, c.isValid() ? c : ThemeX::color(ColorRole::onSurface));
}

QPair<int, int> ListItemStyleWrapper::dividerInsets() const {
    return m_options.hasLeadingIcon ? qMakePair(50, 13) : qMakePair(12, 12);
}

QColor ListItemStyleWrapper::backgroundColor() const {
    return m_options.backgroundColor.value_or(ThemeX::color(ColorRole::surfaceContainer));
}

void ListItemStyleWrapper::setBackgroundColor(std::optional<QColor> color) {
    m_options.backgroundColor = std::move(color);
    update();
}

void ListItemStyleWrapper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor background = m_options.backgroundColor.value_or(ThemeX::color(ColorRole::surfaceContainer));
    // A row that reacts to taps shows the pointer over it and the press.
    if (m_options.onTap)
        background =
            ThemeDefinition::interactionColor(background, ThemeX::color(ColorRole::onSurface), m_interaction);
    const QRectF r = rect();
    const qreal top = m_options.isFirstInSection ? kRadius : 0;
    const qreal bottom = m_options.isLastInSection ? kRadius : 0;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + top);
    path.quadTo(r.topLeft(), QPointF(r.left() + top, r.top()));
    path.lineTo(r.right() - top, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + top));
    path.lineTo(r.right(), r.bottom() - bottom);
    path.quadTo(r.bottomRight(), QPointF(r.right() - bottom, r.bottom()));
    path.lineTo(r.left() + bottom, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bottom));
    path.closeSubpath();
    p.fillPath(path, background);
    if (hasDivider()) {
        const auto [left, right] = dividerInsets();
        const QRect strip(0, height() - 1, width(), 1);
        p.fillRect(strip, ThemeX::color(ColorRole::surfaceContainer));
        QColor line = ThemeX::color(ColorRole::outlineVariant);
        if (!line.isValid())
            line = ThemeX::color(ColorRole::onBackground);
        p.fillRect(strip.adjusted(left, 0, -right, 0), line);
    }
}

void ListItemStyleWrapper::setInteraction(Interaction interaction) {
    if (m_interaction == interaction)
        return;
    m_interaction = interaction;
    update();
}

void ListItemStyleWrapper::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    setInteraction(Interaction::hovered);
}

void ListItemStyleWrapper::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    setInteraction(Interaction::normal);
}

void ListItemStyleWrapper::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this row receive the release that completes the tap.
    event->setAccepted(bool(m_options.onTap));
    if (m_options.onTap)
        setInteraction(Interaction::pressed);
}

void ListItemStyleWrapper::mouseReleaseEvent(QMouseEvent* event) {
    setInteraction(underMouse() ? Interaction::hovered : Interaction::normal);
    if (m_options.onTap && rect().contains(event->position().toPoint())) {
        event->accept();
        m_options.onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// ---- regular row ----

ListItemRegularRowWidget::ListItemRegularRowWidget(const ListItemRegularRow& item, bool isFirst, bool isLast,
                                                   QWidget* parent)
    : ListItemStyleWrapper(
          {isFirst, isLast, item.leadingIconPath.has_value(), std::nullopt, {}, std::nullopt}, parent),
      m_item(item) {
    // A row copies only without a tap action of its own.
    if (m_item.onTap || m_item.copyText) {
        setOnTap([this] { tap(); });
        setCursor(Qt::PointingHandCursor);
    }

    auto* outer = new QVBoxLayout(content());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row);

    if (m_item.leadingIconPath) {
        auto* slot = new QWidget(content());
        slot->setObjectName(QStringLiteral("leading_icon"));
        slot->setFixedSize(m_item.leadingIconSize + 2, m_item.leadingIconSize + 2);
        slot->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString& path = *m_item.leadingIconPath;
        const bool missingAsset = !path.startsWith(QLatin1String("http")) &&
                                  !QFile::exists(QStringLiteral(":/") + ImageUtil::resolvedPath(path));
        QWidget* icon =
            (missingAsset && m_item.iconErrorView)
                ? m_item.iconErrorView(slot)
                : iconView(*m_item.leadingIconPath, m_item.leadingIconSize, m_item.leadingIconRole, slot,
                           m_item.webImageLoader);
        icon->setGeometry(0, 0, m_item.leadingIconSize, m_item.leadingIconSize);
        if (m_item.badgeIconPath) {
            auto* badge = new QFrame(slot);
            badge->setObjectName(QStringLiteral("leading_icon_badge"));
            badge->setStyleSheet(
                QStringLiteral("QFrame#leading_icon_badge { background: %1; border: 2px solid %2; "
                               "border-radius: 6px; }")
                    .arg(cssColor(ThemeX::color(ColorRole::onSurface)),
                         cssColor(ThemeX::color(ColorRole::surfaceContainerHigh))));
            badge->setGeometry(m_item.leadingIconSize - 14, m_item.leadingIconSize - 14, 16, 16);
            QWidget* b = iconView(*m_item.badgeIconPath, 12, ColorRole::surface, badge);
            b->setGeometry(2, 2, 12, 12);
        }
        row->addWidget(slot);
        row->addSpacing(12);
    }

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    TextStyle title = titleStyle();
    if (m_item.labelColor)
        title.color = *m_item.labelColor;
    m_title = rowLabel(m_item.label, title, QStringLiteral("list_item_title"), content());
    titleLine->addWidget(m_title);
    if (m_item.labelSuffix)
        titleLine->addWidget(rowLabel(*m_item.labelSuffix,
                                      titleStyle().withColor(ThemeX::color(ColorRole::onSurfaceVariant)),
                                      QStringLiteral("list_item_label_suffix"), content()));
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    if (m_item.subtitle) {
        TextStyle sub = secondaryStyle().withSize(12);
        if (m_item.subtitleColor)
            sub.color = *m_item.subtitleColor;
        QLabel* s = rowLabel(*m_item.subtitle, sub, QStringLiteral("list_item_subtitle"), content());
        s->setWordWrap(true);
        titles->addWidget(s);
    }
    row->addLayout(titles, 1);

    if (m_item.trailingText) {
        row->addWidget(rowLabel(*m_item.trailingText, secondaryStyle(),
                                QStringLiteral("list_item_trailing_text"), content()));
        row->addSpacing(8);
    }
    if (m_item.trailingView) {
        row->addWidget(m_item.trailingView(content()));
    } else if (m_item.trailingIconPath) {
        QWidget* icon = iconView(
            *m_item.trailingIconPath, m_item.trailingIconSize,
            m_item.labelColor ? std::nullopt : std::optional(ColorRole::onSurfaceVariant), content());
        icon->setObjectName(QStringLiteral("list_item_trailing_icon"));
        row->addWidget(icon);
    } else if (m_item.showArrow) {
        auto* arrow = new RowArrow(RowArrow::Look::chevronRight, QSize(14, 14), content());
        arrow->setObjectName(QStringLiteral("list_item_arrow"));
        row->addWidget(arrow);
    }
    if (m_item.bottomView)
        outer->addWidget(m_item.bottomView(content()));
}

QString ListItemRegularRowWidget::titleText() const {
    return m_title->text();
}

void ListItemRegularRowWidget::tap() {
    if (m_item.onTap) {
        m_item.onTap();
        return;
    }
    if (!m_item.copyText)
        return;
    ClipboardUtil::setSensitiveDataToClipboard(*m_item.copyText, false);
    m_copied = true;
    fadeBackground(ThemeX::color(ColorRole::surfaceContainerHigh));
    m_title->setText(S::current().copied());
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, ThemeX::color(ColorRole::primary));
    m_title->setPalette(pal);
    if (!m_copiedTimer) {
        m_copiedTimer = new QTimer(this);
        m_copiedTimer->setSingleShot(true);
        connect(m_copiedTimer, &QTimer::timeout, this, [this] {
            m_copied = false;
            fadeBackground(std::nullopt);
            m_title->setText(m_item.label);
            QPalette p = m_title->palette();
            p.setColor(QPalette::WindowText, m_item.labelColor.value_or(titleStyle().color));
            m_title->setPalette(p);
        });
    }
    m_copiedTimer->start(kCopiedMs);
}

void ListItemRegularRowWidget::fadeBackground(std::optional<QColor> to) {
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(backgroundColor());
    fade->setEndValue(to.value_or(ThemeX::color(ColorRole::surfaceContainer)));
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setBackgroundColor(value.value<QColor>()); });
    if (!to)
        connect(fade, &QVariantAnimation::finished, this, [this] { setBackgroundColor(std::nullopt); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- selector, drop-down ----

ListItemSelectorWidget::ListItemSelectorWidget(const ListItemSelector& item, bool isFirst, bool isLast,
                                               QWidget* parent)
    : ListItemStyleWrapper({isFirst, isLast, false, std::nullopt, item.onTap, std::nullopt}, parent) {
    QHBoxLayout* row = contentRow(content());
    row->addWidget(rowLabel(item.label, titleStyle(), QStringLiteral("list_item_title"), content()));
    row->addStretch(1);
    QLabel* value =
        rowLabel(item.values.value(0), secondaryStyle(), QStringLiteral("list_item_value"), content());
    value->setMinimumWidth(0);
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value, 1);
    row->addSpacing(8);
    row->addWidget(new RowArrow(RowArrow::Look::chooser, QSize(14, 18), content()));
}

ListItemDropdownWidget::ListItemDropdownWidget(const ListItemDropdown& item, bool isFirst, bool isLast,
                                               QWidget* parent)
    : ListItemStyleWrapper({isFirst, isLast, false, std::nullopt, item.onTap, std::nullopt}, parent) {
    QHBoxLayout* row = contentRow(content());
    row->addWidget(rowLabel(item.label, titleStyle(), QStringLiteral("list_item_title"), content()), 1);
    row->addWidget(new RowArrow(RowArrow::Look::chevronDown, QSize(18, 18), content()));
}

// ---- checkbox, toggle ----

ListItemCheckboxWidget::ListItemCheckboxWidget(const ListItemCheckbox& item, bool isFirst, bool isLast,
                                               QWidget* parent)
    : ListItemStyleWrapper(
          {isFirst, isLast, item.iconPath.has_value(), item.subtitle ? 64 : 50, {}, std::nullopt}, parent) {
    auto flip = [onChanged = item.onChanged, value = item.value] {
        if (onChanged)
            onChanged(!value);
    };
    setOnTap(item.onTap ? item.onTap : std::function<void()>(flip));
    setCursor(Qt::PointingHandCursor);
    QHBoxLayout* row = contentRow(content());
    if (item.iconPath) {
        row->addWidget(iconView(*item.iconPath, 26, std::nullopt, content()));
        row->addSpacing(12);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->addWidget(rowLabel(item.label, titleStyle(), QStringLiteral("list_item_title"), content()));
    if (item.showChevron)
        line->addWidget(new RowArrow(RowArrow::Look::chevronRight, QSize(18, 18), content()));
    line->addStretch(1);
    texts->addLayout(line);
    if (item.subtitle)
        texts->addWidget(rowLabel(*item.subtitle,
                                  secondaryStyle().withSize(12).withColor(item.subtitleColor.value_or(
                                      ThemeX::color(ColorRole::onSurfaceVariant))),
                                  QStringLiteral("list_item_subtitle"), content()));
    row->addLayout(texts, 1);
    auto* box = new NewSimpleCheckbox(
        item.value, [flip](bool) { flip(); }, content());
    box->setObjectName(QStringLiteral("list_item_checkbox"));
    box->setAccessibleName(item.label);
    m_box = box;
    row->addWidget(box);
}

ListItemToggleWidget::ListItemToggleWidget(const ListItemToggle& item, bool isFirst, bool isLast,
                                           QWidget* parent)
    : ListItemStyleWrapper({isFirst, isLast, false, std::nullopt, {}, std::nullopt}, parent) {
    auto flip = [onChanged = item.onChanged, value = item.value] {
        if (onChanged)
            onChanged(!value);
    };
    setOnTap(flip);
    setCursor(Qt::PointingHandCursor);
    QHBoxLayout* row = contentRow(content());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = rowLabel(item.label, titleStyle(), QStringLiteral("list_item_title"), content());
    title->setWordWrap(true);
    texts->addWidget(title);
    if (item.subtitle)
        texts->addWidget(rowLabel(*item.subtitle, secondaryStyle().withSize(12),
                                  QStringLiteral("list_item_subtitle"), content()));
    row->addLayout(texts, 1);
    if (item.extraView) {
        row->addSpacing(8);
        row->addWidget(item.extraView(content()));
    }
    auto* toggle = new StandardSwitch(item.value, flip, std::nullopt, content());
    toggle->setObjectName(QStringLiteral("list_item_switch"));
    toggle->setAccessibleName(item.label);
    m_switch = toggle;
    row->addWidget(toggle);
}

// ---- text field ----

ListItemTextFieldWidget::ListItemTextFieldWidget(const ListItemTextField& item, QLineEdit* controller,
                                                 bool isFirst, bool isLast, QWidget* parent)
    : ListItemStyleWrapper({isFirst, isLast, false, 50, {}, std::nullopt}, parent), m_item(item),
      m_edit(controller ? controller : new QLineEdit) {
    QHBoxLayout* row = contentRow(content());
    // The label stays in sight: inside the empty field, and above the text once there is one.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_floatingLabel = rowLabel(item.label, secondaryStyle().withSize(12),
                               QStringLiteral("list_item_field_label"), content());
    column->addWidget(m_floatingLabel);
    m_edit->setParent(content());
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(item.label);
    m_edit->setAccessibleName(item.label);
    m_edit->setFont(titleStyle().font());
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(cssColor(titleStyle().color)));
    column->addWidget(m_edit);
    row->addLayout(column, 1);
    const auto follow = [this] {
        const bool floating = !m_edit->text().isEmpty();
        m_floatingLabel->setVisible(floating);
        // Dense: the text sits 7 from the top and bottom while nothing floats above it.
        m_edit->setTextMargins(0, floating ? 0 : 7, 0, floating ? 0 : 7);
    };
    connect(m_edit, &QLineEdit::textChanged, this, follow);
    follow();
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_item.onSubmitted)
            m_item.onSubmitted(m_edit->text());
    });
}

std::optional<QString> ListItemTextFieldWidget::validate() const {
    return m_item.validator ? m_item.validator(m_edit->text()) : std::nullopt;
}

bool ListItemTextFieldWidget::showValidation() {
    const std::optional<QString> message = validate();
    if (!m_error) {
        if (!message)
            return true;
        m_fixedHeight = height();
        m_error =
            rowLabel(QString(), secondaryStyle().withSize(12).withColor(ThemeX::color(ColorRole::error)),
                     QStringLiteral("list_item_field_error"), content());
        m_error->setWordWrap(true);
        if (auto* column = content()->layout() ? content()->layout()->itemAt(0)->layout() : nullptr)
            column->addWidget(m_error);
    }
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    if (message) {
        setMinimumHeight(m_fixedHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(m_fixedHeight);
    }
    return !message.has_value();
}

// ---- sections ----

NewListSections::NewListSections(Sections sections, QMap<QString, QLineEdit*> textControllers,
                                 QMap<QString, std::function<void()>> tapHandlers, bool showSectionTitles,
                                 QWidget* parent)
    : QWidget(parent), m_textControllers(std::move(textControllers)), m_tapHandlers(std::move(tapHandlers)),
      m_showSectionTitles(showSectionTitles) {
    setObjectName(QStringLiteral("new_list_sections"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < sections.size(); ++i) {
        if (i > 0)
            column->addSpacing(20);
        column->addWidget(buildSection(sections[i].first, sections[i].second));
    }
    column->addStretch(1);
}

QWidget* NewListSections::buildSection(const QString& title, const QList<ListItem>& items) {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("list_section"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_showSectionTitles && !title.isEmpty() && !items.isEmpty()) {
        column->addWidget(styledLabel(title, familyStyle(12, 400, ThemeX::color(ColorRole::onSurfaceVariant)),
                                      QStringLiteral("list_section_title"), section));
        column->addSpacing(12);
    }
    for (int i = 0; i < items.size(); ++i)
        column->addWidget(withSectionFlags(items[i], i, static_cast<int>(items.size()), section));
    return section;
}

ListItemStyleWrapper* NewListSections::withSectionFlags(const ListItem& item, int index, int count,
                                                        QWidget* parent) {
    const bool first = index == 0;
    const bool last = index + 1 == count;
    const QString key = listItemKey(item);
    ListItemStyleWrapper* row = std::visit(
        [&](const auto& v) -> ListItemStyleWrapper* {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, ListItemRegularRow>) {
                V copy = v;
                if (auto it = m_tapHandlers.constFind(key); it != m_tapHandlers.constEnd())
                    copy.onTap = *it;
                return new ListItemRegularRowWidget(copy, first, last, parent);
            } else if constexpr (std::is_same_v<V, ListItemDropdown>) {
                V copy = v;
                if (auto it = m_tapHandlers.constFind(key); it != m_tapHandlers.constEnd())
                    copy.onTap = *it;
                return new ListItemDropdownWidget(copy, first, last, parent);
            } else if constexpr (std::is_same_v<V, ListItemSelector>) {
                return new ListItemSelectorWidget(v, first, last, parent);
            } else if constexpr (std::is_same_v<V, ListItemCheckbox>) {
                return new ListItemCheckboxWidget(v, first, last, parent);
            } else if constexpr (std::is_same_v<V, ListItemToggle>) {
                return new ListItemToggleWidget(v, first, last, parent);
            } else {
                return new ListItemTextFieldWidget(v, m_textControllers.value(key), first, last, parent);
            }
        },
        item);
    if (!std::holds_alternative<ListItemTextField>(item))
        row->setObjectName(key);
    m_rows.insert(key, row);
    return row;
}

ListItemStyleWrapper* NewListSections::row(const QString& key) const {
    return m_rows.value(key);
}

} // namespace qv::kit
