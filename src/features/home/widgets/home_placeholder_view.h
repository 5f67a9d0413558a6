#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// Stands in the home for a screen that is not available yet: the entry's
// picture, title and description, with a back button when it is shown as a
// page of its own.
class HomePlaceholderView : public QWidget
{
    Q_OBJECT
public:
    explicit HomePlaceholderView(const QString& route, bool withBackButton = false, QWidget* parent = nullptr);

    QString route() const { return route_; }
    QString title() const;
    QToolButton* backButton() const { return back_; }

signals:
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString route_;
    QLabel* picture_;
    QLabel* title_;
    QLabel* description_;
    QToolButton* back_ = nullptr;
};
