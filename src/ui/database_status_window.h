#pragma once

#include <QLabel>
#include <QWidget>

// A plain window that says whether the store database answers.
class DatabaseStatusWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DatabaseStatusWindow(QWidget* parent = nullptr);
    void refresh();

private:
    QLabel* status_;
};
