#include "ui/new/settings/education_page.h"

#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/heading_label.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

namespace {

constexpr int kRadius = 30;
constexpr int kSwipe = 40;

class Dot : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
    void setCurrent(bool current) {
        m_current = current;
        setProperty("current", current);
        update();
    }
    bool isCurrent() const { return m_current; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_current ? themeColor(kit::ColorRole::primary)
                             : roleOrSurface(kit::ColorRole::surfaceContainerHighest));
        p.drawEllipse(rect());
    }

private:
    bool m_current = false;
};

} // namespace

QWidget* educationSlide(const QList<QWidget*>& children, bool spreadOut) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("education_slide"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 8, 28, 8);
    column->setSpacing(0);
    if (!spreadOut)
        column->addStretch();
    for (int i = 0; i < children.size(); ++i) {
        column->addWidget(children[i]);
        if (spreadOut && i + 1 < children.size()) {
            column->addSpacing(24);
            column->addStretch();
        }
    }
    if (!spreadOut)
        column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

EducationPage::EducationPage(EducationContent content, std::shared_ptr<SettingsStore> settingsStore,
                             QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_settingsStore(std::move(settingsStore)) {
    setObjectName(QStringLiteral("education_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(8);
    kit::QovaImageOptions iconOptions;
    iconOptions.width = 24;
    iconOptions.height = 24;
    auto* icon = new kit::QovaImageWidget(QStringLiteral("assets/new-ui/settings_row_icons/accounts.svg"),
                                          iconOptions, this);
    icon->setFixedSize(24, 24);
    header->addWidget(icon);
    auto* title = new HeadingLabel(m_content.title, this);
    title->setObjectName(QStringLiteral("education_title"));
    const kit::TextStyle style = kit::ThemeX::current().textStyle(kit::TextSlot::headlineMedium);
    title->setFont(kitFont(style.size, style.weight));
    header->addWidget(title, 1);
    ModernButtonOptions close;
    close.icon = KitIcon::close();
    close.semanticLabel = S::current().close();
    close.onPressed = [this] { complete(); };
    auto* closeButton = new ModernButton(36, close, this);
    closeButton->setObjectName(QStringLiteral("education_close_button"));
    header->addWidget(closeButton);
    column->addLayout(header);

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("education_pages"));
    m_viewport->installEventFilter(this);
    // On the desktop the arrow keys turn the pages as a swipe does, wherever the focus is in the sheet.
    for (const auto& [key, step] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_Left, -1}}) {
        auto* turn = new QShortcut(QKeySequence(key), this);
        turn->setContext(Qt::WidgetWithChildrenShortcut);
        connect(turn, &QShortcut::activated, this, [this, step = step] { showPage(m_currentPage + step); });
    }
    m_strip = new QWidget(m_viewport);
    for (std::size_t i = 0; i < m_content.slides.size(); ++i) {
        QWidget* slide = m_content.slides[i]();
        slide->setParent(m_strip);
        slide->installEventFilter(this);
        for (QWidget* inner : slide->findChildren<QWidget*>())
            inner->installEventFilter(this);
        m_slides.push_back(slide);
    }
    // A sheet is as tall as its content: the slides ask for the room of the tallest.
    int tallest = 0;
    for (QWidget* slide : m_slides) {
        auto* scroll = qobject_cast<QScrollArea*>(slide);
        QWidget* content = scroll && scroll->widget() ? scroll->widget() : slide;
        tallest = std::max(tallest, content->sizeHint().height());
    }
    m_viewport->setMinimumHeight(std::clamp(tallest, 240, 520));
    column->addWidget(m_viewport, 1);

    m_dotsRow = new QWidget(this);
    m_dotsRow->setObjectName(QStringLiteral("education_progress"));
    auto* dots = new QHBoxLayout(m_dotsRow);
    dots->setContentsMargins(0, 0, 0, 0);
    dots->setSpacing(0);
    dots->addStretch();
    for (std::size_t i = 0; i < m_slides.size(); ++i) {
        auto* dot = new Dot(m_dotsRow);
        dot->setObjectName(QStringLiteral("education-dot-%1").arg(i));
        dots->addSpacing(4);
        dots->addWidget(dot);
        dots->addSpacing(4);
        m_dots.push_back(dot);
    }
    dots->addStretch();
    column->addWidget(m_dotsRow);
    column->addSpacing(24);
    m_button = new NewPrimaryButton(
        QString(), themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary),
        [this] { continueStep(); }, this);
    m_button->setObjectName(QStringLiteral("education_continue_button"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(18, 0, 18, 0);
    buttonRow->addWidget(m_button);
    column->addLayout(buttonRow);
    column->addSpacing(12);

    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { placeStrip(value.toReal()); });
    pageChanged(0);
}

