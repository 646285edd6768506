#include "ui/new/hardware/sync_key_images_sheet.h"

#include "ui/new/hardware/language_follow.h"

#include "hardware/view_models/trezor_connect_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/hardware/device_pictures.h"
#include "ui/new/kit/directional_animated_switcher.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

constexpr int kSlideMs = 400;
constexpr int kFadeMs = 300;

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* initialContent() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("resync_device_initial"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(centred(liveText(kitLabel(S::current().resync_device_desc(), 16, QFont::Normal,
                                                themeColor(kit::ColorRole::onSurface),
                                                QStringLiteral("resync_device_desc"), box),
                                       &S::resync_device_desc)));
    column->addStretch(1);
    return box;
}

QWidget* syncingContent() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("resync_device_syncing"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(centred(liveText(kitLabel(S::current().proceed_on_device(), 20, QFont::Medium,
                                       themeColor(kit::ColorRole::onSurface), QStringLiteral("proceed_on_device"), box), &S::proceed_on_device)));
    column->addWidget(centred(liveText(kitLabel(S::current().proceed_on_device_description(),
                                       16, QFont::Normal, themeColor(kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("proceed_on_device_description"), box), &S::proceed_on_device_description)));
    column->addStretch(1);
    return box;
}

// Until the pushed route is popped, or its navigator has gone.
QCoro::Task<> pushAndWait(QWidget* from, ConnectDevicePageParams params) {
    Navigator* navigator = from ? navigatorOf(from) : nullptr;
    if (!navigator)
        co_return;
    auto pushed = pushForResult(navigator, QStringLiteral("/device/connect"), std::move(params));
    (void)co_await std::move(pushed);
}

} // namespace

KeyImageSyncHooks KeyImageSyncHooks::of(std::shared_ptr<TrezorConnectViewModel> viewModel) {
    KeyImageSyncHooks hooks;
    hooks.isConnected = [viewModel](WalletType type) { return viewModel->isConnected(type); };
    hooks.initWallet = [viewModel](std::shared_ptr<WalletBase> wallet) { return viewModel->initWallet(std::move(wallet)); };
    hooks.syncKeyImages = [viewModel](std::shared_ptr<WalletBase> wallet) {
        return viewModel->syncKeyImages(std::move(wallet));
    };
    hooks.openConnectPage = pushAndWait;
    hooks.close = [](QWidget* page) { popPageOf(page); };
    return hooks;
}

SyncKeyImagesSheet::SyncKeyImagesSheet(std::shared_ptr<WalletBase> wallet, KeyImageSyncHooks hooks, QWidget* parent)
    : QWidget(parent), m_wallet(std::move(wallet)), m_hooks(std::move(hooks)) {
    if (!m_wallet)
        throw std::invalid_argument("The key-image resync needs a current wallet");
    setObjectName(QStringLiteral("sync_key_images_sheet"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surface));
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 24);
    column->setSpacing(16);

    auto* top = new QHBoxLayout;
    ModernButtonOptions close;
    close.icon = KitIcon::close();
    close.semanticLabel = S::current().close();
    close.iconColor = themeColor(kit::ColorRole::onSurface);
    close.onPressed = [this] { requestClose(); };
    auto* closeButton = new ModernButton(36, close, this);
    closeButton->setObjectName(QStringLiteral("resync_device_close"));
    m_closeButton = closeButton;
    top->addWidget(closeButton);
    QLabel* title = liveText(kitLabel(S::current().resync_device(), 16, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                             QStringLiteral("resync_device_title"), this), &S::resync_device);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title, 1);
    // Balances the close icon so that the title sits in the middle.
    top->addSpacing(36);
    column->addLayout(top);
    column->addStretch(1);

    kit::QovaImageOptions image;
    image.color = themeColor(kit::ColorRole::onSurfaceVariant);
    image.height = 100;
    auto* picture = new kit::QovaImageWidget(deviceImageFor(m_wallet->hardwareWalletType()), image, this);
    picture->setObjectName(QStringLiteral("resync_device_picture"));
    picture->setFixedSize(100, 100);
    column->addWidget(picture, 0, Qt::AlignHCenter);

    m_switcher = new DirectionalAnimatedSwitcher(animationMs(kSlideMs), this);
    m_switcher->setObjectName(QStringLiteral("resync_device_content"));
    m_switcher->setMinimumHeight(120);
    m_switcher->setChild(initialContent(), 0);
    column->addWidget(m_switcher);
    column->addStretch(1);

    m_continue = liveText(new NewPrimaryButton(S::current().continue_text(), themeColor(kit::ColorRole::primary),
                                      themeColor(kit::ColorRole::onPrimary), [this] {
                                          if (m_state != State::initial)
                                              return;
                                          [[maybe_unused]] auto run = onContinuePressed();
                                      },
                                      this), &S::continue_text);
    m_continue->setObjectName(QStringLiteral("resync_device_continue"));
    QSizePolicy keep = m_continue->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_continue->setSizePolicy(keep);
    column->addWidget(m_continue);
    setTabOrder(closeButton, m_continue);
}

