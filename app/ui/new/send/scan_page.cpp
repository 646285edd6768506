#include "ui/new/send/scan_page.h"

#include "core_services/native_utils.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/clippers.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/mobile_scanner.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/send/fade.h"
#include "ui/new/send/send_inputs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace qv::newui {

namespace {

constexpr qreal kPi = std::numbers::pi;
constexpr int kTopBarHeight = 72;
constexpr int kCodeBoxHeight = 52;

// A controller call whose failure only goes to the log: the scanner view shows a failed camera itself.
void runDetached(QCoro::Task<> task, const char* what) {
    [](QCoro::Task<> t, const char* name) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            printV(QStringLiteral("Scanner %1 failed: %2")
                       .arg(QLatin1String(name), QString::fromUtf8(e.what())));
        }
    }(std::move(task), what);
}

// The veil over the camera picture: black (white under the screen light) at alpha 153.
class ScanTint : public QWidget {
public:
    explicit ScanTint(std::function<bool()> light, QWidget* parent)
        : QWidget(parent), m_light(std::move(light)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_light() ? QColor(255, 255, 255, 153) : QColor(0, 0, 0, 153));
    }

private:
    std::function<bool()> m_light;
};

// The white 4-point border of the camera window.
class ScanWindowFrame : public QWidget {
public:
    explicit ScanWindowFrame(std::function<qreal()> radius, QWidget* parent)
        : QWidget(parent), m_radius(std::move(radius)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        const qreal r = std::min(m_radius(), box.width() / 2);
        p.drawRoundedRect(box, r, r);
    }

private:
    std::function<qreal()> m_radius;
};

// A tap on the overlay leaves manual input.
class ScanOverlay : public QWidget {
public:
    ScanOverlay(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent*) override { m_onTap(); }

private:
    std::function<void()> m_onTap;
};

Navigator* navigatorAbove(const QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

QString errorDialogContent() {
    return S::current().error_dialog_content();
}

} // namespace

// ---- URQrProgress ----

URQrProgress URQrProgress::of(const qvcommon::ur::URDecoder& decoder) {
    URQrProgress progress;
    progress.expectedPartCount = decoder.expectedPartCount().value_or(0);
    progress.processedPartsCount = decoder.fountainDecoder().processedPartsCount();
    progress.receivedPartIndexes = decoder.fountainDecoder().receivedPartIndexes();
    return progress;
}

// ---- SegmentedCircularProgress ----

std::vector<SegmentedCircularProgress::Arc> SegmentedCircularProgress::arcs(const URQrProgress& progress) {
    std::vector<Arc> out;
    const std::size_t count = progress.expectedPartCount;
    if (count == 0)
        return out;
    const qreal sweep = (2 * kPi - kGap * static_cast<qreal>(count)) / static_cast<qreal>(count);
    qreal start = -kPi / 2 + kGap / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const bool active =
            std::find(progress.receivedPartIndexes.begin(), progress.receivedPartIndexes.end(),
                      static_cast<std::uint32_t>(i)) != progress.receivedPartIndexes.end();
        out.push_back({start, sweep, active});
        start += sweep + kGap;
    }
    return out;
}

