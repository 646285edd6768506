#pragma once
// One outside site in an embedded web view: it stays on HTTPS pages of the host it started on, hands
// every other HTTPS address to the platform's browser, follows no other scheme and never opens a window
// of its own. A page that fails to load is covered by a notice with "Retry".

#include <QSslCertificate>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace qv {

// Whether an address stays inside the view: HTTPS on exactly the start page's host.
bool hostedIsInternal(const QUrl& start, const QUrl& address);

enum class HostedNavigation { allow, cancel };
// Inside addresses are allowed; outside HTTPS addresses are given to `openOutside` and cancelled; a
// missing, unparsable or non-HTTPS address is cancelled without further action.
HostedNavigation hostedNavigate(const QUrl& start, const QUrl& address,
                                const std::function<bool(const QUrl&)>& openOutside);

class HostedWebContent : public QWidget {
    Q_OBJECT
public:
    static QString coverKey() { return QStringLiteral("hosted_web_cover"); }
    static QString retryKey() { return QStringLiteral("hosted_web_retry"); }
    static QString progressKey() { return QStringLiteral("hosted_web_progress"); }

    // `openOutside` is the platform's browser (none: outside links open nowhere); `russian` picks the
    // cover's texts.
    HostedWebContent(QUrl url, std::function<bool(const QUrl&)> openOutside, bool russian,
                     QWidget* parent = nullptr);
    ~HostedWebContent() override;

    const QUrl& url() const { return m_url; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    // None when there is no start page to load.
    QWebEngineView* view() const { return m_view; }
    // What "Retry" does: clears the failure and loads the start page again.
    void retry();

    // Tests only: TLS errors for exactly this certificate are accepted, so a loopback site with a test
    // certificate can be reached; every other certificate error still refuses the page.
    static void trustCertificateForTests(const QSslCertificate& certificate);

signals:
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setState(bool loading, bool failed);
    void place();
    void buildCover();

    QUrl m_url;
    std::function<bool(const QUrl&)> m_openOutside;
    bool m_russian;
    bool m_loading = true;
    bool m_failed = false;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_cover = nullptr;
};

} // namespace qv
