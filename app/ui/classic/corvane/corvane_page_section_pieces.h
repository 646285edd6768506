#pragma once
// The small presentation pieces the programme page and its sections share: titles, labelled values,
// cards, notes, asset rows and the kit's buttons; and the frame, failure box and pager of the paged lists
// pushed over it.

#include "corvane/corvane_values.h"
#include "ui/classic/auth/corvane_kit.h"

#include <QPixmap>
#include <QString>
#include <QVariantMap>

#include <vector>

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qv::programme {

QLabel* pieceLabel(const QString& text, const CorvaneTextStyle& style, const QString& key = QString());
QPushButton* pieceButton(const QString& text, const char* kind, const QString& key);
// A large title with a glyph of the icon (or the asset's icon) left of it, above it when narrow.
QWidget* pieceTitle(const CorvaneThemeData& theme, const QString& text, const QString& icon = QString(),
                    std::optional<CorvaneAsset> asset = std::nullopt);
// The label left in small type, the value right-aligned in bold; `value` receives the value's label.
QWidget* pieceValue(const CorvaneThemeData& theme, const QString& label, QLabel** value,
                    const QString& key = QString());
// A panel that is not highlighted.
CorvanePanel* pieceCard();
QWidget* pieceNote(const CorvaneThemeData& theme, const QString& text);
// The asset's icon at 40, its name and the amount right-aligned; `value` receives the amount's label.
QWidget* pieceAssetRow(const CorvaneThemeData& theme, const QString& name, CorvaneAsset asset, QLabel** value,
                       const QString& key);

// The page's own line icons, drawn in black in the product's icon folder ("dashboard", "add-circle",
// "layers", "tree"): `side` pixels square at the device ratio, every painted pixel in `color`.
QPixmap pieceIcon(const QString& name, int side, const QColor& color, qreal ratio = 1);

// The kit's glyph square in its colour at 10 %, holding one of those icons in that colour.
class PieceGlyph : public CorvaneGlyph {
public:
    PieceGlyph(const QString& icon, const QColor& color, int size, QWidget* parent = nullptr);
    const QString& icon() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};

// Chips left to right `gap` apart, wrapping where the width ends: never wider than its widest chip.
QWidget* pieceChips(const std::vector<QWidget*>& chips, int gap = 8);

// An integer of the client's values; 0 when it is missing or no integer.
BigInt pieceNumber(const QVariantMap& map, const char* key);
// Takes the layout's widgets out of the page at once; they are deleted later (a press may still be on its
// way out of one of their buttons).
void pieceClear(QLayout* slot);

// A page pushed over the programme page: a bar with Back (popping the page) and the title, a thin busy bar,
// and `column`, a list that scrolls upright only. Keys `key` + "_back" and "_title".
struct PieceListFrame {
    QWidget* root = nullptr;
    QProgressBar* progress = nullptr;
    QVBoxLayout* column = nullptr;
};
PieceListFrame pieceListFrame(QWidget* page, const CorvaneThemeData& theme, const QString& title,
                              const QString& backTip, const QString& key);

// A failure text in the warning colour above Retry. Keys `key` + "_error" and "_retry".
struct PieceFailure {
    QWidget* box = nullptr;
    QLabel* text = nullptr;
    QPushButton* retry = nullptr;
};
PieceFailure pieceFailure(const CorvaneThemeData& theme, const QString& text, const QString& retryText,
                          const QString& key);

// Added to `column`: the text of an empty page, the slot of the page's cards, and a row of ‹, the page
// number and ›. Keys `key` + "_empty", "_previous", "_page_number" and "_next".
struct PiecePager {
    QLabel* empty = nullptr;
    QVBoxLayout* cards = nullptr;
    QPushButton* previous = nullptr;
    QLabel* number = nullptr;
    QPushButton* next = nullptr;
};
PiecePager piecePager(QVBoxLayout* column, const CorvaneThemeData& theme, const QString& emptyText,
                      const QString& previousName, const QString& nextName, const QString& key);

} // namespace qv::programme
