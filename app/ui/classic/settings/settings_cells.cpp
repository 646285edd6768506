#include "ui/classic/settings/settings_cells.h"

#include "core_services/print_v.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QDesktopServices>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace qv {

using kit::ColorRole;
using kit::ThemeX::color;

namespace {

kit::TextStyle bodyStyle() {
    return kit::ThemeX::current().textStyle(kit::TextSlot::bodyMedium);
}

QLabel* styled(const QString& text, const kit::TextStyle& style, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(style.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

LinkLauncher& linkLauncher() {
    static LinkLauncher launcher = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return launcher;
}

} // namespace

// ---- arrow row ----

SettingsCellWithArrow::SettingsCellWithArrow(const QString& title, ContextAction handler, QWidget* parent)
    : kit::StandardListRow(title, std::move(handler), parent) {
    setObjectName(QStringLiteral("settings_cell_with_arrow"));
}

QWidget* SettingsCellWithArrow::buildTrailing(QWidget*) {
    auto* arrow = new kit::AssetImage(QStringLiteral("assets/images/select_arrow.png"), std::nullopt);
    arrow->setObjectName(QStringLiteral("settings_cell_arrow"));
    arrow->setFixedSize(16, 16);
    return arrow;
}

// ---- switch row ----

SettingsSwitcherCell::SettingsSwitcherCell(const QString& title, bool value,
                                           std::function<void(QWidget*, bool)> onValueChange,
                                           SettingsSwitcherCellOptions options, QWidget* parent)
    : kit::StandardListRow(title, {}, parent), m_value(value), m_onValueChange(std::move(onValueChange)),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("settings_switcher_cell"));
    setFixedHeight(qRound(m_options.height));
    if (m_options.padding)
        setContentsMargins(*m_options.padding);
    connect(this, &QPushButton::clicked, this, [this] { onRowPressed(); });
}

void SettingsSwitcherCell::onRowPressed() {
    if (m_options.onTap)
        m_options.onTap(this);
    else if (m_onValueChange)
        m_onValueChange(this, !m_value);
}

void SettingsSwitcherCell::setValue(bool value) {
    m_value = value;
    if (m_switch)
        m_switch->setValue(value);
}

QWidget* SettingsSwitcherCell::buildLeading(QWidget* context) {
    return m_options.leading ? m_options.leading(context) : nullptr;
}

QWidget* SettingsSwitcherCell::buildTrailing(QWidget*) {
    m_switch = new kit::StandardSwitch(
        m_value,
        [this] {
            if (m_onValueChange)
                m_onValueChange(this, !m_value);
        },
        m_options.switchBackgroundColor);
    m_switch->setObjectName(QStringLiteral("settings_switcher_cell_switch"));
    m_switch->setAccessibleName(title());
    return m_switch;
}

// ---- picker row ----

SettingsPickerCellBase::SettingsPickerCellBase(const QString& title, QStringList texts, int selectedIndex,
                                               QString selectedText, std::function<void(int)> onSelected,
                                               QWidget* parent)
    : kit::StandardListRow(title, {}, parent), m_texts(std::move(texts)), m_selectedIndex(selectedIndex),
      m_selectedText(std::move(selectedText)), m_onSelected(std::move(onSelected)) {
    setObjectName(QStringLiteral("settings_picker_cell"));
    connect(this, &QPushButton::clicked, this, [this] { openPicker(); });
}

QWidget* SettingsPickerCellBase::buildTrailing(QWidget*) {
    m_trailing = styled(m_selectedText, bodyStyle().withWeight(600).withColor(color(ColorRole::onSurface)),
                        QStringLiteral("settings_picker_cell_value"), nullptr);
    m_trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return m_trailing;
}

void SettingsPickerCellBase::setChoices(QStringList texts, int selectedIndex, QString selectedText) {
    m_texts = std::move(texts);
    m_selectedIndex = selectedIndex;
    m_selectedText = std::move(selectedText);
    if (m_trailing)
        m_trailing->setText(m_selectedText);
}

kit::PickerView* SettingsPickerCellBase::openPicker() {
    kit::PickerView* picker = nullptr;
    const QStringList texts = m_texts;
    const QPointer<SettingsPickerCellBase> self(this);
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::PickerView::Source source;
            source.count = static_cast<int>(texts.size());
            source.text = [texts](int index, double) { return texts[index]; };
            source.onSelected = [self](int index) {
                if (self && self->m_onSelected)
                    self->m_onSelected(index);
            };
            kit::PickerOptions options;
            options.selectedAtIndex = m_selectedIndex;
            options.isSeparated = false;
            picker = new kit::PickerView(std::move(source), options);
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker});
            wrapper->setBarrierDismissible(true);
            return wrapper;
        },
        this);
    return picker;
}

// ---- segmented choice ----

SettingsChoicesCell::SettingsChoicesCell(std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent), m_box(new QWidget(this)), m_highlight(new QWidget(m_box)),
      m_slide(new QPropertyAnimation(m_highlight, "geometry", this)) {
    setObjectName(QStringLiteral("settings_choices_cell"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding.value_or(QMargins(24, 16, 24, 16)));
    column->setSpacing(12);
    m_title = styled(QString(), bodyStyle().withColor(color(ColorRole::onSurface)),
                     QStringLiteral("settings_choices_cell_title"), this);
    column->addWidget(m_title);
    m_box->setObjectName(QStringLiteral("settings_choices_cell_box"));
    m_box->setFixedHeight(40);
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#settings_choices_cell_box { background: %1; border-radius: 10px; }")
                             .arg(kit::cssColor(color(ColorRole::surfaceContainerHighest))));
    m_highlight->setObjectName(QStringLiteral("settings_choices_cell_highlight"));
    m_highlight->setAttribute(Qt::WA_StyledBackground);
    m_highlight->setStyleSheet(
        QStringLiteral("#settings_choices_cell_highlight { background: %1; border-radius: 10px; }")
            .arg(kit::cssColor(color(ColorRole::primary))));
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    new QHBoxLayout(m_box);
    m_box->layout()->setContentsMargins(0, 0, 0, 0);
    m_box->layout()->setSpacing(0);
    column->addWidget(m_box);
}

