#pragma once
// A passphrase and its confirmation: two hidden-text fields with an eye at the end of each that shows
// or hides both, and a check of the second that fails unless both texts are equal.

#include <QWidget>

class QToolButton;

namespace qv {

namespace kit {
class BaseTextFormField;
}

class PassphraseFields : public QWidget {
    Q_OBJECT
public:
    PassphraseFields(const QString& firstHint, const QString& firstKey, const QString& secondKey,
                     QWidget* parent = nullptr);

    kit::BaseTextFormField* first() const { return m_first; }
    kit::BaseTextFormField* second() const { return m_second; }
    QString text() const;
    void setText(const QString& text);
    bool isHidden() const { return m_hidden; }
    // Flips whether the texts are hidden, as the eye does.
    void toggleHidden();
    // Shows the second field's message when the texts differ; true when they are equal.
    bool validate();

private:
    QToolButton* eye();
    void refresh();

    kit::BaseTextFormField* m_first;
    kit::BaseTextFormField* m_second;
    QList<QToolButton*> m_eyes;
    bool m_hidden = true;
};

} // namespace qv
