#include "ui/new/hardware/proceed_on_device_sheet.h"

#include "ui/new/hardware/language_follow.h"

#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/hardware/connection_error_widget.h"
#include "ui/new/hardware/device_pictures.h"
#include "ui/new/hardware/passphrase_input_modal.h"
#include "ui/new/hardware/pin_entry_widget.h"
#include "ui/new/kit/directional_animated_switcher.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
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

void fadeIn(QWidget* widget) {
    const int ms = animationMs(kFadeMs);
    if (ms <= 0) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The round confirm arrow at the bottom right of the sheet.
class ConfirmArrow : public QAbstractButton {
public:
    static constexpr int kSize = 36;
    explicit ConfirmArrow(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kSize, kSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(S::current().confirm());
        trackKeyboardFocus(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(kit::ColorRole::primary));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::onSurface), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        const qreal inset = kSize / 4.0;
        KitIcon::arrowForward().paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                      themeColor(kit::ColorRole::onPrimary));
    }
};

// The back key of a sheet that only its own controls close: it asks as the close icon does.
class BackKeyAsks : public QObject {
public:
    BackKeyAsks(QObject* parent, std::function<void()> ask) : QObject(parent), m_ask(std::move(ask)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        m_ask();
        return true;
    }

private:
    std::function<void()> m_ask;
};

// `text`: the question's key, read again on every language change of the open alert.
void askBeforeClosing(QWidget* context, QString (S::*text)() const, std::function<void()> onExit) {
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("hww_exit_cancel");
            options.alertRightActionButtonKey = QStringLiteral("hww_exit_yes");
            options.rightAlertButtonStyle = kit::AlertButtonStyle{kit::ColorRole::error, kit::ColorRole::onError, 500};
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [text] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.are_you_sure_exit(), (s.*text)(), s.cancel(), s.yes_exit()};
                },
                {}, {}, options);
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, std::move(onExit));
            return alert;
        },
        context);
}

} // namespace

TrezorPairingHooks TrezorPairingHooks::of(std::shared_ptr<TrezorConnectViewModel> viewModel) {
    TrezorPairingHooks hooks;
    hooks.paringState = &viewModel->paringState;
    TrezorConnectViewModel* vm = viewModel.get();
    hooks.setParingPin = [vm](const QString& code) { vm->setParingPin(code); };
    hooks.setDeviceSettings = [vm](const TrezorDeviceSettings& settings) { vm->setDeviceSettings(settings); };
    hooks.closeParingSheet = [vm] { vm->closeParingSheet(); };
    hooks.keep = std::move(viewModel);
    return hooks;
}

int pairingStep(TrezorParingState::Kind kind) {
    using K = TrezorParingState::Kind;
    switch (kind) {
    case K::initial:
    case K::enterPin:
        return 0;
    case K::verifyingPin:
        return 1;
    case K::fail:
        return 2;
    case K::awaitingSettings:
        return 3;
    case K::awaitingPassphrase:
        return 4;
    case K::success:
        return 5;
    }
    return 0;
}

QString pairingTitle(TrezorParingState::Kind kind) {
    using K = TrezorParingState::Kind;
    switch (kind) {
    case K::initial:
        return S::current().device_confirmation();
    case K::enterPin:
        return S::current().pairing_code();
    case K::awaitingSettings:
        return S::current().other_device_settings();
    case K::awaitingPassphrase:
        return S::current().passphrase_entry();
    case K::verifyingPin:
    case K::fail:
    case K::success:
        break;
    }
    return {};
}

// ---- verifying ----

