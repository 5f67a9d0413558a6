/*
 * Shows a list of picture files one at a time in a dialog sized to the parent window, with a close
 * button, previous and next arrows and an "n / total" counter over the picture. The arrow buttons
 * and the Left and Right keys all go through showRelative, which wraps the index and calls
 * refresh. refresh also runs on every resize, so the picture is rescaled to the label's current
 * size. The arrows and the counter show only when there are two or more paths.
 */
#include "features/product/widgets/product_zoom_viewer.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/icons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

// The starting index is clamped into the path range. With no paths the upper bound is max(0, -1) =
// 0, so the index is 0.
ProductZoomViewer::ProductZoomViewer(const QStringList& paths, int index, QWidget* parent)
    : QDialog(parent), paths_(paths), index_(std::clamp(index, 0, int(std::max<qsizetype>(0, paths.size() - 1))))
{
    setObjectName(QStringLiteral("productImageZoom"));
    setStyleSheet(QStringLiteral("QDialog{background:rgba(0,0,0,222);}QLabel{color:white;}"));
    if (parent && parent->window()) resize(parent->window()->size());
    auto* grid = new QGridLayout(this);
    image_ = new QLabel(this);
    image_->setAlignment(Qt::AlignCenter);
    image_->setMinimumSize(100, 100);
    grid->addWidget(image_, 0, 0, 3, 3);
    auto* close = new QToolButton(this);
    close->setIcon(ui::icon(ui::Icon::remove, Qt::white, 24));
    close->setToolTip(tr3(QStringLiteral("Fermer"), QStringLiteral("Close"), QStringLiteral("إغلاق")));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    grid->addWidget(close, 0, 2, Qt::AlignTop | Qt::AlignRight);
    previous_ = new QToolButton(this);
    next_ = new QToolButton(this);
    previous_->setIcon(ui::icon(ui::Icon::chevronStart, Qt::white, 28));
    next_->setIcon(ui::icon(ui::Icon::arrowForward, Qt::white, 28));
    // Neither arrow takes keyboard focus, so a key press never lands on one of the buttons.
    for (QToolButton* b : {previous_, next_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,140);border-radius:22px;padding:8px;}"));
    }
    connect(previous_, &QToolButton::clicked, this, [this] { showRelative(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { showRelative(1); });
    grid->addWidget(previous_, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(next_, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    counter_ = new QLabel(this);
    grid->addWidget(counter_, 2, 1, Qt::AlignBottom | Qt::AlignHCenter);
    // Fixed to left-to-right, so previous stays on the left and next on the right, matching the
    // Left and Right keys even in a right-to-left language.
    setLayoutDirection(Qt::LeftToRight);
    refresh();
}

QString ProductZoomViewer::counterText() const
{
    return QStringLiteral("%1 / %2").arg(index_ + 1).arg(paths_.size());
}

void ProductZoomViewer::showRelative(int delta)
{
    if (!canBrowse()) return;
    const int n = int(paths_.size());
    // Adding n before the second modulo makes a negative sum wrap: index 0, delta -1 and n 3 give
    // ((-1 % 3) + 3) % 3 = 2.
    index_ = ((index_ + delta) % n + n) % n;
    refresh();
}

void ProductZoomViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Right) {
        showRelative(1);
        return;
    }
    if (event->key() == Qt::Key_Left) {
        showRelative(-1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProductZoomViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    refresh();
}

void ProductZoomViewer::refresh()
{
    previous_->setVisible(canBrowse());
    next_->setVisible(canBrowse());
    counter_->setVisible(canBrowse());
    counter_->setText(counterText());
    // With no paths the counter text is still set but hidden, and the label keeps whatever it
    // showed.
    if (paths_.isEmpty()) return;
    const QPixmap picture(paths_.at(index_));
    // A missing or unreadable file shows an error icon instead of a blank label.
    if (picture.isNull()) {
        image_->setPixmap(ui::pixmap(ui::Icon::errorOutline, QColor(255, 255, 255, 178), 80));
    } else {
        image_->setPixmap(picture.scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}
