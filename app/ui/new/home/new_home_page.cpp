#include "ui/new/home/new_home_page.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "assets/nft_view_model.h"
#include "core/wallet_type.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/pull_to_refresh.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/steady_scroll_area.h"
#include "ui/new/settings/seed_flow_pages.h"
#include "ui/new/settings/settings_sheet.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoroTimer>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

// The page's background: the surface down to the dimmed surface.
class GradientBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, themeColor(kit::ColorRole::surface));
        g.setColorAt(1, roleOrSurface(kit::ColorRole::surfaceDim));
        p.fillRect(rect(), g);
    }
};

// A rounded card on the container colour: an icon, a title, a text and a chevron; one button.
class NoticeCard : public QPushButton {
public:
    NoticeCard(QString icon, QString title, QString text, int minHeight, QWidget* parent)
        : QPushButton(parent), m_icon(std::move(icon)), m_title(std::move(title)), m_text(std::move(text)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_title.isEmpty() ? m_text : m_title);
        setAccessibleDescription(m_title.isEmpty() ? QString() : m_text);
        setMinimumHeight(minHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        trackKeyboardFocus(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int textWidth = std::max(40, w - 16 - 24 - 12 - 24 - 16);
        int h = 16;
        if (!m_title.isEmpty())
            h += QFontMetrics(kitFont(15, QFont::DemiBold))
                     .boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, m_title)
                     .height() +
                 4;
        h += QFontMetrics(kitFont(13, QFont::Normal))
                 .boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, m_text)
                 .height();
        return std::max(minimumHeight(), h + 16);
    }
    QSize sizeHint() const override { return {343, heightForWidth(343)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 20, 20);
        p.fillPath(shape, themeColor(kit::ColorRole::surfaceContainer));
        const QColor primary = themeColor(kit::ColorRole::primary);
        paintTintedSvg(p, m_icon, QRectF(16, (height() - 24) / 2.0, 24, 24), primary);
        const int left = 16 + 24 + 12;
        const int textWidth = width() - left - 24 - 16;
        int y = 16;
        if (!m_title.isEmpty()) {
            p.setFont(kitFont(15, QFont::DemiBold));
            p.setPen(themeColor(kit::ColorRole::onSurface));
            const QRect r =
                p.fontMetrics().boundingRect(QRect(left, y, textWidth, 1000), Qt::TextWordWrap, m_title);
            p.drawText(QRect(left, y, textWidth, r.height()), Qt::TextWordWrap, m_title);
            y += r.height() + 4;
        } else {
            y = (height() - QFontMetrics(kitFont(13, QFont::Normal))
                                .boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, m_text)
                                .height()) /
                2;
        }
        p.setFont(kitFont(13, QFont::Normal));
        p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        p.drawText(QRect(left, y, textWidth, height() - y), Qt::TextWordWrap, m_text);
        KitIcon::arrowForward().paint(p, QRectF(width() - 16 - 20, (height() - 20) / 2.0, 20, 20), primary);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(primary, 2));
            p.drawPath(shape);
        }
    }

private:
    QString m_icon;
    QString m_title;
    QString m_text;
};

// A sheet's title bar with the close icon.
ModalTopBar* sheetTopBar(const QString& title, std::function<void()> onClose, QWidget* parent) {
    ModalTopBarOptions options;
    options.trailingIcon = KitIcon::close();
    options.trailingSemanticLabel = S::current().close();
    options.onTrailingPressed = std::move(onClose);
    options.padding = QMargins(0, 0, 0, 0);
    return new ModalTopBar(title, std::move(options), parent);
}

QLabel* wrapped(const QString& text, qreal size, const QColor& color, const QString& name, QWidget* parent) {
    QLabel* label = kitLabel(text, size, QFont::Normal, color, name, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QPushButton* primaryButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(kitFont(16, QFont::Medium));
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:24px;}"
                       "QPushButton:focus{border:2px solid %2;}")
            .arg(themeColor(kit::ColorRole::primary).name(), themeColor(kit::ColorRole::onPrimary).name()));
    return b;
}

