#pragma once
// A rounded, outlined box that clips the NFT picture it shows; without an address it stays empty. The NFT
// tiles use it at a fixed size; the details page's NFTImageWidget is as wide as the page and as high as
// the window's height divided by 2.5.

#include "ui/classic/kit/web_image.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace qv {

namespace kit {
class QovaImageWidget;
}

class NFTImageBox : public QWidget {
    Q_OBJECT
public:
    NFTImageBox(const std::optional<QString>& address, int radius, bool outlined,
                kit::WebImageLoaderPtr loader, QWidget* parent = nullptr);
    // The picture shown; null without an address.
    kit::QovaImageWidget* image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    bool m_outlined;
    kit::QovaImageWidget* m_image = nullptr;
};

class NFTImageWidget : public NFTImageBox {
    Q_OBJECT
public:
    NFTImageWidget(const std::optional<QString>& address, kit::WebImageLoaderPtr loader,
                   QWidget* parent = nullptr);
    // The share of the window's height the box takes.
    static constexpr double kHeightDivisor = 2.5;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    QPointer<QWidget> m_window;
};

} // namespace qv
