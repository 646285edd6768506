#pragma once
// A primary button with a secondary choice under it: a second filled button, or a text-only one.

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qv::newui {

class NewPrimaryButton;

struct StackedButtonsOptions {
    QString primaryText;
    std::function<void()> onPrimaryPressed;
    QString primaryKey;
    QString secondaryText;
    std::function<void()> onSecondaryPressed;
    QString secondaryKey;
    bool secondaryAsTextButton = false;
};

class StackedButtons : public QWidget {
    Q_OBJECT
public:
    explicit StackedButtons(StackedButtonsOptions options, QWidget* parent = nullptr);

    NewPrimaryButton* primary() const { return m_primary; }
    QAbstractButton* secondary() const { return m_secondary; }

private:
    NewPrimaryButton* m_primary;
    QAbstractButton* m_secondary;
};

} // namespace qv::newui
