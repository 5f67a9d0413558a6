#pragma once

#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QToolButton;

// Up to five product pictures as tiles: add with the file picker, remove
// with the tile's button. Reports the current list after each change.
class ImagePickerWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLimit = 5;

    explicit ImagePickerWidget(const QStringList& initialPaths, QWidget* parent = nullptr);

    const QStringList& images() const { return images_; }
    // Adds the files as the file picker would have given them.
    void addFiles(const QStringList& files);
    // Removes the picture with that path (the same path listed twice cannot
    // happen: repeats are never taken in).
    void removeImage(const QString& path);
    QString countText() const;
    // Replaces the pictures (a lookup's download); reports like a choice.
    void setImages(const QStringList& paths);
    // Counts every change the user made, so that a late replacement can
    // tell whether the user chose pictures meanwhile.
    int changeCount() const { return changes_; }

signals:
    void imagesChanged(const QStringList& images);

private:
    void pick();
    void rebuild();

    QStringList images_;
    QGridLayout* tiles_;
    QLabel* count_;
    bool busy_ = false;
    int changes_ = 0;
};
