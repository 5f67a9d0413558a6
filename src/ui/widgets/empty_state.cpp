/*
 * A centred placeholder for views with nothing to show. A vertical layout between two stretches
 * holds the picture, title, message and an optional action. present() swaps all of them.
 * refreshPicture() renders the icon in the current muted colour and applies that colour to the
 * message. It runs again when the icon, its size or the palette changes.
 */
#include "ui/widgets/empty_state.h"

#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

EmptyState::EmptyState(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyState"));
    layout_ = new QVBoxLayout(this);
    // The tall top and bottom margins keep the content clear of the view's edges.
    layout_->setContentsMargins(16, 32, 16, 32);
    layout_->setSpacing(8);
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("emptyStateTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont f = title_->font();
    f.setPixelSize(17);
    f.setBold(true);
    title_->setFont(f);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("emptyStateMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // The stretches above and below keep the group centred vertically.
    layout_->addStretch();
    layout_->addWidget(picture_);
    layout_->addWidget(title_);
    layout_->addWidget(message_);
    layout_->addStretch();
    // Title and message stay hidden until present() gives them text.
    title_->hide();
    message_->hide();
}

EmptyState::EmptyState(Icon icon, const QString& title, const QString& message, QWidget* parent) : EmptyState(parent)
{
    present(icon, title, message);
}

void EmptyState::present(Icon icon, const QString& title, const QString& message, QWidget* action)
{
    icon_ = icon;
    title_->setText(title);
    // Empty texts hide their labels, so no blank lines take space.
    title_->setVisible(!title.isEmpty());
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    // Passing the current action again keeps it; any other value deletes the old one, and null
    // removes it.
    if (action_ != action) {
        delete action_;
        action_ = action;
        // After the message, before the closing stretch.
        if (action) layout_->insertWidget(layout_->count() - 1, action, 0, Qt::AlignCenter);
    }
    refreshPicture();
}

void EmptyState::setIconSize(int size)
{
    iconSize_ = size;
    refreshPicture();
}

QString EmptyState::title() const
{
    return title_->text();
}

QString EmptyState::message() const
{
    return message_->text();
}

void EmptyState::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The icon's colour is baked into its pixmap, so a palette change needs a new one.
    if (event->type() == QEvent::PaletteChange) refreshPicture();
}

void EmptyState::refreshPicture()
{
    // The muted colour is recomputed on every call, so picture and message follow the current
    // theme.
    const QColor muted = adaptiveMutedText(this);
    picture_->setPixmap(pixmap(icon_, muted, iconSize_));
    QPalette pal = message_->palette();
    pal.setColor(QPalette::WindowText, muted);
    message_->setPalette(pal);
}

}  // namespace ui
