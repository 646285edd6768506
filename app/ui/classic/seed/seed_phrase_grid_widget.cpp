#include "ui/classic/seed/seed_phrase_grid_widget.h"

#include "ui/classic/kit/theme_definitions.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace qv {

int SeedPhraseGridWidget::columnCount(int windowWidth) {
    return std::clamp((windowWidth + 4 - 8) / 124, 1, 4);
}

QString SeedPhraseGridWidget::tileWord(const QString& word) {
    if (word.isEmpty())
        return word;
    return word.left(1).toLower() + word.mid(1);
}

SeedPhraseGridWidget::SeedPhraseGridWidget(QWidget* parent)
    : QScrollArea(parent), m_content(new QWidget), m_grid(new QGridLayout(m_content)) {
    setObjectName(QStringLiteral("seed_phrase_grid"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kSpacing);
    m_grid->setAlignment(Qt::AlignTop);
    setWidget(m_content);
}

void SeedPhraseGridWidget::setWords(const QStringList& words) {
    for (QLabel* tile : std::as_const(m_tiles))
        delete tile;
    m_tiles.clear();
    for (int i = 0; i < words.size(); ++i) {
        auto* tile = new QLabel(m_content);
        tile->setObjectName(QStringLiteral("seed_phrase_tile_%1").arg(i));
        tile->setAlignment(Qt::AlignCenter);
        tile->setTextFormat(Qt::RichText);
        // The number in half-opacity bold, 6 points, the word in bold; the word is text, never markup.
        tile->setText(QStringLiteral("<b><span style=\"color: rgba(127,127,127,0.9)\">%1</span></b>"
                                     "&nbsp;&nbsp;<b>%2</b>")
                          .arg(i + 1)
                          .arg(tileWord(words.at(i)).toHtmlEscaped()));
        tile->setAccessibleName(QStringLiteral("%1 %2").arg(i + 1).arg(tileWord(words.at(i))));
        tile->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surfaceContainer));
        tile->setProperty("rounded", true);
        tile->setAutoFillBackground(true);
        m_tiles.push_back(tile);
    }
    m_columns = 0;
    relayout();
}

QLabel* SeedPhraseGridWidget::tile(int index) const {
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index) : nullptr;
}

void SeedPhraseGridWidget::showEvent(QShowEvent* event) {
    // The columns follow the window's width, which can change without this widget's own width changing.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    QScrollArea::showEvent(event);
    relayout();
}

bool SeedPhraseGridWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        relayout();
    return QScrollArea::eventFilter(watched, event);
}

void SeedPhraseGridWidget::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void SeedPhraseGridWidget::relayout() {
    const int columns = columnCount(window()->width());
    if (columns != m_columns) {
        m_columns = columns;
        for (QLabel* tile : std::as_const(m_tiles))
            m_grid->removeWidget(tile);
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
        for (int i = 0; i < m_tiles.size(); ++i)
            m_grid->addWidget(m_tiles.at(i), i / columns, i % columns);
    }
    const int available = viewport()->width();
    const int tileWidth = std::max(1, (available - (m_columns - 1) * kSpacing) / std::max(1, m_columns));
    const int tileHeight = std::max(1, int(tileWidth / kTileAspectRatio));
    for (QLabel* tile : std::as_const(m_tiles))
        tile->setFixedHeight(tileHeight);
}

} // namespace qv