SegmentedCircularProgress::SegmentedCircularProgress(QColor active, QColor inactive, qreal diameter,
                                                     QWidget* parent)
    : QWidget(parent), m_active(active), m_inactive(inactive), m_diameter(diameter) {
    setObjectName(QStringLiteral("scan_page_progress_ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(qCeil(diameter), qCeil(diameter));
}

void SegmentedCircularProgress::setProgress(URQrProgress progress) {
    const bool changed = progress.processedPartsCount != m_progress.processedPartsCount ||
                         progress.expectedPartCount != m_progress.expectedPartCount;
    m_progress = std::move(progress);
    if (changed)
        update();
}

void SegmentedCircularProgress::setDiameter(qreal diameter) {
    if (qFuzzyCompare(diameter, m_diameter))
        return;
    m_diameter = diameter;
    setFixedSize(qCeil(diameter), qCeil(diameter));
    update();
}

void SegmentedCircularProgress::paintEvent(QPaintEvent*) {
    ++m_repaints;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box =
        QRectF(0, 0, m_diameter, m_diameter).adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    for (const Arc& arc : arcs(m_progress)) {
        p.setPen(QPen(arc.active ? m_active : m_inactive, kStroke, Qt::SolidLine, Qt::FlatCap));
        // Qt counts angles anticlockwise in sixteenths of a degree; the arcs run clockwise.
        const auto sixteenths = [](qreal radians) { return qRound(-radians * 180 / kPi * 16); };
        p.drawArc(box, sixteenths(arc.start), sixteenths(arc.sweep));
    }
}

// ---- ScanPageButton ----

ScanPageButton::ScanPageButton(std::function<void()> action, QString iconPath, std::optional<QString> text,
                               std::optional<QString> semanticLabel, QColor background, QColor foreground,
                               QWidget* parent)
    : QAbstractButton(parent), m_iconPath(std::move(iconPath)), m_text(std::move(text)),
      m_background(background), m_foreground(foreground) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setAccessibleName(semanticLabel.value_or(m_text.value_or(QString())));
    if (m_text)
        setText(*m_text);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    setFixedSize(sizeHint());
}

void ScanPageButton::setIcon(QString iconPath, QString semanticLabel) {
    m_iconPath = std::move(iconPath);
    setAccessibleName(semanticLabel);
    update();
}

void ScanPageButton::setLabels(std::optional<QString> text, std::optional<QString> semanticLabel) {
    m_text = std::move(text);
    setAccessibleName(semanticLabel.value_or(m_text.value_or(QString())));
    setText(m_text.value_or(QString()));
    setFixedSize(sizeHint());
    update();
}

void ScanPageButton::setColors(QColor background, QColor foreground) {
    m_background = background;
    m_foreground = foreground;
    update();
}

QSize ScanPageButton::sizeHint() const {
    if (!m_text)
        return {52, 52};
    const QFontMetrics metrics(kitFont(16, QFont::Medium));
    return {16 + 28 + 8 + metrics.horizontalAdvance(*m_text) + 20, 52};
}

void ScanPageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? withAlpha(m_background, std::min(255, m_background.alpha() * 2)) : m_background);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(m_foreground, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
    const qreal iconX = m_text ? 16 : (width() - 28) / 2.0;
    paintTintedSvg(p, m_iconPath, QRectF(iconX, (height() - 28) / 2.0, 28, 28), m_foreground);
    if (m_text) {
        p.setPen(m_foreground);
        p.setFont(kitFont(16, QFont::Medium));
        p.drawText(QRectF(iconX + 28 + 8, 0, width() - iconX - 36, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, *m_text);
    }
}

// ---- ScanPageNetworkList ----

ScanPageNetworkList::ScanPageNetworkList(int networkCount, std::function<void()> onBack, UrlOpener openUrl,
                                         QWidget* parent)
    : QWidget(parent), m_networkCount(networkCount), m_onBack(std::move(onBack)),
      m_openUrl(std::move(openUrl)) {
    setObjectName(QStringLiteral("scan_page_network_list"));
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    build();
}

void ScanPageNetworkList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

void ScanPageNetworkList::build() {
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    QWidget* const sheet = m_content;
    const int networkCount = m_networkCount;
    const UrlOpener openUrl = m_openUrl;
    const S& s = S::current();
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = s.seed_alert_back();
    bar.onLeadingPressed = [this] {
        if (m_onBack)
            m_onBack();
    };
    column->addWidget(new ModalTopBar(s.compatible_services(), bar, sheet));

    auto* image = assetIcon(QStringLiteral("assets/new-ui/scan_service.svg"), 75,
                            themeColor(kit::ColorRole::primary), sheet);
    image->setObjectName(QStringLiteral("scan_page_help_image"));
    column->addWidget(image, 0, Qt::AlignHCenter);
    auto* desc =
        kitLabel(s.compatible_services_desc(), 14, QFont::Normal, themeColor(kit::ColorRole::onSurface),
                 QStringLiteral("scan_page_help_description"), sheet);
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignHCenter);
    auto* descRow = new QHBoxLayout;
    descRow->setContentsMargins(24, 0, 24, 0);
    descRow->addWidget(desc);
    column->addLayout(descRow);

    const QColor iconColor = themeColor(kit::ColorRole::onSurfaceVariant);
    auto row = [&](const QString& key, const QString& label, std::optional<QString> subtitle,
                   const QString& icon) {
        kit::ListItemRegularRow item;
        item.key = key;
        item.label = label;
        item.subtitle = std::move(subtitle);
        item.leadingIconPath = icon;
        item.leadingIconRole = kit::ColorRole::onSurfaceVariant;
        item.showArrow = false;
        return item;
    };
    auto link = [&](kit::ListItemRegularRow item, const QUrl& url) {
        item.trailingView = [iconColor](QWidget* p) {
            QWidget* icon = assetIcon(QStringLiteral("assets/new-ui/external_link.svg"), 18, iconColor, p);
            icon->setAccessibleName(S::current().opens_in_browser());
            return icon;
        };
        item.onTap = [openUrl, url] { openUrl(url); };
        return item;
    };
    kit::NewListSections::Sections sections{
        {QStringLiteral("base"),
         {row(QStringLiteral("addrs"), s.crypto_addresses(),
              QStringLiteral("%1 %2").arg(networkCount).arg(s.networks()),
              QStringLiteral("assets/new-ui/navbar/wallets.svg")),
          row(QStringLiteral("invoices"), s.payment_invoices(), std::nullopt,
              QStringLiteral("assets/new-ui/payment_invoices.svg")),
          row(QStringLiteral("contacts"), s.contacts(), std::nullopt,
              QStringLiteral("assets/new-ui/navbar/contacts.svg")),
          row(QStringLiteral("nodes"), s.nodes(), std::nullopt,
              QStringLiteral("assets/new-ui/node_minimal.svg"))}},
        {QStringLiteral("extra"),
         {link(row(QStringLiteral("wc"), s.walletConnect(), s.wc_desc(),
                   QStringLiteral("assets/new-ui/wc_min.svg")),
               QUrl(QStringLiteral("https://walletconnect.network"))),
          link(row(QStringLiteral("ocp"), QStringLiteral("OpenCryptoPay"), s.ocp_desc(),
                   QStringLiteral("assets/new-ui/ocp_min.svg")),
               QUrl(QStringLiteral("https://opencryptopay.io")))}}};
    auto* list = new kit::NewListSections(sections, {}, {}, false, sheet);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(16, 0, 16, 0);
    listRow->addWidget(list);
    column->addLayout(listRow);
}

