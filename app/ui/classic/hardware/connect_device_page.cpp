#include "ui/classic/hardware/connect_device_page.h"

#include "l10n/texts.h"

#include "app_core/exception_handler.h"
#include "core/qt_timer_scheduler.h"
#include "hardware/view_models/hardware_wallet_device.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/theme_provider.h"

#include <qvreactive/reaction.h>

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace qv {

namespace {

using namespace std::chrono_literals;

reactive::Scheduler* pageScheduler(reactive::Scheduler* given) {
    if (given)
        return given;
    if (reactive::Scheduler* shared = reactive::defaultScheduler())
        return shared;
    static QtTimerScheduler events;
    return &events;
}

// The wallet list's callback type: after a wallet was opened from it, start over at the dashboard.
using WalletListCallback = std::function<QCoro::Task<>(QWidget* context)>;

QLabel* centredText(const QString& text, const QString& key, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    return label;
}

kit::QovaImageWidget* tinted(const QString& path, int size, kit::ColorRole role, QWidget* parent) {
    kit::QovaImageOptions options;
    options.width = size;
    options.height = size;
    options.color = kit::ThemeX::color(role);
    auto* image = new kit::QovaImageWidget(path, options, parent);
    image->setFixedSize(size, size);
    return image;
}

} // namespace

QString deviceImagePath(HardwareWalletDeviceType type) {
    using T = HardwareWalletDeviceType;
    switch (type) {
    case T::ledgerBlue:
    case T::ledgerNanoS:
    case T::ledgerNanoX:
    case T::ledgerNanoSPlus:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_x.svg");
    case T::ledgerNanoGen5:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_gen_5.svg");
    case T::ledgerStax:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_stax.svg");
    case T::ledgerFlex:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_flex.svg");
    case T::BitBox02:
    case T::BitBox02Nova:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_bitbox.svg");
    case T::trezorModelOne:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_model_one.svg");
    case T::trezorModelT:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_model_t.svg");
    case T::trezorSafe3:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_3.svg");
    case T::trezorSafe5:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_5.svg");
    case T::trezorSafe7:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_7.svg");
    }
    return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_x.svg");
}

QString deviceIdOf(const HardwareWalletDevice& device) {
    if (const auto* ledger = dynamic_cast<const LedgerHardwareWalletDevice*>(&device))
        return QStringLiteral("ledger:") + QString::fromStdString(ledger->device().id);
    if (const auto* trezor = dynamic_cast<const TrezorHardwareWalletDevice*>(&device))
        return QStringLiteral("trezor:") + QString::fromStdString(trezor->device().deviceId);
    if (const auto* bitbox = dynamic_cast<const BitboxHardwareWalletDevice*>(&device))
        return QStringLiteral("bitbox:") + bitbox->device().identifier;
    // A record of no known vendor has no id to compare: it counts as a device of its own.
    return QStringLiteral("other:%1").arg(reinterpret_cast<quintptr>(&device));
}

ConnectDevicePageBody::ConnectDevicePageBody(WalletType walletType, OnConnectDevice onConnectDevice,
                                             bool showWallets, std::shared_ptr<HardwareWalletViewModel> viewModel,
                                             QWidget* parent, reactive::Scheduler* scheduler)
    : QWidget(parent), m_walletType(walletType), m_onConnectDevice(std::move(onConnectDevice)),
      m_showWallets(showWallets), m_viewModel(std::move(viewModel)), m_scheduler(pageScheduler(scheduler)) {
    setObjectName(QStringLiteral("connect_device_page_body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 24);
    outer->setSpacing(10);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    kit::QovaImageOptions pictureOptions;
    pictureOptions.width = 75;
    pictureOptions.height = 75;
    auto* picture = new kit::QovaImageWidget(QStringLiteral("assets/new-ui/hardware_wallet.svg"), pictureOptions, content);
    picture->setObjectName(QStringLiteral("connect_device_page_image"));
    picture->setFixedSize(75, 75);
    column->addWidget(picture, 0, Qt::AlignHCenter);

    QLabel* heading = centredText(QString(), QStringLiteral("connect_device_page_title"), content);
    column->addWidget(heading);
    QLabel* hint = centredText(QString(), QStringLiteral("connect_device_page_bluetooth_hint"), content);
    m_hint = hint;
    column->addWidget(m_hint);

    m_list = new QFrame(content);
    m_list->setObjectName(QStringLiteral("connect_device_page_devices"));
    m_list->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surfaceContainer));
    m_list->setStyleSheet(QStringLiteral("QFrame#connect_device_page_devices { border-radius: 16px; }"));
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_list->hide();
    column->addWidget(m_list);

    kit::PrimaryButton* wallets = nullptr;
    if (m_showWallets) {
        wallets = new kit::PrimaryButton(QString(), kit::ColorRole::surfaceContainer, kit::ColorRole::onSurface,
                                         content);
        wallets->setObjectName(QStringLiteral("connect_device_page_wallets_button"));
        wallets->setAction([this] { openWallets(); });
        column->addWidget(wallets);
    }
    column->addStretch();
    scroll->setWidget(kit::ResponsiveLayoutUtil::centredRow(content, 400));
    outer->addWidget(scroll, 1);

    auto* howTo =
        new kit::PrimaryButton(QString(), kit::ColorRole::surfaceContainer, kit::ColorRole::onSurface, this);
    howTo->setObjectName(QStringLiteral("connect_device_page_how_to_connect_button"));
    howTo->setAction([this] { showHowToConnect(); });
    outer->addWidget(kit::ResponsiveLayoutUtil::centredRow(howTo, 400));
    m_textsAutorun = reactive::autorun([heading, hint, wallets, howTo] {
        const S& s = S::current();
        heading->setText(s.connect_your_hardware_wallet_ble());
        hint->setText(s.ledger_please_enable_bluetooth());
        if (wallets)
            wallets->setText(s.wallets());
        howTo->setText(s.how_to_connect());
    });

    const std::shared_ptr<HardwareWalletViewModel> model = m_viewModel;
    m_hintAutorun = reactive::autorun([this, model] {
        const bool enabled = model->isBleEnabled.get();
        m_hint->setVisible(model->supportsBle() && !enabled);
    });
    m_spinnerAutorun = reactive::reaction([model] { return model->isConnecting.get(); },
                                          [this](bool) { rebuildRows(); });

    // After the first frame, as the page's own start.
    QTimer::singleShot(0, this, [this] { start(); });
}

ConnectDevicePageBody::~ConnectDevicePageBody() {
    *m_alive = false;
    m_bleTimerOn = false;
    m_scanTimerOn = false;
    m_connecting = false;
    m_scan = {};
    ExceptionHandler::runGuarded(m_viewModel->stopScanning());
}

void ConnectDevicePageBody::start() {
    loadConnectedDevices();
    m_bleTimerOn = true;
    m_scanTimerOn = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_scheduler->schedule(1s, [this, alive] {
        if (alive.lock() && *alive.lock())
            tickBleState();
    });
    m_scheduler->schedule(1s, [this, alive] {
        if (alive.lock() && *alive.lock())
            tickScanStart();
    });
    if (m_viewModel->supportsBle())
        ExceptionHandler::runGuarded(m_viewModel->updateBleState());
}

void ConnectDevicePageBody::tickBleState() {
    if (!m_bleTimerOn)
        return;
    ExceptionHandler::runGuarded(m_viewModel->updateBleState());
    const std::weak_ptr<bool> alive = m_alive;
    m_scheduler->schedule(1s, [this, alive] {
        if (alive.lock() && *alive.lock())
            tickBleState();
    });
}

void ConnectDevicePageBody::tickScanStart() {
    if (!m_scanTimerOn)
        return;
    const bool enabled = reactive::untracked([&] { return m_viewModel->isBleEnabled.get(); });
    if (enabled) {
        try {
            const std::weak_ptr<bool> alive = m_alive;
            m_scan = m_viewModel->scanForBleDevices([this, alive](std::shared_ptr<HardwareWalletDevice> device) {
                const std::shared_ptr<bool> live = alive.lock();
                if (live && *live && device)
                    addDevices({std::move(device)});
            });
            m_scanTimerOn = false;
            m_scanStarted = true;
            return;
        } catch (const std::exception& error) {
            qWarning().noquote() << "Could not start the device scan:" << error.what();
        }
    }
    const std::weak_ptr<bool> alive = m_alive;
    m_scheduler->schedule(1s, [this, alive] {
        if (alive.lock() && *alive.lock())
            tickScanStart();
    });
}

void ConnectDevicePageBody::loadConnectedDevices() {
    [](QPointer<ConnectDevicePageBody> self, std::shared_ptr<HardwareWalletViewModel> model) -> QCoro::Task<> {
        try {
            QCoro::Task<std::vector<std::shared_ptr<HardwareWalletDevice>>> asking = model->getConnectedBleDevices();
            const std::vector<std::shared_ptr<HardwareWalletDevice>> devices = co_await std::move(asking);
            qDebug().noquote() << "Connected devices:" << devices.size();
            if (self && !devices.empty())
                self->addDevices(devices);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Could not list the connected devices:" << error.what();
        }
    }(QPointer<ConnectDevicePageBody>(this), m_viewModel);
}

void ConnectDevicePageBody::addDevices(const std::vector<std::shared_ptr<HardwareWalletDevice>>& devices) {
    bool added = false;
    for (const std::shared_ptr<HardwareWalletDevice>& device : devices) {
        const QString id = deviceIdOf(*device);
        const bool known = std::any_of(m_allDevices.begin(), m_allDevices.end(),
                                       [&](const auto& listed) { return deviceIdOf(*listed) == id; });
        if (known)
            continue;
        m_allDevices.push_back(device);
        added = true;
    }
    if (added)
        rebuildRows();
}

void ConnectDevicePageBody::rebuildRows() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // The row tapped may be in its own click handler: taken out now, deleted later.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_list->setVisible(!m_allDevices.empty());
    const bool connecting = reactive::untracked([&] { return m_viewModel->isConnecting.get(); });
    for (std::size_t i = 0; i < m_allDevices.size(); ++i) {
        const std::shared_ptr<HardwareWalletDevice> device = m_allDevices[i];
        if (i > 0) {
            auto* divider = new QFrame(m_list);
            divider->setObjectName(QStringLiteral("connect_device_page_divider"));
            divider->setFixedHeight(1);
            divider->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::outlineVariant));
            m_rows->addWidget(divider);
        }
        auto* row = new QPushButton(m_list);
        row->setObjectName(QStringLiteral("connect_device_page_device_%1").arg(i));
        row->setAccessibleName(device->name());
        row->setFlat(true);
        row->setFixedHeight(48);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                          "QPushButton:focus { background: rgba(127,127,127,40); border-radius: 16px; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 0, 16, 0);
        line->setSpacing(12);
        if (connecting) {
            auto* spinner = new kit::BusySpinner(20, kit::ColorRole::primary, row);
            spinner->setObjectName(QStringLiteral("connect_device_page_device_spinner"));
            spinner->setFixedSize(24, 24);
            line->addWidget(spinner);
        } else {
            auto* picture = tinted(deviceImagePath(device->deviceType()), 24, kit::ColorRole::onSurfaceVariant, row);
            picture->setObjectName(QStringLiteral("connect_device_page_device_image"));
            line->addWidget(picture);
        }
        auto* name = new QLabel(device->name(), row);
        name->setObjectName(QStringLiteral("connect_device_page_device_name"));
        name->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name, 1);
        if (device->isBluetooth()) {
            auto* glyph = tinted(QStringLiteral("assets/new-ui/bluetooth.svg"), 20, kit::ColorRole::primary, row);
            glyph->setObjectName(QStringLiteral("connect_device_page_device_bluetooth"));
            line->addWidget(glyph);
        }
        line->addWidget(tinted(QStringLiteral("assets/new-ui/arrow_forward.svg"), 16,
                               kit::ColorRole::onSurfaceVariant, row));
        for (QWidget* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(row, &QPushButton::clicked, this, [this, device] { connectTo(device); });
        m_rows->addWidget(row);
    }
}

