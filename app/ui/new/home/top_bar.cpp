#include "ui/new/home/top_bar.h"

#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/home/sync_bar.h"
#include "ui/new/kit/kit_style.h"

#include <haptics/haptics.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <typeindex>

namespace qv::newui {

namespace {

const QColor kSyncedGreen(18, 164, 57);
const QColor kSyncOrange(255, 184, 78);

// `from` at 0, `to` at 1.
QColor blend(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// The 36-point settings button: the icon alone, in the primary colour.
class IconButton : public QPushButton {
public:
    IconButton(QString asset, QWidget* parent) : QPushButton(parent), m_asset(std::move(asset)) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        trackKeyboardFocus(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            p.fillPath(
                [&] {
                    QPainterPath path;
                    path.addEllipse(QRectF(rect()));
                    return path;
                }(),
                withAlpha(themeColor(kit::ColorRole::primary), isDown() ? 40 : 20));
        paintTintedSvg(p, m_asset, QRectF(6, 6, 24, 24), themeColor(kit::ColorRole::primary));
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    QString m_asset;
};

// Keeps the whole text (what assistive technology and tests read) and draws it cut with an ellipsis.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

} // namespace

// ---- WalletInfoBar ----

QString WalletInfoBar::deviceIconPath(std::optional<HardwareWalletType> type) {
    if (!type)
        return {};
    switch (*type) {
    case HardwareWalletType::bitbox:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_bitbox.svg");
    case HardwareWalletType::ledger:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_x.svg");
    case HardwareWalletType::trezor:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_5.svg");
    case HardwareWalletType::pastelle:
        return QStringLiteral("assets/images/pastelle.svg");
    case HardwareWalletType::coldcard:
    case HardwareWalletType::seedsigner:
    case HardwareWalletType::keystone:
        return QStringLiteral("assets/images/hardware_wallet/device_qr.svg");
    }
    return {};
}

WalletInfoBar::WalletInfoBar(QWidget* parent) : QWidget(parent), m_iconIn(new Tween(this, 150, 0)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = new ElidedLabel(this);
    m_label->setObjectName(nameKey());
    m_label->setFont(kitFont(16, QFont::Medium));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, themeColor(kit::ColorRole::onSurface));
    m_label->setPalette(palette);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    setMinimumHeight(36);
}

double WalletInfoBar::iconShown() const {
    return m_iconIn->value();
}

void WalletInfoBar::setWallet(const QString& name, std::optional<HardwareWalletType> hardware) {
    m_name = name;
    const QString icon = deviceIconPath(hardware);
    // A new device icon comes in from nothing; none goes at once with the room it took.
    if (icon != m_icon)
        m_iconIn->jump(0);
    m_icon = icon;
    m_iconIn->setTarget(m_icon.isEmpty() ? 0 : 1);
    layout()->setContentsMargins(m_icon.isEmpty() ? 0 : 30, 0, 0, 0);
    setAccessibleName(m_icon.isEmpty() ? name : name + QStringLiteral(", Hardware wallet"));
    m_label->setAccessibleName(accessibleName());
    m_label->setText(name);
    QWidget::update();
}

void WalletInfoBar::paintEvent(QPaintEvent*) {
    if (m_icon.isEmpty())
        return;
    const double in = m_iconIn->value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(in);
    paintTintedSvg(p, m_icon, QRectF(-8 * (1 - in), (height() - 24) / 2.0, 24, 24),
                   themeColor(kit::ColorRole::onSurfaceVariant));
}

// ---- LightningSwitcher ----

LightningSwitcher::LightningSwitcher(std::function<void()> onSwitch, QWidget* parent)
    : QAbstractButton(parent), m_onSwitch(std::move(onSwitch)), m_slide(new Tween(this, 250, 0)),
      m_tint(new Tween(this, 150, 0)) {
    setObjectName(key());
    setCheckable(true);
    setFixedSize(63, 36);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(S::current().lightning_mode());
    trackKeyboardFocus(this);
    // The view model holds the mode: a click asks for the change and the view model's answer moves the knob.
    connect(this, &QAbstractButton::clicked, this, [this] {
        setChecked(!isChecked());
        qvhaptics::haptics().impact(qvhaptics::Impact::medium);
        if (m_onSwitch)
            m_onSwitch();
    });
}

double LightningSwitcher::knob() const {
    return m_slide->value();
}
double LightningSwitcher::iconTint() const {
    return m_tint->value();
}

void LightningSwitcher::setLightningMode(bool on) {
    setChecked(on);
    m_slide->setTarget(on ? 1 : 0);
    m_tint->setTarget(on ? 1 : 0);
}

void LightningSwitcher::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const QColor container = themeColor(kit::ColorRole::surfaceContainer);
    const QColor primary = themeColor(kit::ColorRole::primary);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(pill, container);
    const qreal pad = (box.height() - 27) / 2;
    const QRectF left(pad, pad, 27, 27);
    const QRectF right(box.width() - pad - 27, pad, 27, 27);
    const QRectF knob = left.translated((right.left() - left.left()) * m_slide->value(), 0);
    p.setBrush(primary);
    p.setPen(Qt::NoPen);
    p.drawEllipse(knob);
    // The icon over the knob in the container colour, the other in the primary colour.
    const double tint = m_tint->value();
    paintTintedSvg(p, QStringLiteral("assets/new-ui/switcher-bitcoin.svg"), left.adjusted(4, 4, -4, -4),
                   blend(container, primary, tint));
    paintTintedSvg(p, QStringLiteral("assets/new-ui/switcher-lightning.svg"), right.adjusted(4, 4, -4, -4),
                   blend(primary, container, tint));
    if (hasKeyboardFocus(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(primary, 2));
        p.drawPath(pill);
    }
}

// ---- ChainIcon ----

ChainIcon::ChainIcon(DashboardViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_ring(new Tween(this, 100, 0)),
      m_scale(new Tween(this, 150, 1)) {
    setObjectName(key());
    setFixedSize(36, 36);
    m_autorun = reactive::autorun([this] {
        ++m_runs;
        const SyncStatusPtr status = m_viewModel.status.get();
        const double progress = status ? std::clamp(status->progress(), 0.0, 1.0) : 0.0;
        const bool synced = m_showSynced.get();
        const bool ring = synced || (m_heavy.get() && progress < 1);
        m_iconPath.get();
        // Reaching or leaving the end of the sync, and the ring coming or going, cross-fade the icon.
        const bool turn = (progress >= 1) != (m_progress >= 1) || ring != m_ringShown;
        const auto apply = [&] {
            m_progress = progress;
            m_ringShown = ring;
            m_ring->setTarget(ring ? 1 : 0);
            m_scale->setTarget(ring ? 0.8 : 1);
            update();
        };
        if (turn)
            crossFade(this, 150, apply);
        else
            apply();
        if (m_ringShown && !synced)
            setAccessibleName(QStringLiteral("Synchronizing %1%").arg(qRound(m_progress * 100)));
        else
            setAccessibleName(QString());
    });
}

double ChainIcon::ringOpacity() const {
    return m_ring->value();
}
double ChainIcon::iconScale() const {
    return m_scale->value();
}

void ChainIcon::setIconPath(const QString& path) {
    reactive::runInAction([&] { m_iconPath.set(path); });
}
void ChainIcon::setSyncHeavy(bool heavy) {
    reactive::runInAction([&] { m_heavy.set(heavy); });
}
void ChainIcon::setShowSyncedMessage(bool show) {
    reactive::runInAction([&] { m_showSynced.set(show); });
}

void ChainIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const QString icon = reactive::untracked([&] { return m_iconPath.get(); });
    const bool synced = reactive::untracked([&] { return m_showSynced.get(); });
    if (!icon.isEmpty()) {
        const qreal scale = m_scale->value();
        const QRectF iconBox(box.center().x() - 18 * scale, box.center().y() - 18 * scale, 36 * scale,
                             36 * scale);
        // Dimmed while there is no ring to read.
        p.setOpacity(m_ringShown ? 1.0 : 0.2);
        paintTintedSvg(p, icon, iconBox, themeColor(kit::ColorRole::primary));
        p.setOpacity(1);
    }
    if (const double shown = m_ring->value(); shown > 0) {
        p.setOpacity(shown);
        const QRectF ring = box.adjusted(1, 1, -1, -1);
        p.setPen(QPen(withAlpha(synced ? kSyncedGreen : kSyncOrange, 50), 2));
        p.drawEllipse(ring);
        p.setPen(QPen(synced ? kSyncedGreen : kSyncOrange, 2, Qt::SolidLine, Qt::RoundCap));
        const double value = synced ? 1.0 : m_progress;
        p.drawArc(ring, 90 * 16, -static_cast<int>(360 * 16 * value));
    }
}

// ---- TopBar ----

TopBar::TopBar(const HomeServices& services, std::function<void()> onLightningSwitch,
               std::function<void()> onSettings, std::function<void()> onOpenNodes, QWidget* parent)
    : QWidget(parent), m_services(services), m_viewModel(*services.dashboard), m_replacesName([this] {
          return syncReplacesWalletName(m_viewModel.status.get().get(), m_showSynced.get(),
                                        m_viewModel.isSyncHeavy.get());
      }),
      m_syncedTimer(services.scheduler) {
    setObjectName(QStringLiteral("home_page_top_bar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    m_switcher = new LightningSwitcher(std::move(onLightningSwitch), this);
    m_chain = new ChainIcon(m_viewModel, this);
    m_middle = new QWidget(this);
    m_middle->setFixedHeight(36);
    auto* middle = new QHBoxLayout(m_middle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(6);
    m_info = new WalletInfoBar(m_middle);
    m_syncBar = new SyncBar(m_viewModel, *services.settings, std::move(onOpenNodes), m_middle);
    middle->addWidget(m_info, 1);
    middle->addWidget(m_syncBar, 0);
    middle->addStretch(0);
    auto* settings = new IconButton(QStringLiteral("assets/new-ui/top-settings.svg"), this);
    settings->setObjectName(settingsKey());
    settings->setAccessibleName(S::current().settings_title());
    connect(settings, &QPushButton::clicked, this, [onSettings = std::move(onSettings)] {
        qvhaptics::haptics().impact(qvhaptics::Impact::medium);
        if (onSettings)
            onSettings();
    });
    m_row->addWidget(m_switcher);
    m_row->addWidget(m_chain);
    m_row->addWidget(m_middle, 1);
    m_row->addWidget(settings);

    // Changes only: a wallet that is synced when the bar is made shows its name at once.
    m_statusReaction = reactive::reaction(
        [this]() -> std::type_index {
            const SyncStatusPtr s = m_viewModel.status.get();
            return s ? std::type_index(typeid(*s)) : std::type_index(typeid(void));
        },
        [this](const std::type_index&) { onStatusKind(); });
    m_autorun = reactive::autorun([this] { arrange(); });
}

TopBar::~TopBar() {
    m_syncedTimer.cancel();
    m_autorun.dispose();
    m_statusReaction.dispose();
}

void TopBar::onStatusKind() {
    m_syncedTimer.cancel();
    const bool synced = syncGroupOf(m_viewModel.status.get().get()) == SyncGroup::synced;
    m_showSynced.set(synced);
    if (!synced)
        return;
    QPointer<TopBar> self(this);
    m_syncedTimer.start(std::chrono::milliseconds(kSyncedMessageMs), [self] {
        if (self)
            reactive::runInAction([&] { self->m_showSynced.set(false); });
    });
}

void TopBar::arrange() {
    ++m_runs;
    const bool lightning = m_viewModel.hasLightning.get();
    const bool showSynced = m_showSynced.get();
    const bool heavy = m_viewModel.isSyncHeavy.get();
    const bool replaces = m_replacesName.get();
    const bool tor = m_viewModel.isTorEnabled.get();
    const std::shared_ptr<WalletBase> wallet = m_viewModel.wallet.get();
    const QString name = m_viewModel.name.get();
    const bool lightningMode = m_viewModel.lightningMode.get();
    const bool fadeIn = replaces && !m_nameReplaced;
    m_nameReplaced = replaces;
    const auto place = [&] {
        m_switcher->setVisible(lightning);
        m_switcher->setLightningMode(lightningMode);
        m_chain->setVisible(!lightning);
        QString icon;
        std::optional<HardwareWalletType> hardware;
        if (wallet) {
            icon = wallet->currency() ? wallet->currency()->flatIconPath().value_or(QString()) : QString();
            hardware = wallet->hardwareWalletType();
        }
        m_chain->setIconPath(icon);
        m_chain->setSyncHeavy(heavy);
        m_chain->setShowSyncedMessage(showSynced);
        m_syncBar->setSyncHeavy(heavy);
        m_syncBar->setShowSyncedMessage(showSynced);
        m_info->setWallet(name, hardware);
        m_info->setVisible(!replaces);
        m_syncBar->setVisible(replaces || tor);
    };
    reactive::untracked([&] {
        if (fadeIn)
            crossFade(this, 150, place);
        else
            place();
    });
}

} // namespace qv::newui
