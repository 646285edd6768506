#pragma once
// A small whole-number field between a decreasing and an increasing arrow, kept to [min, max]. Every
// change, typed or by arrow, is reported to the owner; an arrow is disabled at its end of the range.
// Numbers are read exactly (never through floating point).

#include "ui/classic/kit/base_text_form_field.h"

#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace qv::kit {

struct NumberTextFieldOptions {
    QString key = {}; // identity of the field
    qint64 step = 1;
    int arrowsWidth = 24; // width and icon size of each arrow
    // The typed value, or none while the text is no number (empty, or a lone minus sign).
    std::function<void(std::optional<qint64>)> onChanged = {};
};

class NumberTextField : public QWidget {
    Q_OBJECT
public:
    NumberTextField(qint64 min, qint64 max, NumberTextFieldOptions options = {}, QWidget* parent = nullptr);

    // The text field; its text is the number in decimal, as the caller's controller.
    BaseTextFormField* field() const { return m_field; }
    QString text() const;
    // Sets the text as the caller's controller does; the owner is not told, the arrows follow.
    void setText(const QString& text);
    // New bounds, as when the owner rebuilds the field; the arrows follow the current text.
    void setRange(qint64 min, qint64 max);

    qint64 min() const { return m_min; }
    qint64 max() const { return m_max; }
    bool canIncrement() const { return m_canIncrement; }
    bool canDecrement() const { return m_canDecrement; }

    // What the arrows do: one step up or down from the current value (from `min` when the text is no
    // number), kept in range, reported and focused.
    void increment();
    void decrement();

private:
    void update(bool increase);
    void updateArrows(std::optional<qint64> value);
    void onTyped(const QString& text);

    qint64 m_min;
    qint64 m_max;
    NumberTextFieldOptions m_options;
    BaseTextFormField* m_field = nullptr;
    QToolButton* m_decrease = nullptr;
    QToolButton* m_increase = nullptr;
    bool m_canIncrement = false;
    bool m_canDecrement = false;
};

} // namespace qv::kit
