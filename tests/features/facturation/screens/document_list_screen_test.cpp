/*
 * Drives the documents list screen against a real database. Each test seeds documents through the
 * service, opens a DocumentListScreen on the fixture's own FacturationProvider and waits until the
 * module is on, loading has ended and the page with its stacked layouts exists. The provider holds
 * the documents, the filter and the ticked ids, and the grid, cards, list and kanban layouts all
 * read them from it. A tick made in one view therefore shows in the others and is still there when
 * the screen is reopened. The tests cover the model contract, the width that picks grid or cards,
 * Arabic right-to-left layouts, the empty and module-off pages, the filter bar and chips, the
 * grid's column filters, bulk cancel with its permissions, and row shading on both themes.
 */
#include "document_list_test_support.h"

#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_keys.h"
#include "core/services/shared_preferences_service.h"
#include "features/facturation/dialogs/document_list_dialogs.h"
#include "features/facturation/screens/document_list_screen.h"
#include "features/facturation/widgets/document_chip.h"
#include "features/facturation/widgets/document_colors.h"
#include "features/facturation/widgets/document_item_delegate.h"
#include "features/facturation/widgets/grid_filter_header.h"
#include "ui/theme/app_theme.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Adds to the shared document fixture four seeded documents and helpers to open and reload the
// list.
class DocumentListScreenTest : public DocumentScreenTest
{
protected:
    // Three documents in three statuses, the newest (a paid invoice) first in the list.
    void seed()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // make gives each document one line of two units at the given price with 19 % tax, so the
        // stored totals are 238, 119, 23.8 and about 2500. The dates a day apart fix the list
        // order as FV-0001, DEV-0002, BC-0001, DEV-0001.
        quote_ = store(make(DocumentType::quote, DocumentStatus::draft, "DEV-0001", "Karim", 100, now.addDays(-3)));
        order_ = store(make(DocumentType::salesOrder, DocumentStatus::validated, "BC-0001", "Amina", 50, now.addDays(-2)));
        draft2_ = store(make(DocumentType::quote, DocumentStatus::draft, "DEV-0002", "Samir", 10, now.addDays(-1)));
        paid_ = store(make(DocumentType::salesInvoice, DocumentStatus::paid, "FV-0001", "Nadia", 1050.42, now));
    }

    // A shown screen whose documents are in.
    std::unique_ptr<DocumentListScreen> open(int width = 1280)
    {
        // The screen shares provider_, so tests can tick or reload through the provider and watch
        // the screen follow.
        auto screen = std::make_unique<DocumentListScreen>(provider_);
        screen->resize(width, 760);
        screen->show();
        EXPECT_TRUE(waitFor([&] {
            // Ready means the module flag was read as on, no load is running and the page holding
            // the stacked layouts is built. A miss is only an EXPECT, so the screen is returned
            // anyway.
            return screen->moduleEnabled() && !provider_.isLoading() && screen->currentPage() != nullptr &&
                   screen->currentPage()->findChild<QStackedWidget*>() != nullptr;
        }, 10000));
        return screen;
    }

    void reload()
    {
        // Both the returned future and the provider's loading flag must settle before the model is
        // read.
        finish(provider_.loadDocuments());
        ASSERT_TRUE(waitFor([&] { return !provider_.isLoading(); }, 10000));
    }

    FacturationProvider provider_{service()};
    qint64 quote_ = 0, order_ = 0, draft2_ = 0, paid_ = 0;
};

