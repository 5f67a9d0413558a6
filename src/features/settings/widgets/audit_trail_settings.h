#pragma once

#include "features/settings/providers/audit_trail_provider.h"

#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QHBoxLayout;
class QStackedLayout;
class QToolButton;
class QPushButton;
namespace ui { class EmptyState; }

// Paints one audit entry as a card, opened or closed.
class AuditCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The audit trail page: search, action filter, the entries as cards, and
// exports of the shown entries as Markdown or PDF.
class AuditTrailSettings : public QWidget
{
    Q_OBJECT
public:
    explicit AuditTrailSettings(QWidget* parent = nullptr);

    AuditTrailProvider& provider() { return provider_; }
    QListView* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* countBadge() const { return badge_; }
    QPushButton* exportButton() const { return exportButton_; }
    QList<QToolButton*> filterChips() const { return chips_; }
    bool showsEmptyView() const;
    QPushButton* clearFiltersButton() const { return clearFilters_; }

    // Where exports go (tests replace it); returns the saved path, empty
    // when cancelled.
    static AuditTrailProvider::FileSaver& fileSaver();
    static std::function<void(const QString&)>& fileOpener();

    void exportAs(const QString& format);

private:
    void refresh();
    void rebuildChips();

    AuditTrailProvider provider_;
    QLabel* badge_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QWidget* chipBox_ = nullptr;
    QHBoxLayout* chipRow_ = nullptr;
    QList<QToolButton*> chips_;
    QStackedLayout* body_ = nullptr;
    QWidget* shimmer_ = nullptr;
    QListView* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QPushButton* clearFilters_ = nullptr;
    QStringList shownActions_;
    std::optional<QString> shownSelection_;
};
