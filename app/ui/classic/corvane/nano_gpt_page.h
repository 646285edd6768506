#pragma once
// The page behind the dashboard's "NanoGPT" navigation item: the outside AI chat in a hosted web view.
// The embedded view does not use the wallet's proxy, so it loads nothing while the built-in Tor is
// enabled or while outside requests are disabled in the privacy settings; it shows why instead. It
// decides each time it is built and remembers nothing.

#include <QUrl>
#include <QWidget>

#include <functional>

namespace qv {

class HostedWebContent;

struct NanoGptPageArguments {
    QUrl start;           // the AI chat's start address (HTTPS, its host, empty path)
    bool torEnabled = false;
    bool externalDisabled = false; // the fiat API mode is "Disabled"
    bool russian = false;
    std::function<bool(const QUrl&)> openOutside; // the platform's browser
};

// The AI chat's start address from its configured host ("host" or "host:port"); empty when none is set.
QUrl nanoGptStartAddress(const QString& host);

class NanoGptPage : public QWidget {
    Q_OBJECT
public:
    static QString backKey() { return QStringLiteral("nano_gpt_back"); }
    static QString titleKey() { return QStringLiteral("nano_gpt_title"); }
    static QString messageKey() { return QStringLiteral("nano_gpt_message"); }

    explicit NanoGptPage(NanoGptPageArguments arguments, QWidget* parent = nullptr);

    // None while a message stands in its place.
    HostedWebContent* content() const { return m_content; }

private:
    HostedWebContent* m_content = nullptr;
};

} // namespace qv
