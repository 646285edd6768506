#pragma once
// One recipient of a payment to several in the confirmation's list: its number and shortened address,
// which a tap expands into the full address in groups, with its amount and fiat amount at the right.

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace qv::newui {

class MultiSendAddressPreview : public QWidget {
    Q_OBJECT
public:
    MultiSendAddressPreview(int position, const QString& address, const QString& amount, const QString& fiat,
                            QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void expand();

private:
    QString m_address;
    bool m_expanded = false;
    QVBoxLayout* m_left = nullptr;
    QAbstractButton* m_collapsed = nullptr;
};

} // namespace qv::newui
