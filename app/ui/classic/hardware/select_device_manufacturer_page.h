#pragma once
// The first page of restoring from a device: the supported device makers (and, when asked, the
// announced ones), each a tile that goes on to the device connection or, for an air-gapped signer,
// to scanning its wallet code.

#include "l10n/texts.h"
#include "core/wallet_enums.h"
#include "lifecycle/restored_wallet.h"
#include "ui/classic/kit/base_page.h"

#include <QCoroTask>
#include <QPushButton>

#include <functional>
#include <optional>

namespace qv {

bool isAirgappedWallet(HardwareWalletType type);

// A full-width maker card: the maker's picture, an optional tag chip, a forward arrow; drawn at half
// opacity when the maker is not available yet.
class ManufacturerOptionTile : public QPushButton {
    Q_OBJECT
public:
    ManufacturerOptionTile(std::function<void()> onPressed, const QString& imagePath,
                           const std::optional<QString>& tag, bool isUnavailable, QWidget* parent = nullptr);
    bool isUnavailable() const { return m_unavailable; }
    const QString& imagePath() const { return m_imagePath; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imagePath;
    bool m_unavailable;
};

// A full-width dashed line along its top edge: dashes 9 long with gaps of 5, 1 thick.
class DottedDivider : public QWidget {
    Q_OBJECT
public:
    explicit DottedDivider(const QColor& color, QWidget* parent = nullptr);
    // The x of every dash start for a width.
    static QList<int> dashStarts(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

struct SelectDeviceManufacturerArguments {
    bool showUnavailable = false;
    std::function<void(QWidget* context, HardwareWalletType type)> onSelect;
    std::optional<QList<HardwareWalletType>> availableHardwareWalletTypes;
    // How an air-gapped maker's wallet code is read: the camera permission, then the scan.
    std::function<QCoro::Task<bool>(QWidget* context)> checkPermission;
    std::function<QCoro::Task<RestoredWallet>(QWidget* context)> scanForRestoring;
};

class SelectDeviceManufacturerPage : public kit::BasePage {
    Q_OBJECT
public:
    struct Maker {
        QString imagePath;
        std::optional<HardwareWalletType> type;
    };
    explicit SelectDeviceManufacturerPage(SelectDeviceManufacturerArguments arguments, QWidget* parent = nullptr);

    // The supported makers after the filter, in the listed order.
    static QList<Maker> supportedMakers(const std::optional<QList<HardwareWalletType>>& filter);
    static QList<Maker> comingMakers();
    bool isScanning() const { return m_scanning; }

protected:
    QString title() const override { return S::current().select_manufacturer_title(); }
    QWidget* body() override;
    void retranslate() override;

private:
    void onMaker(HardwareWalletType type);
    QCoro::Task<> restoreFromQr(HardwareWalletType type);

    SelectDeviceManufacturerArguments m_arguments;
    bool m_scanning = false;
};

} // namespace qv
