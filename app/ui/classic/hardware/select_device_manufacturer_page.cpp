#include "ui/classic/hardware/select_device_manufacturer_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

QString makerName(const QString& imagePath) {
    QString name = imagePath.section(QLatin1Char('/'), -1);
    name.chop(QStringLiteral("_man.svg").size());
    return name;
}

} // namespace

bool isAirgappedWallet(HardwareWalletType type) {
    switch (type) {
    case HardwareWalletType::pastelle:
    case HardwareWalletType::coldcard:
    case HardwareWalletType::seedsigner:
    case HardwareWalletType::keystone:
        return true;
    case HardwareWalletType::ledger:
    case HardwareWalletType::bitbox:
    case HardwareWalletType::trezor:
        break;
    }
    return false;
}

ManufacturerOptionTile::ManufacturerOptionTile(std::function<void()> onPressed, const QString& imagePath,
                                               const std::optional<QString>& tag, bool isUnavailable, QWidget* parent)
    : QPushButton(parent), m_imagePath(imagePath), m_unavailable(isUnavailable) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setMinimumHeight(64);
    setAccessibleName(tag ? makerName(imagePath) + QStringLiteral(", ") + *tag : makerName(imagePath));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(10);
    kit::QovaImageOptions options;
    options.height = 25;
    options.color = kit::ThemeX::color(kit::ColorRole::onSurface);
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    auto* picture = new kit::QovaImageWidget(imagePath, options, this);
    picture->setObjectName(QStringLiteral("manufacturer_option_tile_image"));
    picture->setFixedHeight(25);
    picture->setMinimumWidth(60);
    row->addWidget(picture);
    if (tag) {
        auto* chip = new QLabel(*tag, this);
        chip->setObjectName(QStringLiteral("manufacturer_option_tile_tag"));
        chip->setProperty("textStyle", kit::textSlotName(kit::TextSlot::labelMedium));
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }")
                                .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainerHighest).name(),
                                     kit::ThemeX::color(kit::ColorRole::onSurfaceVariant).name()));
        row->addWidget(chip);
    }
    row->addStretch(1);
    kit::QovaImageOptions arrowOptions;
    arrowOptions.width = 16;
    arrowOptions.height = 16;
    arrowOptions.color = kit::ThemeX::color(kit::ColorRole::onSurfaceVariant);
    auto* arrow = new kit::QovaImageWidget(QStringLiteral("assets/new-ui/arrow_forward.svg"), arrowOptions, this);
    arrow->setFixedSize(16, 16);
    row->addWidget(arrow);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_unavailable) {
        auto* faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(0.5);
        setGraphicsEffect(faded);
    }
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
}

void ManufacturerOptionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::CustomThemeColors colors = kit::ThemeX::customColors();
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, colors.cardGradientColorPrimary);
    gradient.setColorAt(1, colors.cardGradientColorSecondary);
    p.setBrush(gradient);
    const QColor edge = hasFocus() ? kit::ThemeX::color(kit::ColorRole::primary) : kit::ThemeX::color(kit::ColorRole::surfaceContainerHigh);
    p.setPen(QPen(edge, hasFocus() ? 2 : 1.25));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

DottedDivider::DottedDivider(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<int> DottedDivider::dashStarts(int width) {
    QList<int> starts;
    for (int x = 0; x < width; x += 14)
        starts << x;
    return starts;
}

void DottedDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int x : dashStarts(width()))
        p.fillRect(QRect(x, 0, 9, 1), m_color);
}

QList<SelectDeviceManufacturerPage::Maker>
SelectDeviceManufacturerPage::supportedMakers(const std::optional<QList<HardwareWalletType>>& filter) {
    const QList<Maker> all{
        {QStringLiteral("assets/images/hardware_wallet/ledger_man.svg"), HardwareWalletType::ledger},
        {QStringLiteral("assets/images/hardware_wallet/trezor_man.svg"), HardwareWalletType::trezor},
        {QStringLiteral("assets/images/hardware_wallet/pastelle_man.svg"), HardwareWalletType::pastelle},
        {QStringLiteral("assets/images/hardware_wallet/coldcard_man.svg"), HardwareWalletType::coldcard},
    };
    QList<Maker> listed;
    for (const Maker& maker : all) {
        // The companion app is listed only when an opener asks for it.
        const bool keep = filter ? filter->contains(*maker.type) : *maker.type != HardwareWalletType::pastelle;
        if (keep)
            listed << maker;
    }
    return listed;
}