// The quieter button beside a primary one: the primary colour on the sheet, ringed in it.
QPushButton* outlinedButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(kitFont(16, QFont::Medium));
    b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;"
                                    "border-radius:24px;}"
                                    "QPushButton:focus{border:2px solid %1;}")
                         .arg(themeColor(kit::ColorRole::primary).name()));
    return b;
}

} // namespace

// ---- UnconfirmedBalanceWidget ----

UnconfirmedBalanceWidget::UnconfirmedBalanceWidget(const HomeServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_spin(new QTimer(this)) {
    setObjectName(key());
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    DashboardViewModel& vm = *m_services.dashboard;
    m_autorun = reactive::autorun([this, &vm] {
        const auto wallet = vm.wallet.get();
        BalanceViewModel& balances = vm.balanceViewModel();
        bool shown = false;
        if (wallet) {
            const CryptoCurrency::Ptr currency = wallet->currency();
            try {
                shown = balances.hasAdditionalBalance(currency);
                if (shown) {
                    m_amount = balances.amountText(balances.additionalBalance(currency)) + QLatin1Char(' ') +
                               currency->title();
                    m_iconPath = currency->iconPath().value_or(QString());
                }
            } catch (const QovaException&) {
                shown = false;
            }
        }
        m_migrating = vm.isMigratingToIronwood.get();
        // The progress reads the whole history: only a shown row pays for it.
        m_progress = shown ? vm.confirmationProgress.get() : 0.0;
        m_state = m_migrating ? S::current().migrating_to_ironwood() : S::current().confirming();
        setAccessibleName(m_amount + QLatin1Char(' ') + m_state);
        // It comes in from the top and goes the same way.
        growVisible(this, shown, 300);
        if (shown && m_migrating)
            m_spin->start();
        else
            m_spin->stop();
        update();
    });
}

QRectF UnconfirmedBalanceWidget::rowRect() const {
    const double w = width() * 0.87;
    return {(width() - w) / 2, 0, w, double(height())};
}

void UnconfirmedBalanceWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row = rowRect();
    p.translate(row.left(), 0);
    const double width = row.width();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width, height()), 16, 16);
    p.fillPath(shape, themeColor(kit::ColorRole::surfaceContainer));
    const QColor primary = themeColor(kit::ColorRole::primary);
    const QRectF ring(16, 14, 20, 20);
    p.setPen(QPen(withAlpha(primary, 50), 2));
    p.drawEllipse(ring);
    p.setPen(QPen(primary, 2, Qt::SolidLine, Qt::RoundCap));
    if (m_migrating)
        p.drawArc(ring, -m_angle * 16, 270 * 16);
    else
        p.drawArc(ring, 90 * 16, -int(360 * 16 * std::clamp(m_progress, 0.0, 1.0)));
    p.setFont(kitFont(14, QFont::Medium));
    const int amountWidth = p.fontMetrics().horizontalAdvance(m_amount);
    p.setPen(primary);
    p.drawText(QRectF(48, 0, amountWidth + 1, height()), Qt::AlignVCenter, m_amount);
    p.setFont(kitFont(14, QFont::Normal));
    p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
    p.drawText(QRectF(48 + amountWidth + 6, 0, width - amountWidth - 48 - 40, height()), Qt::AlignVCenter,
               m_state);
    KitIcon::arrowForward().paint(p, QRectF(width - 36, 14, 20, 20), primary);
    if (hasKeyboardFocus(this) && hasFocus()) {
        p.setPen(QPen(primary, 2));
        p.drawPath(shape);
    }
}

void UnconfirmedBalanceWidget::mousePressEvent(QMouseEvent* event) {
    // Taken, so that the release comes here too.
    event->accept();
}

void UnconfirmedBalanceWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rowRect().contains(event->position()))
        open();
}

void UnconfirmedBalanceWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        open();
    else
        QWidget::keyPressEvent(event);
}

