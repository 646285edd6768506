#pragma once
// A text whose web addresses ("http://" or "https://" up to the next white space) can be opened.

#include "ui/classic/kit/theme_definitions.h"

#include <QLabel>
#include <QList>
#include <QString>

namespace qv::kit {

struct TextPart {
    QString text;
    bool isLink = false;
    bool operator==(const TextPart&) const = default;
};

// The text cut into plain runs and links, in order; no empty run is made.
QList<TextPart> splitLinks(const QString& text);

class ClickableLinksText : public QLabel {
    Q_OBJECT
public:
    ClickableLinksText(const QString& text, const TextStyle& textStyle, const TextStyle& linkStyle,
                       QWidget* parent = nullptr);

    const QList<TextPart>& parts() const { return m_parts; }

private:
    void open(const QString& url);

    QList<TextPart> m_parts;
};

} // namespace qv::kit
