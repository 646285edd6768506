#pragma once
// The small presentation pieces the programme page and its sections share: titles, labelled values,
// cards, notes, asset rows and the kit's buttons.

#include "ui/classic/auth/corvane_kit.h"

#include <QString>

class QLabel;
class QPushButton;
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

} // namespace qv::programme
