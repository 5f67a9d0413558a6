/*
 * Shared building blocks of the backup and server pages. BackupCard makes a bordered frame whose
 * body layout starts with a header row holding a titles column; callers add content to body() and
 * extra controls to header(). backupScrollingPage turns a host widget into a scrolling column, and
 * backupPageHeader builds a heading row the caller must add to that column itself.
 */
#include "features/backup/widgets/backup_card.h"

#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

BackupCard::BackupCard(const QString& objectName, const QString& title, const QString& subtitle, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    // Selecting by object name keeps the border off the child widgets; the colour comes from the
    // parent when there is one, otherwise from the card.
    setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                      .arg(objectName, adaptiveBorder(parent ? parent : this).name()));
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(16, 14, 16, 14);
    header_ = new QHBoxLayout;
    header_->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    title_->setWordWrap(true);
    titles->addWidget(title_);
    // The subtitle label is created only when there is text, so an empty subtitle leaves no blank
    // line.
    if (!subtitle.isEmpty()) {
        auto* line = new QLabel(subtitle, this);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(parent ? parent : this).name()));
        titles->addWidget(line);
    }
    header_->addLayout(titles, 1);
    body_->addLayout(header_);
}

void BackupCard::setLeading(QWidget* widget)
{
    widget->setParent(this);
    // Index 0 puts the widget before the titles, even after the page has added widgets to the
    // header.
    header_->insertWidget(0, widget, 0, Qt::AlignTop);
}

QVBoxLayout* backupScrollingPage(QWidget* host, int spacing)
{
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    // The page is resized to the scroll area's width and scrolls only vertically when its content
    // is taller. The returned layout belongs to this inner page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* backupPageHeader(QWidget* page, QWidget* badge, const QString& title, const QString& subtitle,
                              bool wrapSubtitle)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    // The badge is reparented to the page; the returned row is not yet in any layout, so the
    // caller must add it.
    badge->setParent(page);
    header->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* heading = new QLabel(title, page);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    auto* line = new QLabel(subtitle, page);
    line->setWordWrap(wrapSubtitle);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(adaptiveMutedText(page).name()));
    titles->addWidget(heading);
    titles->addWidget(line);
    header->addLayout(titles, 1);
    return header;
}
