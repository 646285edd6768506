#include "ui/classic/corvane/evm_history_notice.h"

#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/corvane/corvane_entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

enum class Look { none, loading, lines, box };

Look lookOf(const EvmHistoryNoticeInputs& inputs) {
    switch (inputs.status) {
    case EvmHistoryStatus::ready:
        return Look::none;
    case EvmHistoryStatus::idle:
    case EvmHistoryStatus::loading:
        return inputs.hasEntries ? Look::none : Look::loading;
    case EvmHistoryStatus::partial:
    case EvmHistoryStatus::stale:
        return Look::lines;
    case EvmHistoryStatus::disabled:
    case EvmHistoryStatus::unavailable:
        break;
    }
    return Look::box;
}

QLabel* line(const QString& text, const CorvaneTextStyle& style, const QString& key = QString(),
             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = corvaneLabel(text, style, alignment);
    label->setWordWrap(true);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QPushButton* button(const QString& text, const char* kind, const QString& key, std::function<void()> onPress,
                    QWidget* owner) {
    auto* made = new QPushButton(text);
    made->setObjectName(key);
    made->setProperty("corvaneKind", QString::fromLatin1(kind));
    made->setCursor(Qt::PointingHandCursor);
    QObject::connect(made, &QPushButton::clicked, owner, [onPress = std::move(onPress)] {
        if (onPress)
            onPress();
    });
    return made;
}

} // namespace

EvmHistoryNotice::EvmHistoryNotice(EvmHistoryNoticeArguments arguments, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("evm_history_notice"));
    const EvmHistoryNoticeInputs inputs = arguments.inputs;
    const Look look = lookOf(inputs);
    m_shows = look != Look::none;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!m_shows) {
        setFixedHeight(0);
        return;
    }
    const bool ru = corvaneRussian(arguments.languageCode);
    const auto say = [ru](const char* english, const char* russian) {
        return QString::fromUtf8(ru ? russian : english);
    };
    QWidget* owner = this;
    const std::function<void()> retry = arguments.retry;
    const std::function<void()> explorer = arguments.openExplorer;
    outer->addWidget(new CorvaneTheme([=](const CorvaneThemeData& theme) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setSpacing(8);
        CorvaneTextStyle secondary = theme.bodySmall;
        secondary.size = 13;
        secondary.color = theme.colors.muted();
        const QString explorerText = say("View on explorer", "Открыть обозреватель");
        if (look == Look::loading) {
            column->setContentsMargins(24, 24, 24, 24);
            column->addWidget(line(say("Loading history…", "Загружаем историю…"), theme.bodyMedium, loadingKey(),
                                   Qt::AlignCenter));
            return body;
        }
        if (look == Look::lines) {
            body->setObjectName(linesKey());
            column->setContentsMargins(20, 12, 20, 12);
            if (inputs.status == EvmHistoryStatus::stale)
                column->addWidget(line(say("Showing saved history. Refresh is temporarily unavailable.",
                                           "Показана сохранённая история. Обновление временно недоступно."),
                                       theme.bodyMedium));
            column->addWidget(line(say("Corvane rewards are included. Other internal BNB transfers are not shown yet.",
                                       "Награды Corvane включены. Другие внутренние переводы BNB пока не "
                                       "отображаются."),
                                   secondary));
            if (inputs.hasMore)
                column->addWidget(line(say("Earlier transactions are available on the explorer.",
                                           "Более ранние операции доступны в обозревателе."),
                                       secondary));
            if (explorer)
                column->addWidget(button(explorerText, "text", explorerKey(), explorer, owner), 0, Qt::AlignLeft);
            return body;
        }
        // The framed box of a disabled or unavailable history.
        column->setContentsMargins(16, 16, 16, 16);
        auto* box = new QFrame;
        box->setObjectName(boxKey());
        box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 20px; }")
                               .arg(boxKey(), theme.colors.raised().name(QColor::HexArgb),
                                    theme.colors.line().name(QColor::HexArgb)));
        auto* inside = new QVBoxLayout(box);
        inside->setContentsMargins(16, 16, 16, 16);
        inside->setSpacing(8);
        const bool disabled = inputs.status == EvmHistoryStatus::disabled;
        CorvaneTextStyle title = theme.titleMedium;
        title.weight = 600;
        inside->addWidget(line(disabled ? say("Transaction history is disabled", "История отключена")
                                        : say("Transaction history is unavailable", "История недоступна"),
                               title, titleKey()));
        QString explanation;
        if (disabled)
            explanation = say("Enable transaction history in connection and sync settings.",
                              "Включите загрузку истории в настройках подключения и синхронизации.");
        else if (inputs.hasEntries)
            explanation = say("Could not refresh history. Saved transactions are shown below.",
                              "Не удалось обновить историю. Ниже показаны сохранённые операции.");
        else
            explanation = say("Could not load transactions. You can view them on the block explorer.",
                              "Не удалось загрузить операции. Их можно посмотреть в обозревателе блоков.");
        inside->addWidget(line(explanation, theme.bodyMedium, explanationKey()));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        if (!disabled)
            buttons->addWidget(button(say("Retry", "Повторить"), "filled", retryKey(), retry, owner));
        if (explorer)
            buttons->addWidget(button(explorerText, "outlined", explorerKey(), explorer, owner));
        buttons->addStretch(1);
        if (buttons->count() > 1)
            inside->addLayout(buttons);
        else
            delete buttons;
        column->addWidget(box);
        return body;
    }));
}

} // namespace qv
