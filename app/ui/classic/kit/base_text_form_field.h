#pragma once
// The standard single-line text field of the classic screens: a filled, borderless box with rounded
// corners, the hint inside it while it is empty, and optional leading and trailing elements. It is
// checked only when its form is validated (`validate`), never while the user types.

#include "app_core/input_formatters.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace qv::kit {

enum class KeyboardType { text, number, decimal, email, url, phone };

using TextInputFormatter =
    std::function<TextEditValue(const TextEditValue& oldValue, const TextEditValue& newValue)>;

struct BaseTextFormFieldOptions {
    QString key = {}; // identity of the field (its object name)
    QString hintText = {};
    std::optional<TextStyle> placeholderTextStyle = std::nullopt;
    std::optional<TextStyle> textStyle = std::nullopt; // default: body style at 16 in onSurface
    ColorRole fillColor = ColorRole::surfaceContainer;
    KeyboardType keyboardType = KeyboardType::text;
    Qt::Alignment textAlign = Qt::AlignLeading;
    bool obscureText = false;
    std::vector<TextInputFormatter> inputFormatters = {};
    bool enabled = true;
    bool readOnly = false;
    bool enableInteractiveSelection = true;
    bool autocorrect = true;
    bool enableSuggestions = true;
    std::optional<bool> enableIMEPersonalizedLearning = std::nullopt; // none: true
    std::function<void(const QString&)> onChanged = {};
    std::function<void(const QString&)> onFieldSubmitted = {};
    std::function<void(const QString&)> onSubmit = {}; // used when onFieldSubmitted is absent
    std::function<std::optional<QString>(const QString&)> validator = {};
    QWidget* prefixIcon = nullptr; // the field takes ownership
    int prefixMinWidth = 40;
    QWidget* suffixIcon = nullptr; // the field takes ownership
    int suffixMinWidth = 0;
    bool isDense = false;
    std::optional<QMargins> contentPadding = std::nullopt;
};

class BaseTextFormField : public QFrame {
    Q_OBJECT
public:
    explicit BaseTextFormField(BaseTextFormFieldOptions options = {}, QWidget* parent = nullptr);

    // The text editor; it holds the text, as the caller's controller.
    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

    // Runs the validator and shows its message under the box; true when there is no message.
    bool validate();
    // The message shown under the box, empty when none.
    QString errorText() const;

    const BaseTextFormFieldOptions& options() const { return m_options; }

private:
    void onTextEdited(const QString& text);
    void onReturnPressed();

    BaseTextFormFieldOptions m_options;
    QFrame* m_box = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_error = nullptr;
    // The last two texts seen, so that an edit knows the text it replaced.
    QString m_previousText;
    QString m_currentText;
};

} // namespace qv::kit