// ---- ScanPage ----

ScanPage::ScanPage(ScanPageArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)),
      m_controller(m_args.controller ? m_args.controller : MobileScannerController::create()) {
    setObjectName(QStringLiteral("scan_page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    channels::TextureRegistry* textures = m_args.textures ? m_args.textures : appTextureRegistry();
    m_textures = textures;
    QPointer<ScanPage> self(this);
    m_camera = new kit::MobileScanner(
        m_controller,
        [self](const BarcodeCapture& capture) {
            if (self)
                self->handleBarcode(capture);
        },
        textures, this);
    m_camera->setObjectName(QStringLiteral("scan_page_camera"));

    m_overlay = new ScanOverlay([this] { setManualInput(false); }, this);
    m_overlay->setObjectName(QStringLiteral("scan_page_overlay"));
    // The veil: the camera picture again, blurred, under the tint; the clipper cuts the window out of it.
    m_veil = new QWidget;
    m_veil->setObjectName(QStringLiteral("scan_page_veil"));
    m_tint = new ScanTint([this] { return m_screenLight; }, m_veil);
    m_hole = new kit::HoleClipper(m_veil, 0, 0, 0, m_overlay);

    m_frame = new ScanWindowFrame([this] { return windowRadius(); }, this);
    m_frame->setObjectName(QStringLiteral("scan_page_window_frame"));

    m_ring = new SegmentedCircularProgress(themeColor(kit::ColorRole::primary), QColor(255, 255, 255, 102),
                                           100, this);
    m_ring->hide();
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("scan_page_part_counter"));
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setFont(kitFont(45, QFont::Medium));
    m_counter->hide();

    // Top bar: back and title at the leading edge, camera switch and flash at the trailing one.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("scan_page_top_bar"));
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(16, 18, 16, 18);
    bar->setSpacing(12);
    makeBackButton();
    m_title =
        kitLabel(QString(), 18, QFont::DemiBold, Qt::white, QStringLiteral("scan_page_title"), m_topBar);
    bar->addWidget(m_title);
    bar->addStretch();
    m_trailing = new QWidget(m_topBar);
    auto* trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    m_switchCamera =
        new ScanPageButton([this] { switchCamera(); }, QStringLiteral("assets/new-ui/camera_flip.svg"),
                           std::nullopt, QString(), QColor(255, 255, 255, 40), Qt::white, m_trailing);
    m_switchCamera->setObjectName(QStringLiteral("scan_page_switch_camera"));
    m_switchCamera->setFixedSize(40, 40);
    trailing->addWidget(m_switchCamera);
    m_flash = new ScanPageButton([this] { toggleFlash(); }, QStringLiteral("assets/new-ui/flash.svg"),
                                 std::nullopt, QString(), QColor(255, 255, 255, 40), Qt::white, m_trailing);
    m_flash->setObjectName(QStringLiteral("scan_page_flash"));
    m_flash->setFixedSize(40, 40);
    trailing->addWidget(m_flash);
    bar->addWidget(m_trailing);

    // The code field for manual input.
    m_codeBox = new QFrame(this);
    m_codeBox->setObjectName(QStringLiteral("scan_page_code_box"));
    m_codeBox->setStyleSheet(QStringLiteral("#scan_page_code_box { background: %1; border-radius: 16px; }")
                                 .arg(themeColor(kit::ColorRole::surfaceContainer).name(QColor::HexArgb)));
    auto* codeRow = new QHBoxLayout(m_codeBox);
    codeRow->setContentsMargins(16, 4, 8, 4);
    m_code = new QLineEdit(m_codeBox);
    m_code->setObjectName(QStringLiteral("scan_page_code_field"));
    m_code->setFrame(false);
    m_code->setFont(kitFont(16, QFont::Normal));
    m_code->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(themeColor(kit::ColorRole::onSurface).name()));
    connect(m_code, &QLineEdit::returnPressed, this, [this] { submitCode(); });
    codeRow->addWidget(m_code, 1);
    m_paste = new FloatingIconButton(
        QStringLiteral("assets/new-ui/paste.svg"), [this] { pasteCode(); }, QString(), m_codeBox);
    m_paste->setObjectName(QStringLiteral("scan_page_paste"));
    codeRow->addWidget(m_paste);
    m_codeBox->hide();

    // The buttons under the window.
    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(QStringLiteral("scan_page_buttons"));
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    if (m_args.showManualInput) {
        m_manualButton = new ScanPageButton(
            [this] {
                setManualInput(true);
                QTimer::singleShot(animationMs(kFadeMs), m_code, [this] {
                    if (m_manualInput)
                        m_code->setFocus(Qt::OtherFocusReason);
                });
            },
            QStringLiteral("assets/new-ui/pencil.svg"), QString(), std::nullopt, QColor(255, 255, 255, 40),
            Qt::white, m_buttonRow);
        m_manualButton->setObjectName(QStringLiteral("scan_page_manual_input"));
        buttons->addWidget(m_manualButton);
    }
    if (m_args.showHelp) {
        m_helpButton =
            new ScanPageButton([this] { openHelp(); }, QStringLiteral("assets/new-ui/question.svg"),
                               std::nullopt, QString(), QColor(255, 255, 255, 40), Qt::white, m_buttonRow);
        m_helpButton->setObjectName(QStringLiteral("scan_page_help"));
        buttons->addWidget(m_helpButton);
    }
    m_buttonRow->setVisible(m_manualButton || m_helpButton);
    retranslate();

    // The corner grows from square to 24 as the page opens, then to a circle with the first part.
    m_corner = new QVariantAnimation(this);
    m_corner->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_corner, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_corners = value.toReal();
        place();
    });

    m_controllerListener = m_controller->addListener([self] {
        if (!self)
            return;
        self->m_availableCameras = self->m_controller->value().availableCameras.value_or(0);
        self->rebuild();
    });
    m_availableCameras = m_controller->value().availableCameras.value_or(0);
    rebuild();
    animateCorners(1);
}

