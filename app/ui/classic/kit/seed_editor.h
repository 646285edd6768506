#pragma once
// The editor in which the user types or pastes a seed phrase. Every word is drawn in the valid style
// when it is in the word list of the chosen seed type and in the invalid style when it is not, so a
// mistyped word stands out at once. It only draws: it never changes the text, blocks no input and
// decides nothing about the phrase, which its owner reads and checks itself. Being a secret, the
// phrase is kept out of the input method's learning and out of any undo history.

#include "forms/seed_annotations.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QPlainTextEdit>

class QMenu;

namespace qv::kit {

struct ValidatableAnnotatedEditableTextOptions {
    QString key = {}; // identity of the editor
    QColor cursorColor = {};
    TextStyle validStyle = {}; // also the editor's base style
    TextStyle invalidStyle = {};
    QStringList words = {};
    bool normalizeSeed = false; // look words up in their comparison form
};

class SeedWordHighlighter;

class ValidatableAnnotatedEditableText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ValidatableAnnotatedEditableText(ValidatableAnnotatedEditableTextOptions options,
                                              QWidget* parent = nullptr);
    ~ValidatableAnnotatedEditableText() override;

    bool validate(const QString& word) const { return m_annotator.validate(word); }
    // Another word list (a new phrase language); every word is drawn again against it.
    void setWordList(const QStringList& words, bool normalizeSeed);
    // The styled ranges of the current text; empty when it is empty or spaces only.
    const std::vector<Annotation>& getRanges() const;

    // The style a range is drawn in: the given valid and invalid styles, the theme's medium body
    // style in onSurfaceVariant for the text around the words and in onError for the spaces between.
    TextStyle styleFor(AnnotationStyle style) const;

    // The selection menu: copy, cut, paste and select all; the caller owns it.
    QMenu* createSelectionMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redrawAll();

    ValidatableAnnotatedEditableTextOptions m_options;
    SeedWordAnnotator m_annotator;
    SeedWordHighlighter* m_highlighter = nullptr;
    QMetaObject::Connection m_redrawOnEdit;
    mutable QString m_rangesText;
    mutable std::vector<Annotation> m_ranges;
    mutable bool m_rangesValid = false;
    bool m_redrawing = false;
};

} // namespace qv::kit
