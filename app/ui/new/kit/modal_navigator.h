#pragma once
// A route stack of its own inside one sheet: a page in the sheet opens sub-pages in place, and back walks
// through them before it closes the sheet. "/" is the sheet's first page; every other name is made by
// the application's route table, so any route can open inside a sheet.

#include "ui/classic/routing/navigator.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace qv {
class RouteTable;
}

namespace qv::newui {

enum class ModalHeightModes { fullScreen, natural };

class ModalNavigator : public QWidget {
    Q_OBJECT
public:
    // `closeSheet` closes the sheet that holds the navigator; none closes the nearest dialog above it.
    ModalNavigator(PageBuilder child, RouteGenerator routes, ModalHeightModes heightMode,
                   std::function<void()> closeSheet = {}, QWidget* parent = nullptr);
    // Routes from the application's route table.
    ModalNavigator(PageBuilder child, const RouteTable& routes, ModalHeightModes heightMode,
                   std::function<void()> closeSheet = {}, QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }
    ModalHeightModes heightMode() const { return m_heightMode; }
    std::optional<int> measuredHeight() const { return m_measuredHeight; }

    // A back request: the sub-page on top returns to the one below; on the first page the sheet closes.
    void back();
    void closeSheet();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void measureOnce();

    Navigator* m_navigator;
    ModalHeightModes m_heightMode;
    std::function<void()> m_closeSheet;
    std::optional<int> m_measuredHeight;
    bool m_measureScheduled = false;
};

} // namespace qv::newui
