#pragma once
// "/about_page": the product's mark, name, version and tagline, and its web site. Five taps on the mark
// swap the tagline for one of a few jokes, once per visit.

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace qv::newui {

class ModalTopBar;

class AboutPage : public QWidget {
    Q_OBJECT
public:
    using RandomIndex = std::function<int(int count)>; // uniform in [0, count)
    using UrlOpener = std::function<bool(const QUrl&)>;

    static const QStringList& jokes();
    static QString logoKey() { return QStringLiteral("about_page_logo"); }
    static QString taglineKey() { return QStringLiteral("about_page_tagline"); }
    static QString websiteKey() { return QStringLiteral("official website"); }

    // None: a fresh random generator per draw, and the desktop's URL handler.
    AboutPage(const QString& version, QUrl website, RandomIndex random = {}, UrlOpener openUrl = {},
              QWidget* parent = nullptr);

    int tapCount() const { return m_tapCount; }
    QString tagline() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void logoTapped();

    QUrl m_website;
    RandomIndex m_random;
    UrlOpener m_openUrl;
    QLabel* m_tagline = nullptr;
    ModalTopBar* m_topBar = nullptr;
    int m_tapCount = 0;
};

} // namespace qv::newui