VerifyingProgressIndicator::VerifyingProgressIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("verifying_progress_indicator"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch(1);
    auto* spinner = new kit::BusySpinner(56, kit::ColorRole::primary, this, 4);
    spinner->setObjectName(QStringLiteral("verifying_spinner"));
    spinner->setFixedSize(64, 64);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* verifying = kitLabel(QString(), 20, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                                 QStringLiteral("verifying_code"), this);
    followLanguage(verifying,
                   [verifying] { verifying->setText(S::current().verifying_code() + QStringLiteral("...")); });
    column->addWidget(centred(verifying));
    column->addWidget(centred(liveText(kitLabel(S::current().this_can_take_few_seconds(), 16, QFont::Normal,
                                       themeColor(kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("this_can_take_few_seconds"), this), &S::this_can_take_few_seconds)));
    column->addStretch(1);
}

// ---- options ----

WalletOptionsScreen::WalletOptionsScreen(const QString& devicePicture,
                                         std::function<void(const TrezorDeviceSettings&)> setDeviceSettings,
                                         bool canAutoconnect, QWidget* parent)
    : QWidget(parent), m_devicePicture(devicePicture), m_setDeviceSettings(std::move(setDeviceSettings)),
      m_canAutoconnect(canAutoconnect) {
    setObjectName(QStringLiteral("wallet_options_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The device picture with the cog badge at its bottom right.
    auto* picture = new QWidget(this);
    picture->setFixedSize(100, 100);
    kit::QovaImageOptions image;
    image.color = themeColor(kit::ColorRole::onSurfaceVariant);
    auto* device = new kit::QovaImageWidget(devicePicture, image, picture);
    device->setGeometry(0, 0, 100, 100);
    QWidget* cog = assetIcon(QStringLiteral("assets/new-ui/cog.svg"), 36, QColor(), picture);
    cog->setObjectName(QStringLiteral("wallet_options_cog"));
    cog->move(64, 64);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(centred(liveText(kitLabel(S::current().almost_ready(), 20, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                                       QStringLiteral("almost_ready"), this), &S::almost_ready)));
    column->addWidget(centred(liveText(kitLabel(S::current().hww_options_desc(),
                                       14, QFont::Normal, themeColor(kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("hww_options_desc"), this), &S::hww_options_desc)));

    m_listHolder = new QWidget(this);
    auto* holder = new QVBoxLayout(m_listHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_listHolder);
    column->addStretch(1);

    m_continue = new NewPrimaryButton(QString(), themeColor(kit::ColorRole::primary),
                                      themeColor(kit::ColorRole::onPrimary), [this] {
                                          if (m_setDeviceSettings)
                                              m_setDeviceSettings(settings());
                                      },
                                      this);
    m_continue->setObjectName(QStringLiteral("wallet_options_continue"));
    column->addWidget(m_continue);
    // The rows and the button read the table: built again in a new language.
    followLanguage(this, [this] { rebuild(); });
}

TrezorDeviceSettings WalletOptionsScreen::settings() const {
    TrezorDeviceSettings out;
    out.autoconnect = m_autoConnect;
    out.passphraseOnDevice = m_hasPassphrase && m_passphraseOnDevice;
    if (m_hasPassphrase && !m_passphraseOnDevice)
        out.passphrase = m_passphrase->text();
    return out;
}

void WalletOptionsScreen::rebuild() {
    kit::NewListSections::Sections sections;
    if (m_canAutoconnect) {
        kit::ListItemToggle autoconnect;
        autoconnect.key = QStringLiteral("autoconnect");
        autoconnect.label = S::current().auto_connect();
        autoconnect.value = m_autoConnect;
        autoconnect.onChanged = [this](bool on) {
            m_autoConnect = on;
            rebuild();
        };
        sections.append({QStringLiteral("auto"), {autoconnect}});
    }
    QList<kit::ListItem> pass;
    kit::ListItemToggle passphrase;
    passphrase.key = QStringLiteral("passphrase");
    passphrase.label = S::current().passphrase();
    passphrase.subtitle = S::current().wallet_has_passphrase();
    passphrase.value = m_hasPassphrase;
    passphrase.onChanged = [this](bool on) {
        m_hasPassphrase = on;
        rebuild();
    };
    pass.append(passphrase);
    if (m_hasPassphrase) {
        kit::ListItemToggle onDevice;
        onDevice.key = QStringLiteral("passphrase on device");
        onDevice.label = S::current().enter_passphrase_on_device();
        onDevice.value = m_passphraseOnDevice;
        onDevice.onChanged = [this](bool on) {
            m_passphraseOnDevice = on;
            rebuild();
        };
        pass.append(onDevice);
        if (!m_passphraseOnDevice) {
            kit::ListItemRegularRow onApp;
            onApp.key = QStringLiteral("passphrase on app");
            onApp.label = S::current().passphrase_raw();
            onApp.onTap = [this] { showPassphraseInputModal(this, m_passphrase); };
            pass.append(onApp);
        }
    }
    sections.append({QStringLiteral("pass"), pass});
    // The rows change with the toggles: the list is made anew, after the tap that changed it has returned.
    QWidget* focused = m_list && m_list->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    const QString focusedKey = focused ? focused->accessibleName() : QString();
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new kit::NewListSections(sections, {}, {}, false, m_listHolder);
    m_list->setObjectName(QStringLiteral("wallet_options_list"));
    m_listHolder->layout()->addWidget(m_list);
    setTabOrder(m_list, m_continue);
    if (!focusedKey.isEmpty()) {
        for (QWidget* w : m_list->findChildren<QWidget*>())
            if (w->accessibleName() == focusedKey && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
    }
    updateButton();
}

void WalletOptionsScreen::updateButton() {
    const bool cont = m_autoConnect || m_hasPassphrase;
    m_continue->setText(cont ? S::current().continue_text() : S::current().skip());
    if (cont)
        m_continue->setColors(themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary));
    else
        m_continue->setColors(themeColor(kit::ColorRole::surfaceContainerHigh),
                              themeColor(kit::ColorRole::onSurfaceVariant));
}

// ---- the sheet ----

HardwareWalletProceedOnDeviceSheet::HardwareWalletProceedOnDeviceSheet(HardwareWalletType type,
                                                                       TrezorPairingHooks hooks,
                                                                       std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_type(type), m_hooks(std::move(hooks)), m_retry(std::move(retry)) {
    setObjectName(QStringLiteral("hardware_wallet_proceed_on_device_sheet"));
    setMinimumHeight(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    m_title = kitLabel(QString(), 16, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                       QStringLiteral("proceed_on_device_title"), this);
    top->addWidget(m_title, 1);
    followLanguage(m_title, [this] {
        // Read here too, so that the title follows the language before a state is shown.
        static_cast<void>(S::current());
        m_title->setText(m_state ? pairingTitle(m_state->kind()) : QString());
    });
    ModernButtonOptions close;
    close.icon = KitIcon::close();
    close.semanticLabel = S::current().close();
    close.iconColor = themeColor(kit::ColorRole::onSurface);
    close.onPressed = [this] { requestClose(); };
    auto* closeButton = new ModernButton(36, close, this);
    closeButton->setObjectName(QStringLiteral("proceed_on_device_close"));
    m_close = closeButton;
    followLanguage(closeButton, [closeButton] { closeButton->setAccessibleName(S::current().close()); });
    top->addWidget(closeButton);
    column->addLayout(top);

    m_switcher = new DirectionalAnimatedSwitcher(animationMs(kSlideMs), this);
    m_switcher->setObjectName(QStringLiteral("proceed_on_device_content"));
    column->addWidget(m_switcher, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_confirm = new ConfirmArrow(this);
    m_confirm->setObjectName(QStringLiteral("proceed_on_device_confirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (m_confirm->isVisible() && m_hooks.setParingPin)
            m_hooks.setParingPin(m_code.text().trimmed());
    });
    // Keeps its place while hidden, so the content above does not jump when it appears.
    QSizePolicy keep = m_confirm->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_confirm->setSizePolicy(keep);
    m_confirm->hide();
    bottom->addWidget(m_confirm);
    column->addLayout(bottom);

    m_codeListener = m_code.addListener([this] { updateConfirm(); });
    showState(m_hooks.paringState ? m_hooks.paringState->get() : TrezorParingState::initial());
    if (m_hooks.paringState) {
        auto* observed = m_hooks.paringState;
        QPointer<HardwareWalletProceedOnDeviceSheet> self(this);
        m_reaction = reactive::reaction([observed] { return observed->get(); },
                                        [self](std::shared_ptr<const TrezorParingState> state) {
                                            if (!self)
                                                return;
                                            if (state->kind() == TrezorParingState::Kind::success) {
                                                if (!self->m_closing) {
                                                    self->m_closing = true;
                                                    emit self->closeRequested();
                                                }
                                                return;
                                            }
                                            self->showState(std::move(state));
                                        });
    }
}

HardwareWalletProceedOnDeviceSheet::~HardwareWalletProceedOnDeviceSheet() {
    m_reaction = {};
    m_code.removeListener(m_codeListener);
    // The code input inside listens to m_code, which goes before the children would.
    delete m_switcher;
}

QWidget* HardwareWalletProceedOnDeviceSheet::content() const { return m_switcher->child(); }

void HardwareWalletProceedOnDeviceSheet::requestClose() {
    QPointer<HardwareWalletProceedOnDeviceSheet> self(this);
    askBeforeClosing(this, &S::hww_exit_desc, [self] {
        if (self && !self->m_closing) {
            self->m_closing = true;
            if (self->m_hooks.closeParingSheet)
                self->m_hooks.closeParingSheet();
            emit self->closeRequested();
        }
    });
}

void HardwareWalletProceedOnDeviceSheet::showState(std::shared_ptr<const TrezorParingState> state) {
    using K = TrezorParingState::Kind;
    const bool samePrompt = m_state && m_prompt && m_switcher->child() == m_prompt &&
                            (m_state->kind() == K::initial || m_state->kind() == K::enterPin) &&
                            (state->kind() == K::initial || state->kind() == K::enterPin);
    m_state = std::move(state);
    const QString title = pairingTitle(m_state->kind());
    if (title != m_title->text()) {
        m_title->setText(title);
        fadeIn(m_title);
    }
    if (samePrompt) {
        // The same prompt animates its own change to or from the code input.
        m_prompt->setShowCodeInput(m_state->kind() == K::enterPin);
    } else {
        m_prompt = nullptr;
        m_switcher->setChild(contentFor(*m_state), pairingStep(m_state->kind()));
    }
    updateConfirm();
}

QWidget* HardwareWalletProceedOnDeviceSheet::contentFor(const TrezorParingState& state) {
    using K = TrezorParingState::Kind;
    const QString picture = deviceImageFor(m_type);
    switch (state.kind()) {
    case K::initial:
    case K::enterPin:
    case K::awaitingPassphrase: {
        auto* prompt = new PinEntryWidget(m_code, picture, state.kind() == K::enterPin, S::current().proceed_on_device(),
                                          S::current().proceed_on_device_description());
        // The prompt shows what it was given: its two texts follow the language from here.
        followLanguage(prompt, [prompt] {
            if (auto* title = prompt->findChild<QLabel*>(QStringLiteral("pin_entry_title")))
                title->setText(S::current().proceed_on_device());
            if (auto* description = prompt->findChild<QLabel*>(QStringLiteral("pin_entry_description")))
                description->setText(S::current().proceed_on_device_description());
        });
        if (state.kind() != K::awaitingPassphrase)
            m_prompt = prompt;
        return prompt;
    }
    case K::verifyingPin:
        return new VerifyingProgressIndicator;
    case K::fail: {
        QPointer<HardwareWalletProceedOnDeviceSheet> self(this);
        return new ConnectionErrorWidget(
            [self] {
                if (!self)
                    return;
                self->m_code.setText(QString());
                if (self->m_retry)
                    self->m_retry();
            },
            state.error());
    }
    case K::awaitingSettings:
        return new WalletOptionsScreen(picture, m_hooks.setDeviceSettings, state.canAutoconnect());
    case K::success:
        break;
    }
    return new QWidget;
}

void HardwareWalletProceedOnDeviceSheet::updateConfirm() {
    const bool shown = m_state && m_state->kind() == TrezorParingState::Kind::enterPin && m_code.text().size() == 6;
    if (shown == m_confirm->isVisible())
        return;
    m_confirm->setVisible(shown);
    m_confirm->setEnabled(shown);
    if (shown)
        fadeIn(m_confirm);
}

void presentProceedOnDeviceSheet(QWidget* context, HardwareWalletType type, TrezorPairingHooks hooks,
                                 std::function<void()> retry) {
    showModalSheet(
        context,
        [&](ModalSheet& sheet) -> QWidget* {
            sheet.setDragDismissible(false);
            auto* content = new HardwareWalletProceedOnDeviceSheet(type, std::move(hooks), std::move(retry));
            QPointer<ModalSheet> guard(&sheet);
            QPointer<HardwareWalletProceedOnDeviceSheet> asker(content);
            sheet.installEventFilter(new BackKeyAsks(&sheet, [asker] {
                if (asker)
                    asker->requestClose();
            }));
            QObject::connect(content, &HardwareWalletProceedOnDeviceSheet::closeRequested, &sheet, [guard] {
                if (guard)
                    guard->close();
            });
            return content;
        },
        false);
}

} // namespace qv::newui
