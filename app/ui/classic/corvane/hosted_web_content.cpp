#include "ui/classic/corvane/hosted_web_content.h"

#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace qv {

namespace {

QSslCertificate& testCertificate() {
    static QSslCertificate certificate;
    return certificate;
}

// Every main-frame navigation goes through the rule; sub-frames load as the page asks.
class HostedPage : public QWebEnginePage {
public:
    HostedPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> rule, QObject* parent)
        : QWebEnginePage(profile, parent), m_rule(std::move(rule)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || m_rule(url);
    }

private:
    std::function<bool(const QUrl&)> m_rule;
};

// An offline cloud: a cloud outline crossed by a slash.
class OfflineCloud : public QWidget {
public:
    OfflineCloud(QColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(std::move(color)) {
        setFixedSize(56, 56);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        p.setPen(QPen(m_color, 0.06 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath cloud;
        cloud.moveTo(0.28 * s, 0.74 * s);
        cloud.arcTo(QRectF(0.08 * s, 0.44 * s, 0.3 * s, 0.3 * s), 270, -180);
        cloud.arcTo(QRectF(0.26 * s, 0.22 * s, 0.42 * s, 0.42 * s), 160, -150);
        cloud.arcTo(QRectF(0.6 * s, 0.42 * s, 0.32 * s, 0.32 * s), 90, -180);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(0.14 * s, 0.14 * s), QPointF(0.86 * s, 0.86 * s));
    }

private:
    QColor m_color;
};

bool loadable(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

bool hostedIsInternal(const QUrl& start, const QUrl& address) {
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty() &&
           address.host().compare(start.host(), Qt::CaseInsensitive) == 0;
}

HostedNavigation hostedNavigate(const QUrl& start, const QUrl& address,
                                const std::function<bool(const QUrl&)>& openOutside) {
    if (address.isEmpty() || !address.isValid())
        return HostedNavigation::cancel;
    if (hostedIsInternal(start, address))
        return HostedNavigation::allow;
    if (address.scheme() == QLatin1String("https") && !address.host().isEmpty() && openOutside)
        openOutside(address); // whether the browser took it or not, the view stays where it is
    return HostedNavigation::cancel;
}

void HostedWebContent::trustCertificateForTests(const QSslCertificate& certificate) {
    testCertificate() = certificate;
}

HostedWebContent::HostedWebContent(QUrl url, std::function<bool(const QUrl&)> openOutside, bool russian,
                                   QWidget* parent)
    : QWidget(parent), m_url(std::move(url)), m_openOutside(std::move(openOutside)), m_russian(russian) {
    setObjectName(QStringLiteral("hosted_web_content"));
    buildCover();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(progressKey());
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    // Without a start page nothing is asked, and the web engine is not even started.
    if (!loadable(m_url)) {
        place();
        setState(false, true);
        return;
    }
    // No storage name: an off-the-record profile, nothing of the site is kept on disk.
    m_profile = new QWebEngineProfile(this);
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);

    const QUrl start = m_url;
    const auto rule = [this, start](const QUrl& address) {
        return hostedNavigate(start, address, m_openOutside) == HostedNavigation::allow;
    };
    auto* page = new HostedPage(m_profile, rule, m_profile);
    connect(page, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
        QWebEngineCertificateError copy = error;
        const QList<QSslCertificate> chain = copy.certificateChain();
        if (!testCertificate().isNull() && !chain.isEmpty() && chain.first() == testCertificate())
            copy.acceptCertificate();
        else
            copy.rejectCertificate();
    });
    // A page's new window loads here when the rule allows it; no window is ever made.
    connect(page, &QWebEnginePage::newWindowRequested, this, [this, rule](QWebEngineNewWindowRequest& request) {
        const QUrl address = request.requestedUrl();
        if (!address.isEmpty() && rule(address) && m_view)
            m_view->load(address);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // The engine's own error page of a failed load keeps the cover up.
        if (info.isErrorPage()) {
            setState(false, true);
            return;
        }
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            setState(true, false);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            // A main frame answered with an HTTP error still "succeeds" with the server's page.
            setState(false, info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
                                info.errorCode() >= 400);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            setState(false, true);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            setState(false, m_failed);
            break;
        }
    });

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("hosted_web_view"));
    m_view->setPage(page);
    m_progress->raise();
    place();
    m_view->load(m_url);
}

void HostedWebContent::buildCover() {
    const bool ru = m_russian;
    // Without a start page there is nothing to try again.
    const bool canRetry = loadable(m_url);
    QPointer<HostedWebContent> self = this;
    m_cover = new CorvaneTheme([self, ru, canRetry](const CorvaneThemeData& theme) -> QWidget* {
        auto* cover = new QWidget;
        cover->setObjectName(QStringLiteral("hosted_web_cover_body"));
        cover->setAttribute(Qt::WA_StyledBackground);
        cover->setStyleSheet(QStringLiteral("#hosted_web_cover_body { background: %1; }")
                                 .arg(theme.colors.surface().name(QColor::HexArgb)));
        auto* column = new QVBoxLayout(cover);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(new OfflineCloud(theme.colors.muted()), 0, Qt::AlignHCenter);
        auto* text = corvaneLabel(ru ? QStringLiteral("Не удалось загрузить страницу")
                                     : QStringLiteral("Could not load this page"),
                                  theme.titleMedium, Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* retry = new QPushButton(ru ? QStringLiteral("Повторить") : QStringLiteral("Retry"));
        retry->setObjectName(retryKey());
        retry->setProperty("corvaneKind", QStringLiteral("filled"));
        retry->setCursor(Qt::PointingHandCursor);
        QObject::connect(retry, &QPushButton::clicked, cover, [self] {
            if (self)
                self->retry();
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        retry->setVisible(canRetry);
        column->addStretch(1);
        return cover;
    }, this);
    m_cover->setObjectName(coverKey());
    m_cover->hide();
}

HostedWebContent::~HostedWebContent() {
    // The page must go before its profile.
    if (m_view) {
        QWebEnginePage* page = m_view->page();
        m_view->setPage(nullptr);
        delete page;
    }
}

void HostedWebContent::retry() {
    setState(true, false);
    if (m_view)
        m_view->load(m_url);
    else
        setState(false, true);
}

void HostedWebContent::setState(bool loading, bool failed) {
    m_loading = loading;
    m_failed = failed;
    m_progress->setVisible(loading && !failed);
    m_cover->setVisible(failed);
    if (failed)
        m_cover->raise();
    m_progress->raise();
    emit stateChanged();
}

void HostedWebContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void HostedWebContent::place() {
    if (m_view)
        m_view->setGeometry(rect());
    m_cover->setGeometry(rect());
    m_progress->setGeometry(0, 0, width(), m_progress->height());
}

} // namespace qv