ScanPage::~ScanPage() {
    m_controller->removeListener(m_controllerListener);
    if (m_helpSheet)
        delete m_helpSheet;
    // The camera view stops the scanner as it goes; the page's own controller is then released.
    delete m_camera;
    m_camera = nullptr;
    if (!m_args.controller)
        runDetached(m_controller->dispose(), "dispose");
}

// Its colours follow the screen light, so it is made again when that changes.
void ScanPage::makeBackButton() {
    ModernButtonOptions back;
    back.icon = KitIcon::backIos();
    back.onPressed = [this] { goBack(); };
    back.semanticLabel = S::current().seed_alert_back();
    back.iconColor = chromeForeground();
    back.backgroundColor = chromeBackground();
    auto* button = new ModernButton(36, back, m_topBar);
    button->setObjectName(QStringLiteral("scan_page_back"));
    auto* bar = static_cast<QHBoxLayout*>(m_topBar->layout());
    if (m_back) {
        const bool focused = m_back->hasFocus();
        delete bar->replaceWidget(m_back, button);
        delete m_back;
        if (focused)
            button->setFocus();
    } else {
        bar->insertWidget(0, button);
    }
    m_back = button;
}

qreal ScanPage::windowSide() const {
    // The design's 80% of the width, kept clear of the top bar and the buttons in a wide window.
    const qreal byWidth = 0.8 * width();
    const qreal byHeight = height() - 2.0 * (kButtonRowBottom + 64);
    return std::max<qreal>(120, std::min(byWidth, byHeight));
}