void ConnectDevicePageBody::connectTo(std::shared_ptr<HardwareWalletDevice> device) {
    if (m_connecting)
        return;
    m_connecting = true;
    ExceptionHandler::runGuarded(runConnect(std::move(device)));
}

QCoro::Task<> ConnectDevicePageBody::runConnect(std::shared_ptr<HardwareWalletDevice> device) {
    const QPointer<ConnectDevicePageBody> self(this);
    const std::shared_ptr<HardwareWalletViewModel> model = m_viewModel;
    const WalletType type = m_walletType;
    const OnConnectDevice onConnect = m_onConnectDevice;
    // The callback gets the page (its navigator is the one that opened it); when the page is gone by
    // then, that navigator.
    QPointer<QWidget> page(navigatorOf(this));
    QPointer<QWidget> navigator = page;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<kit::BasePage*>(up)) {
            page = up;
            break;
        }
    }
    bool connected = false;
    try {
        QCoro::Task<bool> connecting = model->connectDevice(device, type);
        connected = co_await std::move(connecting);
    } catch (const std::exception& error) {
        qWarning().noquote() << "The device did not connect:" << error.what();
    }
    if (self)
        self->m_connecting = false;
    if (!connected || !onConnect)
        co_return;
    QTimer::singleShot(0, [onConnect, page, navigator, model] {
        if (QWidget* context = page ? page.data() : navigator.data())
            onConnect(context, std::any(model));
    });
}

