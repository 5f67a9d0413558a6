#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The bordered card of the backup, server and catalogue pages: a header row
// (an optional leading widget, the title over an optional subtitle, then
// whatever the page adds at its end) above the card's content.
class BackupCard : public QFrame
{
    Q_OBJECT
public:
    BackupCard(const QString& objectName, const QString& title, const QString& subtitle = {},
                 QWidget* parent = nullptr);

    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* header() const { return header_; }
    QLabel* titleLabel() const { return title_; }
    // Puts a widget (an icon tile) before the titles.
    void setLeading(QWidget* widget);

private:
    QVBoxLayout* body_ = nullptr;
    QHBoxLayout* header_ = nullptr;
    QLabel* title_ = nullptr;
};

// The column of a backup or server page: a frameless scroll area filling
// `host`, holding a page with 24-pixel margins and `spacing` between its
// parts. Returns the page's layout.
QVBoxLayout* backupScrollingPage(QWidget* host, int spacing);

// The heading of a backup or server page: its icon tile, then its title and
// a muted line under it. Widgets added to the returned row go after them.
QHBoxLayout* backupPageHeader(QWidget* page, QWidget* badge, const QString& title, const QString& subtitle,
                              bool wrapSubtitle = true);
