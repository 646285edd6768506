#include "ui/new/home/sync_bar.h"

#include "dashboard/dashboard_view_model.h"
#include "dashboard/sync_status_title.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/kit/kit_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace qv::newui {

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kCompactGap = 6;
const QColor kSuccess(18, 164, 57);
const QColor kViolet(125, 78, 216);
const QColor kAmber(255, 184, 78);

bool lightTheme() {
    return kit::ThemeX::currentTheme().isLight();
}

QColor silentColor() {
    return lightTheme() ? QColor(33, 35, 44) : kAmber;
}

QColor secondaryText() {
    return themeColor(kit::ColorRole::onSurfaceVariant);
}

// The widths of the pieces of the full bar, in drawing order.
struct FullLayout {
    std::vector<std::pair<QString, int>> icons; // asset (empty: the check) and size
    int iconsWidth = 0;
    int progressWidth = 0;
    int dotWidth = 0;
    int titleWidth = 0;
    int total = 0;
};

FullLayout fullLayout(const SyncBarForm& f) {
    FullLayout l;
    switch (f.icon) {
    case SyncBarIcon::check:
        l.icons.push_back({QString(), 12});
        break;
    case SyncBarIcon::offline:
        l.icons.push_back({QStringLiteral("assets/new-ui/offline.svg"), 16});
        break;
    case SyncBarIcon::warning:
        l.icons.push_back({QStringLiteral("assets/new-ui/warning.svg"), 16});
        break;
    case SyncBarIcon::features:
        if (f.torIcon)
            l.icons.push_back({QStringLiteral("assets/new-ui/tor_sync.svg"), 16});
        if (f.mwebIcon)
            l.icons.push_back({QStringLiteral("assets/new-ui/mweb_sync.svg"), 16});
        if (f.silentIcon)
            l.icons.push_back({QStringLiteral("assets/new-ui/silent_sync.svg"), 16});
        break;
    }
    for (std::size_t i = 0; i < l.icons.size(); ++i)
        l.iconsWidth += l.icons[i].second + (i ? kGap : 0);
    const QFontMetrics fm(kitFont(12, QFont::Normal));
    if (f.silentProgress) {
        l.progressWidth = fm.horizontalAdvance(*f.silentProgress);
        l.dotWidth = fm.horizontalAdvance(QStringLiteral("·"));
    }
    l.titleWidth = int(std::ceil(QFontMetricsF(kitFont(12, QFont::Normal)).horizontalAdvance(f.title))) + 1;
    int parts = 0;
    for (int w : {l.iconsWidth, l.progressWidth, l.dotWidth, l.titleWidth}) {
        if (w > 0) {
            l.total += w + (parts ? kGap : 0);
            ++parts;
        }
    }
    l.total += 2 * kMargin;
    return l;
}

} // namespace

SyncBar::SyncBar(DashboardViewModel& viewModel, SettingsStore& settings, std::function<void()> onOpenNodes,
                 QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_settings(settings), m_onOpenNodes(std::move(onOpenNodes)),
      m_spinner(new QTimer(this)) {
    setObjectName(compactKey());
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        QWidget::update();
    });
    m_autorun = reactive::autorun([this] {
        SyncBarInputs in;
        in.status = m_viewModel.status.get();
        in.isSyncHeavy = m_heavy.get();
        in.showSyncedMessage = m_showSynced.get();
        in.isTorEnabled = m_viewModel.isTorEnabled.get();
        in.hasMweb = m_viewModel.hasMweb.get();
        in.hasSilentPayments = m_viewModel.hasSilentPayments.get();
        in.silentPaymentsScanning = m_viewModel.silentPaymentsScanningActive.get();
        in.statusTitle = syncStatusTitle(in.status, m_settings.syncStatusDisplayMode.get());
        update(std::move(in));
    });
}

void SyncBar::setSyncHeavy(bool heavy) {
    reactive::runInAction([&] { m_heavy.set(heavy); });
}

void SyncBar::setShowSyncedMessage(bool show) {
    reactive::runInAction([&] { m_showSynced.set(show); });
}

void SyncBar::update(SyncBarInputs inputs) {
    ++m_runs;
    const std::type_index kind = inputs.status ? std::type_index(typeid(*inputs.status)) : typeid(void);
    if (kind != m_kind && m_kind != typeid(void)) {
        m_kind = kind;
        crossFade(this, 100, [&] { apply(std::move(inputs)); });
        return;
    }
    m_kind = kind;
    apply(std::move(inputs));
}