QList<SelectDeviceManufacturerPage::Maker> SelectDeviceManufacturerPage::comingMakers() {
    return {
        {QStringLiteral("assets/images/hardware_wallet/bitbox_man.svg"), HardwareWalletType::bitbox},
        {QStringLiteral("assets/images/hardware_wallet/seedsigner_man.svg"), HardwareWalletType::seedsigner},
        {QStringLiteral("assets/images/hardware_wallet/foundation_man.svg"), std::nullopt},
        {QStringLiteral("assets/images/hardware_wallet/keystone_man.svg"), std::nullopt},
    };
}

SelectDeviceManufacturerPage::SelectDeviceManufacturerPage(SelectDeviceManufacturerArguments arguments, QWidget* parent)
    : kit::BasePage(parent), m_arguments(std::move(arguments)) {
    setObjectName(QStringLiteral("select_device_manufacturer_page"));
}

void SelectDeviceManufacturerPage::retranslate() {
    kit::BasePage::retranslate();
    for (QLabel* tag : findChildren<QLabel*>(QStringLiteral("manufacturer_option_tile_tag")))
        tag->setText(S::current().coming_soon_tag());
}

QWidget* SelectDeviceManufacturerPage::body() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 24);
    column->setSpacing(0);
    column->addStretch();
    bool first = true;
    for (const Maker& maker : supportedMakers(m_arguments.availableHardwareWalletTypes)) {
        if (!first)
            column->addSpacing(10);
        first = false;
        const HardwareWalletType type = *maker.type;
        auto* tile = new ManufacturerOptionTile([this, type] { onMaker(type); }, maker.imagePath, std::nullopt,
                                                false, content);
        tile->setObjectName(QStringLiteral("select_manufacturer_%1_tile").arg(makerName(maker.imagePath)));
        column->addWidget(tile);
    }
    if (m_arguments.showUnavailable) {
        column->addSpacing(20);
        auto* divider = new DottedDivider(kit::ThemeX::color(kit::ColorRole::surfaceContainer), content);
        divider->setObjectName(QStringLiteral("select_manufacturer_divider"));
        column->addWidget(divider);
        column->addSpacing(10);
        bool firstComing = true;
        for (const Maker& maker : comingMakers()) {
            if (!firstComing)
                column->addSpacing(10);
            firstComing = false;
            auto* tile = new ManufacturerOptionTile(
                [this] { kit::showBar(this, QStringLiteral("One more tap and it might work")); }, maker.imagePath,
                S::current().coming_soon_tag(), true, content);
            tile->setObjectName(QStringLiteral("select_manufacturer_%1_tile").arg(makerName(maker.imagePath)));
            column->addWidget(tile);
        }
    }
    column->addStretch();
    auto* row = new QWidget(scroll);
    auto* padded = new QHBoxLayout(row);
    padded->setContentsMargins(24, 0, 24, 0);
    padded->addWidget(kit::ResponsiveLayoutUtil::centredRow(content, 400));
    scroll->setWidget(row);
    return scroll;
}

void SelectDeviceManufacturerPage::onMaker(HardwareWalletType type) {
    if (m_arguments.onSelect) {
        m_arguments.onSelect(this, type);
        return;
    }
    if (isAirgappedWallet(type)) {
        ExceptionHandler::runGuarded(restoreFromQr(type));
        return;
    }
    pushFrom(this, QStringLiteral("/restore/hardware_wallet/devices"), RouteList{type});
}

QCoro::Task<> SelectDeviceManufacturerPage::restoreFromQr(HardwareWalletType type) {
    const QPointer<SelectDeviceManufacturerPage> self(this);
    const SelectDeviceManufacturerArguments arguments = m_arguments;
    bool allowed = false;
    if (arguments.checkPermission) {
        QCoro::Task<bool> asking = arguments.checkPermission(this);
        allowed = co_await std::move(asking);
    }
    if (!allowed || !self || self->m_scanning)
        co_return;
    self->m_scanning = true;
    try {
        if (!arguments.scanForRestoring)
            throw std::runtime_error("no scanner");
        QCoro::Task<RestoredWallet> scanning = arguments.scanForRestoring(self);
        const RestoredWallet restored = co_await std::move(scanning);
        Navigator* navigator = self ? navigatorOf(self) : nullptr;
        if (!navigator)
            throw std::runtime_error("the page has gone");
        const RouteMap restoreArguments{{QStringLiteral("walletType"), restored.type},
                                        {QStringLiteral("restoredWallet"), restored},
                                        {QStringLiteral("hardwareWalletType"), type}};
        QCoro::Task<std::any> restoring = pushForResult(navigator, QStringLiteral("/restore_wallet"), restoreArguments);
        co_await std::move(restoring);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Restoring from the device's code failed:" << error.what();
    }
    if (self)
        self->m_scanning = false;
}

} // namespace qv