bool EducationPage::isDismissed(const SettingsStore& settingsStore) {
    return settingsStore.isEducationDismissed();
}

ModalSheet* EducationPage::show(QWidget* context, EducationContent content,
                                std::shared_ptr<SettingsStore> settingsStore,
                                std::function<void()> onClosed) {
    ModalSheet* sheet = showModalSheet(
        context, [&](ModalSheet&) { return new EducationPage(std::move(content), settingsStore); }, true);
    if (!sheet)
        return nullptr;
    // Dragged down, tapped outside or closed by a button: seen all the same.
    QObject::connect(sheet, &QObject::destroyed, [settingsStore, onClosed = std::move(onClosed)] {
        settingsStore->dismissEducation();
        if (onClosed)
            onClosed();
    });
    return sheet;
}

void EducationPage::showPage(int index) {
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == m_currentPage && m_animation->state() != QAbstractAnimation::Running)
        return;
    m_animation->stop();
    m_animation->setDuration(animationMs(kPageMs));
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(qreal(index));
    pageChanged(index);
    if (m_animation->duration() == 0)
        placeStrip(index);
    else
        m_animation->start();
}

void EducationPage::pageChanged(int index) {
    m_currentPage = index;
    for (std::size_t i = 0; i < m_dots.size(); ++i)
        static_cast<Dot*>(m_dots[i])->setCurrent(int(i) == index);
    const int total = pageCount();
    if (m_content.progressLabel)
        m_dotsRow->setAccessibleName(m_content.progressLabel(index + 1, total));
    m_button->setText(index + 1 == total ? m_content.completionLabel : S::current().continue_text());
    m_button->update();
}

void EducationPage::continueStep() {
    if (m_currentPage + 1 == pageCount())
        complete();
    else
        showPage(m_currentPage + 1);
}

void EducationPage::complete() {
    // A second press (close or the last button) must not close anything else.
    if (m_isCompleted)
        return;
    m_isCompleted = true;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<kit::ModalOverlay*>(w)) {
            overlay->reject();
            return;
        }
    }
    popPageOf(this);
}

void EducationPage::placeStrip(qreal offset) {
    m_offset = offset;
    const QSize page = m_viewport->size();
    m_strip->setGeometry(int(-offset * page.width()), 0, page.width() * std::max(1, pageCount()),
                         page.height());
    for (std::size_t i = 0; i < m_slides.size(); ++i)
        m_slides[i]->setGeometry(int(i) * page.width(), 0, page.width(), page.height());
}

void EducationPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeStrip(m_offset);
}

void EducationPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + kRadius);
    path.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
    path.lineTo(r.right() - kRadius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    p.fillPath(path, themeColor(kit::ColorRole::surface));
}

bool EducationPage::eventFilter(QObject* watched, QEvent* event) {
    // A horizontal drag over the slides turns the page.
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragStartX = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x();
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragStartX >= 0) {
        const int dx = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x() - m_dragStartX;
        m_dragStartX = -1;
        if (dx <= -kSwipe)
            showPage(m_currentPage + 1);
        else if (dx >= kSwipe)
            showPage(m_currentPage - 1);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::newui
