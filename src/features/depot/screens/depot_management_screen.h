/*
 * Declares the depot list screen, which shows each warehouse as a card with its figures and
 * switches to a details page inside its own stack. The public methods (search, form, delete,
 * clean, details) let callers and tests drive every action without clicks. Modal dialogs are
 * announced through dialogOpened before they block.
 */
#pragma once

#include "features/depot/models/depot.h"
#include "features/depot/screens/depot_details_screen.h"

#include <QWidget>

class DepotKpiTile;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace ui {
class EmptyState;
}

// The warehouses as cards with their figures; create, edit, delete, clean.
class DepotManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DepotManagementScreen(QWidget* parent = nullptr);

    void reload();
    void setSearch(const QString& text);
    QList<Depot> listedDepots() const;
    // Static so the column bands can be checked without building a widget; resizeEvent and rebuild
    // both use it.
    static int columnsForWidth(int width);
    void openForm(const std::optional<Depot>& existing = std::nullopt);
    void confirmDelete(const Depot& depot);
    void confirmCleanCatalogue(const Depot& depot);
    void openDetails(const Depot& depot);
    // Null unless a details page is open; openDetails creates it and closing that page resets it
    // to null.
    DepotDetailsScreen* details() const { return details_; }
    QList<DepotKpiTile*> kpis() const { return kpis_; }
    QString messageText() const;

signals:
    // A modal dialog about to run: tests drive it from here.
    void dialogOpened(QWidget* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool canManage() const;
    bool confirm(const QString& title, const QString& message, const QString& confirmLabel, bool destructive);
    void offerMoveStockAndDelete(const Depot& depot, int productCount);
    void rebuild();
    QWidget* card(const Depot& depot, const DepotOverview* overview);
    void snack(const QString& text, bool error = false);

    QStackedWidget* stack_;
    QList<DepotKpiTile*> kpis_;
    QGridLayout* kpiGrid_;
    QLineEdit* search_;
    QPushButton* addButton_;
    QStackedWidget* content_;
    QGridLayout* grid_;
    QWidget* gridHost_;
    QWidget* busy_;
    ui::EmptyState* message_;
    DepotDetailsScreen* details_ = nullptr;
    // Column count last used to lay out the cards; resizeEvent compares against it to skip
    // needless rebuilds.
    int columns_ = 1;
    int kpiColumns_ = 0;
};