void SettingsChoicesCell::setSegments(const QString& title, const QStringList& texts, int selected,
                                      std::function<void(int)> onSelected) {
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_onSelected = std::move(onSelected);
    const bool sameSegments = texts.size() == m_segments.size() &&
                              std::equal(texts.begin(), texts.end(), m_segments.begin(),
                                         [](const QString& t, QPushButton* b) { return b->text() == t; });
    if (!sameSegments) {
        qDeleteAll(m_segments);
        m_segments.clear();
        for (int i = 0; i < texts.size(); ++i) {
            auto* segment = new QPushButton(texts[i], m_box);
            segment->setObjectName(QStringLiteral("settings_choices_cell_segment_%1").arg(i));
            segment->setFlat(true);
            segment->setCursor(Qt::PointingHandCursor);
            segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
            connect(segment, &QPushButton::clicked, this, [this, i] {
                if (m_onSelected)
                    m_onSelected(i);
            });
            m_box->layout()->addWidget(segment);
            m_segments.append(segment);
        }
        m_highlight->lower();
    }
    const bool moved = m_selected != selected;
    m_selected = selected;
    m_highlight->setVisible(m_selected >= 0);
    if (m_selected >= 0) {
        if (moved && m_highlight->isVisible() && m_box->width() > 0 && sameSegments) {
            m_slide->stop();
            m_slide->setStartValue(m_highlight->geometry());
            m_slide->setEndValue(highlightRect());
            m_slide->start();
        } else {
            m_highlight->setGeometry(highlightRect());
        }
    }
    styleSegments();
}

QRect SettingsChoicesCell::highlightRect() const {
    if (m_segments.isEmpty() || m_selected < 0)
        return {};
    const int width = m_box->width() / static_cast<int>(m_segments.size());
    return {m_selected * width, 0, width, m_box->height()};
}

void SettingsChoicesCell::styleSegments() {
    for (int i = 0; i < m_segments.size(); ++i) {
        const bool on = i == m_selected;
        const kit::TextStyle style =
            bodyStyle()
                .withWeight(on ? 600 : 400)
                .withColor(color(on ? ColorRole::onPrimary : ColorRole::onSurfaceVariant));
        m_segments[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; border: none; %1 }").arg(style.css()));
    }
}

void SettingsChoicesCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_slide->state() != QAbstractAnimation::Running)
        m_highlight->setGeometry(highlightRect());
}

// ---- link row ----

void setSettingsLinkLauncher(LinkLauncher launcher) {
    linkLauncher() =
        launcher ? std::move(launcher) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

SettingsLinkProviderCell::SettingsLinkProviderCell(const QString& title, std::optional<QString> icon,
                                                   std::optional<QColor> iconColor, const QString& link,
                                                   const QString& linkTitle, QWidget* parent)
    : kit::StandardListRow(title, {}, parent), m_icon(std::move(icon)), m_iconColor(std::move(iconColor)),
      m_link(link), m_linkTitle(linkTitle) {
    setObjectName(QStringLiteral("settings_link_provider_cell"));
    connect(this, &QPushButton::clicked, this, [this] { launch(); });
}

QWidget* SettingsLinkProviderCell::buildLeading(QWidget*) {
    if (!m_icon)
        return nullptr;
    auto* image = new kit::AssetImage(*m_icon, std::nullopt);
    image->setObjectName(QStringLiteral("settings_link_provider_cell_icon"));
    image->setFixedSize(24, 24);
    if (m_iconColor)
        image->setStyleSheet(QStringLiteral("color: %1;").arg(kit::cssColor(*m_iconColor)));
    return image;
}

QWidget* SettingsLinkProviderCell::buildTrailing(QWidget*) {
    return styled(m_linkTitle, bodyStyle().withColor(color(ColorRole::primary)),
                  QStringLiteral("settings_link_provider_cell_link"), nullptr);
}

void SettingsLinkProviderCell::launch() const {
    // A link that does not parse or cannot be opened does nothing, quietly.
    const QUrl url(m_link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    try {
        linkLauncher()(url);
    } catch (const std::exception& e) {
        printV(
            QStringLiteral("Cannot open the link %1: %2").arg(url.toString(), QString::fromUtf8(e.what())));
    }
}

// ---- side menu entry ----

SettingActionButton::SettingActionButton(const QString& title, const QString& image,
                                         std::function<void()> onTap, bool isLastTile, const QString& key,
                                         QWidget* parent)
    : QPushButton(parent), m_isLastTile(isLastTile) {
    setObjectName(key.isEmpty() ? QStringLiteral("setting_action_button") : key);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(isLastTile ? 64 : 56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, isLastTile ? 12 : 0, 24, 0);
    row->setSpacing(16);
    auto* icon = new kit::AssetImage(image, ColorRole::primary, this);
    icon->setObjectName(QStringLiteral("setting_action_button_image"));
    icon->setFixedSize(16, 16);
    row->addWidget(icon, 0, isLastTile ? Qt::AlignTop : Qt::AlignVCenter);
    auto* label =
        styled(title, bodyStyle().withSize(16).withWeight(800).withColor(color(ColorRole::onSurface)),
               QStringLiteral("setting_action_button_title"), this);
    row->addWidget(label, 1, isLastTile ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignVCenter | Qt::AlignLeft);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

} // namespace qv
