/*
 * Shows up to kLimit product pictures as 100×100 tiles followed by an "add" tile, with a count
 * label below. images_ holds the paths; every change rebuilds all tiles from it and then emits
 * imagesChanged. Thumbnails come from a shared QPixmapCache keyed by path, while web paths and
 * unreadable files get icons instead. User changes through addFiles and removeImage bump changes_,
 * while setImages does not.
 */
#include "features/product/widgets/image_picker_widget.h"

#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPixmapCache>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool isNetworkPath(const QString& path)
{
    // Only these lowercase prefixes count as web paths; anything else is read as a local file.
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

QPixmap thumbnail(const QString& path)
{
    QPixmap picture;
    const QString key = QStringLiteral("picker:") + path;
    if (QPixmapCache::find(key, &picture)) return picture;
    // Web pictures are never downloaded here and their placeholder is not cached.
    if (isNetworkPath(path)) return ui::pixmap(ui::Icon::storefront, AppTheme::current().primary, 48);
    QImage image(path);
    // A failed load is not cached, so the file is tried again on every rebuild.
    if (image.isNull()) return ui::pixmap(ui::Icon::errorOutline, QColor(0xFF5252), 40);
    // Scaled to cover 200×200, e.g. a 400×300 image becomes about 267×200.
    picture = QPixmap::fromImage(image.scaled(200, 200, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    QPixmapCache::insert(key, picture);
    return picture;
}

}  // namespace

ImagePickerWidget::ImagePickerWidget(const QStringList& initialPaths, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imagePicker"));
    for (const QString& path : initialPaths) {
        const QString trimmed = path.trimmed();
        if (trimmed.isEmpty()) continue;
        bool seen = false;
        // Repeats are detected on trimmed text, but the path is stored as given; this constructor
        // does not cap the count at kLimit.
        for (const QString& image : images_) seen = seen || image.trimmed() == trimmed;
        if (!seen) images_ << path;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(this);
    tiles_ = new QGridLayout(holder);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(8);
    column->addWidget(holder, 0, Qt::AlignLeading);
    count_ = new QLabel(this);
    count_->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    column->addWidget(count_);
    rebuild();
}

QString ImagePickerWidget::countText() const
{
    const QString n = QString::number(images_.size());
    if (AppLocalizations::of().isRightToLeft()) return QStringLiteral("الحد الأقصى 5 صور (") + n + QStringLiteral("/5)");
    return QStringLiteral("Maximum 5 images (") + n + QStringLiteral("/5)");
}

void ImagePickerWidget::rebuild()
{
    // Each tile and its remove button go with the widget; the add tile is deleted the same way.
    while (QLayoutItem* item = tiles_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int column = 0;
    for (const QString& path : images_) {
        auto* tile = new QLabel;
        tile->setFixedSize(100, 100);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background:#EEEEEE;border-radius:8px;"));
        const QPixmap picture = thumbnail(path);
        // Pictures over 100 px are scaled to cover 100×100 and the top-left 100×100 is kept, e.g.
        // 267×200 becomes 133×100 and its left 100 columns are shown.
        tile->setPixmap(picture.width() > 100 || picture.height() > 100
                            ? picture.scaled(100, 100, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                  .copy(QRect(0, 0, 100, 100))
                            : picture);
        tile->setToolTip(path);
        auto* remove = new QToolButton(tile);
        remove->setText(QStringLiteral("✕"));
        remove->setFixedSize(22, 22);
        // Places the 22 px button 2 px from the top-right corner of the 100 px tile (100 − 22 − 2
        // = 76).
        remove->move(76, 2);
        remove->setStyleSheet(QStringLiteral("QToolButton{background:rgba(0,0,0,150);color:white;border-radius:11px;}"));
        // The path is captured by value, so the button removes by path rather than by tile
        // position.
        connect(remove, &QToolButton::clicked, this, [this, path] { removeImage(path); });
        tiles_->addWidget(tile, 0, column++);
    }
    // The add tile appears only while fewer than kLimit pictures are held.
    if (images_.size() < kLimit) {
        auto* add = new QToolButton;
        add->setObjectName(QStringLiteral("addImageTile"));
        add->setFixedSize(100, 100);
        add->setIcon(ui::icon(ui::Icon::add, AppTheme::current().primary, 32));
        add->setIconSize(QSize(32, 32));
        add->setEnabled(!busy_);
        add->setStyleSheet(QStringLiteral("QToolButton{border:1px dashed #BDBDBD;border-radius:8px;}"));
        connect(add, &QToolButton::clicked, this, &ImagePickerWidget::pick);
        tiles_->addWidget(add, 0, column);
    }
    count_->setText(countText());
}

void ImagePickerWidget::pick()
{
    if (busy_ || images_.size() >= kLimit) return;
    // Rebuilding here disables the add tile while the modal file dialog is open.
    busy_ = true;
    rebuild();
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
    busy_ = false;
    if (!files.isEmpty()) addFiles(files);
    else rebuild();
}

void ImagePickerWidget::addFiles(const QStringList& files)
{
    // room caps what is taken, e.g. with 3 pictures held only the first 2 new, non-repeated files
    // are kept.
    qsizetype room = kLimit - images_.size();
    for (const QString& file : files) {
        if (room <= 0) break;
        const QString trimmed = file.trimmed();
        if (trimmed.isEmpty()) continue;
        bool seen = false;
        for (const QString& image : images_) seen = seen || image.trimmed() == trimmed;
        if (seen) continue;
        images_ << file;
        --room;
    }
    // Counted and reported even when every file was a repeat or no room was left.
    ++changes_;
    rebuild();
    emit imagesChanged(images_);
}

void ImagePickerWidget::removeImage(const QString& path)
{
    if (!images_.removeOne(path)) return;
    ++changes_;
    rebuild();
    emit imagesChanged(images_);
}

void ImagePickerWidget::setImages(const QStringList& paths)
{
    // Truncates to kLimit without checking for repeats or counting a user change.
    images_ = paths.mid(0, kLimit);
    rebuild();
    emit imagesChanged(images_);
}
