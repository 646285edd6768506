#pragma once
// Finding the kit's alerts over a window and answering them as a user would.

#include "wait_until.h"

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace qv::test {

inline QDialog* findAlert(const QWidget& window, const char* name) {
    return window.findChild<QDialog*>(QString::fromLatin1(name));
}

// Waits for the alert, then presses one of its buttons.
inline ::testing::AssertionResult pressAlertButton(const QWidget& window, const char* alertName,
                                                   const char* buttonName) {
    if (!waitUntil([&] { return findAlert(window, alertName) != nullptr; }))
        return ::testing::AssertionFailure() << "no alert " << alertName;
    auto* button = findAlert(window, alertName)->findChild<QPushButton*>(QString::fromLatin1(buttonName));
    if (!button)
        return ::testing::AssertionFailure() << "no button " << buttonName << " on " << alertName;
    button->click();
    return ::testing::AssertionSuccess();
}

} // namespace qv::test
