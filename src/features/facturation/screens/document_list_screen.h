#pragma once

#include "core/models/document.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <optional>

class FacturationProvider;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class QHBoxLayout;
class ColumnFilterProxy;
class GridFilterHeader;
namespace ui { class EmptyState; }

// The entry screen of the documents module: every loaded document as a
// grid (phone cards on narrow windows), a list of rows or a kanban board by
// status, with the filter bar, the bulk actions of the ticked documents, the
// new-document sheet and the page that switches the module on.
class DocumentListScreen : public QWidget
{
    Q_OBJECT
public:
    enum class ViewMode { grid, list, kanban };

    // The application's documents state holder.
    explicit DocumentListScreen(QWidget* parent = nullptr);
    explicit DocumentListScreen(FacturationProvider& provider, QWidget* parent = nullptr);

    ViewMode viewMode() const { return viewMode_; }
    void setViewMode(ViewMode mode);
    // "ViewMode.grid" and so on.
    static QString viewModeText(ViewMode mode);

    // The criteria of the filter bar.
    QList<DocumentType> chosenTypes() const { return chosenTypes_; }
    QList<DocumentStatus> chosenStatuses() const { return chosenStatuses_; }
    void setChosenTypes(const QList<DocumentType>& types) { chosenTypes_ = types; }
    void setChosenStatuses(const QList<DocumentStatus>& statuses) { chosenStatuses_ = statuses; }
    void setDateRange(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end);
    std::optional<QDateTime> startDate() const { return startDate_; }
    std::optional<QDateTime> endDate() const { return endDate_; }
    int activeFilterCount() const;
    bool hasActiveFilters() const { return activeFilterCount() > 0; }
    // The filter that applying sends.
    DocumentFilter buildFilter() const;
    void applyFilters();
    void clearFilters();
    // The text of the date chip ("Jan 05 - End").
    QString dateChipText() const;

    // A new, empty draft of that kind, as the new-document sheet hands it to the form.
    static DocumentBase newDraft(DocumentType type);
    // Whether the module switch has been read, and its answer.
    std::optional<bool> moduleEnabled() const { return moduleEnabled_; }

    // The pages and views, for the shell and for tests.
    QWidget* currentPage() const;
    QWidget* currentContent() const;
    // The grid's header with its per-column filter row.
    GridFilterHeader* gridHeader() const { return gridHeader_; }

signals:
    void documentOpened(qint64 id);
    void newDocumentRequested(const DocumentBase& draft);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildAppBar();
    QWidget* buildFilterBar();
    QWidget* buildBulkBar();
    QWidget* buildModuleOffPage();
    QWidget* buildErrorPage();
    void loadFlagAndData();
    void refresh();
    void refreshFilterBar();
    void refreshBulkBar();
    void refreshContent();
    void rebuildKanban();
    void openIndex(const QModelIndex& index);
    void openDocument(qint64 id);
    void showNewDocumentSelector();
    void showAdvancedFilters();
    void showBulkConversionDialog();
    void confirmBulkCancel();

    FacturationProvider& provider_;
    ViewMode viewMode_ = ViewMode::grid;
    std::optional<bool> moduleEnabled_;
    bool started_ = false;
    QList<DocumentType> chosenTypes_;
    QList<DocumentStatus> chosenStatuses_;
    std::optional<QDateTime> startDate_;
    std::optional<QDateTime> endDate_;
    QString currency_;

    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* moduleOffPage_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QToolButton* gridButton_ = nullptr;
    QToolButton* listButton_ = nullptr;
    QToolButton* kanbanButton_ = nullptr;
    QToolButton* newButton_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* filtersButton_ = nullptr;
    QToolButton* clearAllButton_ = nullptr;
    QWidget* chipsLine_ = nullptr;
    QWidget* bulkBar_ = nullptr;
    QLabel* bulkCount_ = nullptr;
    QPushButton* bulkConvert_ = nullptr;
    QPushButton* bulkCancel_ = nullptr;
    QStackedWidget* content_ = nullptr;
    ColumnFilterProxy* gridProxy_ = nullptr;
    GridFilterHeader* gridHeader_ = nullptr;
    QTableView* grid_ = nullptr;
    QListView* cards_ = nullptr;
    QListView* rows_ = nullptr;
    QScrollArea* kanban_ = nullptr;
    QWidget* kanbanBoard_ = nullptr;
    ui::EmptyState* empty_ = nullptr;
    QList<int> kanbanStatuses_;
};
