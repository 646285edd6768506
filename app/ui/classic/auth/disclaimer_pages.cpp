#include "ui/classic/auth/disclaimer_pages.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"
#include "ui/classic/auth/auth_flow_support.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_provider.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// A 12-high strip over the bottom of the scrolling text that fades it into the background.
class BottomFade : public QWidget {
public:
    explicit BottomFade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor background = kit::ThemeX::color(kit::ColorRole::surface);
        QLinearGradient gradient(0, 0, 0, height());
        QColor clear = background;
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, background);
        p.fillRect(rect(), gradient);
    }
};

// The scrolling column of texts with the fade laid over its bottom edge.
QWidget* fadingScroll(QWidget* content) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("disclaimer_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long lines across a wide window are hard to read: the text keeps to the desktop column.
    scroll->setWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));
    layout->addWidget(scroll);
    auto* fade = new BottomFade(holder);
    class Follow : public QObject {
    public:
        Follow(QWidget* watched, QWidget* fade) : QObject(watched), m_fade(fade) {
            watched->installEventFilter(this);
        }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize) {
                auto* w = static_cast<QWidget*>(watched);
                m_fade->setGeometry(0, w->height() - m_fade->height(), w->width(), m_fade->height());
                m_fade->raise();
            }
            return false;
        }

    private:
        QWidget* m_fade;
    };
    new Follow(holder, fade);
    return holder;
}

} // namespace

void loadTextAsset(const QString& assetPath, QLabel* label) {
    QTimer::singleShot(0, label, [assetPath, label] {
        QFile file(QStringLiteral(":/") + assetPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ExceptionHandler::report(std::make_exception_ptr(QovaException(
                QStringLiteral("Cannot load ") + assetPath + QStringLiteral(": ") + file.errorString())));
            return;
        }
        label->setText(QString::fromUtf8(file.readAll()));
    });
}

DisclaimerPage::DisclaimerPage(bool isReadOnly, bool moneroOnly, QWidget* parent)
    : kit::BasePage(parent), m_isReadOnly(isReadOnly), m_moneroOnly(moneroOnly) {
    setObjectName(QStringLiteral("disclaimer_page"));
    // In accept mode there is no back button: the page can only be left by accepting.
    setRoute(true, !isReadOnly);
    setOnClose([this] { popPageOf(this); });
}

QString DisclaimerPage::termsAssetPath(bool moneroOnly) {
    return moneroOnly ? QStringLiteral("assets/text/Tarvesh_Terms_of_Use.txt")
                      : QStringLiteral("assets/text/Terms_of_Use.txt");
}

QWidget* DisclaimerPage::body() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    column->addWidget(makeAuthText(QStringLiteral("Terms and conditions"),
                                   QStringLiteral("disclaimer_heading"), 20, QFont::Bold));
    column->addWidget(makeAuthText(QStringLiteral("Legal Disclaimer\nAnd\nTerms of Use"),
                                   QStringLiteral("disclaimer_subheading"), 14, QFont::Bold));
    QLabel* terms = makeAuthText(QString(), QStringLiteral("disclaimer_text"), 12, QFont::Normal,
                                 Qt::AlignLeft | Qt::AlignTop);
    terms->setTextFormat(Qt::PlainText);
    column->addWidget(terms);
    column->addStretch();
    loadTextAsset(termsAssetPath(m_moneroOnly), terms);

    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(fadingScroll(content), 1);
    if (m_isReadOnly)
        return body;

    auto* checkRow = new QPushButton(body);
    checkRow->setObjectName(QStringLiteral("disclaimer_check_key"));
    checkRow->setFlat(true);
    auto* rowLayout = new QHBoxLayout(checkRow);
    rowLayout->setContentsMargins(24, 8, 24, 8);
    auto* box = new QFrame(checkRow);
    box->setObjectName(QStringLiteral("disclaimer_check_box"));
    box->setFixedSize(24, 24);
    box->setStyleSheet(QStringLiteral("#disclaimer_check_box { border: 1px solid %1; border-radius: 8px; }")
                           .arg(kit::ThemeX::color(kit::ColorRole::outline).name()));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(QStringLiteral("\u2713"), box);
    mark->setObjectName(QStringLiteral("disclaimer_check_icon_key"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("color: %1;").arg(kit::ThemeX::color(kit::ColorRole::primary).name()));
    mark->hide();
    boxLayout->addWidget(mark);
    m_checkIcon = mark;
    rowLayout->addWidget(box);
    rowLayout->addWidget(makeAuthText(QStringLiteral("I agree to Terms of Use"),
                                      QStringLiteral("disclaimer_agree_text"), 14, QFont::Bold,
                                      Qt::AlignLeft | Qt::AlignVCenter));
    rowLayout->addStretch();
    checkRow->setMinimumHeight(48);
    kit::setFocusFrame(checkRow, kit::ColorRole::surface);
    connect(checkRow, &QPushButton::clicked, this, [this] { setChecked(!m_checked); });
    outer->addWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(checkRow));

    m_accept = new kit::PrimaryButton(QStringLiteral("Accept"), kit::ColorRole::primary,
                                      kit::ColorRole::onPrimary, body);
    m_accept->setObjectName(QStringLiteral("disclaimer_accept_button_key"));
    m_accept->setAction([this] {
        // Accepting stores nothing: the welcome page follows in this page's place.
        replacePageOf(this, QStringLiteral("/welcome"));
    });
    auto* buttonBox = new QWidget(body);
    auto* buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(24, 8, 24, 24);
    buttonLayout->addWidget(m_accept);
    outer->addWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(buttonBox));
    setChecked(false);
    return body;
}

void DisclaimerPage::setChecked(bool checked) {
    m_checked = checked;
    if (m_checkIcon)
        m_checkIcon->setVisible(checked);
    if (m_accept)
        m_accept->setDisabledState(!checked);
}

ThirdPartyDisclaimerPage::ThirdPartyDisclaimerPage(QString title, QString assetPath, QWidget* parent)
    : kit::BasePage(parent), m_title(std::move(title)), m_assetPath(std::move(assetPath)) {
    setObjectName(QStringLiteral("third_party_disclaimer_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
}

QWidget* ThirdPartyDisclaimerPage::body() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    QLabel* text = makeAuthText(QString(), QStringLiteral("third_party_disclaimer_text"), 12, QFont::Normal,
                                Qt::AlignLeft | Qt::AlignTop);
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    column->addStretch();
    loadTextAsset(m_assetPath, text);
    return fadingScroll(content);
}

} // namespace qv
