#pragma once
// A tile of the committed screen ("Save Contact", "Add a note"): its icon and title in the primary colour
// on the container colour; while loading a spinner stands in the icon's place and taps do nothing.

#include <QAbstractButton>

#include <functional>

namespace qv::newui {

class TransactionCommittedScreenActionButton : public QAbstractButton {
    Q_OBJECT
public:
    TransactionCommittedScreenActionButton(const QString& title, const QString& iconPath,
                                           std::function<void()> onTap, bool isLoading = false,
                                           QWidget* parent = nullptr);
    void setLoading(bool isLoading);
    bool isLoading() const { return m_isLoading; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    bool m_isLoading;
    QWidget* m_spinner = nullptr;
};

} // namespace qv::newui
