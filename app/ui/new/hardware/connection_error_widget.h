#pragma once
// A pairing failure: an error mark, "Pairing Error", the failure's text and a Try again button that runs
// the retry.

#include <QWidget>

#include <functional>

class QLabel;

namespace qv::newui {

class NewPrimaryButton;

class ConnectionErrorWidget : public QWidget {
    Q_OBJECT
public:
    ConnectionErrorWidget(std::function<void()> onRetry, const QString& error, QWidget* parent = nullptr);

    QLabel* errorLabel() const { return m_error; }
    NewPrimaryButton* retryButton() const { return m_retry; }

private:
    QLabel* m_error;
    NewPrimaryButton* m_retry;
};

} // namespace qv::newui
