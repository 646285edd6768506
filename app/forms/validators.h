#pragma once
// Form validation without widgets: fields and view models check their values with the same objects.

#include "forms/ecma_pattern.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

// A check of one kind of value; called, it gives the text to show under the field, or none when valid.
template <class T> class Validator {
public:
    explicit Validator(QString errorMessage, std::function<bool(const QString&)> additionalCheck = {})
        : m_errorMessage(std::move(errorMessage)), m_additionalCheck(std::move(additionalCheck)) {}
    virtual ~Validator() = default;

    virtual bool isValid(const T& value) const = 0;

    virtual std::optional<QString> operator()(const T& value) const {
        if (isValid(value))
            return std::nullopt;
        return m_errorMessage;
    }

    const QString& errorMessage() const { return m_errorMessage; }

protected:
    // May accept a value that the pattern rejects (for example an alias that resolves to an address).
    const std::function<bool(const QString&)>& additionalCheck() const { return m_additionalCheck; }

private:
    QString m_errorMessage;
    std::function<bool(const QString&)> m_additionalCheck;
};

struct TextValidatorOptions {
    int minLength = 0;
    int maxLength = 0; // limits only when at least 1
    std::optional<std::vector<int>> length = std::nullopt;
    bool isAutovalidate = false; // the answer for an empty value
    std::optional<QString> pattern = std::nullopt;
};

// Lengths count UTF-16 code units, so they agree with what a text field reports.
class TextValidator : public Validator<QString> {
public:
    TextValidator(QString errorMessage, TextValidatorOptions options,
                  std::function<bool(const QString&)> additionalCheck = {});

    bool isValid(const QString& value) const override;
    // True when a pattern exists and matches somewhere in the value; anchors belong in the pattern.
    bool match(const QString& value) const;

    const TextValidatorOptions& options() const { return m_options; }

protected:
    // `compiled` is `options.pattern` already compiled, for subclasses that keep it between instances.
    TextValidator(QString errorMessage, TextValidatorOptions options, std::optional<EcmaPattern> compiled,
                  std::function<bool(const QString&)> additionalCheck);

private:
    TextValidatorOptions m_options;
    // Compiled once here, not on every check.
    std::optional<EcmaPattern> m_compiled;
};

// True when the text, blanks removed, is not empty and every user-perceived character is an emoji.
bool hasOnlyEmojis(const QString& text);

} // namespace qv
