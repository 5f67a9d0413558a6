#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QToolButton;

// A product's pictures over the whole window: the arrows (buttons or keys)
// browse them with wrap-around when there are two or more.
class ProductZoomViewer : public QDialog
{
    Q_OBJECT
public:
    ProductZoomViewer(const QStringList& paths, int index, QWidget* parent = nullptr);

    int index() const { return index_; }
    QString counterText() const;
    bool canBrowse() const { return paths_.size() >= 2; }
    void showRelative(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QStringList paths_;
    int index_ = 0;
    QLabel* image_;
    QLabel* counter_;
    QToolButton* previous_;
    QToolButton* next_;
};
