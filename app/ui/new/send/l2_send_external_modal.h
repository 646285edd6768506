#pragma once
// Funding the wallet's layer-two balance (Lightning for Bitcoin, MWEB for Litecoin) from a wallet outside
// the application: the wallet's receive type moves to the layer-two one, and the payment request of the
// send page's amount is shown as a QR code with the address, a Copy button and "I've sent the funds".

#include "send/view_model/send_view_model.h"
#include "ui/classic/kit/qr_image.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace qv::newui {

class L2SendExternalModal : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSmallShare = 0.54;
    static constexpr double kExpandedShare = 0.8;
    static constexpr int kResizeMs = 400;

    // `close` pops the modal; the request is asked for at once.
    L2SendExternalModal(std::shared_ptr<SendViewModel> sendViewModel, std::function<void()> close,
                        QWidget* parent = nullptr);
    ~L2SendExternalModal() override;

    // Absent while the wallet is still making it.
    const std::optional<QString>& paymentUri() const { return m_paymentUri; }
    bool isQrExpanded() const { return m_isQrExpanded; }
    void toggleQr();
    // The code, once the request is there.
    kit::QrImage* qrCode() const { return m_code; }
    // The side the QR area has at rest for the width the modal is shown at.
    int qrSide() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    QCoro::Task<> start();
    void showCode();
    void placeCode(int side);

    std::shared_ptr<SendViewModel> m_vm;
    std::optional<QString> m_paymentUri;
    bool m_isQrExpanded = false;
    QWidget* m_qrArea = nullptr;
    QWidget* m_spinner = nullptr;
    QPointer<kit::QrImage> m_code;
    QVariantAnimation* m_resize = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Shows the modal as a sheet over the context's window; null when it cannot be shown.
QWidget* openL2SendExternalModal(QWidget* context, std::shared_ptr<SendViewModel> sendViewModel);

} // namespace qv::newui