void UnconfirmedBalanceWidget::open() {
    DashboardViewModel& vm = *m_services.dashboard;
    const auto wallet = vm.wallet.get();
    if (!wallet)
        return;
    const CryptoCurrency::Ptr currency = wallet->currency();
    const Money amount = vm.balanceViewModel().additionalBalance(currency);
    const bool migrating = vm.isMigratingToIronwood.get();
    const QString shown = vm.balanceViewModel().amountText(amount);
    const QString withTitle = shown + QLatin1Char(' ') + currency->title();
    const QString withSymbol = shown + QLatin1Char(' ') + amount.getSymbol();
    const QString icon = currency->iconPath().value_or(QString());
    showModalSheet(this, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> s(&sheet);
        auto close = [s] {
            if (s)
                s->close();
        };
        if (migrating)
            return new ZcashMigrationModal(withTitle, false, close);
        return new UnconfirmedBalanceModal(withSymbol, icon, close);
    });
}

// ---- UnconfirmedBalanceModal ----

QString UnconfirmedBalanceModal::text(const QString& amountWithSymbol) {
    return amountWithSymbol +
           QStringLiteral(" is currently being confirmed on the blockchain.\n\n"
                          "Once all confirmations have been made, those funds will become "
                          "available to spend.\n\nYou can view more details by tapping on the "
                          "confirming transaction in the history.");
}

UnconfirmedBalanceModal::UnconfirmedBalanceModal(const QString& amountWithSymbol, const QString& iconPath,
                                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("unconfirmed_balance_modal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(sheetTopBar(S::current().balance_confirmation(), onClose, this));
    // The coin at 100 points, a lock on a white rounded square at its corner.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("unconfirmed_balance_picture"));
    QPixmap pixmap(120 * devicePixelRatioF(), 110 * devicePixelRatioF());
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        if (!iconPath.isEmpty()) {
            QSvgRenderer r(QStringLiteral(":/") + iconPath);
            if (r.isValid())
                r.render(&p, QRectF(10, 0, 100, 100));
            else
                p.drawPixmap(QRect(10, 0, 100, 100), QPixmap(QStringLiteral(":/") + iconPath));
        }
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(78, 68, 36, 36), 8, 8);
        paintTintedSvg(p, QStringLiteral("assets/new-ui/lock.svg"), QRectF(84, 74, 24, 24), Qt::black);
    }
    picture->setPixmap(pixmap);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(wrapped(text(amountWithSymbol), 16, themeColor(kit::ColorRole::onSurface),
                              QStringLiteral("unconfirmed_balance_text"), this));
    QPushButton* close =
        primaryButton(S::current().close(), QStringLiteral("unconfirmed_balance_close_button"), this);
    connect(close, &QPushButton::clicked, this, onClose);
    layout->addWidget(close);
}

// ---- ZcashMigrationModal ----

namespace {

// The migration picture with the Zcash icon over its lower left corner, standing off it on a ring of
// the sheet's colour. A picture only: assistive technology reads the texts under it.
class MigrationPicture : public QWidget {
public:
    explicit MigrationPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("zcash_migration_picture"));
        setFixedHeight(132);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF art(width() / 2.0 - 120, 0, 240, 120);
        paintAssetImage(p, QStringLiteral("assets/new-ui/ironwood_migration.svg"), art);
        const QRectF icon(art.left() - 4, art.bottom() - 48, 56, 56);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(kit::ColorRole::surface));
        p.drawEllipse(icon.adjusted(-4, -4, 4, 4));
        paintAssetImage(p, QStringLiteral("assets/new-ui/crypto_full_icons/zcash.svg"), icon);
    }
};

// Amber on a light sheet reads too faintly; a deeper amber keeps the warning's hue.
QColor migrationNoteAmber() {
    return kit::ThemeX::currentTheme().isLight() ? QColor(138, 80, 0) : QColor(255, 184, 78);
}

} // namespace

