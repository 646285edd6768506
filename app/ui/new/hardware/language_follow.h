#pragma once
// Texts of the text table set now and again after every language change, for as long as their widget
// lives: the device sheets are built once and stay open while the language may change.

#include "l10n/texts.h"

#include <qvreactive/reaction.h>

#include <QObject>

#include <functional>

namespace qv::newui {

// Runs `apply` now and whenever the current table changes, until `owner` goes.
class LanguageFollower : public QObject {
public:
    LanguageFollower(QObject* owner, std::function<void()> apply)
        : QObject(owner), m_autorun(reactive::autorun(std::move(apply))) {}

private:
    reactive::Disposer m_autorun;
};

inline void followLanguage(QObject* owner, std::function<void()> apply) {
    new LanguageFollower(owner, std::move(apply));
}

// The widget's text is the key's text in the current language; answers the widget.
template <class W> W* liveText(W* widget, QString (S::*text)() const) {
    followLanguage(widget, [widget, text] { widget->setText((S::current().*text)()); });
    return widget;
}

} // namespace qv::newui
