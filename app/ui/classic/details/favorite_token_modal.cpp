#include "ui/classic/details/favorite_token_modal.h"

#include "l10n/texts.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

FavoriteTokenModal::FavoriteTokenModal(std::vector<CryptoCurrency::Ptr> tokens,
                                       std::function<void(const CryptoCurrency::Ptr&)> onChosen,
                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("favorite_token_modal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);

    newui::ModalTopBarOptions bar;
    bar.leadingIcon = newui::KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = close;
    auto* top = new newui::ModalTopBar(S::current().favorite_token(), bar, this);
    top->setObjectName(QStringLiteral("favorite_token_top_bar"));
    column->addWidget(top);

    auto* description =
        kit::styledLabel(S::current().favorite_token_desc(),
                         kit::TextStyle{14, 400, 0, kit::ThemeX::color(kit::ColorRole::onSurfaceVariant)},
                         QStringLiteral("favorite_token_description"), this);
    description->setWordWrap(true);
    description->setContentsMargins(18, 0, 18, 0);
    column->addWidget(description);

    QList<kit::ListItem> rows;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const CryptoCurrency::Ptr token = tokens[i];
        if (!token)
            continue;
        kit::ListItemRegularRow row;
        row.key = rowKey(*token, static_cast<int>(i));
        row.label = token->fullName().value_or(token->name()) + QStringLiteral(" (") + token->title() +
                    QLatin1Char(')');
        if (token->iconPath())
            row.leadingIconPath = *token->iconPath();
        row.showArrow = false;
        row.onTap = [onChosen, close, token] {
            if (onChosen)
                onChosen(token);
            if (close)
                close();
        };
        rows << row;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("favorite_token_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the rows inside, never to the scroll area itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(18, 0, 18, 0);
    listColumn->addWidget(new kit::NewListSections({{QString(), rows}}, {}, {}, false, list));
    listColumn->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

QString FavoriteTokenModal::rowKey(const CryptoCurrency& token, int position) {
    return token.title() + QLatin1Char('_') + QString::number(position);
}

newui::ModalSheet* FavoriteTokenModal::show(QWidget* context, std::vector<CryptoCurrency::Ptr> tokens,
                                            std::function<void(const CryptoCurrency::Ptr&)> onChosen) {
    return newui::showModalSheet(context, [&](newui::ModalSheet& sheet) -> QWidget* {
        const QPointer<newui::ModalSheet> holder(&sheet);
        auto* modal = new FavoriteTokenModal(std::move(tokens), std::move(onChosen), [holder] {
            if (holder)
                holder->reject();
        });
        if (auto* scroll = modal->findChild<QScrollArea*>(QStringLiteral("favorite_token_list")))
            sheet.lendScrollTo(scroll);
        return modal;
    });
}

} // namespace qv
