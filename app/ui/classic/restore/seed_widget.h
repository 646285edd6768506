#pragma once
// The editor of a restore phrase: the kit's seed editor, which marks words outside the phrase
// language's word list, a paste button beside it and a placeholder while it is empty.

#include "core/wallet_type.h"

#include <QFrame>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qv {

namespace kit {
class ValidatableAnnotatedEditableText;
}

struct SeedWidgetOptions {
    QString language = QStringLiteral("English");
    WalletType type = WalletType::none;
    // Every change of the text, and once after the editor is first shown.
    std::function<void(const QString&)> onSeedChange = {};
    QString textFieldKey = {};
    QString pasteButtonKey = {};
    std::optional<QString> initialPhrase = std::nullopt;
};

class SeedWidget : public QFrame {
    Q_OBJECT
public:
    explicit SeedWidget(SeedWidgetOptions options, QWidget* parent = nullptr);
    ~SeedWidget() override;

    QString text() const;
    void setText(const QString& text);
    kit::ValidatableAnnotatedEditableText* editor() const { return m_editor; }
    QPushButton* pasteButton() const { return m_paste; }
    bool showsPlaceholder() const;
    // The words of the current phrase language, looked up by hash.
    const QSet<QString>& words() const { return m_words; }
    bool normalizes() const { return m_normalize; }

    // Checks words against the language's list from now on.
    void changeSeedLanguage(const QString& language);
    // The clipboard's text, trimmed, replaces the phrase; a blank clipboard changes nothing.
    void paste();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setPlaceholderShown(bool shown);

    SeedWidgetOptions m_options;
    kit::ValidatableAnnotatedEditableText* m_editor = nullptr;
    QPushButton* m_paste = nullptr;
    QLabel* m_placeholder = nullptr;
    QString m_lastText;
    QSet<QString> m_words;
    bool m_normalize = false;
};

} // namespace qv
