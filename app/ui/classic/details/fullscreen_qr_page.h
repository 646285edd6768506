#pragma once
// One QR code as large as the window allows, for another device to scan.

#include "ui/classic/kit/base_page.h"

#include <QString>

namespace qv {

namespace kit {
class QrImage;
}

struct QrViewData {
    QString data;
    // -1: the smallest version that holds the data.
    int version = -1;
};

// A square that follows the width of its box less 5 % on each side (and never outgrows its height),
// framed in the primary colour, with the code inside.
class FullscreenQrSquare : public QWidget {
    Q_OBJECT
public:
    explicit FullscreenQrSquare(QString data, QWidget* parent = nullptr);
    QWidget* square() const { return m_square; }
    kit::QrImage* image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_data;
    QWidget* m_square;
    kit::QrImage* m_image = nullptr;
};

class FullscreenQRPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit FullscreenQRPage(QrViewData qrViewData, QWidget* parent = nullptr);
    const QrViewData& qrViewData() const { return m_qrViewData; }

protected:
    QWidget* rootWrapper(QWidget* page) override;
    QWidget* leading() override;
    QWidget* body() override;

private:
    QrViewData m_qrViewData;
};

} // namespace qv
