#include "ui/classic/kit/seed_editor.h"

#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <algorithm>
#include <utility>

namespace qv::kit {

namespace {

QTextCharFormat formatOf(const TextStyle& style) {
    QTextCharFormat format;
    QFont font = style.font();
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (style.color.isValid())
        format.setForeground(style.color);
    format.setBackground(Qt::transparent);
    return format;
}

} // namespace

// Draws the ranges of the whole text into each block: a word's colour depends on the whole text, not
// only on the line it stands in.
class SeedWordHighlighter : public QSyntaxHighlighter {
public:
    explicit SeedWordHighlighter(ValidatableAnnotatedEditableText* editor)
        : QSyntaxHighlighter(editor->document()), m_editor(editor) {}

protected:
    void highlightBlock(const QString& text) override {
        const std::vector<Annotation>& ranges = m_editor->getRanges();
        if (ranges.empty()) {
            setFormat(0, static_cast<int>(text.size()), formatOf(m_editor->styleFor(AnnotationStyle::valid)));
            return;
        }
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(text.size());
        for (const Annotation& a : ranges) {
            const int from = std::max(a.range.start, blockStart);
            const int to = std::min(a.range.end, blockEnd);
            if (from < to)
                setFormat(from - blockStart, to - from, formatOf(m_editor->styleFor(a.style)));
        }
    }

private:
    ValidatableAnnotatedEditableText* m_editor;
};

ValidatableAnnotatedEditableText::ValidatableAnnotatedEditableText(
    ValidatableAnnotatedEditableTextOptions options, QWidget* parent)
    : QPlainTextEdit(parent), m_options(std::move(options)),
      m_annotator(m_options.words, m_options.normalizeSeed) {
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    // Shown as typed, never corrected, completed or learnt from.
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    // No earlier state of the phrase stays behind in an undo stack.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    setFont(m_options.validStyle.font());
    // The caret takes the editor's text colour; every character is drawn in a style of its own.
    if (m_options.cursorColor.isValid()) {
        QPalette p = palette();
        p.setColor(QPalette::Text, m_options.cursorColor);
        setPalette(p);
    }
    m_highlighter = new SeedWordHighlighter(this);
    m_redrawOnEdit = connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (document()->blockCount() > 1)
            redrawAll();
    });
}

ValidatableAnnotatedEditableText::~ValidatableAnnotatedEditableText() {
    // The highlighter asks this editor for its ranges; it goes first, and no edit reaches it meanwhile.
    disconnect(m_redrawOnEdit);
    delete std::exchange(m_highlighter, nullptr);
}

void ValidatableAnnotatedEditableText::setWordList(const QStringList& words, bool normalizeSeed) {
    m_options.words = words;
    m_options.normalizeSeed = normalizeSeed;
    m_annotator = SeedWordAnnotator(words, normalizeSeed);
    m_rangesValid = false;
    redrawAll();
}

const std::vector<Annotation>& ValidatableAnnotatedEditableText::getRanges() const {
    const QString text = toPlainText();
    if (!m_rangesValid || text != m_rangesText) {
        m_ranges = m_annotator.getRanges(text);
        m_rangesText = text;
        m_rangesValid = true;
    }
    return m_ranges;
}

TextStyle ValidatableAnnotatedEditableText::styleFor(AnnotationStyle style) const {
    switch (style) {
    case AnnotationStyle::valid:
        return m_options.validStyle;
    case AnnotationStyle::invalid:
        return m_options.invalidStyle;
    case AnnotationStyle::neutral:
        return ThemeX::current()
            .textStyle(TextSlot::bodyMedium)
            .withColor(ThemeX::color(ColorRole::onSurfaceVariant));
    case AnnotationStyle::separator:
        return ThemeX::current().textStyle(TextSlot::bodyMedium).withColor(ThemeX::color(ColorRole::onError));
    }
    return m_options.validStyle;
}

QMenu* ValidatableAnnotatedEditableText::createSelectionMenu() {
    auto* menu = new QMenu(this);
    const bool hasSelection = textCursor().hasSelection();
    QAction* copyAction = menu->addAction(S::current().copy(), this, &QPlainTextEdit::copy);
    copyAction->setEnabled(hasSelection);
    QAction* cutAction = menu->addAction(tr("Cut"), this, &QPlainTextEdit::cut);
    cutAction->setEnabled(hasSelection && !isReadOnly());
    QAction* pasteAction = menu->addAction(S::current().paste(), this, &QPlainTextEdit::paste);
    pasteAction->setEnabled(canPaste());
    menu->addAction(S::current().select_all(), this, &QPlainTextEdit::selectAll);
    return menu;
}

void ValidatableAnnotatedEditableText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createSelectionMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ValidatableAnnotatedEditableText::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The gap styles come from the theme, which arrives as a new palette.
    if (event->type() == QEvent::PaletteChange)
        redrawAll();
}

void ValidatableAnnotatedEditableText::redrawAll() {
    if (m_redrawing || !m_highlighter)
        return;
    m_redrawing = true;
    m_highlighter->rehighlight();
    m_redrawing = false;
}

} // namespace qv::kit