bool ScanPage::collecting() const {
    return m_decoder.fountainDecoder().processedPartsCount() > 0;
}

QColor ScanPage::chromeForeground() const {
    return m_screenLight ? Qt::black : Qt::white;
}

QColor ScanPage::chromeBackground() const {
    return m_screenLight ? QColor(0, 0, 0, 40) : QColor(255, 255, 255, 40);
}

qreal ScanPage::windowRadius() const {
    const qreal circle = windowSide() / 2;
    if (m_corners <= 1)
        return std::min(circle, m_corners * kWindowRadius);
    return std::min(circle, kWindowRadius + (m_corners - 1) * (circle - kWindowRadius));
}

void ScanPage::animateCorners(qreal to) {
    m_corner->stop();
    const int duration = animationMs(kCornerMs);
    if (duration == 0) {
        m_corners = to;
        place();
        return;
    }
    m_corner->setDuration(duration);
    m_corner->setStartValue(m_corners);
    m_corner->setEndValue(to);
    m_corner->start();
}

void ScanPage::rebuild() {
    const bool manual = m_manualInput;
    const bool parts = collecting();
    const MobileScannerState& state = m_controller->value();

    fadeTo(m_frame, !manual && !parts, kFadeMs);
    fadeTo(m_trailing, !manual, kFadeMs);
    fadeTo(m_codeBox, manual, kFadeMs);
    m_code->setEnabled(manual);
    if (m_manualButton || m_helpButton)
        fadeTo(m_buttonRow, !manual, kFadeMs);
    fadeTo(m_ring, parts, kProgressFadeMs);
    fadeTo(m_counter, parts, kProgressFadeMs);

    m_switchCamera->setVisible(m_availableCameras > 1);
    const bool lit = state.torchState == TorchState::on || m_screenLight;
    m_flash->setIcon(lit ? QStringLiteral("assets/new-ui/flash_off.svg")
                         : QStringLiteral("assets/new-ui/flash.svg"),
                     lit ? S::current().turn_flash_off() : S::current().turn_flash_on());
    if (m_back->iconColor() != chromeForeground())
        makeBackButton();

    for (ScanPageButton* b : {m_switchCamera, m_flash, m_manualButton, m_helpButton}) {
        if (b)
            b->setColors(chromeBackground(), chromeForeground());
    }
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, chromeForeground());
    m_title->setPalette(titlePalette);

    const URQrProgress progress = URQrProgress::of(m_decoder);
    m_ring->setProgress(progress);
    const QString primary = themeColor(kit::ColorRole::primary).name();
    m_counter->setText(
        QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:white\"> / %3</span>")
            .arg(primary)
            .arg(progress.processedPartsCount)
            .arg(progress.expectedPartCount));
    m_counter->setAccessibleName(
        parts ? S::current().qr_parts_scanned(QString::number(progress.processedPartsCount),
                                              QString::number(progress.expectedPartCount))
              : QString());
    updateBlur();
    m_tint->update();
    place();
}

