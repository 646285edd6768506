#include "ui/classic/kit/theme_provider.h"

#include "ui/classic/kit/typography.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace qv::kit {

namespace {

std::optional<ThemeDefinition>& currentDefinition() {
    static std::optional<ThemeDefinition> definition;
    return definition;
}

std::optional<ThemeBrightness>& startBrightness() {
    static std::optional<ThemeBrightness> brightness;
    return brightness;
}

// The window's old look laid over the new one, fading out ("theme_change_fade"). Clicks and keys pass
// through it, so the window is usable while it fades; it removes itself at the end.
class ThemeChangeFade final : public QWidget {
public:
    ThemeChangeFade(QWidget* window, QPixmap oldLook) : QWidget(window), m_oldLook(std::move(oldLook)) {
        setObjectName(QStringLiteral("theme_change_fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
        auto* fade = new QVariantAnimation(this);
        fade->setObjectName(QStringLiteral("theme_change_animation"));
        fade->setDuration(ThemeProvider::kAnimationMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_opacity = value.toDouble();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, [this] {
            hide();
            deleteLater();
        });
        show();
        raise();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(rect(), m_oldLook);
    }

private:
    QPixmap m_oldLook;
    double m_opacity = 1.0;
};

struct OldLook {
    QWidget* window;
    QPixmap look;
};

// The window as it looks now, or nothing when it is not on the screen.
std::optional<OldLook> grabShownWindow(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    if (!window || !window->isVisible() || window->size().isEmpty())
        return std::nullopt;
    // A fade still running is part of the look being replaced; the new one takes its place.
    OldLook old{window, window->grab()};
    for (QWidget* running :
         window->findChildren<QWidget*>(QStringLiteral("theme_change_fade"), Qt::FindDirectChildrenOnly))
        delete running;
    return old;
}

} // namespace

const ThemeDefinition& ThemeX::current() {
    auto& definition = currentDefinition();
    if (!definition)
        definition.emplace(ThemeList::lightTheme());
    return *definition;
}

ThemeBrightness ThemeProvider::platformBrightness() {
    // Qt 6.4 has no colour-scheme query; the palette the platform gave before any theme was applied
    // tells light from dark.
    auto& brightness = startBrightness();
    if (!brightness) {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        brightness = window.lightness() < 128 ? ThemeBrightness::dark : ThemeBrightness::light;
    }
    return *brightness;
}

ThemeProvider::ThemeProvider(ThemeStore& store, QObject* parent) : QObject(parent) {
    platformBrightness();
    m_autorun = reactive::autorun(
        [this, &store] {
            const MaterialTheme theme = store.currentTheme.get();
            store.themeMode.get();
            // The first theme is simply there; a later one that looks different fades in.
            const bool fade = m_applied && !(currentDefinition() && currentDefinition()->theme() == theme);
            // Painting reads what it shows; none of that is what the provider follows.
            std::optional<OldLook> old;
            if (fade)
                old = reactive::untracked([this] { return grabShownWindow(m_fadeOver.data()); });
            apply(theme);
            m_applied = true;
            if (old)
                new ThemeChangeFade(old->window, std::move(old->look));
        },
        {.name = "ThemeProvider"});
}

ThemeProvider::~ThemeProvider() = default;

void ThemeProvider::fadeChangesOver(QWidget* widget) {
    m_fadeOver = widget;
}

void ThemeProvider::apply(const MaterialTheme& theme) {
    currentDefinition().emplace(theme);
    const ThemeDefinition& definition = *currentDefinition();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont font = app->font();
        font.setFamilies(fontFamilies());
        app->setFont(font);
        app->setPalette(definition.palette());
        app->setStyleSheet(definition.styleSheet());
    }
    emit themeApplied();
}

} // namespace qv::kit