void ConnectDevicePageBody::showHowToConnect() {
    const QList<kit::InfoStep> steps{
        {S::current().connect_hw_info_step_1(),
         QStringLiteral("assets/images/wallet_connect_step_icons/step1_power.svg")},
        {S::current().connect_hw_info_step_2(),
         QStringLiteral("assets/images/wallet_connect_step_icons/step2_connect.svg")},
        {S::current().connect_hw_info_step_3(),
         QStringLiteral("assets/images/wallet_connect_step_icons/step3_unlock.svg")},
        {S::current().connect_hw_info_step_4(),
         QStringLiteral("assets/images/wallet_connect_step_icons/step4_select.svg")},
    };
    auto holder = std::make_shared<QPointer<kit::InfoStepsBottomSheet>>();
    auto* sheet = new kit::InfoStepsBottomSheet(S::current().how_to_connect(), steps, [holder] {
        if (*holder)
            kit::closeBottomSheet(holder->data());
    });
    sheet->setObjectName(QStringLiteral("connect_device_page_how_to_connect_sheet"));
    // The steps' texts are named in their order, so an open sheet can take them again in a new language.
    int step = 0;
    for (QFrame* card : sheet->findChildren<QFrame*>(QStringLiteral("info_step_card")))
        if (auto* text = card->findChild<QLabel*>())
            text->setObjectName(QStringLiteral("connect_device_step_%1").arg(++step));
    kit::followLanguage(sheet, [] {
        const S& s = S::current();
        return kit::NamedTexts{{QStringLiteral("sheet_title"), s.how_to_connect()},
                               {QStringLiteral("connect_device_step_1"), s.connect_hw_info_step_1()},
                               {QStringLiteral("connect_device_step_2"), s.connect_hw_info_step_2()},
                               {QStringLiteral("connect_device_step_3"), s.connect_hw_info_step_3()},
                               {QStringLiteral("connect_device_step_4"), s.connect_hw_info_step_4()},
                               {QStringLiteral("info_steps_close_button"), s.close()}};
    });
    *holder = sheet;
    kit::showBottomSheet(sheet, this);
}