void ScanPage::updateBlur() {
    const MobileScannerState& state = m_controller->value();
    const std::optional<std::int64_t> id = m_controller->platform().textureId();
    const bool running = state.isRunning && !state.error && id && m_textures;
    auto* shown = dynamic_cast<kit::TextureView*>(m_blurred);
    if (running && shown && shown->textureId() == *id)
        return;
    delete m_blurred;
    m_blurred = nullptr;
    if (!running)
        return;
    m_blurred = kit::buildCameraView(m_controller->platform(), m_textures, state.size, m_veil);
    m_blurred->setObjectName(QStringLiteral("scan_page_blurred_camera"));
    auto* blur = new QGraphicsBlurEffect(m_blurred);
    // A Gaussian of sigma 8: the effect's radius spans about two and a half sigmas.
    blur->setBlurRadius(20);
    blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    m_blurred->setGraphicsEffect(blur);
    m_blurred->setGeometry(m_veil->rect());
    m_blurred->stackUnder(m_tint);
    m_blurred->show();
}

void ScanPage::place() {
    const QRect all = rect();
    m_camera->setGeometry(all);
    m_overlay->setGeometry(all);
    m_hole->setGeometry(m_overlay->rect());
    m_veil->setGeometry(m_hole->rect());
    m_tint->setGeometry(m_veil->rect());
    if (m_blurred)
        m_blurred->setGeometry(m_veil->rect());
    const qreal side = windowSide();
    const qreal radius = windowRadius();
    m_hole->setHole(m_manualInput ? 0 : side, m_manualInput ? 0 : side, radius);
    const QPointF centre = QRectF(all).center();
    const QRectF window(centre.x() - side / 2, centre.y() - side / 2, side, side);
    m_frame->setGeometry(window.toAlignedRect());
    m_frame->update();
    m_ring->setDiameter(side + 20);
    m_ring->move(qRound(centre.x() - m_ring->width() / 2.0), qRound(centre.y() - m_ring->height() / 2.0));
    m_topBar->setGeometry(0, 0, width(), kTopBarHeight);
    m_codeBox->setGeometry(16, height() - 18 - kCodeBoxHeight, width() - 32, kCodeBoxHeight);
    m_buttonRow->adjustSize();
    m_buttonRow->move((width() - m_buttonRow->width()) / 2,
                      height() - kButtonRowBottom - m_buttonRow->height() / 2);
    // The counter sits between the ring and the buttons, so the two never cover each other.
    const int counterHeight = 60;
    const int ringBottom = m_ring->geometry().bottom();
    const int above = height() - kButtonRowBottom - m_buttonRow->height() / 2 - 8;
    const int top = std::max(ringBottom + 4, (ringBottom + above) / 2 - counterHeight / 2);
    m_counter->setGeometry(0, std::min(top, height() - counterHeight), width(), counterHeight);
}

void ScanPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ScanPage::handleBarcode(const BarcodeCapture& capture) {
    try {
        handleBarcodeInternal(capture);
    } catch (const std::exception& e) {
        // C++ keeps no stack trace: the error's own text is what the log gets.
        printV(QStringLiteral("Scan page: %1").arg(QString::fromUtf8(e.what())));
        kit::showPopUp(
            [](QWidget* window) -> QDialog* {
                auto* alert = new kit::AlertWithOneAction(
                    window,
                    [] {
                        return kit::AlertTexts{S::current().error(), errorDialogContent(), {}, S::current().ok()};
                    },
                    {}, true, QStringLiteral("scan_page_error_ok"));
                alert->setObjectName(QStringLiteral("scan_page_error_alert"));
                kit::closeOnPress(alert, QStringLiteral("scan_page_error_ok"));
                return alert;
            },
            this);
    }
}

