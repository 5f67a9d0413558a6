#pragma once

#include <QString>
#include <QWidget>

// Stands in for a screen that is not part of this version yet: a plain page
// that names it.
class PendingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PendingScreen(const QString& screenName, QWidget* parent = nullptr);
    QString screenName() const { return screenName_; }

private:
    QString screenName_;
};