ZcashMigrationModal::ZcashMigrationModal(const QString& amountText, bool showContinue,
                                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("zcash_migration_modal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(sheetTopBar(S::current().zcash_network_upgrade(), onClose, this));
    layout->addWidget(new MigrationPicture(this));
    QLabel* amount =
        wrapped(amountText + QLatin1Char(' ') + S::current().is_currently_being_migrated(), 16,
                themeColor(kit::ColorRole::primary), QStringLiteral("zcash_migration_amount"), this);
    layout->addWidget(amount);
    layout->addWidget(
        wrapped(QStringLiteral("Zcash is moving to a new shielded pool. Your funds are migrated "
                               "automatically in the background."),
                14, themeColor(kit::ColorRole::onSurface), QStringLiteral("zcash_migration_desc_1"), this));
    layout->addWidget(wrapped(QStringLiteral("While the migration runs, part of your balance shows as "
                                             "unconfirmed."),
                              14, themeColor(kit::ColorRole::onSurface),
                              QStringLiteral("zcash_migration_desc_2"), this));
    layout->addWidget(
        wrapped(QStringLiteral("Keep the wallet open and synced until the migration has finished."), 14,
                migrationNoteAmber(), QStringLiteral("zcash_migration_desc_3"), this));
    QPushButton* learnMore = outlinedButton(S::current().learn_more(), learnMoreKey(), this);
    connect(learnMore, &QPushButton::clicked, this, [] {
        // The browser's failure to open the page leaves the sheet as it is.
        if (const QUrl url = learnMoreUrl(); url.isValid())
            QDesktopServices::openUrl(url);
    });
    layout->addWidget(learnMore);
    if (showContinue) {
        QPushButton* next =
            primaryButton(S::current().continue_text(), QStringLiteral("zcash_migration_continue"), this);
        connect(next, &QPushButton::clicked, this, onClose);
        layout->addWidget(next);
    }
}

QUrl ZcashMigrationModal::learnMoreUrl() {
    const QUrl site(QStringLiteral(QV_DOCUMENTATION_SITE), QUrl::StrictMode);
    if (!site.isValid() || site.host().isEmpty() ||
        (site.scheme() != QLatin1String("https") && site.scheme() != QLatin1String("http")))
        return {};
    QString path = site.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QUrl page = site;
    page.setPath(path + QStringLiteral("/cryptos/zcash/ironwood-migration"));
    return page;
}

// ---- NewHomePage ----

// Re-reads the backup flag whenever a page pushed above the home tab goes.
class NewHomePage::PopObserver : public NavigatorObserver {
public:
    explicit PopObserver(NewHomePage& page) : m_page(page) {}
    void didPush(const PageRoute&, const PageRoute*) override {}
    void didPop(const PageRoute&, const PageRoute*) override {
        m_page.m_services.dashboard->loadSeedBackupReminder();
    }
    void didReplace(const PageRoute&, const PageRoute&) override {}
    void didRemove(const PageRoute&, const PageRoute*) override {}

private:
    NewHomePage& m_page;
};

NewHomePage::NewHomePage(const HomeServices& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    if (m_services.registry && m_services.registry->isRegistered<NFTViewModel>())
        m_nftViewModel = m_services.registry->get<NFTViewModel>();
    setObjectName(key());
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new GradientBackground(this);
    outer->addWidget(background);
    auto* inner = new QVBoxLayout(background);
    inner->setContentsMargins(0, 0, 0, 0);
    // Its cards and action buttons grow with the width: a bar taking room as needed could flip on and off.
    m_scroll = new SteadyScrollArea(background);
    m_scroll->setObjectName(QStringLiteral("home_page_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the controls inside; the area scrolls to the one that takes the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A pull past the top of the list, or F5, refreshes (both watchers go with the page).
    kit::PullToRefresh::install(m_scroll, [this] { refresh(); });
    kit::PullToRefresh::installRefreshKey(this, [this] { refresh(); });
    inner->addWidget(m_scroll);
    DashboardViewModel& vm = *m_services.dashboard;
    m_walletReaction = reactive::reaction([&vm] { return vm.wallet.get(); },
                                          [this](const std::shared_ptr<WalletBase>&) { build(); });
    m_migrationReaction = reactive::reaction([&vm] { return vm.isMigratingToIronwood.get(); },
                                             [this](bool migrating) { onMigrating(migrating); });
    build();
}

NewHomePage::~NewHomePage() {
    m_parts.clear();
    m_walletReaction.dispose();
    m_migrationReaction.dispose();
    if (m_observed && m_popObserver)
        m_observed->removeObserver(m_popObserver.get());
}

void NewHomePage::changeEvent(QEvent* event) {
    // The page's parts take their texts when built: built again, as for another wallet, they show the
    // new language.
    if (event->type() == QEvent::LanguageChange)
        build();
    QWidget::changeEvent(event);
}

void NewHomePage::build() {
    ++m_rebuilds;
    m_parts.clear();
    if (m_content)
        m_content->deleteLater();
    DashboardViewModel& vm = *m_services.dashboard;
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("home_page_content"));
    m_content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(24);
    QPointer<NewHomePage> self(this);
    // The cards cross-fade into the other mode's.
    m_topBar = new TopBar(
        m_services,
        [self, &vm] { crossFade(self ? self->m_cards : nullptr, 200, [&vm] { vm.toggleLightningMode(); }); },
        [self] {
            if (self)
                self->openSettings();
        },
        [self] {
            if (self)
                openPageInSheet(self, self->m_services, QStringLiteral("ManageNodesPage"), false,
                                QStringLiteral("/manage_nodes"), {}, blackBarrier(85));
        },
        m_content);
    column->addWidget(m_topBar);

    auto* cardsColumn = new QVBoxLayout;
    cardsColumn->setSpacing(12);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_cards = new CardsView(
        m_services,
        [self] {
            if (self)
                self->openAccountCustomizer();
        },
        [self] {
            if (self)
                self->openCardCustomizer();
        },
        m_content);
    cardsColumn->addWidget(m_cards);
    QLabel* hint = kitLabel(S::current().long_press_show_balance(), 13, QFont::Normal,
                            themeColor(kit::ColorRole::onSurfaceVariant), hiddenHintKey(), m_content);
    hint->setAlignment(Qt::AlignHCenter);
    cardsColumn->addWidget(hint);
    auto* unconfirmed = new UnconfirmedBalanceWidget(m_services, m_content);
    cardsColumn->addWidget(unconfirmed);
    auto* seedCard =
        new NoticeCard(QStringLiteral("assets/new-ui/key.svg"), S::current().back_up_recovery_phrase(),
                       S::current().back_up_recovery_phrase_description(), 72, m_content);
    seedCard->setObjectName(seedCardKey());
    connect(seedCard, &QPushButton::clicked, this, [self] {
        if (self)
            pushSeedBackupReminderPage(self, self->m_services.dashboard, self->m_services.auth);
    });
    cardsColumn->addWidget(seedCard);
    column->addLayout(cardsColumn);

    // The accounts promotion stands here once its module registered it: for a Bitcoin wallet, while it
    // has an account list and is not in Lightning mode.
    const auto wallet = vm.wallet.get();
    if (wallet && wallet->type() == WalletType::bitcoin &&
        hasRegisteredPage(*m_services.registry, accountsPromoType())) {
        AccountsPromoArguments promo;
        promo.settings = m_services.settings;
        promo.walletTypeName = walletTypeToDisplayName(wallet->type());
        promo.checkReadyToManage = [self] { return self && self->checkReadyToManage(); };
        promo.openAccounts = [self] {
            if (self)
                self->openAccountCustomizer();
        };
        auto* promoSlot = new QWidget(m_content);
        promoSlot->setObjectName(accountsPromoSlotKey());
        auto* promoColumn = new QVBoxLayout(promoSlot);
        promoColumn->setContentsMargins(0, 0, 0, 0);
        promoColumn->addWidget(
            buildRegisteredPage(*m_services.registry, accountsPromoType(), promo, std::nullopt, promoSlot));
        column->addWidget(promoSlot);
        m_parts.push_back(reactive::autorun([promoSlot, &vm] {
            promoSlot->setVisible(vm.accountListViewModel.get() != nullptr && !vm.lightningMode.get());
        }));
    }

    auto* actionsColumn = new QVBoxLayout;
    actionsColumn->setSpacing(12);
    m_actions = new CoinActionRow(m_services, m_content);
    actionsColumn->addWidget(m_actions);
    // The product's own entry card stands here once it exists.
    if (hasRegisteredPage(*m_services.registry, QStringLiteral("CorvaneEntry")))
        actionsColumn->addWidget(buildRegisteredPage(*m_services.registry, QStringLiteral("CorvaneEntry"),
                                                     m_services.dashboard, std::nullopt, m_content));
    auto* mweb = new QWidget(m_content);
    mweb->setObjectName(mwebAdKey());
    auto* mwebColumn = new QVBoxLayout(mweb);
    mwebColumn->setContentsMargins(0, 0, 0, 0);
    auto* mwebCard = new NoticeCard(QStringLiteral("assets/new-ui/mweb_sync.svg"), QString(),
                                    S::current().mweb_ad(), 64, mweb);
    mwebCard->setObjectName(QStringLiteral("home_page_mweb_ad_card"));
    connect(mwebCard, &QPushButton::clicked, this, [self] {
        if (self)
            pushFrom(self, QStringLiteral("/mweb_settings"));
    });
    auto* dismiss = new QPushButton(S::current().do_not_show_anymore(), mweb);
    dismiss->setObjectName(QStringLiteral("home_page_mweb_ad_dismiss"));
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    connect(dismiss, &QPushButton::clicked, this, [&vm] { vm.dismissMwebAd(); });
    mwebColumn->addWidget(mwebCard);
    mwebColumn->addWidget(dismiss, 0, Qt::AlignHCenter);
    actionsColumn->addWidget(mweb);
    column->addLayout(actionsColumn);

    // The assets and history section plugs in here.
    const std::any sectionArguments = m_nftViewModel
                                          ? std::any(std::pair{m_services.dashboard, m_nftViewModel})
                                          : std::any(m_services.dashboard);
    QWidget* section = hasRegisteredPage(*m_services.registry, assetsHistoryType())
                           ? buildRegisteredPage(*m_services.registry, assetsHistoryType(), sectionArguments,
                                                 std::nullopt, m_content)
                           : new QWidget(m_content);
    if (section->objectName().isEmpty())
        section->setObjectName(assetsHistorySlotKey());
    column->addWidget(section);
    column->addStretch(1);

    // Each part follows only what it shows.
    m_parts.push_back(
        reactive::autorun([hint, &vm] { growVisible(hint, vm.shouldShowBalanceHiddenMessage.get(), 150); }));
    m_parts.push_back(
        reactive::autorun([seedCard, &vm] { seedCard->setVisible(vm.shouldShowSeedBackupReminder.get()); }));
    m_parts.push_back(reactive::autorun([mweb, &vm] { mweb->setVisible(vm.shouldShowMwebAd.get()); }));
    CoinActionRow* actions = m_actions;
    m_parts.push_back(reactive::autorun([actions, &vm] {
        const auto w = vm.wallet.get();
        actions->setState(vm.lightningMode.get(), vm.isEnabledSwapAction.get(),
                          w ? w->type() : WalletType::none);
    }));
    m_scroll->setWidget(m_content);
    m_content->installEventFilter(this);
}

void NewHomePage::orderTabStops() {
    m_tabOrderPending = false;
    if (!m_content)
        return;
    // The parts rebuild their controls as data arrives, which puts the new ones at the end of the
    // window's chain (after the navigation bar): the chain is laid anew from where they stand.
    struct Stop {
        QWidget* widget;
        QRect rect;
    };
    std::vector<Stop> stops;
    for (QWidget* w : m_content->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisibleTo(m_content) ||
            !w->isEnabled() || w->focusProxy() || w->window() != window() ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        stops.push_back({w, QRect(w->mapTo(m_content, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.rect.top() < b.rect.top(); });
    // A row: the controls that start above the middle of its first one; each row reads left to right.
    for (auto row = stops.begin(); row != stops.end();) {
        const int middle = row->rect.top() + row->rect.height() / 2;
        auto end = std::find_if(row, stops.end(), [middle](const Stop& s) { return s.rect.top() >= middle; });
        if (end == row)
            ++end;
        std::stable_sort(row, end, [](const Stop& a, const Stop& b) { return a.rect.left() < b.rect.left(); });
        row = end;
    }
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

bool NewHomePage::focusNextPrevChild(bool next) {
    orderTabStops();
    return QWidget::focusNextPrevChild(next);
}

bool NewHomePage::checkReadyToManage() {
    if (isSyncStatus<SyncedSyncStatus>(m_services.dashboard->status.get()))
        return true;
    showHomeAlert(this, [] {
        const S& s = S::current();
        return kit::AlertTexts{s.wallet_is_syncing(), s.cannot_manage_accounts_during_sync()};
    });
    return false;
}

void NewHomePage::openSettings() {
    QPointer<NewHomePage> self(this);
    std::shared_ptr<DashboardViewModel> vm = m_services.dashboard;
    auto onClosed = [self, vm] {
        if (const auto list = vm->accountListViewModel.get())
            ExceptionHandler::runGuarded(list->reload());
        // After one turn of the event loop: the sheet's pages are gone by then.
        QTimer::singleShot(0, [self, vm] {
            if (self)
                ExceptionHandler::runGuarded(vm->loadCardDesigns());
        });
    };
    if (!m_services.routes)
        return;
    showNewSettingsSheet(this, vm, m_services.auth, *m_services.routes, onClosed);
}

void NewHomePage::openAccountCustomizer() {
    std::shared_ptr<DashboardViewModel> vm = m_services.dashboard;
    if (!vm->accountListViewModel.get() || !checkReadyToManage())
        return;
    openPageInSheet(this, m_services, QStringLiteral("WalletAccountsPage"), vm,
                    QStringLiteral("/wallet_accounts_page"),
                    [vm] { ExceptionHandler::runGuarded(vm->loadCardDesigns()); });
}

void NewHomePage::openCardCustomizer() {
    if (!checkReadyToManage())
        return;
    std::shared_ptr<DashboardViewModel> vm = m_services.dashboard;
    const auto list = vm->accountListViewModel.get();
    std::optional<AccountListItem> account;
    if (list && !vm->lightningMode.get() && vm->isMultiAccountsEnabled.get())
        account = list->selectedAccount();
    ServiceRegistry& registry = *m_services.registry;
    if (!registry.isRegistered<CardCustomizerLauncher>()) {
        openPageInSheet(this, m_services, QStringLiteral("CardCustomizer"), account, std::nullopt);
        return;
    }
    const std::shared_ptr<CardCustomizerLauncher> launcher = registry.get<CardCustomizerLauncher>();
    ExceptionHandler::runGuarded(
        [](QPointer<NewHomePage> self, std::shared_ptr<CardCustomizerLauncher> launcher,
           std::shared_ptr<DashboardViewModel> vm, std::optional<AccountListItem> account,
           bool lightning) -> QCoro::Task<void> {
            co_await launcher->show(self, vm, account, lightning);
            if (const auto l = vm->accountListViewModel.get())
                co_await l->reload();
            co_await vm->loadCardDesigns();
        }(QPointer<NewHomePage>(this), launcher, vm, account, vm->lightningMode.get()));
}

void NewHomePage::refresh() {
    if (m_nftViewModel)
        ExceptionHandler::runGuarded(m_nftViewModel->getNFTAssetByWallet());
    m_services.dashboard->refreshDashboard();
}

void NewHomePage::onMigrating(bool migrating) {
    SettingsStore& settings = *m_services.settings;
    if (!migrating || settings.zcashMigrationModalViewed.get() || !isVisible())
        return;
    // Marked before it shows: once per installation, also when the sheet is dismissed at once.
    settings.zcashMigrationModalViewed.set(true);
    DashboardViewModel& vm = *m_services.dashboard;
    const auto wallet = vm.wallet.get();
    QString amount;
    if (wallet) {
        const auto records = vm.balanceViewModel().balances.get();
        if (!records.empty() && records.front().balance)
            amount = records.front().balance->additional().toStringWithSymbol();
    }
    showModalSheet(this, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> s(&sheet);
        return new ZcashMigrationModal(amount, true, [s] {
            if (s)
                s->close();
        });
    });
}

void NewHomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_observed) {
        if (Navigator* navigator = navigatorOf(this)) {
            m_observed = navigator;
            m_popObserver = std::make_unique<PopObserver>(*this);
            navigator->addObserver(m_popObserver.get());
        }
    }
}

bool NewHomePage::eventFilter(QObject* watched, QEvent* event) {
    // A part that changed its controls asks its layout again: the chain follows once it is laid out.
    if (watched == m_content && event->type() == QEvent::LayoutRequest && !m_tabOrderPending) {
        m_tabOrderPending = true;
        QTimer::singleShot(0, this, [this] { orderTabStops(); });
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv::newui
