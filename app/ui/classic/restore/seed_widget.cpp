#include "ui/classic/restore/seed_widget.h"

#include "l10n/texts.h"
#include "lifecycle/seed_validator.h"
#include "ui/classic/kit/seed_editor.h"
#include "ui/classic/kit/theme_provider.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace qv {

namespace {

kit::ValidatableAnnotatedEditableTextOptions editorOptions(const QString& key, const QStringList& words,
                                                           bool normalize) {
    const kit::TextStyle base = kit::ThemeX::current().textStyle(kit::TextSlot::bodyLarge);
    kit::ValidatableAnnotatedEditableTextOptions options;
    options.key = key;
    options.cursorColor = kit::ThemeX::color(kit::ColorRole::primary);
    options.validStyle = base.withColor(kit::ThemeX::color(kit::ColorRole::onSurface));
    options.invalidStyle = base.withColor(kit::ThemeX::color(kit::ColorRole::error));
    options.words = words;
    options.normalizeSeed = normalize;
    return options;
}

} // namespace

SeedWidget::SeedWidget(SeedWidgetOptions options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("seed_widget"));
    setProperty("backgroundRole", QStringLiteral("surfaceContainer"));
    const QStringList words = SeedValidator::getWordList(m_options.language, m_options.type);
    m_words = QSet<QString>(words.begin(), words.end());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    m_editor =
        new kit::ValidatableAnnotatedEditableText(editorOptions(m_options.textFieldKey, words, false), this);
    m_editor->setMinimumHeight(110);
    m_editor->setFrameShape(QFrame::NoFrame);
    row->addWidget(m_editor, 1);
    m_paste = new QPushButton(this);
    m_paste->setObjectName(m_options.pasteButtonKey);
    m_paste->setIcon(QIcon(QStringLiteral(":/assets/images/paste_ios.png")));
    m_paste->setFixedSize(34, 34);
    m_paste->setToolTip(S::current().paste());
    m_paste->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_paste, 0, Qt::AlignTop);
    connect(m_paste, &QPushButton::clicked, this, [this] { paste(); });

    m_placeholder = new QLabel(S::current().enter_seed_phrase(), m_editor->viewport());
    m_placeholder->setObjectName(QStringLiteral("seed_widget_placeholder"));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(4, 4);
    m_placeholder->adjustSize();

    if (m_options.initialPhrase && !m_options.initialPhrase->isEmpty())
        m_editor->setPlainText(*m_options.initialPhrase);
    setPlaceholderShown(m_editor->toPlainText().isEmpty());
    m_editor->installEventFilter(this);
    m_lastText = text();
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // Redrawing the words also reports a change; only a new text is one.
        const QString current = text();
        if (current == m_lastText)
            return;
        m_lastText = current;
        setPlaceholderShown(current.isEmpty());
        if (m_options.onSeedChange)
            m_options.onSeedChange(current);
    });
    // A scanned phrase is judged once the editor stands.
    QTimer::singleShot(0, this, [this] {
        if (m_options.onSeedChange)
            m_options.onSeedChange(text());
    });
}

SeedWidget::~SeedWidget() {
    // The editor's teardown still reports a change of its text; nobody is left to hear it.
    m_editor->disconnect(this);
    m_editor->removeEventFilter(this);
}

QString SeedWidget::text() const {
    return m_editor->toPlainText();
}

void SeedWidget::setText(const QString& text) {
    m_editor->setPlainText(text);
}

bool SeedWidget::showsPlaceholder() const {
    return !m_placeholder->isHidden();
}

void SeedWidget::setPlaceholderShown(bool shown) {
    m_placeholder->setVisible(shown);
}

void SeedWidget::changeSeedLanguage(const QString& language) {
    const QStringList words = SeedValidator::getWordList(language, m_options.type);
    m_words = QSet<QString>(words.begin(), words.end());
    m_normalize = SeedValidator::needsNormalization(language);
    m_editor->setWordList(words, m_normalize);
}

void SeedWidget::paste() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString pasted = clipboard ? clipboard->text().trimmed() : QString();
    if (pasted.isEmpty())
        return;
    setPlaceholderShown(false);
    m_editor->setPlainText(pasted);
}

bool SeedWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn)
            setPlaceholderShown(false);
        else if (event->type() == QEvent::FocusOut && m_editor->toPlainText().isEmpty())
            setPlaceholderShown(true);
    }
    return QFrame::eventFilter(watched, event);
}

void SeedWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_paste->setToolTip(S::current().paste());
        m_placeholder->setText(S::current().enter_seed_phrase());
    }
    QFrame::changeEvent(event);
}

void SeedWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_placeholder->adjustSize();
}

} // namespace qv
