#pragma once
// A recovery phrase as numbered tiles in a grid whose number of columns follows the window's width.

#include <QScrollArea>
#include <QStringList>

class QGridLayout;
class QLabel;

namespace qv {

class SeedPhraseGridWidget : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr double kTileAspectRatio = 2.6;

    // From 1 to 4 columns of at least 124 points each, for a window this wide.
    static int columnCount(int windowWidth);
    // "1" over "word": the first character of the word lower-cased, the rest unchanged.
    static QString tileWord(const QString& word);

    explicit SeedPhraseGridWidget(QWidget* parent = nullptr);

    void setWords(const QStringList& words);
    int columns() const { return m_columns; }
    // Tile i (from 0), none when there is no such tile.
    QLabel* tile(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();

    QWidget* m_content;
    QGridLayout* m_grid;
    QList<QLabel*> m_tiles;
    int m_columns = 0;
    QObject* m_watchedWindow = nullptr;
};

} // namespace qv