void SyncBar::apply(SyncBarInputs inputs) {
    m_form = syncBarForm(inputs);
    m_group = syncGroupOf(inputs.status.get());
    setObjectName(m_form.full ? fullKey() : compactKey());
    setFocusPolicy(m_form.full ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_form.full ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(m_form.accessibleName);
    setAccessibleDescription(m_form.full ? S::current().manage_nodes() : QString());
    if (m_form.dot)
        m_spinner->start();
    else
        m_spinner->stop();
    relayout();
}

void SyncBar::relayout() {
    updateGeometry();
    QWidget::update();
}

QSize SyncBar::sizeHint() const {
    if (m_form.full)
        return {fullLayout(m_form).total, m_form.height};
    int width = 0;
    int items = 0;
    for (auto [shown, size] : {std::pair{m_form.torIcon, 20}, {m_form.dot, 16}, {m_form.lightCheck, 18}}) {
        if (shown) {
            width += size + (items ? kCompactGap : 0);
            ++items;
        }
    }
    return {width, 36};
}

QSize SyncBar::minimumSizeHint() const {
    if (!m_form.full)
        return sizeHint();
    // The title gives way (with an ellipsis) before the icons do.
    const FullLayout l = fullLayout(m_form);
    return {std::min(l.total, l.iconsWidth + l.progressWidth + 2 * kMargin + 40), m_form.height};
}

void SyncBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    auto checkIcon = [&](const QRectF& r) { KitIcon::check().paint(p, r, kSuccess); };
    if (!m_form.full) {
        qreal x = 0;
        auto next = [&](int size) {
            const QRectF r(x, (box.height() - size) / 2, size, size);
            x += size + kCompactGap;
            return r;
        };
        if (m_form.torIcon)
            paintTintedSvg(p, QStringLiteral("assets/new-ui/tor.svg"), next(20), kViolet);
        if (m_form.dot) {
            const QRectF r = next(16).adjusted(1.5, 1.5, -1.5, -1.5);
            p.setPen(QPen(themeColor(kit::ColorRole::primary), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(r, -m_spinnerAngle * 16, 270 * 16);
        }
        if (m_form.lightCheck)
            checkIcon(next(18));
        return;
    }
    const FullLayout l = fullLayout(m_form);
    const qreal radius = box.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (m_form.errorBackground)
        p.fillPath(pill, withAlpha(themeColor(kit::ColorRole::errorContainer), 64));
    if (m_form.border) {
        p.setPen(QPen(themeColor(kit::ColorRole::surfaceContainerHigh), 1));
        p.drawPath(pill);
    }
    if (hasFocus() && hasKeyboardFocus(this)) {
        p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        p.drawPath(pill);
    }
    // Centred content; the title takes what is left and ends with an ellipsis.
    const int fixed = l.total - l.titleWidth;
    const int titleRoom = std::max(0, std::min(l.titleWidth, width() - fixed));
    qreal x = (box.width() - (fixed + titleRoom)) / 2 + kMargin;
    const QColor error = themeColor(kit::ColorRole::error);
    for (const auto& [asset, size] : l.icons) {
        const QRectF r(x, (box.height() - size) / 2, size, size);
        if (asset.isEmpty())
            checkIcon(r);
        else if (m_form.icon != SyncBarIcon::features)
            paintTintedSvg(p, asset, r, error);
        else if (asset.endsWith(QLatin1String("tor_sync.svg")))
            paintTintedSvg(p, asset, r, kViolet);
        else if (asset.endsWith(QLatin1String("silent_sync.svg")))
            paintTintedSvg(p, asset, r, silentColor());
        else
            paintTintedSvg(p, asset, r, secondaryText());
        x += size + kGap;
    }
    p.setFont(kitFont(12, QFont::Normal));
    if (m_form.silentProgress) {
        p.setPen(silentColor());
        p.drawText(QRectF(x, 0, l.progressWidth, box.height()), Qt::AlignVCenter, *m_form.silentProgress);
        x += l.progressWidth + kGap;
        p.setPen(secondaryText());
        p.drawText(QRectF(x, 0, l.dotWidth, box.height()), Qt::AlignVCenter, QStringLiteral("·"));
        x += l.dotWidth + kGap;
    }
    p.setPen(m_group == SyncGroup::error ? error : m_group == SyncGroup::synced ? kSuccess : secondaryText());
    // Cut only when the bar is narrower than the title: the integer advance is a hair short of the drawn
    // width.
    const QString title = titleRoom >= l.titleWidth
                              ? m_form.title
                              : p.fontMetrics().elidedText(m_form.title, Qt::ElideRight, titleRoom);
    p.drawText(QRectF(x, 0, titleRoom + 4, box.height()), Qt::AlignVCenter, title);
}

void SyncBar::mousePressEvent(QMouseEvent* event) {
    // The full bar takes the press, so that its release comes here; the compact one lets it through.
    if (m_form.full)
        event->accept();
    else
        event->ignore();
}

void SyncBar::mouseReleaseEvent(QMouseEvent* event) {
    if (m_form.full && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onOpenNodes)
        m_onOpenNodes();
    QWidget::mouseReleaseEvent(event);
}

void SyncBar::keyPressEvent(QKeyEvent* event) {
    if (m_form.full && m_onOpenNodes &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_onOpenNodes();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SyncBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        QWidget::update();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