void ConnectDevicePageBody::openWallets() {
    const WalletListCallback backToDashboard = [](QWidget* context) -> QCoro::Task<> {
        if (Navigator* navigator = navigatorOf(context)) {
            QPointer<Navigator> target(navigator);
            QTimer::singleShot(0, [target] {
                if (target)
                    target->pushNamedAndRemoveUntil(QStringLiteral("/dashboard"), {},
                                                    [](const PageRoute&) { return false; });
            });
        }
        co_return;
    };
    pushFrom(this, QStringLiteral("/view_model.wallet_list"), backToDashboard);
}

ConnectDevicePage::ConnectDevicePage(ConnectDevicePageParams params, std::shared_ptr<HardwareWalletViewModel> viewModel,
                                     QWidget* parent, reactive::Scheduler* scheduler)
    : kit::BasePage(parent), m_params(std::move(params)), m_viewModel(std::move(viewModel)), m_scheduler(scheduler) {
    setObjectName(QStringLiteral("connect_device_page"));
}

QString ConnectDevicePage::title() const {
    // The text's trailing blanks would push the centred title off the middle.
    return m_params.isReconnect ? S::current().reconnect_your_hardware_wallet()
                                : S::current().restore_title_from_hardware_wallet().trimmed();
}

QWidget* ConnectDevicePage::leading() {
    if (m_params.isReconnect)
        return nullptr;
    return kit::BasePage::leading();
}

QWidget* ConnectDevicePage::body() {
    m_body = new ConnectDevicePageBody(m_params.walletType, m_params.onConnectDevice,
                                       m_params.allowChangeWallet || m_params.isReconnect, m_viewModel, this,
                                       m_scheduler);
    return m_body;
}

} // namespace qv
