#pragma once
// What the asset and fiat pickers list with: a row of one currency (icon with an optional network badge,
// name, optional chip, trailing view, chevron), a rounded card of rows with inset dividers, a section
// title, and the rounded search field at the foot with its clear button.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qv::newui {

class ModalSheet;
class ModalTopBar;

// The pickers' sheet: opened over the context's window, closed only by its own controls; `build` gets
// the closer of the sheet.
ModalSheet* showPickerSheet(QWidget* context,
                            const std::function<QWidget*(std::function<void()> close)>& build);
// A column (no margins, no spacing) under a title bar whose leading close button runs `onClose`.
QVBoxLayout* pickerColumn(QWidget* owner, const QString& title, std::function<void()> onClose);
// A list that scrolls vertically only, at least 480 high.
QScrollArea* pickerListArea(QWidget* parent, const QString& name);

struct CurrencyRowOptions {
    QString iconPath;        // the currency's full icon; may be empty
    QString title;           // full name, else the symbol
    QString placeholderText; // the symbol, shown when the icon cannot be drawn
    bool isSelected = false;
    std::optional<QString> pillLabel;
    std::optional<QString> badgePath;
    // Built for the row; none: nothing at the right but the chevron.
    std::function<QWidget*(QWidget* parent)> trailing;
    std::function<void()> onTap;
};

class CurrencyPickerRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit CurrencyPickerRow(CurrencyRowOptions options, QWidget* parent = nullptr);

    bool isMarked() const { return m_options.isSelected; }
    QString titleText() const { return m_options.title; }
    QWidget* badge() const { return m_badge; }
    QLabel* pill() const { return m_pill; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CurrencyRowOptions m_options;
    QWidget* m_badge = nullptr;
    QLabel* m_pill = nullptr;
};

// A card in the container colour, its rows in a column with dividers between them (56 in from the left,
// 24 from the right). Takes the rows over.
class CurrencyPickerListContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 18;

    explicit CurrencyPickerListContainer(const QList<QWidget*>& rows, QWidget* parent = nullptr);

    int dividerCount() const { return m_dividers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> m_rows;
    int m_dividers = 0;
};

QLabel* pickerSectionHeader(const QString& title, QWidget* parent = nullptr);

class CurrencyPickerSearchField : public QWidget {
    Q_OBJECT
public:
    explicit CurrencyPickerSearchField(const QString& hint, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QAbstractButton* clearButton() const { return m_clear; }
    // The text with surrounding white space removed.
    QString query() const;
    // A new hint, as the constructor takes it.
    void setHint(const QString& hint);

signals:
    void queryChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_edit;
    QAbstractButton* m_clear;
    QString m_hint;
};

} // namespace qv::newui
