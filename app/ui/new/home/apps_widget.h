#pragma once
// An app card of the featured-apps page: the app's icon, its title (with the labs badge when the app is
// one of the maker's experiments) and subtitle, and an arrow that tells whether it opens outside the
// application.

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

namespace qv::newui {

struct AppsWidgetOptions {
    std::function<void()> onTap;
    QString title;
    QString subtitle;
    QString iconPath;
    bool opensExternally = false;
    bool labsBadge = false;
};

class AppsWidget : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr const char* labsBadgePath = "assets/new-ui/qovalabs-icon.svg";

    explicit AppsWidget(AppsWidgetOptions options, QWidget* parent = nullptr);
    const AppsWidgetOptions& options() const { return m_options; }
    // New texts, for a change of language.
    void setTexts(const QString& title, const QString& subtitle);

    QSize sizeHint() const override;
    // The subtitle wraps: a narrower card grows taller.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    static QFont titleFont();
    static QFont subtitleFont();
    // Where the title and the wrapped subtitle are drawn, each as tall as its laid-out lines in the
    // typefaces that draw them.
    QRectF titleRect() const;
    QRectF subtitleRect() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setAccessibleTexts();
    AppsWidgetOptions m_options;
};

} // namespace qv::newui
