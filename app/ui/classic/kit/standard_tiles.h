#pragma once
// The tiles of the confirmation and purchase sheets (label and value tiles, information tile, address
// tiles) and the large option tile of choice pages. They show what they are given and report taps.

#include "core/wallet_type.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QFrame>
#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;

namespace qv::kit {

// Title (at most two lines) with an optional picture and copy button at the left, value over sub-value
// at the right, on the lowest surface container at alpha 80.
class StandardValueTile : public QFrame {
    Q_OBJECT
public:
    struct Options {
        QString title = {};
        TextStyle titleStyle = {};
        QString value = {};
        TextStyle valueStyle = {};
        std::optional<QString> subValue = std::nullopt;
        TextStyle subValueStyle = {};
        std::optional<QString> imagePath = std::nullopt;
        bool showCopyButton = false;
        std::function<void()> onCopy = {};
    };
    explicit StandardValueTile(Options options, QWidget* parent = nullptr);
};

// Title at the left, value over sub-value at the right, on `tileColor`.
class StandardTile : public QFrame {
    Q_OBJECT
public:
    StandardTile(const QString& title, const QString& value, const QString& subValue,
                 const TextStyle& textStyle, const TextStyle& subValueStyle, const QColor& tileColor,
                 QWidget* parent = nullptr);
};

class StandardInfoTile : public QFrame {
    Q_OBJECT
public:
    StandardInfoTile(const QString& text, const TextStyle& textStyle, const QColor& tileColor,
                     QWidget* parent = nullptr);
};

// Header (picture, title, subtitle), the address (segmented or plain with a copy button) and the amount.
class AddressTile : public QFrame {
    Q_OBJECT
public:
    struct Options {
        QString title = {};
        TextStyle titleStyle = {};
        std::optional<QString> subtitle = std::nullopt;
        std::optional<TextStyle> subtitleStyle = std::nullopt;
        QString address = {};
        std::optional<QString> amount = std::nullopt;
        TextStyle amountStyle = {};
        QColor tileColor = {};
        WalletType walletType = WalletType::none;
        bool isSegmented = false;
        std::optional<QString> imagePath = std::nullopt;
        bool showCopyButton = false;
    };
    explicit AddressTile(Options options, QWidget* parent = nullptr);
};

// A collapsed tile whose header is (label, amount) when compact and (name, label) otherwise, and whose
// open part is the segmented address.
class ExpansionAddressTile : public QFrame {
    Q_OBJECT
public:
    struct Options {
        QString name = {};
        QString label = {};
        QString address = {};
        QString amount = {};
        bool isCompact = false;
        TextStyle textStyle = {};
        QColor tileColor = {};
        WalletType walletType = WalletType::none;
    };
    explicit ExpansionAddressTile(Options options, QWidget* parent = nullptr);

    QString headerLeft() const;
    QString headerRight() const;
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QLabel* m_left;
    QLabel* m_right;
    QWidget* m_body;
};

// The full-width card of a choice page: picture, title and description over the card gradient.
class OptionTile : public QPushButton {
    Q_OBJECT
public:
    OptionTile(QWidget* image, const QString& title, const QString& description,
               std::function<void()> onPressed, QWidget* parent = nullptr);
    // Title and description again, for a language change.
    void setTexts(const QString& title, const QString& description);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
};

// The copy symbol of the kit's copy buttons, 14 high in the given colour.
QIcon copyIcon(const QColor& color);

} // namespace qv::kit