TEST_F(DocumentListScreenTest, ModelFollowsTheListAndTheSelection)
{
    seed();
    // The tester is attached before the load so it checks every reset and row signal the load
    // emits, and with Fatal it ends the test at the first broken model rule.
    QAbstractItemModelTester tester(&provider_.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    reload();
    DocumentListModel& model = provider_.listModel();
    ASSERT_EQ(model.rowCount(), 4);
    // Row 0 is the paid invoice because the list is newest first; the type and status columns give
    // the raw key names.
    const QModelIndex first = model.index(0, DocumentListModel::TypeColumn);
    EXPECT_EQ(first.data().toString(), "SALES_INVOICE");
    EXPECT_EQ(first.siblingAtColumn(DocumentListModel::StatusColumn).data().toString(), "paid");
    EXPECT_EQ(first.siblingAtColumn(DocumentListModel::IdColumn).data().toLongLong(), paid_);
    // 2 x 1050.42 + 19 % tax = 2499.9996, from the stored totals of a list read without lines.
    EXPECT_EQ(DocumentListModel::amountText(first.data(DocumentListModel::AmountRole).toDouble(), "DZD"), "2500.00 DZD");
    // amountText rounds to two decimals and appends the currency, so 2499.9996 reads 2500.00 and
    // zero reads 0.00.
    EXPECT_EQ(DocumentListModel::amountText(0, "DZD"), "0.00 DZD");
    EXPECT_EQ(DocumentListModel::amountText(1250.5, "DZD"), "1250.50 DZD");

    // Ticking through the model goes to the state holder and comes back.
    const QModelIndex box = model.index(1, DocumentListModel::SelectColumn);
    ASSERT_TRUE(model.setData(box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(provider_.selectedIds(), QList<qint64>{draft2_});
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Unticking through the provider, not the model, must also change what the model reports.
    provider_.toggleSelected(draft2_);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(DocumentListScreenTest, FourLayoutsShareOneSelection)
{
    seed();
    // At 1101 pixels the grid shows; one pixel narrower the same mode switches to cards, so the
    // breakpoint lies between 1100 and 1101.
    auto screen = open(1101);
    ASSERT_NE(screen->currentContent(), nullptr);
    EXPECT_EQ(screen->currentContent()->objectName(), "documentGrid");
    screen->resize(1100, 760);
    EXPECT_EQ(screen->currentContent()->objectName(), "documentCards");

    // A tap on the check box of a row ticks it without opening the document.
    QSignalSpy opened(screen.get(), &DocumentListScreen::documentOpened);
    screen->setViewMode(DocumentListScreen::ViewMode::list);
    auto* rows = screen->findChild<QListView*>("documentRows");
    ASSERT_EQ(screen->currentContent(), rows);
    // The second row is DEV-0002; checkBoxRect with false gives the check box's left-to-right
    // position within the row.
    const QRect second = rows->visualRect(rows->model()->index(1, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      DocumentItemDelegate::checkBoxRect(second, false).center());
    EXPECT_EQ(provider_.selectedIds(), QList<qint64>{draft2_});
    EXPECT_EQ(opened.count(), 0);
    // A click 100 pixels right of the row's middle misses the check box, so it opens the document
    // and carries its id.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second.center() + QPoint(100, 0));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), draft2_);
    auto* bulkBar = screen->findChild<QWidget*>("bulkActionsBar");
    EXPECT_TRUE(bulkBar->isVisible());
    // The label is French because the fixture makes French active.
    EXPECT_EQ(screen->findChild<QLabel*>("bulkCount")->text(), "1 document(s) sélectionné(s)");

    screen->resize(1280, 760);
    // Widened back to 1280, so grid mode shows the table rather than cards.
    screen->setViewMode(DocumentListScreen::ViewMode::grid);
    auto* grid = screen->findChild<QTableView*>("documentGrid");
    ASSERT_EQ(screen->currentContent(), grid);
    // The tick made in the list shows in the grid because both read provider_'s selection.
    EXPECT_EQ(grid->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The model has an id column, but the grid keeps it hidden.
    EXPECT_TRUE(grid->isColumnHidden(DocumentListModel::IdColumn));
    shoot(*screen, "list_grid_fr");

    // Kanban: one column per status met, the newest document's status first.
    screen->setViewMode(DocumentListScreen::ViewMode::kanban);
    auto* board = screen->findChild<QScrollArea*>("documentKanban")->widget();
    QStringList columns;
    QStringList counters;
    for (QWidget* column : board->findChildren<QWidget*>(QRegularExpression("^kanbanColumn_"), Qt::FindDirectChildrenOnly)) {
        // Column names are "kanbanColumn_" followed by the status; mid(13) strips that
        // 13-character prefix.
        columns << column->objectName().mid(13);
        counters << column->findChild<QLabel*>("kanbanCounter")->text();
        EXPECT_EQ(column->width(), 320);
    }
    // The counters match the seed: one paid invoice, two draft quotes and one validated order.
    EXPECT_EQ(columns, (QStringList{"paid", "draft", "validated"}));
    EXPECT_EQ(counters, (QStringList{"1", "2", "1"}));
    shoot(*screen, "list_kanban_fr");

    // A reopened screen starts on the grid, with the selection still ticked.
    screen.reset();
    // The new screen is built on the same provider_, whose selection still holds DEV-0002.
    screen = open(1280);
    EXPECT_EQ(screen->viewMode(), DocumentListScreen::ViewMode::grid);
    EXPECT_TRUE(screen->findChild<QWidget*>("bulkActionsBar")->isVisible());
}

TEST_F(DocumentListScreenTest, LayoutsInArabicReadRightToLeft)
{
    seed();
    AppLocalizations::setActive("ar");
    // Each tuple is a mode, a picture name and a width; the cards come from grid mode at 900
    // pixels, below the grid's breakpoint.
    for (const auto& [mode, name, width] : {std::tuple{DocumentListScreen::ViewMode::grid, "grid", 1280},
                                             std::tuple{DocumentListScreen::ViewMode::grid, "cards", 900},
                                             std::tuple{DocumentListScreen::ViewMode::list, "list", 1280},
                                             std::tuple{DocumentListScreen::ViewMode::kanban, "kanban", 1280}}) {
        auto screen = open(width);
        EXPECT_EQ(screen->layoutDirection(), Qt::RightToLeft);
        screen->setViewMode(mode);
        shoot(*screen, QStringLiteral("list_%1_ar").arg(name));
        // name is a C string taken from the tuple, so it is compared with qstrcmp.
        if (qstrcmp(name, "list") == 0) {
            // The check box stands at the right end of a row.
            auto* rows = screen->findChild<QListView*>("documentRows");
            const QRect row = rows->visualRect(rows->model()->index(0, 0));
            // With the right-to-left flag the delegate puts the box at the row's right end;
            // clicking it in the first row ticks the paid invoice, the newest document.
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, DocumentItemDelegate::checkBoxRect(row, true).center());
            EXPECT_EQ(provider_.selectedIds(), QList<qint64>{paid_});
            EXPECT_GT(DocumentItemDelegate::checkBoxRect(row, true).left(), row.center().x());
        }
    }
    // The narrow list and cards layouts are then pictured in French.
    AppLocalizations::setActive("fr");
    auto screen = open(900);
    screen->setViewMode(DocumentListScreen::ViewMode::list);
    shoot(*screen, "list_list_fr");
    screen->setViewMode(DocumentListScreen::ViewMode::grid);
    shoot(*screen, "list_cards_fr");
}

TEST_F(DocumentListScreenTest, EmptyListModuleOffAndNewDraft)
{
    // Nothing is seeded here, so the list is empty and the empty page is the content.
    auto screen = open();
    EXPECT_EQ(screen->currentContent()->objectName(), "documentsEmpty");

    // The new-document sheet hands the form an empty draft of the chosen kind.
    QSignalSpy requested(screen.get(), &DocumentListScreen::newDocumentRequested);
    screen->findChild<QToolButton*>("newDocumentButton")->click();
    auto* sheet = dialogNamed<DocumentTypeChoiceDialog>("newDocumentSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("type_customerReturn")->click();
    ASSERT_EQ(requested.count(), 1);
    // The signal's argument is unwrapped from its QVariant, and the checks below show the draft is
    // new and empty.
    const auto draft = requested.at(0).at(0).value<DocumentBase>();
    EXPECT_EQ(draft.documentType, DocumentType::customerReturn);
    EXPECT_FALSE(draft.id);
    EXPECT_TRUE(draft.documentNumber.isEmpty());
    EXPECT_EQ(draft.status, DocumentStatus::draft);
    EXPECT_TRUE(draft.lines.isEmpty());
    // newDraft sets the party type from the document kind; these pairs pin which kinds go to a
    // supplier and which to a client.
    const struct { DocumentType type; PartyType party; } kinds[] = {
        {DocumentType::creditNote, PartyType::fournisseur}, {DocumentType::customerReturn, PartyType::fournisseur},
        {DocumentType::deliveryNote, PartyType::client}, {DocumentType::quote, PartyType::client},
        {DocumentType::goodsReceipt, PartyType::fournisseur}};
    for (const auto& k : kinds) EXPECT_EQ(DocumentListScreen::newDraft(k.type).partyType, k.party);

    // Module off: the page that switches it on, which then loads the list.
    SharedPreferencesService::instance().setBool(FacturationFeatureFlagService::kKey, false);
    screen.reset();
    screen = std::make_unique<DocumentListScreen>(provider_);
    screen->show();
    ASSERT_TRUE(waitFor([&] { return screen->moduleEnabled().has_value(); }));
    // moduleEnabled stays empty until the flag is read, so its value is checked only after
    // has_value.
    EXPECT_FALSE(*screen->moduleEnabled());
    EXPECT_TRUE(screen->findChild<QToolButton*>("gridViewButton")->isVisible());
    auto* enable = screen->findChild<QPushButton*>("enableDocumentsButton");
    ASSERT_TRUE(enable->isVisible());
    shoot(*screen, "list_module_off_fr");
    enable->click();
    ASSERT_TRUE(waitFor([&] { return screen->moduleEnabled().value_or(false); }, 10000));
    // A fresh flag service reading true shows the button stored the setting, not just the screen's
    // state.
    EXPECT_TRUE(FacturationFeatureFlagService().isEnabled());
}

TEST_F(DocumentListScreenTest, FilterBarCountsChipsAndApplies)
{
    seed();
    auto screen = open();
    auto* search = screen->findChild<QLineEdit*>("documentSearch");
    auto* filters = screen->findChild<QPushButton*>("filtersButton");
    auto* clearAll = screen->findChild<QToolButton*>("clearFiltersButton");
    // With nothing active, the French label carries no count.
    EXPECT_EQ(filters->text(), "Filtres");
    EXPECT_FALSE(clearAll->isVisible());

    struct Case
    {
        QString search;
        QList<DocumentStatus> statuses;
        std::optional<QDateTime> start;
        int count;
    };
    // A single space already counts as one active filter, while an empty search counts none.
    const QList<Case> cases = {
        {"", {}, std::nullopt, 0},
        {" ", {}, std::nullopt, 1},
        {"dev", {DocumentStatus::draft, DocumentStatus::validated}, QDateTime(QDate(2026, 1, 5), QTime(0, 0)), 3},
    };
    for (const Case& c : cases) {
        search->setText(c.search);
        screen->setChosenStatuses(c.statuses);
        screen->setDateRange(c.start, std::nullopt);
        // Each case replaces the previous search, statuses and start date, so counts do not add up
        // across cases.
        EXPECT_EQ(screen->activeFilterCount(), c.count) << c.search.toStdString();
    }
    // Typed but not submitted: counted, not applied.
    EXPECT_EQ(provider_.documents().size(), 4);
    AppLocalizations::setActive("en");
    // dateChipText formats with the default QLocale, so it is switched to English for the check
    // and back to the system locale afterwards; a missing end reads End.
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(screen->dateChipText(), "Jan 05 - End");
    QLocale::setDefault(QLocale::system());
    AppLocalizations::setActive("fr");

    QTest::keyClick(search, Qt::Key_Return);
    // Return sends the whole filter. Searching "dev" within draft and validated leaves the two
    // quotes, since the order's number does not contain "dev".
    ASSERT_TRUE(waitFor([&] { return !provider_.isLoading() && provider_.documents().size() == 2; }, 10000));
    // Once applied, the button shows the active count in parentheses.
    EXPECT_EQ(filters->text(), "Filtres (3)");
    EXPECT_TRUE(clearAll->isVisible());
    const DocumentFilter sent = provider_.filter();
    EXPECT_EQ(sent.statuses, (QList<DocumentStatus>{DocumentStatus::draft, DocumentStatus::validated}));
    EXPECT_EQ(sent.searchQuery, "dev");
    EXPECT_FALSE(sent.partyId);
    auto* chips = screen->findChild<WrapLine*>("filterChips");
    ASSERT_EQ(chips->items().size(), 3);  // two statuses and the dates
    shoot(*screen, "list_filters_fr");

    // Removing chips one by one until only the search is left: no chip line.
    for (int i = 0; i < 3; ++i) {
        // Each click removes the last chip and reloads; the wait expects 2, then 1, then 0 chips.
        static_cast<DocumentChip*>(chips->items().last())->deleteButton()->click();
        ASSERT_TRUE(waitFor([&] { return chips->items().size() == 2 - i && !provider_.isLoading(); }, 10000));
    }
    EXPECT_FALSE(chips->isVisible());
    // Only the search stays active, and it has no chip.
    EXPECT_EQ(screen->activeFilterCount(), 1);

    // The dialog changes the criteria at once; Clear All keeps the search.
    filters->click();
    auto* dialog = dialogNamed<AdvancedFiltersDialog>("advancedFiltersDialog");
    ASSERT_NE(dialog, nullptr);
    auto* typeChips = dialog->findChild<WrapLine*>("typeChips");
    // The dialog lists eleven kinds, quote first, and a click changes the screen's chosen types at
    // once, before Apply.
    ASSERT_EQ(typeChips->items().size(), 11);
    QTest::mouseClick(typeChips->items().at(0), Qt::LeftButton);  // quote
    EXPECT_EQ(screen->chosenTypes(), QList<DocumentType>{DocumentType::quote});
    // A start date far ahead leaves no document, so the empty page shows while the filter bar
    // stays there to undo it.
    dialog->pickStart(QDate(2030, 1, 1));
    dialog->findChild<QPushButton*>("applyButton")->click();
    ASSERT_TRUE(waitFor([&] { return !provider_.isLoading() && provider_.documents().isEmpty(); }, 10000));
    EXPECT_EQ(screen->currentContent()->objectName(), "documentsEmpty");
    EXPECT_TRUE(screen->findChild<QWidget*>("filterBar")->isVisible());

    // Clear All drops every criterion, the search text included, and all four documents come back.
    clearAll->click();
    ASSERT_TRUE(waitFor([&] { return !provider_.isLoading() && provider_.documents().size() == 4; }, 10000));
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(screen->hasActiveFilters());
}

TEST_F(DocumentListScreenTest, BulkCancelAsksThenChangesAllOrNothing)
{
    seed();
    auto screen = open();
    // The paid invoice is among the three ticked, so the first confirmed cancel fails.
    for (const qint64 id : {quote_, paid_, order_}) provider_.toggleSelected(id);
    auto* cancel = screen->findChild<QPushButton*>("bulkCancelButton");
    ASSERT_TRUE(cancel->isVisible());

    // Answering No changes nothing.
    cancel->click();
    auto* box = dialogNamed<QMessageBox>("bulkCancelConfirmation");
    ASSERT_NE(box, nullptr);
    // The button order of a message box depends on the platform, so whichever button is not the
    // confirm one is clicked as the refusal.
    box->buttons().at(0)->objectName() == "confirmBulkCancel" ? box->buttons().at(1)->click() : box->buttons().at(0)->click();
    // A short wait checks that the refusal started no load.
    QTest::qWait(50);
    EXPECT_FALSE(provider_.isLoading());

    cancel->click();
    box = dialogNamed<QMessageBox>("bulkCancelConfirmation");
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("confirmBulkCancel")->click();
    // The wait passes only once the provider is idle and has an error set.
    ASSERT_TRUE(waitFor([&] { return !provider_.isLoading() && provider_.error(); }, 10000));
    // The paid invoice may not be cancelled: nothing was, and the page says which one.
    EXPECT_EQ(*provider_.error(), "Exception: FV-0001: Invalid transition paid -> cancelled");
    EXPECT_EQ(screen->findChild<QLabel*>("errorText")->text(), *provider_.error());
    // All three keep their status: the bulk cancel is all or nothing.
    for (const auto& [id, status] : {std::pair{quote_, DocumentStatus::draft}, std::pair{order_, DocumentStatus::validated},
                                      std::pair{paid_, DocumentStatus::paid}})
        EXPECT_EQ(service().getDocument(id)->status, status);
    // The selection is kept after the failure so it can be changed and tried again.
    EXPECT_EQ(provider_.selectedIds().size(), 3);

    // Unticking the invoice leaves the quote and the order, and retry clears the error page before
    // the second attempt.
    provider_.toggleSelected(paid_);
    screen->findChild<QPushButton*>("retryButton")->click();
    ASSERT_TRUE(waitFor([&] { return !provider_.isLoading() && !provider_.error(); }, 10000));
    cancel->click();
    box = dialogNamed<QMessageBox>("bulkCancelConfirmation");
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("confirmBulkCancel")->click();
    // A successful bulk cancel empties the selection, which also hides the bulk bar.
    ASSERT_TRUE(waitFor([&] { return !provider_.isLoading() && provider_.selectedIds().isEmpty(); }, 10000));
    EXPECT_EQ(service().getDocument(quote_)->status, DocumentStatus::cancelled);
    EXPECT_EQ(service().getDocument(order_)->status, DocumentStatus::cancelled);
    EXPECT_FALSE(screen->findChild<QWidget*>("bulkActionsBar")->isVisible());
}

TEST_F(DocumentListScreenTest, BulkButtonsFollowThePermissions)
{
    seed();
    // The cashier signs in as user 2 and gets only the document view permission, set at runtime.
    signIn("cashier");
    AppPermissionService::replaceRuntimePermissions({{"cashier", {{PermissionKeys::factViewView, true}}}}, {});
    auto screen = open();
    provider_.toggleSelected(quote_);
    // With a tick the bulk bar still shows, but only its clear-selection action; the new-document
    // button is hidden too.
    EXPECT_TRUE(screen->findChild<QWidget*>("bulkActionsBar")->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton*>("bulkConvertButton")->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton*>("bulkCancelButton")->isVisible());
    EXPECT_TRUE(screen->findChild<QPushButton*>("clearSelectionButton")->isVisible());
    EXPECT_FALSE(screen->findChild<QToolButton*>("newDocumentButton")->isVisible());
    // The runtime permissions are dropped so later tests in the process use the normal ones.
    AppPermissionService::clearRuntimePermissions();
}

}  // namespace

TEST(ColumnFiltersTest, KindsCompareTextsNumbersAndDays)
{
    using K = ColumnFilters::Kind;
    struct Case
    {
        QVariant cell;
        K kind;
        QString text;
        bool passes;
    } cases[] = {
        {"DEV-0001", K::contains, "ev-0", true},   {"DEV-0001", K::contains, "FV", false},
        {"draft", K::equals, "DRAFT", true},       {"draft", K::equals, "dra", false},
        {"SALES_INVOICE", K::startsWith, "sales", true}, {"SALES_INVOICE", K::endsWith, "order", false},
        {238.0, K::greaterThan, "200", true},      {23.8, K::greaterThan, "200", false},
        {238.0, K::greaterOrEqual, "238", true},   {238.0, K::lessThan, "238", false},
        {9.5, K::lessOrEqual, "10", true},         {9.5, K::greaterThan, "10", false},  // as numbers, not "9.5" > "10"
        {"2026-12-14", K::greaterOrEqual, "2026-12-14", true}, {"2026-12-14", K::lessThan, "2026-12-01", false},
        {"anything", K::equals, "", true},         // an empty field filters nothing
    };
    // Text kinds ignore case, so "draft" equals "DRAFT". Number kinds compare 9.5 and 10 as
    // numbers. Day strings in year-month-day form compare in order, and an empty text lets any
    // cell through. A failure names the cell, the kind label and the text.
    for (const Case& c : cases)
        EXPECT_EQ(ColumnFilters::accepts(c.cell, c.kind, c.text), c.passes)
            << c.cell.toString().toStdString() << " " << ColumnFilters::kindLabel(c.kind).toStdString() << " "
            << c.text.toStdString();
}

TEST_F(DocumentListScreenTest, TheGridsFilterRowNarrowsItsRowsByColumn)
{
    seed();
    auto screen = open(1280);
    auto* grid = screen->findChild<QTableView*>("documentGrid");
    // The grid's header must have its filter row shown.
    GridFilterHeader* header = screen->gridHeader();
    ASSERT_TRUE(header->filterRowVisible());
    ASSERT_EQ(grid->model()->rowCount(), 4);
    // No field for the check boxes; one under every shown column.
    EXPECT_EQ(header->filterField(DocumentListModel::SelectColumn), nullptr);
    ASSERT_NE(header->filterField(DocumentListModel::NumberColumn), nullptr);
    EXPECT_TRUE(header->filterField(DocumentListModel::NumberColumn)->isVisible());
    // A field starts with the Contains kind, which its kind button shows as a tooltip.
    EXPECT_EQ(header->kindButton(DocumentListModel::NumberColumn)->toolTip(), "Contains");

    // Typed text applies once typing pauses.
    QSignalSpy changed(header, &GridFilterHeader::filtersChanged);
    QTest::keyClicks(header->filterField(DocumentListModel::NumberColumn), "dev");
    // The filter applies after a pause in typing rather than on each key, so three letters emit
    // one filtersChanged; "dev" leaves the two quotes.
    ASSERT_TRUE(waitFor([&] { return grid->model()->rowCount() == 2; }, 5000));
    EXPECT_EQ(changed.count(), 1);
    // A kind chosen from the field's menu, on the numbers of the total column.
    QLineEdit* total = header->filterField(DocumentListModel::TotalColumn);
    QTest::keyClicks(total, "200");
    QAction* greater = nullptr;
    for (QAction* a : header->kindButton(DocumentListModel::TotalColumn)->menu()->actions())
        if (a->text() == "Greater than") greater = a;
    ASSERT_NE(greater, nullptr);
    // The new kind applies at once, comparing totals as numbers: of the two quotes, 238 passes and
    // 23.8 does not, leaving DEV-0001.
    greater->trigger();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, DocumentListModel::NumberColumn).data().toString(), "DEV-0001");
    // The status column filters on the status names, and the filters outlive a reload.
    header->setFilter(DocumentListModel::TotalColumn, ColumnFilters::Kind::contains, QString());
    header->setFilter(DocumentListModel::StatusColumn, ColumnFilters::Kind::equals, "draft");
    reload();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    shoot(*screen, "list_grid_filtered_fr");
    // Emptied, the grid shows every document again, and totals sort as numbers.
    header->clearFilters();
    ASSERT_EQ(grid->model()->rowCount(), 4);
    // Ascending totals of 23.8, 119, 238 and about 2500 give this order; as text, 119 would sort
    // before 23.8.
    grid->sortByColumn(DocumentListModel::TotalColumn, Qt::AscendingOrder);
    QStringList numbers;
    for (int row = 0; row < 4; ++row) numbers << grid->model()->index(row, DocumentListModel::NumberColumn).data().toString();
    EXPECT_EQ(numbers, (QStringList{"DEV-0002", "BC-0001", "DEV-0001", "FV-0001"}));
}

TEST_F(DocumentListScreenTest, SelectedRowsReadOnTheDarkTheme)
{
    seed();
    // The light theme is kept both to build the dark one from the same font and primary colour and
    // to restore it at the end.
    const ThemeData light = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(*qApp, dark ? AppTheme::darkTheme(light.fontFamily, light.primary) : light);
        auto screen = open(1280);
        auto* grid = screen->findChild<QTableView*>("documentGrid");
        grid->selectRow(1);
        const QRect party = grid->visualRect(grid->model()->index(1, DocumentListModel::PartyColumn));
        // The pixel is taken from the selected row's background, 6 pixels in from the party cell's
        // right edge.
        const QColor activeRow = grid->viewport()->grab().toImage().pixelColor(party.right() - 6, party.center().y());
        shoot(*screen, dark ? "list_grid_dark" : "list_grid_light");
        screen->setViewMode(DocumentListScreen::ViewMode::list);
        provider_.toggleSelected(paid_);
        auto* rows = screen->findChild<QListView*>("documentRows");
        const QRect first = rows->visualRect(rows->model()->index(0, 0));
        // In the list the first row, the paid invoice just ticked, is sampled 8 pixels below its
        // top.
        const QColor tickedRow = rows->viewport()->grab().toImage().pixelColor(first.center().x(), first.top() + 8);
        shoot(*screen, dark ? "list_list_dark" : "list_list_light");
        screen->setViewMode(DocumentListScreen::ViewMode::kanban);
        shoot(*screen, dark ? "list_kanban_dark" : "list_kanban_light");
        // The tick is cleared so the next theme's pass starts with nothing ticked.
        provider_.clearSelection();
        if (dark) {
            // A dark shading under white text, not the light theme's mint.
            EXPECT_LT(activeRow.lightness(), 110) << activeRow.name().toStdString();
            EXPECT_LT(tickedRow.lightness(), 110) << tickedRow.name().toStdString();
        } else {
            // On the light theme the selected grid row and the ticked list row both use exactly
            // the mint colour.
            EXPECT_EQ(activeRow.name(), doccolors::kMint.name());
            EXPECT_EQ(tickedRow.name(), doccolors::kMint.name());
        }
    }
    // Restores the light theme for later tests.
    AppTheme::apply(*qApp, light);
}
