#include "ui/classic/kit/bottom_sheet.h"

#include "l10n/texts.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::kit {

namespace {

QLabel* styledLabel(const QString& text, TextSlot slot, int size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", textSlotName(slot));
    label->setProperty("textSize", QString::number(size));
    label->setProperty("textWeight", QString::number(weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

BottomSheetOptions titledOptions(const QString& titleText) {
    BottomSheetOptions options;
    options.titleText = titleText;
    return options;
}

QWidget* padded(QWidget* child, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->addWidget(child);
    return box;
}

} // namespace

QString footerTypeToString(FooterType type) {
    switch (type) {
    case FooterType::none:
        return QStringLiteral("FooterType.none");
    case FooterType::slideActionButton:
        return QStringLiteral("FooterType.slideActionButton");
    case FooterType::singleActionButton:
        return QStringLiteral("FooterType.singleActionButton");
    case FooterType::doubleActionButton:
        break;
    }
    return QStringLiteral("FooterType.doubleActionButton");
}

BaseBottomSheet::BaseBottomSheet(BottomSheetOptions options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)), m_column(new QVBoxLayout(this)) {
    setMaximumHeight(m_options.maxHeight);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addSpacing(12);
    auto* handle = new QLabel(this);
    handle->setObjectName(QStringLiteral("sheet_drag_handle"));
    handle->setFixedSize(64, 5);
    m_column->addWidget(handle, 0, Qt::AlignHCenter);
    m_column->addSpacing(20);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->addStretch();
    if (!m_options.titleIconPath.isEmpty()) {
        auto* icon = new AssetImage(m_options.titleIconPath, std::nullopt, this);
        icon->setObjectName(QStringLiteral("sheet_title_icon"));
        icon->setFixedSize(24, 24);
        titleRow->addWidget(icon);
        titleRow->addSpacing(6);
    }
    auto* title = styledLabel(m_options.titleText, TextSlot::titleLarge, 20, 600, this);
    title->setObjectName(QStringLiteral("sheet_title"));
    title->setWordWrap(false);
    titleRow->addWidget(title);
    titleRow->addStretch();
    m_column->addLayout(titleRow);
    m_column->addSpacing(13);
}

void BaseBottomSheet::setContent(QWidget* content) {
    m_content = content;
    m_column->addWidget(content);
    m_footer = buildFooter();
    if (m_footer)
        m_column->addWidget(m_footer);
}

QWidget* BaseBottomSheet::buildFooter() {
    const BottomSheetOptions& o = m_options;
    switch (o.footerType) {
    case FooterType::none:
        return nullptr;
    case FooterType::slideActionButton: {
        auto complete = o.onSlideActionComplete ? o.onSlideActionComplete : [] {};
        auto* slide = new StandardSlideButton(o.slideActionButtonText,
                                              o.accessibleNavigationModeSlideActionButtonText, complete);
        slide->setObjectName(QStringLiteral("base_bottom_sheet_widget_standard_slide_button_key"));
        slide->setDisabledState(!o.isSlideActionEnabled);
        return padded(slide, 40, 12, 40, 24);
    }
    case FooterType::singleActionButton: {
        auto* button =
            new LoadingPrimaryButton(o.singleActionButtonText, ColorRole::primary, ColorRole::onPrimary);
        if (!o.singleActionButtonKey.isEmpty())
            button->setObjectName(o.singleActionButtonKey);
        button->setAction(o.onSingleActionButtonPressed ? o.onSingleActionButtonPressed : [] {});
        // Centred: on a sheet wider than the button's 400 it would otherwise cling to the left.
        return padded(ResponsiveLayoutUtil::centredRow(button, 400), 16, 12, 16, 24);
    }
    case FooterType::doubleActionButton:
        break;
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 24);
    layout->setSpacing(12);
    auto* left = new PrimaryButton(o.doubleActionLeftButtonText, ColorRole::surfaceContainer,
                                   ColorRole::onSecondaryContainer);
    auto* right = new PrimaryButton(o.doubleActionRightButtonText, ColorRole::primary, ColorRole::onPrimary);
    if (!o.leftActionButtonKey.isEmpty())
        left->setObjectName(o.leftActionButtonKey);
    if (!o.rightActionButtonKey.isEmpty())
        right->setObjectName(o.rightActionButtonKey);
    left->setAction(o.onLeftActionButtonPressed);
    right->setAction(o.onRightActionButtonPressed);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return row;
}

namespace {

class BottomSheetOverlay : public ModalOverlay {
public:
    BottomSheetOverlay(QWidget* window, BaseBottomSheet* sheet, bool dismissible)
        : ModalOverlay(window, dismissible), m_sheet(sheet) {
        sheet->setParent(this);
        setPanel(sheet);
    }

    QRect finalGeometry() const {
        const int height = std::min({m_sheet->sizeHint().height(), m_sheet->maximumHeight(), this->height()});
        return QRect(0, this->height() - height, width(), height);
    }

protected:
    void showEvent(QShowEvent* event) override {
        ModalOverlay::showEvent(event);
        const QRect end = finalGeometry();
        m_sheet->setGeometry(end.translated(0, end.height()));
        auto* slide = new QPropertyAnimation(m_sheet, "pos", this);
        slide->setDuration(200);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(m_sheet->pos());
        slide->setEndValue(end.topLeft());
        // The sheet's own layout may settle during the slide; land on its final size.
        connect(slide, &QPropertyAnimation::finished, this,
                [this] { m_sheet->setGeometry(finalGeometry()); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
    void resizeEvent(QResizeEvent* event) override {
        ModalOverlay::resizeEvent(event);
        if (isVisible())
            m_sheet->setGeometry(finalGeometry());
    }

private:
    BaseBottomSheet* m_sheet;
};

} // namespace

ModalOverlay* showBottomSheet(BaseBottomSheet* sheet, QWidget* context, bool isDismissible) {
    if (!context || !context->window() || !context->window()->isVisible()) {
        delete sheet;
        return nullptr;
    }
    auto* overlay = new BottomSheetOverlay(context->window(), sheet, isDismissible);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    overlay->setOpenedFrom(context);
    overlay->open();
    return overlay;
}

void closeBottomSheet(BaseBottomSheet* sheet) {
    if (auto* overlay = sheet ? qobject_cast<ModalOverlay*>(sheet->parentWidget()) : nullptr)
        overlay->reject();
}

InfoBottomSheet::InfoBottomSheet(const QString& contentImage, BottomSheetOptions frame, Options options,
                                 QWidget* parent)
    : BaseBottomSheet(std::move(frame), parent) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* area = new QWidget;
    area->setFixedHeight(options.height);
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(0);
    auto* image = new AssetImage(contentImage, options.contentImageColor, area);
    image->setObjectName(QStringLiteral("info_sheet_image"));
    areaColumn->addWidget(image, 4);
    areaColumn->addSpacing(24);
    if (!options.content.isEmpty()) {
        auto* textRow = new QHBoxLayout;
        auto* text = styledLabel(options.content, TextSlot::bodyMedium, 16, 500, area);
        text->setObjectName(QStringLiteral("info_sheet_content"));
        text->setProperty("foregroundRole", colorRoleName(ColorRole::onSurfaceVariant));
        textRow->addStretch(2);
        textRow->addWidget(text, 6);
        textRow->addStretch(2);
        areaColumn->addLayout(textRow, 2);
    }
    column->addWidget(area);
    if (options.showDisclaimerText) {
        auto* line = new QLabel(body);
        line->setObjectName(QStringLiteral("info_sheet_disclaimer"));
        line->setTextFormat(Qt::RichText);
        line->setAlignment(Qt::AlignCenter);
        line->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
        line->setText(
            tr("By continuing you agree to this ") +
            QStringLiteral("<a href=\"disclaimer\" style=\"font-weight:700; text-decoration:underline; "
                           "color:inherit\">%1</a>")
                .arg(tr("disclaimer")));
        connect(line, &QLabel::linkActivated, this, [tapped = options.onDisclaimerTapped](const QString&) {
            if (tapped)
                tapped();
        });
        column->addSpacing(20);
        column->addWidget(line);
        column->addSpacing(10);
    }
    setContent(body);
}

InfoStepsBottomSheet::InfoStepsBottomSheet(const QString& titleText, const QList<InfoStep>& steps,
                                           std::function<void()> onClose, QWidget* parent)
    : BaseBottomSheet(titledOptions(titleText), parent) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto* card = new QFrame(body);
        card->setObjectName(QStringLiteral("info_step_card"));
        card->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
        card->setStyleSheet(QStringLiteral("QFrame#info_step_card { border-radius: 15px; }"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto* icon = new AssetImage(steps[i].iconPath, ColorRole::onSurfaceVariant, card);
        icon->setFixedSize(24, 24);
        row->addWidget(icon);
        auto* text = new QLabel(steps[i].text, card);
        text->setWordWrap(true);
        text->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
        row->addWidget(text, 1);
        column->addWidget(card);
        if (i + 1 < steps.size()) {
            auto* connector = new QFrame(body);
            connector->setObjectName(QStringLiteral("info_step_connector"));
            connector->setFixedSize(5, 10);
            connector->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
            column->addWidget(connector, 0, Qt::AlignHCenter);
        }
    }
    auto* close = new PrimaryButton(S::current().close(), ColorRole::primary, ColorRole::onPrimary);
    close->setObjectName(QStringLiteral("info_steps_close_button"));
    close->setAction(std::move(onClose));
    auto* outer = new QWidget;
    auto* outerColumn = new QVBoxLayout(outer);
    outerColumn->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    outerColumn->addWidget(scroll);
    // Centred as the single-action footer is: wider than 400 it would cling to the left.
    outerColumn->addWidget(padded(ResponsiveLayoutUtil::centredRow(close, 400), 16, 16, 16, 16));
    setContent(outer);
}

LoadingBottomSheet::LoadingBottomSheet(const QString& titleText, QWidget* parent)
    : BaseBottomSheet(titledOptions(titleText), parent) {
    auto* area = new QWidget;
    area->setFixedHeight(300);
    auto* layout = new QVBoxLayout(area);
    layout->addWidget(new BusyIndicator(area), 0, Qt::AlignCenter);
    setContent(area);
}

TooltipSheet::TooltipSheet(const QString& tooltipText, BottomSheetOptions frame, QWidget* parent)
    : BaseBottomSheet(std::move(frame), parent) {
    auto* text = styledLabel(tooltipText, TextSlot::bodyMedium, 16, 500, nullptr);
    text->setObjectName(QStringLiteral("tooltip_text"));
    text->setProperty("foregroundRole", colorRoleName(ColorRole::onSurfaceVariant));
    text->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
    text->setContentsMargins(12, 12, 12, 12);
    setContent(padded(text, 12, 12, 12, 12));
}

} // namespace qv::kit