SyncKeyImagesSheet::~SyncKeyImagesSheet() { *m_alive = false; }

QWidget* SyncKeyImagesSheet::content() const { return m_switcher->child(); }

void SyncKeyImagesSheet::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    m_switcher->setChild(state == State::initial ? initialContent() : syncingContent(),
                         state == State::initial ? 0 : 1);
    const bool initial = state == State::initial;
    m_continue->setVisible(initial);
    m_continue->setEnabled(initial);
    if (initial && animationMs(kFadeMs) > 0) {
        auto* effect = new QGraphicsOpacityEffect(m_continue);
        m_continue->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(animationMs(kFadeMs));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        QPointer<NewPrimaryButton> button(m_continue);
        connect(fade, &QPropertyAnimation::finished, m_continue, [button] {
            if (button)
                button->setGraphicsEffect(nullptr);
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void SyncKeyImagesSheet::requestClose() {
    QPointer<SyncKeyImagesSheet> self(this);
    kit::showPopUp(
        [self](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("hww_exit_cancel");
            options.alertRightActionButtonKey = QStringLiteral("hww_exit_yes");
            options.rightAlertButtonStyle = kit::AlertButtonStyle{kit::ColorRole::error, kit::ColorRole::onError, 500};
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.are_you_sure_exit(), s.resync_device_cancel_warning_desc(), s.cancel(),
                                           s.yes_exit()};
                },
                {}, {}, options);
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [self] {
                if (self && self->m_hooks.close)
                    self->m_hooks.close(self);
            });
            return alert;
        },
        this);
}

QCoro::Task<> SyncKeyImagesSheet::onContinuePressed() {
    setState(State::syncing);
    const std::shared_ptr<bool> alive = m_alive;
    const QPointer<SyncKeyImagesSheet> self(this);
    const std::shared_ptr<WalletBase> wallet = m_wallet;
    const KeyImageSyncHooks hooks = m_hooks;
    // A failed sync says nothing: the page stays in its syncing view until the user leaves it.
    try {
    if (hooks.isConnected(wallet->type())) {
        auto init = hooks.initWallet(wallet);
        co_await std::move(init);
    } else {
        ConnectDevicePageParams params;
        params.walletType = wallet->type();
        params.hardwareWalletType = wallet->hardwareWalletType().value_or(HardwareWalletType::trezor);
        auto initWallet = hooks.initWallet;
        params.onConnectDevice = [initWallet, wallet](QObject* context, std::any) {
            // Started, not awaited: the connect page goes at once.
            [[maybe_unused]] auto started = initWallet(wallet);
            if (auto* page = qobject_cast<QWidget*>(context))
                popPageOf(page);
        };
        auto opened = hooks.openConnectPage(this, std::move(params));
        co_await std::move(opened);
        if (!*alive || !self)
            co_return;
        if (!hooks.isConnected(wallet->type())) {
            self->setState(State::initial);
            co_return;
        }
    }
    auto sync = hooks.syncKeyImages(wallet);
    const bool synced = co_await std::move(sync);
    if (synced && *alive && self && hooks.close)
        hooks.close(self);
    } catch (const std::exception&) {
    }
}

} // namespace qv::newui
