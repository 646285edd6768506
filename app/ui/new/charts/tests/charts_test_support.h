#pragma once
// What the charts' widget tests look for among the open windows.

#include "ui/new/kit/long_press_menu.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "wait_until.h"

#include <QApplication>

namespace qv::test {

// The asset picker once it is shown, waiting for it a while; null when none came.
inline newui::CurrencyPickerSheet* shownPicker() {
    newui::CurrencyPickerSheet* picker = nullptr;
    waitUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (auto* p : top->findChildren<newui::CurrencyPickerSheet*>())
                    if (p->isVisible())
                        picker = p;
            return picker != nullptr;
        },
        5000);
    return picker;
}

// The long-press popup shown over a window.
inline newui::LongPressPopup* shownPopup() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* p : top->findChildren<newui::LongPressPopup*>(QString(), Qt::FindDirectChildrenOnly))
            if (p->isVisible())
                return p;
    return nullptr;
}

} // namespace qv::test
