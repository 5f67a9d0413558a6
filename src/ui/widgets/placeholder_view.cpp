#include "ui/widgets/placeholder_view.h"

#include "ui/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

// Builds a vertically centred column: an optional row with the back button, a stretch, the
// picture, the title, the description and a closing stretch. setContent fills the labels and
// records the icon, then refreshColors draws everything that depends on the palette: the picture
// in the highlight colour, the muted description and the back arrow. changeEvent runs
// refreshColors again on palette and layout direction changes, so colours and the arrow's
// direction follow the theme and the locale.
PlaceholderView::PlaceholderView(const QString& title, const QString& description, std::optional<Icon> icon,
                                 bool withBackButton, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(0);
    // Without a back button back_ stays null, and refreshColors checks it before use.
    if (withBackButton) {
        back_ = new QToolButton(this);
        back_->setObjectName(QStringLiteral("placeholderBack"));
        back_->setAutoRaise(true);
        back_->setIconSize(QSize(24, 24));
        back_->setCursor(Qt::PointingHandCursor);
        // Signal-to-signal connection: a click is re-emitted as backRequested.
        connect(back_, &QToolButton::clicked, this, &PlaceholderView::backRequested);
        auto* bar = new QHBoxLayout;
        bar->addWidget(back_);
        bar->addStretch();
        outer->addLayout(bar);
    }
    outer->addStretch();
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    outer->addWidget(picture_);
    outer->addSpacing(12);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("placeholderTitle"));
    // Plain text, so titles containing markup characters are shown as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont font = title_->font();
    font.setPixelSize(22);
    font.setBold(true);
    title_->setFont(font);
    outer->addWidget(title_);
    outer->addSpacing(8);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("placeholderDescription"));
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    outer->addWidget(description_);
    outer->addStretch();
    // Called last because it writes to every label and refreshColors reads back_, all of which
    // must exist by now.
    setContent(title, description, icon);
}

void PlaceholderView::setContent(const QString& title, const QString& description, std::optional<Icon> icon)
{
    icon_ = icon;
    title_->setText(title);
    description_->setText(description);
    // An empty description hides its label, though the 8 px spacing above it remains.
    description_->setVisible(!description.isEmpty());
    // Without an icon the picture is hidden; refreshColors then leaves the old pixmap in place.
    picture_->setVisible(icon.has_value());
    refreshColors();
}

QString PlaceholderView::title() const
{
    return title_->text();
}

QString PlaceholderView::description() const
{
    return description_->text();
}

void PlaceholderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) refreshColors();
}

void PlaceholderView::refreshColors()
{
    if (icon_) picture_->setPixmap(pixmap(*icon_, palette().color(QPalette::Highlight), 56));
    // Starts from the label's own palette and overrides only the text colour.
    QPalette muted = description_->palette();
    muted.setColor(QPalette::WindowText, adaptiveMutedText(this));
    description_->setPalette(muted);
    // The arrow is mirrored in right-to-left layouts so it still points backwards.
    if (back_) back_->setIcon(ui::icon(Icon::arrowBack, palette().color(QPalette::WindowText), 24, isRightToLeft()));
}

}  // namespace ui
