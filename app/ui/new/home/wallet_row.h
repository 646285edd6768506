#pragma once
// A wallet to choose in the wallet pickers of other pages: its currency's icon and name, "Current wallet"
// under the current one, and a chevron, or a check box that shows whether it is selected (the box itself
// does nothing: a tap anywhere on the row runs the row's action).

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace qv::newui {

struct WalletRowOptions {
    QString iconPath;
    QString name;
    std::function<void()> onTap;
    bool isCurrent = false;
    // None: a chevron instead of a check box.
    std::optional<bool> selected;
};

class WalletRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit WalletRow(WalletRowOptions options, QWidget* parent = nullptr);
    const WalletRowOptions& options() const { return m_options; }

    QSize sizeHint() const override;
    static QFont nameFont();
    static QFont lineFont();
    // The height of `text`'s laid-out line: the ascent and descent of every typeface it falls back to.
    static qreal lineHeight(const QString& text, const QFont& font);
    // Where the name and the "Current wallet" line are drawn (the latter empty for another wallet).
    QRectF nameRect() const;
    QRectF lineRect() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The owner decides the selection: a tap never flips the box by itself.
    void nextCheckState() override {}

private:
    QString currentLine() const;
    int rowHeight() const;
    WalletRowOptions m_options;
};

} // namespace qv::newui