void ScanPage::handleBarcodeInternal(const BarcodeCapture& capture) {
    if (m_finished)
        return;
    for (const Barcode& code : capture.barcodes) {
        if (!code.rawValue || code.rawValue->trimmed().isEmpty())
            continue;
        const QString& text = *code.rawValue;
        if (!text.startsWith(QLatin1String("ur:")) || m_urParts.contains(text))
            continue;
        m_decoder.receivePart(text.toStdString());
        // A code carrying its whole message in one part has no sequence to collect: it is the result.
        bool singlePart = false;
        try {
            singlePart = qvcommon::ur::URDecoder::parse(text.toStdString()).components.size() == 1;
        } catch (const std::exception&) {
        }
        if (singlePart) {
            m_done = true;
            finishWith(text);
            return;
        }
        // A part that cannot be read is not kept: kept, it would fail every later part and the scan
        // could never complete.
        QStringList parts = m_urParts;
        parts.append(text);
        URQRData data = URQRToURQRData(parts);
        m_urParts = std::move(parts);
        m_ur = std::move(data);
        if (collecting() && !m_round) {
            m_round = true;
            animateCorners(2);
        }
        rebuild();
        if (m_decoder.fountainDecoder().estimatedPercentComplete() == 1.0) {
            m_done = true;
            rebuild();
            finishWith(m_ur->inputs.join(QLatin1Char('\n')));
            return;
        }
    }
    if (!m_urParts.isEmpty())
        return;
    m_lastPlainCode = capture.barcodes.isEmpty() ? std::nullopt : capture.barcodes.front().rawValue;
    if (capture.barcodes.isEmpty() || m_done)
        return;
    m_done = true;
    finishWith(capture.barcodes.front().rawValue);
}

void ScanPage::finishWith(std::optional<QString> text) {
    if (m_finished)
        return;
    m_finished = true;
    // After the frame that shows the finished state.
    QTimer::singleShot(0, this, [this, text] {
        if (m_args.finish) {
            m_args.finish(text);
            return;
        }
        if (Navigator* navigator = navigatorAbove(this))
            navigator->maybePop(text ? std::any(*text) : std::any());
    });
}

void ScanPage::setManualInput(bool on) {
    if (m_manualInput == on)
        return;
    m_manualInput = on;
    if (!on)
        m_code->clearFocus();
    rebuild();
}

void ScanPage::goBack() {
    if (m_manualInput) {
        setManualInput(false);
        return;
    }
    finishWith(std::nullopt);
}

void ScanPage::toggleFlash() {
    if (m_controller->value().cameraDirection == CameraFacing::front) {
        m_screenLight = !m_screenLight;
        rebuild();
        return;
    }
    runDetached(m_controller->toggleTorch(), "torch");
}

void ScanPage::switchCamera() {
    m_screenLight = false;
    runDetached(m_controller->switchCamera(), "camera switch");
    rebuild();
}

void ScanPage::openHelp() {
    if (m_manualInput || m_helpSheet)
        return;
    runDetached(m_controller->stop(), "stop");
    const int networks = m_args.networkCount ? m_args.networkCount() : 0;
    QPointer<ScanPage> self(this);
    auto restart = [self] {
        if (self)
            runDetached(self->m_controller->start(self->m_controller->value().cameraDirection), "start");
    };
    ModalSheet* sheet = showModalSheet(this, [&](ModalSheet& s) -> QWidget* {
        QPointer<ModalSheet> guard(&s);
        return new ScanPageNetworkList(
            networks,
            [guard] {
                if (guard)
                    guard->close();
            },
            m_args.openUrl);
    });
    if (!sheet) {
        restart();
        return;
    }
    sheet->setObjectName(QStringLiteral("scan_page_help_sheet"));
    m_helpSheet = sheet;
    connect(sheet, &QObject::destroyed, this, restart);
}

void ScanPage::submitCode() {
    const QString text = m_code->text();
    if (text.isEmpty()) {
        setManualInput(false);
        return;
    }
    if (m_done)
        return;
    m_done = true;
    finishWith(text);
}

void ScanPage::pasteCode() {
    const QClipboard* clipboard = QApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (!text.isEmpty())
        m_code->setText(text);
}

void ScanPage::retranslate() {
    const S& s = S::current();
    m_title->setText(s.scan());
    m_switchCamera->setLabels(std::nullopt, s.switch_camera());
    m_flash->setLabels(std::nullopt, s.turn_flash_on());
    m_code->setPlaceholderText(s.enter_code());
    m_code->setAccessibleName(s.enter_code());
    m_paste->setAccessibleName(s.paste());
    m_paste->setToolTip(s.paste());
    if (m_manualButton)
        m_manualButton->setLabels(s.manual_input(), std::nullopt);
    if (m_helpButton)
        m_helpButton->setLabels(std::nullopt, s.help());
}

void ScanPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The flash button's name follows the light's state.
        rebuild();
    }
    QWidget::changeEvent(event);
}

} // namespace qv::newui
