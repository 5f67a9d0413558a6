#pragma once

#include "features/depot/models/depot.h"
#include "features/pos/widgets/cart/pos_cart_line_delegate.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class PosCartLineModel;
class PosSaleProvider;
class PosTotalRow;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

// The views of the cart panel, stored by name.
enum class PosCartViewMode { list, table, grid };

namespace poscart {
QString viewModeName(PosCartViewMode mode);
// "list", "table" or "grid"; anything else is the list.
PosCartViewMode viewModeFromName(const QString& name);
// The preference that remembers the view across runs.
inline const char* const kViewModeKey = "pos_cart_view_mode";
}  // namespace poscart

// The cart column of one sale window: a header with the line count and
// the view switcher, the lines in a list, a table or a grid, and the
// subtotal, discount and total. Every change goes to the sale's state
// holder; the panel keeps only its view, which every panel opened later in
// the run starts with and which is stored for the next run.
class PosCartPanel : public QWidget
{
    Q_OBJECT
public:
    PosCartPanel(PosSaleProvider* sale, int window, QWidget* parent = nullptr);

    // The window whose cart is shown; the panel follows it while windows
    // before it close.
    void setWindow(int window);
    int window() const;
    // The warehouses a line may be taken from (the selectable ones).
    void setDepots(const QList<Depot>& depots);

    PosCartViewMode viewMode() const { return mode_; }
    // Shows the view at once, makes it the run's view and stores it.
    void setViewMode(PosCartViewMode mode);
    // The view the run has settled on, if any.
    static std::optional<PosCartViewMode> sharedViewMode();
    static void forgetSharedViewMode();

    QListView* view() const { return view_; }
    PosCartLineModel* model() const { return model_; }
    PosCartLineDelegate* delegate() const { return delegate_; }
    QToolButton* modeButton(PosCartViewMode mode) const;
    QString countText() const;
    PosTotalRow* subtotalRow() const { return subtotal_; }
    PosTotalRow* discountRow() const { return discount_; }
    PosTotalRow* totalRow() const { return total_; }
    // Where a line's control is drawn now, in view coordinates.
    QRect actionRect(int row, PosCartAction action) const;

    // What a press on a line's control does.
    void perform(int row, PosCartAction action, const QRect& globalRect = {});

signals:
    // A service line's device information (JSON object text) or notes were
    // saved in its edit dialog; the line in the sale already holds them.
    void deviceInfoChanged(int row, const QString& deviceInfo);
    void notesChanged(int row, const QString& notes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyViewMode();
    void layoutGrid();
    void refresh();
    void editQuantity(int row);
    void editPrice(int row);
    void editTotal(int row);
    void editServicePrice(int row);
    void editService(int row);
    void chooseDepot(int row, const QRect& globalRect);
    const PosCartLine* lineAt(int row) const;

    QPointer<PosSaleProvider> sale_;
    PosCartLineModel* model_ = nullptr;
    PosCartLineDelegate* delegate_ = nullptr;
    PosCartViewMode mode_ = PosCartViewMode::list;
    QList<Depot> depots_;
    bool editingService_ = false;  // a service edit dialog is loading or open
    QString styledFor_;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* modeLabel_ = nullptr;
    QList<QToolButton*> modeButtons_;
    QStackedWidget* body_ = nullptr;
    QWidget* tableHeader_ = nullptr;
    QWidget* viewFrame_ = nullptr;
    QListView* view_ = nullptr;
    PosTotalRow* subtotal_ = nullptr;
    PosTotalRow* discount_ = nullptr;
    PosTotalRow* total_ = nullptr;
};
