#pragma once
// Texts of an open sheet, by the object names of the widgets that show them, set again on every language
// change: a sheet is built once with its texts and may stay open while the language changes.

#include "ui/classic/kit/buttons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace qv::kit {

// Object name and text; a button without text (an icon) takes it as its accessible name. A name
// "outer/inner" is the widget named inner inside the one named outer (rows whose parts share names).
using NamedTexts = std::vector<std::pair<QString, QString>>;

// Runs `apply` on every language change `root` receives, for as long as it lives.
class LanguageChangeRunner : public QObject {
public:
    LanguageChangeRunner(QWidget* root, std::function<void()> apply)
        : QObject(root), m_root(root), m_apply(std::move(apply)) {
        root->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_root && event->type() == QEvent::LanguageChange)
            m_apply();
        return false;
    }

private:
    QWidget* m_root;
    std::function<void()> m_apply;
};

// For texts that are not a widget's whole text (a caption with a value, an accessible name).
inline void onLanguageChange(QWidget* root, std::function<void()> apply) {
    new LanguageChangeRunner(root, std::move(apply));
}

// The widget `name` names under `root` ("outer/inner" for inner inside outer), or null.
inline QWidget* namedWidget(QWidget* root, const QString& name) {
    QWidget* found = root;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (!found || found->objectName() == part)
            continue;
        found = found->findChild<QWidget*>(part);
    }
    return found;
}

// Sets each named widget's text as the sheets show it.
inline void setNamedTexts(QWidget* root, const NamedTexts& texts) {
    for (const auto& [name, text] : texts) {
        QWidget* shown = namedWidget(root, name);
        if (auto* slide = qobject_cast<StandardSlideButton*>(shown))
            slide->setText(text);
        else if (auto* loading = qobject_cast<LoadingPrimaryButton*>(shown))
            loading->setLabel(text); // kept through its busy state
        else if (auto* label = qobject_cast<QLabel*>(shown))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(shown))
            button->text().isEmpty() ? button->setAccessibleName(text) : button->setText(text);
    }
}

// From now on, every language change sets the texts `texts` answers then, for as long as `root` lives.
inline void followLanguage(QWidget* root, std::function<NamedTexts()> texts) {
    onLanguageChange(root, [root, texts = std::move(texts)] { setNamedTexts(root, texts()); });
}

} // namespace qv::kit
