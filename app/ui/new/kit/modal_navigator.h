#pragma once
// A route stack of its own inside one sheet: a page in the sheet opens sub-pages in place, and back walks
// through them before it closes the sheet. "/" is the sheet's first page; every other name is made by
// the application's route table, so any route can open inside a sheet.

#include "ui/classic/routing/navigator.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv {
class RouteTable;
}

namespace qv::newui {

class SlideLayer;

enum class ModalHeightModes { fullScreen, natural };

class ModalNavigator : public QWidget {
    Q_OBJECT
public:
    // Pages slide in from the right over the one below, which moves a third of the way left; going
    // back runs it in reverse.
    static constexpr int kSlideMs = 500;

    // `closeSheet` closes the sheet that holds the navigator; none closes the nearest dialog above it.
    ModalNavigator(PageBuilder child, RouteGenerator routes, ModalHeightModes heightMode,
                   std::function<void()> closeSheet = {}, QWidget* parent = nullptr);
    // Routes from the application's route table.
    ModalNavigator(PageBuilder child, const RouteTable& routes, ModalHeightModes heightMode,
                   std::function<void()> closeSheet = {}, QWidget* parent = nullptr);
    ~ModalNavigator() override;

    Navigator* navigator() const { return m_navigator; }
    ModalHeightModes heightMode() const { return m_heightMode; }
    std::optional<int> measuredHeight() const { return m_measuredHeight; }

    // A back request: the sub-page on top returns to the one below; on the first page the sheet closes.
    void back();
    void closeSheet();

    bool isSliding() const;
    // Whether the last slide brought a new page in (false: it went back to one below).
    bool lastSlideForward() const { return m_slideForward; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void measureOnce();
    void beforeRouteChange();
    void afterRouteChange();

    Navigator* m_navigator;
    ModalHeightModes m_heightMode;
    std::function<void()> m_closeSheet;
    std::optional<int> m_measuredHeight;
    bool m_measureScheduled = false;
    // The page on top as it looked just before the stack changed, and the depth then.
    QPixmap m_leaving;
    int m_depthBefore = 0;
    bool m_slideForward = true;
    SlideLayer* m_slide = nullptr;
};

} // namespace qv::newui
