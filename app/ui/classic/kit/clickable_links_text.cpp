#include "ui/classic/kit/clickable_links_text.h"

#include "ui/classic/kit/theme_provider.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace qv::kit {

namespace {

bool isDocumentLink(const QString& url) {
    return url.toLower().endsWith(QStringLiteral(".md"));
}

QString span(const QString& text, const TextStyle& style) {
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style.css(), text.toHtmlEscaped());
}

} // namespace

QList<TextPart> splitLinks(const QString& text) {
    static const QRegularExpression link(QStringLiteral("(https?://[^\\s]+)"));
    QList<TextPart> parts;
    qsizetype at = 0;
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > at)
            parts.append({text.mid(at, match.capturedStart() - at), false});
        parts.append({match.captured(), true});
        at = match.capturedEnd();
    }
    if (at < text.size())
        parts.append({text.mid(at), false});
    return parts;
}

ClickableLinksText::ClickableLinksText(const QString& text, const TextStyle& textStyle,
                                       const TextStyle& linkStyle, QWidget* parent)
    : QLabel(parent), m_parts(splitLinks(text)) {
    setObjectName(QStringLiteral("clickable_links_text"));
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
    for (const TextPart& part : m_parts) {
        if (!part.isLink) {
            html += span(part.text, textStyle);
            continue;
        }
        const TextStyle style = isDocumentLink(part.text) ? ThemeX::current()
                                                                .textStyle(TextSlot::bodyMedium)
                                                                .withSize(18)
                                                                .withColor(ThemeX::color(ColorRole::primary))
                                                          : linkStyle;
        html += QStringLiteral("<a href=\"%1\" style=\"text-decoration: none\">%2</a>")
                    .arg(part.text.toHtmlEscaped(), span(part.text, style));
    }
    html += QStringLiteral("</div>");
    setTextFormat(Qt::RichText);
    setText(html);
    setWordWrap(true);
    // Links get the pointer cursor and take taps; the rest of the text stays plain.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, &ClickableLinksText::open);
}

void ClickableLinksText::open(const QString& link) {
    const QUrl url(link);
    if (isDocumentLink(link)) {
        // Only what the platform can open: a well-formed web address.
        const bool canOpen =
            url.isValid() && !url.host().isEmpty() &&
            (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
        if (!canOpen)
            return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace qv::kit
