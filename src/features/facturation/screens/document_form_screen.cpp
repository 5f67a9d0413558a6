/*
 * Builds and runs the create-or-edit screen for a billing document: a product browser on the left,
 * a header with the party and dates, a grid of lines held by a DocumentLinesModel, and a footer
 * with payment, discount and totals. Every change to the lines, the discount text, its mode or the
 * amount typed is recomputed through documentform::compute and pushed to the footer labels, which
 * in turn re-evaluate the buttons. Opening goes through open, openDocument or openDocumentId into
 * initFromDocument, and a counter drops async answers that arrive after a newer open. Saving runs
 * from handlePrimarySave to either a document-only or a with-transaction path; the supplier path
 * may first walk the lines through purchase-price dialogs one product at a time, and submit
 * finally hands a FormSave to the facturation provider. The stored result is kept so that a retry
 * goes on with the same document, and an application-wide event filter turns fast keystrokes
 * ending in Enter into barcode lookups.
 */
#include "features/facturation/screens/document_form_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/client/screens/client_form_screen.h"
#include "features/depot/providers/depot_provider.h"
#include "features/facturation/dialogs/form/average_cost_dialog.h"
#include "features/facturation/dialogs/form/form_dialogs.h"
#include "features/facturation/pdf/document_pdf_service.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/facturation/widgets/document_colors.h"
#include "features/facturation/widgets/document_dates.h"
#include "features/facturation/widgets/form/document_lines_model.h"
#include "features/facturation/widgets/form/product_image_preview.h"
#include "features/facturation/widgets/grid_filter_header.h"
#include "ui/widgets/product_image_cache.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_list_model.h"
#include "features/product/providers/product_provider.h"
#include "features/supplier/providers/fournisseur_provider.h"
#include "features/supplier/screens/fournisseur_screens.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/pdf_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Accent colour shared by the tiles, the add signs, the borders of the outlined buttons and the
// discount-mode icon; kMuted below is the grey of secondary text and idle icons.
const QColor kTeal(0x14B8A6);
const QColor kMuted(0x6B7280);

// Name of the document type in the language of the current UI locale, used for the title, the save
// question and the cash description.
QString typeLabel(DocumentType type)
{
    return documentkind::nameInLanguage(type, AppLocalizations::of().localeName());
}

// Maps the four payment keys offered in the footer to a label; any other key, "cash" included,
// falls through to the cash label.
QString paymentLabel(const QString& key)
{
    if (key == QLatin1String("card")) return tr3("Carte", "Card", "بطاقة");
    if (key == QLatin1String("bank_transfer")) return tr3("Virement bancaire", "Bank Transfer", "تحويل بنكي");
    if (key == QLatin1String("check")) return tr3("Chèque", "Check", "شيك");
    return tr3("Espèces", "Cash", "نقدي");
}

// Small grey label used as a field caption; the point size defaults to 9, and the label is
// parented so the caller's widget owns it.
QLabel* caption(const QString& text, QWidget* parent, int pointSize = 9)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(pointSize);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #6B7280;"));
    return label;
}

// Numbers edit in a spin box with the decimals their column needs.
class NumberCellDelegate : public QStyledItemDelegate
{
public:
    // The model is only borrowed, to look up the key of a column; the delegate is parented to the
    // table that shows this same model.
    NumberCellDelegate(DocumentLinesModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The editor is chosen by the column's key, not its index, so it keeps working when the
        // user reorders or hides columns.
        const QString key = model_->keyAt(index.column());
        if (key == QLatin1String("quantity") || key == QLatin1String("unitPrice")
            || key == QLatin1String("discountPercentage") || key == QLatin1String("taxRate")) {
            auto* box = new QDoubleSpinBox(parent);
            // Quantities take three decimals, prices and percentages two.
            box->setDecimals(key == QLatin1String("quantity") ? 3 : 2);
            // Only quantity may go negative (down to -1e9); keys ending in "Rate" and
            // discountPercentage are capped at 100, while quantity and unitPrice are capped at
            // 1e12, because || binds tighter than ?: here.
            box->setRange(key == QLatin1String("quantity") ? -1e9 : 0, key.endsWith(QLatin1String("Rate"))
                              || key == QLatin1String("discountPercentage") ? 100 : 1e12);
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            // The C locale makes the decimal separator a dot whatever language the UI runs in.
            box->setLocale(QLocale::c());
            box->setFrame(false);
            return box;
        }
        // Every other column (names, descriptions and the like) gets the default editor.
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    DocumentLinesModel* model_;
};

// A product tile: its first picture (or a box sign), name, selling price
// and an add sign. A tap on the picture asks for its preview instead of
// adding the product.
class ProductTileDelegate : public QStyledItemDelegate
{
public:
    using ImageOf = std::function<std::optional<QString>(int row)>;

    // The currency is used for the price text; imageOf maps a row to the path of its first
    // picture, or nothing when the product has none.
    ProductTileDelegate(QString currency, ImageOf imageOf, QObject* parent)
        : QStyledItemDelegate(parent), currency_(std::move(currency)), imageOf_(std::move(imageOf))
    {}

    // Every tile is the same 280 by 64 size, which matches the uniform item sizes the list is set
    // to.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {280, 64}; }

    // The 50 by 50 picture square sits on the leading edge of the item inset by 8 and 4 pixels and
    // is centred vertically; for a 280 by 64 item at the origin it spans x 8 to 57 and y 7 to 56
    // left-to-right, and x 222 to 271 right-to-left. paint and editorEvent both use it, so the hit
    // test matches what is drawn.
    static QRect imageBox(const QRect& item, bool rtl)
    {
        const QRect r = item.adjusted(8, 4, -8, -4);
        return {rtl ? r.right() - 49 : r.left(), r.top() + (r.height() - 50) / 2, 50, 50};
    }

    // The row whose picture was tapped last, once.
    std::optional<int> takeImageTap() { return std::exchange(imageTap_, std::nullopt); }

    // All pen, brush, font and clip changes are bracketed by save and restore, so the next tile
    // starts from a clean painter.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(8, 4, -8, -4);
        // The hover fill is chosen by the window colour's lightness, so a dark palette gets a dark
        // teal and a light one a pale mint.
        const bool dark = option.palette.color(QPalette::Window).lightness() < 128;
        if (option.state & QStyle::State_MouseOver) p->fillRect(option.rect, dark ? QColor(0x134E4A) : QColor(0xF0FDFA));
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect box = imageBox(option.rect, rtl);
        // A 10 % teal rounded square is drawn first, behind the picture, spinner or box sign.
        QColor tint = kTeal;
        tint.setAlphaF(0.10);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(box, 8, 8);
        paintPicture(p, box, imageOf_ ? imageOf_(index.row()) : std::nullopt);
        // The 28 by 28 add sign sits on the trailing edge, the side opposite the picture.
        QRect add(rtl ? r.left() : r.right() - 28, r.top() + (r.height() - 28) / 2, 28, 28);
        ui::paintIcon(*p, ui::Icon::add, add, kTeal);
        // The text area is what is left between the picture and the add sign, with a 10 and 8
        // pixel gap on the picture and sign sides; right-to-left it is mirrored.
        QRect text = rtl ? QRect(add.right() + 8, r.top(), box.left() - add.right() - 16, r.height())
                         : QRect(box.right() + 10, r.top(), add.left() - box.right() - 18, r.height());
        QFont name = option.font;
        name.setWeight(QFont::Medium);
        p->setFont(name);
        p->setPen(option.palette.color(QPalette::Text));
        // The name is cut with an ellipsis to the text width and drawn in the top half, the
        // selling price in the bottom half in the muted colour.
        const QString title = QFontMetrics(name).elidedText(index.data(ProductListModel::NameRole).toString(),
                                                            Qt::ElideRight, text.width());
        p->drawText(text.adjusted(0, 6, 0, -text.height() / 2), Qt::AlignVCenter | Qt::AlignLeading, title);
        p->setFont(option.font);
        p->setPen(kMuted);
        p->drawText(text.adjusted(0, text.height() / 2, 0, -6), Qt::AlignVCenter | Qt::AlignLeading,
                    documentform::money(index.data(ProductListModel::SellingPriceRole).toDouble(), currency_));
        p->restore();
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only releases on rows that have a picture are checked; a release inside the picture
        // square records the row. The event still goes on to the base class, so the view emits
        // clicked and the clicked handler consumes the recorded tap.
        if (event->type() == QEvent::MouseButtonRelease && imageOf_ && imageOf_(index.row())) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (imageBox(option.rect, option.direction == Qt::RightToLeft).contains(mouse->position().toPoint()))
                imageTap_ = index.row();
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    // Thumbnails come from the shared picture cache at 200 pixels; the
    // view repaints when one arrives.
    static void paintPicture(QPainter* p, const QRect& box, const std::optional<QString>& path)
    {
        // Without a picture the box shows the inventory sign, inset 13 pixels on each side.
        if (!path) {
            ui::paintIcon(*p, ui::Icon::inventory, QRectF(box).adjusted(13, 13, -13, -13), kTeal);
            return;
        }
        QPixmap picture;
        // The cache says whether the 200-pixel thumbnail is ready, still loading or failed; the
        // pixmap is filled only when it is ready.
        switch (ProductImageCache::instance().request(*path, 200, &picture)) {
        case ProductImageCache::State::ready: {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(box), 8, 8);
            // The rounded clip cuts whatever part of the cover-scaled picture spills past the box;
            // for a 400 by 200 picture in a 50 by 50 box the scaled size is 100 by 50, centred on
            // the box, so 25 pixels are cut on each side.
            p->setClipPath(clip);
            // Cover: the shorter side fills the box.
            const QSize scaled = picture.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(box.center().x() - scaled.width() / 2 + 1, box.center().y() - scaled.height() / 2 + 1,
                               scaled.width(), scaled.height());
            p->drawPixmap(target, picture);
            // Clipping is switched off again so the add sign and text drawn after this call are
            // not cut to the picture box.
            p->setClipping(false);
            break;
        }
        case ProductImageCache::State::loading: {
            p->setPen(QPen(kTeal, 2, Qt::SolidLine, Qt::RoundCap));
            p->setBrush(Qt::NoBrush);
            // While loading, a 16-pixel spinner arc is drawn: it starts at the top (angles are in
            // sixteenths of a degree) and runs 270 degrees clockwise because the span is negative.
            p->drawArc(QRectF(box.center().x() - 8, box.center().y() - 8, 16, 16), 90 * 16, -270 * 16);
            break;
        }
        case ProductImageCache::State::failed:
            // A failed load shows the image sign in red in place of the picture.
            ui::paintIcon(*p, ui::Icon::image, QRectF(box).adjusted(13, 13, -13, -13), QColor(0xEF4444));
            break;
        }
    }

    QString currency_;
    ImageOf imageOf_;
    // Set by editorEvent and cleared by takeImageTap, so a recorded tap counts for one click only.
    std::optional<int> imageTap_;
};

QFrame* card(QWidget* parent)
{
    // The object name keeps the stylesheet on this frame alone, so the border and radius do not
    // spread to child widgets.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("formCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#formCard { background: palette(base); border: 1px solid #E5E7EB; "
                                        "border-radius: 10px; }"));
    return frame;
}

}  // namespace

// The document date starts as the current date and time; initFromDocument replaces it when a
// document is opened.
DocumentFormScreen::DocumentFormScreen(QWidget* parent) : QWidget(parent), documentDate_(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("documentFormScreen"));
    // Currency and invoice tax rate are read from the store profile once, here; the tax rate is
    // what lines get when tax is applied.
    const StoreProfile store = StoreDetails::current();
    currency_ = store.currency;
    taxRate_ = store.tvaFacture;
    lines_ = new DocumentLinesModel(this);
    lines_->setCurrency(currency_);
    // The save question is held as a replaceable function; this default shows a modal box and maps
    // Document + transaction to withTransaction, Document only to documentOnly, and every other
    // outcome, Cancel or closing the box included, to cancel.
    askChoice_ = [this](DocumentType type) {
        const QString t = typeLabel(type);
        QMessageBox box(this);
        box.setWindowTitle(tr3("Enregistrer ", "Save ", "حفظ ") + t);
        box.setText(tr3("Voulez-vous aussi enregistrer ce ", "Do you want to save this ", "هل تريد حفظ هذا ") + t
                    + tr3(" comme transaction ?", " as a transaction too?", " كمعاملة أيضاً؟") + QStringLiteral("\n\n")
                    + tr3("Si vous choisissez Oui, Quillmark créera le document et une transaction liée, puis mettra "
                          "à jour le stock, la dette et la caisse.",
                          "If you choose Yes, Quillmark will create the document and a linked transaction, then "
                          "update stock, debt, and cash register effects.",
                          "إذا اخترت نعم، ينشئ Quillmark المستند ومعاملة مرتبطة ثم يحدّث المخزون والدين والصندوق."));
        QPushButton* cancel = box.addButton(tr3("Annuler", "Cancel", "إلغاء"), QMessageBox::RejectRole);
        QPushButton* only = box.addButton(tr3("Document uniquement", "Document only", "المستند فقط"),
                                          QMessageBox::NoRole);
        QPushButton* both = box.addButton(tr3("Document + transaction", "Document + transaction", "مستند + معاملة"),
                                          QMessageBox::YesRole);
        // Pressing Enter in the box picks the document-plus-transaction answer.
        box.setDefaultButton(both);
        box.exec();
        if (box.clickedButton() == both) return SaveChoice::withTransaction;
        if (box.clickedButton() == only) return SaveChoice::documentOnly;
        Q_UNUSED(cancel);
        return SaveChoice::cancel;
    };
    // The UI is built before the refresh calls below, which all write to the widgets it creates.
    buildUi();
    // Any change to the lines switches between the empty state and the grid and recomputes the
    // footer totals.
    connect(lines_, &DocumentLinesModel::linesChanged, this, [this] {
        refreshLinesArea();
        refreshFooter();
    });
    FacturationProvider& facturation = AppProviders::instance().facturationProvider();
    // Provider changes can flip the loading state and user changes the permissions, and both feed
    // refreshButtons; party list changes rebuild the selector.
    connect(&facturation, &FacturationProvider::changed, this, [this] { refreshButtons(); });
    connect(&AppProviders::instance().clientProvider(), &ClientProvider::changed, this, [this] { refreshParties(); });
    connect(&AppProviders::instance().fournisseurProvider(), &FournisseurProvider::changed, this,
            [this] { refreshParties(); });
    connect(&AppProviders::instance().userProvider(), &UserProvider::changed, this, [this] { refreshButtons(); });
    // An application-wide filter is needed because a scanner types into whichever widget has the
    // focus; the destructor removes it again.
    qApp->installEventFilter(this);
    // The key timer starts now, so the first key's gap is measured from construction and is
    // normally far above the scan threshold.
    lastKey_.start();
    refreshTitle();
    refreshFlags();
    refreshLinesArea();
    refreshFooter();
    // The loads start once the screen is up.
    QTimer::singleShot(0, this, [this] { loadData(); });
}

DocumentFormScreen::~DocumentFormScreen() { qApp->removeEventFilter(this); }

// Accepts a DocumentBase, a map that DocumentBase::fromMap turns into one, or a positive integer
// id; strings are refused even when they hold a number, and any other argument leaves the form
// untouched.
void DocumentFormScreen::open(const QVariant& argument)
{
    if (argument.metaType() == QMetaType::fromType<DocumentBase>()) {
        openDocument(argument.value<DocumentBase>());
    } else if (argument.typeId() == QMetaType::QVariantMap) {
        openDocument(DocumentBase::fromMap(argument.toMap()));
    } else if (argument.canConvert<qlonglong>() && argument.toLongLong() > 0
               && argument.typeId() != QMetaType::QString) {
        openDocumentId(argument.toLongLong());
    }
}

void DocumentFormScreen::openDocument(const DocumentBase& document)
{
    // Raising the counter makes every async load started before this open drop its answer.
    ++openTicket_;
    // The form is filled at once, reading the discount as a percentage.
    initFromDocument(document, false);
    if (!document.id) return;
    // How its discount was typed is kept beside the row.
    const quint64 ticket = openTicket_;
    QPointer<DocumentFormScreen> alive(this);
    AppProviders::instance().facturationProvider().documentForForm(*document.id).then(
        quill::uiThread(), [alive, ticket](QFuture<std::optional<FacturationProvider::FormDocument>> f) {
            // Nothing is done if the screen is gone, a newer open has started, the load failed or
            // found no document.
            if (!alive || ticket != alive->openTicket_ || quill::failureOf(f) || !f.result()) return;
            // Only when the discount was stored as an amount is the form filled again, from the
            // document already held, so the field shows that amount rather than its percentage.
            if (f.result()->discountIsAmount) alive->initFromDocument(*alive->document_, true);
        });
}

void DocumentFormScreen::openDocumentId(qint64 id)
{
    // The counter taken here is compared in the callback, so only the latest open may fill the
    // form.
    const quint64 ticket = ++openTicket_;
    // Save and preview are disabled until the document arrives.
    busy_ = true;
    refreshButtons();
    QPointer<DocumentFormScreen> alive(this);
    AppProviders::instance().facturationProvider().documentForForm(id).then(
        quill::uiThread(), [alive, ticket](QFuture<std::optional<FacturationProvider::FormDocument>> f) {
            if (!alive || ticket != alive->openTicket_) return;
            alive->busy_ = false;
            // A failure is shown in the message bar; an empty result leaves the form as it was; in
            // both cases busy is cleared and the buttons re-enabled.
            if (const std::exception_ptr failure = quill::failureOf(f)) {
                alive->showMessage(quill::failureText(failure));
            } else if (f.result()) {
                alive->initFromDocument(f.result()->document, f.result()->discountIsAmount);
            }
            alive->refreshButtons();
        });
}

void DocumentFormScreen::initFromDocument(const DocumentBase& document, bool discountIsAmount)
{
    // The party type is remembered so the party list is reloaded only when the new document
    // switches between clients and suppliers.
    const PartyType before = partyType_;
    document_ = document;
    // A newly opened document clears the stored result and the cash-done flag, so the next save
    // starts fresh instead of continuing an earlier store.
    kept_.reset();
    cashDone_ = false;
    documentType_ = document.documentType;
    // A document without a valid date opens with the current date and time.
    documentDate_ = document.documentDate.isValid() ? document.documentDate : QDateTime::currentDateTime();
    dueDate_ = document.dueDate;
    notes_ = document.notes.value_or(QString());
    internalNotes_ = document.internalNotes.value_or(QString());
    partyType_ = document.partyType;
    initialPartyId_ = document.partyId;
    // The tax flag turns on when the document carries any tax.
    applyTax_On_ = document.taxAmount() > 0;
    // The discount opens as it was typed: an amount as that amount, a
    // percentage as the percentage, so saving it unchanged keeps it.
    if (discountIsAmount) {
        discountIsPercentage_ = false;
        // The amount is written with two decimals, so a discount of 12.5 opens as "12.50" in
        // amount mode.
        discount_->setText(QString::number(document.discountAmount(), 'f', 2));
    } else {
        // A zero percentage leaves the field empty and the mode on amount; a positive one is
        // written with the model's number format and percentage mode on.
        discountIsPercentage_ = document.discountPercentage > 0;
        discount_->setText(document.discountPercentage > 0 ? DocumentLinesModel::numberText(document.discountPercentage)
                                                           : QString());
    }
    // Both the stock and the cashier boxes follow moneyMovement; buildDocument sets that flag
    // again only when both are checked.
    updateStock_->setChecked(document.moneyMovement);
    updateCashier_->setChecked(document.moneyMovement);
    // A document without a payment method opens as cash; a key the combo does not hold is kept in
    // paymentMethodKey_ while the combo keeps its previous entry.
    paymentMethodKey_ = document.paymentMethod.value_or(QStringLiteral("cash"));
    if (const int i = paymentMethod_->findData(paymentMethodKey_); i >= 0) paymentMethod_->setCurrentIndex(i);
    QList<FormLine> rows;
    for (const DocumentLine& line : document.lines) rows << FormLine::fromDocumentLine(line);
    lines_->setLines(rows);
    date_->setDate(documentDate_.date());
    // The due date editor is set only when there is a due date; refreshTitle hides its box
    // otherwise.
    if (dueDate_) due_->setDate(dueDate_->date());
    if (before != partyType_) loadParties();
    refreshParties();
    refreshTitle();
    refreshFlags();
    refreshLinesArea();
    refreshFooter();
}

void DocumentFormScreen::loadData()
{
    AppProviders& providers = AppProviders::instance();
    providers.categoryProvider().loadCategories();
    // Products load only for the current warehouse; with none, depotId_ stays empty and submit
    // looks for it again.
    if (const std::optional<Depot> depot = providers.depotProvider().currentDepot()) depotId_ = depot->id;
    if (depotId_) providers.productProvider().loadDZDProducts(*depotId_);
    loadParties();
}

void DocumentFormScreen::loadParties()
{
    AppProviders& providers = AppProviders::instance();
    // Loads the list that matches the party type; its changed signal then rebuilds the selector
    // through refreshParties.
    if (partyType_ == PartyType::fournisseur) providers.fournisseurProvider().loadFournisseurs();
    else providers.clientProvider().loadClients();
}

void DocumentFormScreen::refreshParties()
{
    // The selection made by the user wins; before any selection, the party of the opened document
    // is the one looked for.
    const std::optional<PartyRef> current = selectedParty();
    const std::optional<qint64> wanted = current ? std::optional<qint64>(current->id) : initialPartyId_;
    // Signals are blocked while the combo is cleared and refilled, so the rebuild does not pass
    // through empty intermediate selections.
    QSignalBlocker block(party_);
    party_->clear();
    const bool supplier = partyType_ == PartyType::fournisseur;
    party_->setPlaceholderText(supplier ? tr3("Sélectionner un fournisseur", "Select supplier", "اختر مورداً")
                                        : tr3("Sélectionner un client", "Select client", "اختر عميلاً"));
    AppProviders& providers = AppProviders::instance();
    if (supplier) {
        for (const Fournisseur& f : providers.fournisseurProvider().fournisseurs()) party_->addItem(f.name, f.id);
    } else {
        for (const Client& c : providers.clientProvider().clients()) party_->addItem(c.name, c.id);
    }
    // When the wanted id is not in the list yet, nothing is selected.
    party_->setCurrentIndex(wanted ? party_->findData(*wanted) : -1);
    // Once the opened document's party is found it is forgotten, so later rebuilds follow the
    // user's choice; while it is not found it is kept, and the next reload of the list tries
    // again.
    if (party_->currentIndex() >= 0) initialPartyId_.reset();
    partyIcon_->setIcon(ui::icon(supplier ? ui::Icon::storefront : ui::Icon::person, kMuted, 20));
    addParty_->setToolTip(supplier ? tr3("Ajouter un fournisseur", "Add new supplier", "إضافة مورد جديد")
                                   : tr3("Ajouter un client", "Add new client", "إضافة عميل جديد"));
}

void DocumentFormScreen::addNewParty()
{
    // The party's own form, in a dialog; the list is reloaded after it and
    // the selection stays as it was.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addPartyDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is at least 560 pixels wide, or half the window when that is wider.
    dialog->setMinimumWidth(std::max(560, window()->width() / 2));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    if (partyType_ == PartyType::fournisseur) {
        auto* form = new FournisseurFormScreen(std::nullopt, dialog);
        // The embedded form's closed signal accepts the dialog; finished fires however the dialog
        // ends, and each time the party list is reloaded.
        connect(form, &FournisseurFormScreen::closed, dialog, &QDialog::accept);
        layout->addWidget(form);
    } else {
        auto* form = new ClientFormScreen(std::nullopt, dialog);
        connect(form, &ClientFormScreen::closed, dialog, &QDialog::accept);
        layout->addWidget(form);
    }
    connect(dialog, &QDialog::finished, this, [this] { loadParties(); });
    dialog->open();
}

std::optional<DocumentFormScreen::PartyRef> DocumentFormScreen::selectedParty() const
{
    // Nothing is returned when the combo does not exist yet or nothing is selected; otherwise the
    // id comes from the item data and the name from its text.
    if (!party_ || party_->currentIndex() < 0) return std::nullopt;
    return PartyRef{party_->currentData().toLongLong(), party_->currentText()};
}

// ---------------------------------------------------------------- layout

void DocumentFormScreen::buildUi()
{
    // The screen is a column: the app bar on top, then a row of the product browser and a main
    // column of header, lines card and footer.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("formAppBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("formBack"));
    // The back arrow is mirrored when the layout runs right-to-left.
    back->setIcon(ui::icon(ui::Icon::arrowBack, palette().color(QPalette::WindowText), 22,
                           layoutDirection() == Qt::RightToLeft));
    back->setAutoRaise(true);
    // closed(false) tells the owner the form was left without saving.
    connect(back, &QToolButton::clicked, this, [this] { emit closed(false); });
    barRow->addWidget(back);
    titleIcon_ = new QLabel(bar);
    titleIcon_->setFixedSize(32, 32);
    titleIcon_->setAlignment(Qt::AlignCenter);
    titleIcon_->setStyleSheet(QStringLiteral("background: rgba(20,184,166,0.12); border-radius: 8px;"));
    barRow->addWidget(titleIcon_);
    title_ = new QLabel(bar);
    QFont tf = title_->font();
    tf.setPointSize(15);
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    barRow->addWidget(title_, 1);
    auto* columns = new QToolButton(bar);
    columns->setObjectName(QStringLiteral("formColumns"));
    columns->setIcon(ui::icon(ui::Icon::layers, kMuted, 22));
    columns->setToolTip(tr3("Configurer les colonnes", "Configure columns", "تهيئة الأعمدة"));
    columns->setAutoRaise(true);
    connect(columns, &QToolButton::clicked, this, &DocumentFormScreen::showColumnSelector);
    barRow->addWidget(columns);
    auto* settings = new QToolButton(bar);
    settings->setObjectName(QStringLiteral("formSettings"));
    settings->setIcon(ui::icon(ui::Icon::gear, kMuted, 22));
    settings->setToolTip(tr3("Paramètres du document", "Document settings", "إعدادات المستند"));
    settings->setAutoRaise(true);
    connect(settings, &QToolButton::clicked, this, &DocumentFormScreen::showDocumentSettings);
    barRow->addWidget(settings);
    root->addWidget(bar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The browser is kept in a member so resizeEvent and showEvent can hide it on narrow windows.
    browser_ = buildBrowser();
    body->addWidget(browser_);
    auto* main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(buildHeader());
    // Only the lines card stretches; header and footer keep their fixed heights.
    main->addWidget(buildLinesCard(), 1);
    main->addWidget(buildFooter());
    body->addLayout(main, 1);
    root->addLayout(body, 1);
}

QWidget* DocumentFormScreen::buildHeader()
{
    // The header band holds the party box and two date pickers on one row, with the flags bar
    // below them.
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("formHeader"));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);

    auto* partyBox = new QFrame(band);
    partyBox->setObjectName(QStringLiteral("partyBox"));
    partyBox->setStyleSheet(QStringLiteral("QFrame#partyBox { border: 1px solid #D1D5DB; border-radius: 8px; }"));
    auto* partyRow = new QHBoxLayout(partyBox);
    partyRow->setContentsMargins(6, 4, 6, 4);
    partyIcon_ = new QToolButton(partyBox);
    partyIcon_->setAutoRaise(true);
    // The party icon is a disabled tool button, used only to show the client or supplier sign that
    // refreshParties sets.
    partyIcon_->setEnabled(false);
    partyRow->addWidget(partyIcon_);
    party_ = new QComboBox(partyBox);
    party_->setObjectName(QStringLiteral("partySelector"));
    party_->setMinimumWidth(180);
    party_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    partyRow->addWidget(party_, 1);
    addParty_ = new QToolButton(partyBox);
    addParty_->setObjectName(QStringLiteral("addParty"));
    addParty_->setIcon(ui::icon(ui::Icon::add, kTeal, 20));
    addParty_->setAutoRaise(true);
    connect(addParty_, &QToolButton::clicked, this, &DocumentFormScreen::addNewParty);
    partyRow->addWidget(addParty_);
    row->addWidget(partyBox, 1);

    // Builds a captioned date box of fixed 200-pixel width and writes the created editor into the
    // member passed by reference; dates are limited to 2020 through 2100.
    auto datePicker = [band](const QString& label, QDateEdit*& edit) {
        auto* box = new QFrame(band);
        box->setObjectName(QStringLiteral("dateBox"));
        box->setStyleSheet(QStringLiteral("QFrame#dateBox { border: 1px solid #D1D5DB; border-radius: 8px; }"));
        box->setFixedWidth(200);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(8, 2, 8, 2);
        l->setSpacing(0);
        l->addWidget(caption(label, box, 8));
        edit = new QDateEdit(box);
        edit->setCalendarPopup(true);
        docdates::setUpDateEdit(edit);
        edit->setMinimumDate(QDate(2020, 1, 1));
        edit->setMaximumDate(QDate(2100, 1, 1));
        edit->setFrame(false);
        l->addWidget(edit);
        return box;
    };
    row->addWidget(datePicker(tr3("Date du document", "Document date", "تاريخ المستند"), date_));
    // The date is set only after the editor exists; the connection below keeps the time of day of
    // the document date when only the day changes.
    date_->setDate(documentDate_.date());
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        documentDate_ = QDateTime(d, documentDate_.time());
    });
    dueBox_ = datePicker(tr3("Date d'échéance", "Due date", "تاريخ الاستحقاق"), due_);
    connect(due_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // A due-date edit is ignored while the document has no due date; its box is hidden then.
        if (dueDate_) dueDate_ = QDateTime(d, dueDate_->time());
    });
    row->addWidget(dueBox_);
    column->addLayout(row);
    column->addWidget(buildFlags());
    // The band keeps a fixed height so the lines card takes any extra space.
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return band;
}

QWidget* DocumentFormScreen::buildFlags()
{
    flags_ = new QFrame(this);
    flags_->setObjectName(QStringLiteral("flagsBar"));
    auto* row = new QHBoxLayout(flags_);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(16);
    flagsText_ = new QLabel(flags_);
    row->addWidget(flagsText_);
    row->addStretch(1);
    // Creates one flag check box in the bar after the stretch, so the boxes gather on the trailing
    // side.
    auto flag = [this, row](const QString& text, bool on) {
        auto* box = new QCheckBox(text, flags_);
        box->setChecked(on);
        // The band is light in either theme: so are the boxes, so that
        // their ticks show on the dark theme too.
        QPalette light = box->palette();
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Button, Qt::white);
        box->setPalette(light);
        QFont f = box->font();
        f.setPointSize(10);
        box->setFont(f);
        row->addWidget(box);
        return box;
    };
    // The Real flag starts checked; stock and cashier start checked too until initFromDocument
    // sets them from the document.
    real_ = flag(tr3("Réel", "Real", "حقيقي"), true);
    updateStock_ = flag(tr3("Mettre à jour le stock", "Update stock", "تحديث المخزون"), true);
    updateCashier_ = flag(tr3("Mettre à jour la caisse", "Update cashier", "تحديث الصندوق"), true);
    // The tax box label shows the store rate with one decimal, so a rate of 19 reads "19.0 %".
    const QString rate = QString::number(taxRate_, 'f', 1);
    applyTax_ = flag(tr3("Appliquer la taxe " + rate + " %", "Apply tax " + rate + "%", "تطبيق الضريبة " + rate + "%"),
                     false);
    // Toggling Real only recolours the bar and changes its label; the stock and cashier boxes are
    // not touched.
    connect(real_, &QCheckBox::toggled, this, [this](bool on) {
        isRealDocument_ = on;
        refreshFlags();
    });
    // The tax flag only affects lines added afterwards, through addProduct and addCustomLine;
    // lines already in the grid keep their rate.
    connect(applyTax_, &QCheckBox::toggled, this, [this](bool on) { applyTax_On_ = on; });
    return flags_;
}

QWidget* DocumentFormScreen::buildBrowser()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("productBrowser"));
    // The browser has a fixed width of 320 pixels.
    panel->setFixedWidth(320);
    panel->setStyleSheet(QStringLiteral("QFrame#productBrowser { border: none; border-right: 1px solid #E5E7EB; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    search_ = new QLineEdit(panel);
    search_->setObjectName(QStringLiteral("productSearch"));
    search_->setPlaceholderText(tr3("Rechercher des produits", "Search Products", "البحث عن المنتجات"));
    search_->addAction(ui::icon(ui::Icon::search, kMuted, 18), QLineEdit::LeadingPosition);
    column->addWidget(search_);
    ProductProvider& products = AppProviders::instance().productProvider();
    products_ = new QListView(panel);
    products_->setObjectName(QStringLiteral("productList"));
    // The list shows the provider's product model, while the tile picture and the click handler
    // read the provider's product list by row, so the model's rows and that list must stay in the
    // same order.
    products_->setModel(products.model());
    auto* tiles = new ProductTileDelegate(
        currency_,
        [](int row) -> std::optional<QString> {
            const QList<Product>& list = AppProviders::instance().productProvider().products();
            // A row outside the list has no picture, which draws the box sign.
            if (row < 0 || row >= list.size()) return std::nullopt;
            return ProductImageCache::firstPath(list.at(row).imagePaths);
        },
        products_);
    products_->setItemDelegate(tiles);
    // When the cache announces a loaded picture the whole viewport repaints, and the tiles ask the
    // cache again.
    connect(&ProductImageCache::instance(), &ProductImageCache::ready, products_->viewport(),
            qOverload<>(&QWidget::update));
    products_->setUniformItemSizes(true);
    // Mouse tracking is needed for the hover fill the tile delegate paints.
    products_->setMouseTracking(true);
    products_->setFrameShape(QFrame::NoFrame);
    column->addWidget(products_, 1);
    connect(products_, &QListView::clicked, this, [this, tiles](const QModelIndex& index) {
        const QList<Product>& list = AppProviders::instance().productProvider().products();
        // Clicks on rows the product list does not hold are ignored.
        if (index.row() < 0 || index.row() >= list.size()) return;
        // A click on the picture of this row opens the preview instead of adding the product; the
        // tap is consumed here in both cases.
        if (tiles->takeImageTap() == index.row()) {
            if (const std::optional<QString> path = ProductImageCache::firstPath(list.at(index.row()).imagePaths))
                showImagePreview(*path);
            return;
        }
        addProduct(list.at(index.row()));
    });
    // Search waits 300 ms after the last keystroke, since each change restarts the single-shot
    // timer.
    searchDelay_ = new QTimer(this);
    searchDelay_->setSingleShot(true);
    searchDelay_->setInterval(300);
    connect(search_, &QLineEdit::textChanged, searchDelay_, qOverload<>(&QTimer::start));
    connect(searchDelay_, &QTimer::timeout, this, [this] {
        // Clearing the search does not reload the full list; the results of the last search stay
        // shown.
        if (search_->text().isEmpty()) return;  // the last results stay
        AppProviders& p = AppProviders::instance();
        p.productProvider().searchProducts(&p.depotProvider(), search_->text());
    });
    return panel;
}

QWidget* DocumentFormScreen::buildLinesCard()
{
    auto* holder = new QWidget(this);
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(16, 8, 16, 8);
    // The card frame holds a heading strip with the custom-line and delete buttons, a rule, and
    // the stack with the lines.
    QFrame* frame = card(holder);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(frame);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 8, 10, 8);
    auto* heading = new QLabel(tr3("Lignes du document", "Document lines", "بنود المستند"), strip);
    QFont hf = heading->font();
    hf.setPointSize(12);
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);
    stripRow->addWidget(heading, 1);
    auto* custom = new QPushButton(ui::icon(ui::Icon::add, kTeal, 18),
                                   tr3("Ajouter un produit personnalisé", "Add custom product", "إضافة منتج مخصص"),
                                   strip);
    custom->setObjectName(QStringLiteral("addCustomLine"));
    custom->setStyleSheet(QStringLiteral("QPushButton { color: #0F766E; border: 1px solid #14B8A6; border-radius: 6px; "
                                         "padding: 4px 10px; }"));
    connect(custom, &QPushButton::clicked, this, &DocumentFormScreen::addCustomLine);
    stripRow->addWidget(custom);
    // The delete button acts on the current row of the grid and is shown only while there are
    // lines.
    deleteLine_ = new QToolButton(strip);
    deleteLine_->setObjectName(QStringLiteral("deleteLine"));
    deleteLine_->setIcon(ui::icon(ui::Icon::trash, QColor(0xDC2626), 20));
    deleteLine_->setToolTip(tr3("Supprimer la ligne sélectionnée", "Delete selected line", "حذف البند المحدد"));
    deleteLine_->setAutoRaise(true);
    connect(deleteLine_, &QToolButton::clicked, this, &DocumentFormScreen::deleteSelectedLine);
    stripRow->addWidget(deleteLine_);
    column->addWidget(strip);
    auto* rule = new QFrame(frame);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #E5E7EB;"));
    column->addWidget(rule);

    // Page 0 of the stack is the empty state and page 1 the grid; refreshLinesArea picks between
    // them by row count.
    linesStack_ = new QStackedWidget(frame);
    linesStack_->setMinimumHeight(160);
    auto* customAgain = new QPushButton(ui::icon(ui::Icon::add, kTeal, 18),
                                        tr3("Ajouter un produit personnalisé", "Add custom product", "إضافة منتج مخصص"));
    // The second custom-line button, inside the empty state, gets the same look and the same
    // action as the one in the strip.
    customAgain->setStyleSheet(custom->styleSheet());
    connect(customAgain, &QPushButton::clicked, this, &DocumentFormScreen::addCustomLine);
    auto* empty = new ui::EmptyState(linesStack_);
    empty->setObjectName(QStringLiteral("linesEmpty"));
    empty->present(ui::Icon::inventory, tr3("Aucun produit ajouté", "No products added yet", "لم تُضف منتجات بعد"),
                   tr3("Ajoutez des produits depuis le navigateur ou créez des produits personnalisés",
                       "Add products from the browser or create custom products",
                       "أضف منتجات من المتصفح أو أنشئ منتجات مخصصة"),
                   customAgain);
    linesStack_->addWidget(empty);
    table_ = new QTableView(linesStack_);
    table_->setObjectName(QStringLiteral("linesGrid"));
    table_->setModel(lines_);
    table_->setItemDelegate(new NumberCellDelegate(lines_, table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Besides double-click and the edit key, any typed key starts editing the current cell.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    table_->setTabKeyNavigation(true);
    // The custom header draws a filter row under the titles; its filters decide which rows stay
    // visible.
    linesHeader_ = new GridFilterHeader(table_);
    table_->setHorizontalHeader(linesHeader_);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(40);
    linesHeader_->setTitleHeight(40);
    linesHeader_->setStretchLastSection(true);
    table_->setFrameShape(QFrame::NoFrame);
    // The active row: mint on the light theme, the primary colour at 28 %
    // on the dark one.
    const ThemeData& theme = AppTheme::current();
    // The selected row colour comes from the current theme when the card is built; its text is
    // white on the dark theme and near-black on the light one.
    table_->setStyleSheet(QStringLiteral("QTableView::item:selected { background: %1; color: %2; }")
                              .arg(cssColor(doccolors::selectedRowBackground(theme.dark, theme.primary)),
                                   theme.dark ? QStringLiteral("white") : QStringLiteral("#111827")));
    linesStack_->addWidget(table_);
    // Run on every model reset: the productId and isFake columns are hidden, every column gets its
    // key's width, and row visibility is recomputed.
    auto applyColumns = [this] {
        QSet<int> hidden;
        for (int c = 0; c < lines_->columnCount(); ++c) {
            const QString key = lines_->keyAt(c);
            const bool hide = key == QLatin1String("productId") || key == QLatin1String("isFake");
            if (hide) hidden.insert(c);
            table_->setColumnHidden(c, hide);
            table_->setColumnWidth(c, DocumentLinesModel::widthOf(key));
        }
        // Filters follow their column's key: a new choice of columns starts
        // them afresh.
        if (lines_->columnKeys() != filteredKeys_) {
            filteredKeys_ = lines_->columnKeys();
            linesHeader_->setUnfilteredColumns(hidden);
            linesHeader_->clearFilters();
        }
        applyLineFilters();
    };
    connect(lines_, &QAbstractItemModel::modelReset, this, applyColumns);
    // Inserted, removed or edited rows can change what the filters accept, so visibility is
    // recomputed on each.
    connect(lines_, &QAbstractItemModel::rowsInserted, this, &DocumentFormScreen::applyLineFilters);
    connect(lines_, &QAbstractItemModel::rowsRemoved, this, &DocumentFormScreen::applyLineFilters);
    connect(lines_, &QAbstractItemModel::dataChanged, this, &DocumentFormScreen::applyLineFilters);
    connect(linesHeader_, &GridFilterHeader::filtersChanged, this, &DocumentFormScreen::applyLineFilters);
    // Run once here so the first columns are set up before any reset.
    applyColumns();
    linesHeader_->setFilterRowVisible(true);
    column->addWidget(linesStack_, 1);
    return holder;
}

void DocumentFormScreen::showImagePreview(const QString& path)
{
    auto* preview = new ProductImagePreview(path, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
}

void DocumentFormScreen::applyLineFilters()
{
    const ColumnFilters& filters = linesHeader_->filters();
    // Each row is shown or hidden by whether the header's filters accept it; rows are only hidden,
    // never removed from the model.
    for (int row = 0; row < lines_->rowCount(); ++row) table_->setRowHidden(row, !filters.acceptsRow(*lines_, row));
}

QWidget* DocumentFormScreen::buildFooter()
{
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("formFooter"));
    footer->setStyleSheet(QStringLiteral("QFrame#formFooter { border-top: 1px solid #E5E7EB; }"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(10);

    // Payment row.
    auto* pay = new QHBoxLayout;
    pay->setSpacing(12);
    // Wraps a field with a small caption above it and returns both, so the caller can change the
    // caption text later.
    auto labelled = [footer](const QString& label, QWidget* field) {
        auto* box = new QWidget(footer);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        QLabel* c = caption(label, box, 8);
        l->addWidget(c);
        l->addWidget(field);
        return std::make_pair(box, c);
    };
    paymentMethod_ = new QComboBox(footer);
    paymentMethod_->setObjectName(QStringLiteral("paymentMethod"));
    // The combo holds the four payment keys as item data in this order; the label comes from
    // paymentLabel.
    for (const QString& key : {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("bank_transfer"),
                               QStringLiteral("check")})
        paymentMethod_->addItem(paymentLabel(key), key);
    // The payment key follows the combo, and buildDocument and submit read that key rather than
    // the combo.
    connect(paymentMethod_, &QComboBox::currentIndexChanged, this,
            [this] { paymentMethodKey_ = paymentMethod_->currentData().toString(); });
    pay->addWidget(labelled(tr3("Méthode de paiement", "Payment Method", "طريقة الدفع"), paymentMethod_).first, 1);
    amount_ = new QLineEdit(footer);
    amount_->setObjectName(QStringLiteral("amountPicked"));
    amount_->setPlaceholderText(tr3("Saisir le montant", "Enter amount", "أدخل المبلغ") + QStringLiteral("  (")
                                + currency_ + QStringLiteral(")"));
    // The typed amount drives the applied-or-remaining field and then the whole footer.
    connect(amount_, &QLineEdit::textChanged, this, &DocumentFormScreen::onAmountChanged);
    pay->addWidget(labelled(tr3("Montant reçu/payé", "Amount received/paid", "المبلغ المستلم/المدفوع"), amount_).first, 1);
    // Read-only, filled by onAmountChanged with the amount applied or what is still owed;
    // refreshFooter sets its caption and colour.
    appliedOrRemaining_ = new QLineEdit(footer);
    appliedOrRemaining_->setObjectName(QStringLiteral("appliedOrRemaining"));
    appliedOrRemaining_->setReadOnly(true);
    QFont bf = appliedOrRemaining_->font();
    bf.setBold(true);
    appliedOrRemaining_->setFont(bf);
    auto applied = labelled(tr3("Dette / reste", "Debt/remaining", "الدين/المتبقي"), appliedOrRemaining_);
    appliedLabel_ = applied.second;
    pay->addWidget(applied.first, 1);
    // Green box with the change due, shown only while an amount is typed and there is change.
    changeBox_ = new QFrame(footer);
    changeBox_->setObjectName(QStringLiteral("changeBox"));
    changeBox_->setStyleSheet(QStringLiteral("QFrame#changeBox { background: #DCFCE7; border-radius: 8px; }"));
    auto* changeCol = new QVBoxLayout(changeBox_);
    changeCol->setContentsMargins(10, 4, 10, 4);
    changeCol->setSpacing(0);
    changeCol->addWidget(caption(tr3("Monnaie", "Change", "الباقي"), changeBox_, 8));
    changeValue_ = new QLabel(changeBox_);
    QFont cf = changeValue_->font();
    cf.setPointSize(13);
    cf.setBold(true);
    changeValue_->setFont(cf);
    changeValue_->setStyleSheet(QStringLiteral("color: #166534;"));
    changeCol->addWidget(changeValue_);
    pay->addWidget(changeBox_);
    column->addLayout(pay);

    // Insight row.
    auto* insight = new QHBoxLayout;
    insight->setSpacing(12);
    // Builds a card with an icon, a caption and a bold value in the given colour; the caption is
    // handed back only when captionOut is given, as for the debt card, whose caption changes with
    // the party type.
    auto insightCard = [footer](ui::Icon icon, const QColor& color, const QString& text, QLabel*& value,
                                QLabel** captionOut) {
        auto* box = new QFrame(footer);
        box->setObjectName(QStringLiteral("insightCard"));
        box->setStyleSheet(QStringLiteral("QFrame#insightCard { border: 1px solid #E5E7EB; border-radius: 8px; }"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(10, 6, 10, 6);
        auto* pic = new QLabel(box);
        pic->setPixmap(ui::pixmap(icon, color, 20));
        row->addWidget(pic);
        QLabel* c = caption(text, box, 9);
        if (captionOut) *captionOut = c;
        row->addWidget(c, 1);
        value = new QLabel(box);
        QFont vf = value->font();
        vf.setBold(true);
        value->setFont(vf);
        value->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        row->addWidget(value);
        return box;
    };
    insight->addWidget(insightCard(ui::Icon::payments, QColor(0x16A34A),
                                   tr3("Appliqué maintenant", "Applied now", "مُطبَّق الآن"), appliedNow_, nullptr), 1);
    insight->addWidget(insightCard(ui::Icon::money, QColor(0xDC2626), QString(), debtValue_, &debtCaption_), 1);
    column->addLayout(insight);

    // Discount and totals.
    auto* totals = new QHBoxLayout;
    totals->setSpacing(10);
    discount_ = new QLineEdit(footer);
    discount_->setObjectName(QStringLiteral("documentDiscount"));
    discount_->setFixedWidth(110);
    // Every edit to the discount text recomputes the totals.
    connect(discount_, &QLineEdit::textChanged, this, [this] { refreshFooter(); });
    auto* discountBox = new QWidget(footer);
    auto* dl = new QVBoxLayout(discountBox);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(2);
    dl->addWidget(caption(tr3("Remise", "Discount", "الخصم"), discountBox, 8));
    auto* dr = new QHBoxLayout;
    dr->addWidget(discount_);
    discountSuffix_ = new QLabel(discountBox);
    dr->addWidget(discountSuffix_);
    discountMode_ = new QToolButton(discountBox);
    discountMode_->setObjectName(QStringLiteral("discountMode"));
    discountMode_->setToolTip(tr3("Remise", "Discount", "الخصم"));
    discountMode_->setAutoRaise(true);
    // Switching the mode does not convert the number; "10" goes from 10 % to 10 in currency, and
    // the totals follow.
    connect(discountMode_, &QToolButton::clicked, this, [this] {
        discountIsPercentage_ = !discountIsPercentage_;
        refreshFooter();
    });
    dr->addWidget(discountMode_);
    dl->addLayout(dr);
    totals->addWidget(discountBox);
    totals->addStretch(1);
    // Builds a captioned total; the large variant, used for the grand total, has bigger caption
    // and value fonts.
    auto totalCard = [footer](const QString& label, const QColor& color, QLabel*& value, bool large) {
        auto* box = new QWidget(footer);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(8, 0, 8, 0);
        l->setSpacing(0);
        QLabel* c = caption(label, box, large ? 11 : 9);
        l->addWidget(c);
        value = new QLabel(box);
        QFont vf = value->font();
        vf.setPointSize(large ? 16 : 12);
        vf.setBold(true);
        value->setFont(vf);
        value->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        l->addWidget(value);
        return box;
    };
    totals->addWidget(totalCard(tr3("Sous-total", "Subtotal", "المجموع الفرعي"), QColor(0x4B5563), subtotalValue_, false));
    totals->addWidget(totalCard(tr3("Impôt", "Tax", "الضريبة"), QColor(0xD97706), taxValue_, false));
    totals->addWidget(totalCard(tr3("Remise", "Discount", "الخصم"), QColor(0xDC2626), discountValue_, false));
    totals->addWidget(totalCard(tr3("Total", "Total", "الإجمالي"), QColor(0x0D9488), totalValue_, true));
    column->addLayout(totals);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    preview_ = new QPushButton(ui::icon(ui::Icon::file, kTeal, 18), tr3("Aperçu PDF", "Preview PDF", "معاينة PDF"),
                               footer);
    preview_->setObjectName(QStringLiteral("previewButton"));
    preview_->setMinimumHeight(40);
    preview_->setStyleSheet(QStringLiteral("QPushButton { color: #0F766E; border: 1px solid #14B8A6; "
                                           "border-radius: 8px; padding: 6px 14px; }"));
    connect(preview_, &QPushButton::clicked, this, &DocumentFormScreen::previewDocument);
    buttons->addWidget(preview_, 1);
    save_ = new QPushButton(footer);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setMinimumHeight(40);
    save_->setStyleSheet(QStringLiteral("QPushButton { background: #14B8A6; color: white; border-radius: 8px; "
                                        "padding: 6px 14px; font-weight: 600; } "
                                        "QPushButton:disabled { background: #99F6E4; }"));
    // The save button takes twice the width of the preview button and runs the whole save decision
    // in handlePrimarySave.
    connect(save_, &QPushButton::clicked, this, &DocumentFormScreen::handlePrimarySave);
    buttons->addWidget(save_, 2);
    column->addLayout(buttons);
    // The footer keeps a fixed height like the header.
    footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return footer;
}

// ---------------------------------------------------------------- refresh

void DocumentFormScreen::refreshTitle()
{
    // Icon and colour come from the document type, and the due box shows only when the document
    // has a due date.
    titleIcon_->setPixmap(ui::pixmap(doccolors::typeIcon(documentType_), doccolors::typeColor(documentType_), 20));
    title_->setText(typeLabel(documentType_));
    dueBox_->setVisible(dueDate_.has_value());
}

void DocumentFormScreen::refreshFlags()
{
    const bool real = isRealDocument_;
    // A real document gets a green bar and a draft or template an amber one; the text colour of
    // the label and boxes follows.
    flags_->setStyleSheet(real ? QStringLiteral("QFrame#flagsBar { background: #DCFCE7; border: 1px solid #86EFAC; "
                                                "border-radius: 8px; } QFrame#flagsBar QLabel, QFrame#flagsBar "
                                                "QCheckBox { color: #166534; }")
                               : QStringLiteral("QFrame#flagsBar { background: #FEF3C7; border: 1px solid #FDE047; "
                                                "border-radius: 8px; } QFrame#flagsBar QLabel, QFrame#flagsBar "
                                                "QCheckBox { color: #854D0E; }"));
    flagsText_->setText(real ? tr3("Document réel", "Real document", "مستند حقيقي")
                             : tr3("Brouillon / modèle", "Draft/template document", "مسودة/قالب"));
    QFont f = flagsText_->font();
    f.setWeight(QFont::DemiBold);
    flagsText_->setFont(f);
    // The tax box is set from applyTax_On_ with its signal blocked, so syncing it does not
    // re-enter the toggled handler.
    QSignalBlocker block(applyTax_);
    applyTax_->setChecked(applyTax_On_);
}

void DocumentFormScreen::refreshLinesArea()
{
    // With no lines the empty state shows and the delete button hides.
    const bool any = lines_->rowCount() > 0;
    linesStack_->setCurrentIndex(any ? 1 : 0);
    deleteLine_->setVisible(any);
}

documentform::Figures DocumentFormScreen::figures() const
{
    // Nothing is cached: every figure is derived again from the current lines, discount text and
    // mode, and the amount text.
    return documentform::compute(lines_->documentLines(), discount_->text(), discountIsPercentage_, amount_->text());
}

void DocumentFormScreen::refreshFooter()
{
    const documentform::Figures f = figures();
    subtotalValue_->setText(documentform::money(f.subtotal, currency_));
    taxValue_->setText(documentform::money(f.tax, currency_));
    discountValue_->setText(documentform::money(f.discount, currency_));
    totalValue_->setText(documentform::money(f.total, currency_));
    appliedNow_->setText(documentform::money(f.applied, currency_));
    debtValue_->setText(documentform::money(f.remaining, currency_));
    debtCaption_->setText(partyType_ == PartyType::fournisseur ? tr3("Dette fournisseur", "Supplier debt", "دين المورد")
                                                               : tr3("Dette client", "Client debt", "دين العميل"));
    // The applied caption and green colour appear only when the typed amount covers the total; an
    // empty or unparsable amount leaves the debt caption in red.
    const std::optional<double> typed = documentform::parseNumber(amount_->text());
    const bool covers = typed && *typed >= f.total;
    appliedLabel_->setText(covers ? tr3("Montant appliqué", "Amount applied", "المبلغ المطبق")
                                  : tr3("Dette / reste", "Debt/remaining", "الدين/المتبقي"));
    appliedOrRemaining_->setStyleSheet(covers ? QStringLiteral("color: #16A34A;") : QStringLiteral("color: #DC2626;"));
    // Change is shown only while an amount is typed and the computed change is positive.
    changeBox_->setVisible(!amount_->text().isEmpty() && f.change > 0);
    changeValue_->setText(documentform::money(f.change, currency_));
    discountSuffix_->setText(discountIsPercentage_ ? QStringLiteral("%") : currency_);
    // The mode button shows a rising-trend sign in percentage mode and a money sign in amount
    // mode.
    discountMode_->setIcon(discountIsPercentage_ ? QIcon(ui::pixmap(ui::Icon::trendingUp, kTeal, 20))
                                                 : QIcon(ui::pixmap(ui::Icon::money, kTeal, 20)));
    // The footer refresh also refreshes the buttons, so every edit re-checks busy state and
    // permissions.
    refreshButtons();
}

void DocumentFormScreen::refreshButtons()
{
    AppProviders& providers = AppProviders::instance();
    const std::optional<User>& user = providers.userProvider().currentUser();
    // Editing an existing document needs the edit permission, a new one the create permission;
    // without it the save button is hidden rather than disabled.
    const bool canSave = isEditingExistingDocument() ? AppPermissionService::canEditDocuments(user)
                                                     : AppPermissionService::canCreateDocuments(user);
    save_->setVisible(canSave);
    save_->setText(isEditingExistingDocument() ? tr3("Enregistrer les modifications", "Save changes", "حفظ التغييرات")
                                               : tr3("Enregistrer", "Save", "حفظ"));
    const bool busy = isBusy();
    save_->setEnabled(!busy);
    // While busy, save and preview are disabled and save shows an hourglass.
    save_->setIcon(ui::icon(busy ? ui::Icon::hourglass : ui::Icon::download, Qt::white, 18));
    preview_->setEnabled(!busy);
}

bool DocumentFormScreen::isBusy() const
{
    // The form counts as busy during its own loads and saves, and also while the facturation
    // provider reports loading.
    return busy_ || AppProviders::instance().facturationProvider().isLoading();
}

void DocumentFormScreen::onAmountChanged()
{
    if (amount_->text().isEmpty()) {
        appliedOrRemaining_->clear();
    } else {
        const documentform::Figures f = figures();
        // Shows the total when the amount covers it, otherwise what is still owed; with a total of
        // 100, receiving 120 shows "100.00" and receiving 30 shows "70.00".
        appliedOrRemaining_->setText(QString::number(f.received >= f.total ? f.total : f.total - f.received, 'f', 2));
    }
    refreshFooter();
}

void DocumentFormScreen::showMessage(const QString& text, bool success)
{
    // The last text is kept whether or not it reports success; success is shown in green, anything
    // else in the message bar's default colour.
    lastMessage_ = text;
    if (success) ui::MessageBar::show(this, text, QColor(0x16A34A));
    else ui::MessageBar::show(this, text);
}

void DocumentFormScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The browser shows only when the screen is wider than 1100 pixels; showEvent applies the same
    // rule because the width may have changed while hidden.
    browser_->setVisible(width() > 1100);
}

void DocumentFormScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    browser_->setVisible(width() > 1100);
}

bool DocumentFormScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A keyboard-wedge scanner types fast and ends with Enter, whichever
    // field has the focus; a longer pause drops what was gathered.
    if (event->type() == QEvent::KeyPress && isVisible() && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == window() && !QApplication::activeModalWidget()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat keys return before the timer restarts, so a held key neither adds characters
        // nor changes the gap.
        if (key->isAutoRepeat()) return false;
        // The gap is the time since the previous counted key press, in milliseconds.
        const qint64 gap = lastKey_.restart();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter counts as the end of a scan only when it comes within 100 ms of the last key;
            // a slow Enter passes on to the focused widget as usual, and the gathered text is
            // dropped in both cases.
            const QString code = gap <= 100 ? scanned_ : QString();
            scanned_.clear();
            if (!code.isEmpty()) {
                handleBarcode(code);
                // A scan's Enter is eaten so it does not also trigger the focused widget; for
                // "123" typed 20 ms apart and Enter 30 ms later, handleBarcode gets "123".
                return true;
            }
            return false;
        }
        // A pause longer than 100 ms starts a new gathering from this key; printable text is
        // added, while keys like Shift add nothing.
        if (gap > 100) scanned_.clear();
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) scanned_ += key->text();
    }
    // Ordinary keys are never eaten, so scanned characters also land in the focused field.
    return false;
}

// ---------------------------------------------------------------- lines

void DocumentFormScreen::addProduct(const Product& product)
{
    // Suppliers are charged the purchase price and clients the selling price.
    const double price = partyType_ == PartyType::fournisseur ? product.purchasePrice : product.sellingPrice;
    const std::optional<QString> barcode =
        product.barcode.isEmpty() ? std::nullopt : std::optional<QString>(product.barcode);
    // The line gets the store tax rate only while tax is applied, otherwise a rate of 0.
    const DocumentLinesModel::Added added = lines_->addProduct(product.id, product.name, product.description, barcode,
                                                               price, applyTax_On_ ? taxRate_ : 0);
    // When the model reports that the product was merged into an existing line, a 1.5-second note
    // gives the new quantity.
    if (added.merged) {
        ui::MessageBar::show(this, product.name + QStringLiteral(" — qty updated to ")
                                       + DocumentLinesModel::numberText(added.quantity),
                             kTeal, 1500);
    }
}

void DocumentFormScreen::handleBarcode(const QString& code)
{
    if (code.isEmpty()) return;
    QPointer<DocumentFormScreen> alive(this);
    // The barcode is looked up through the depot provider; an unknown code or a failed lookup adds
    // nothing and shows nothing.
    ProductProvider::getProductByBarcode(&AppProviders::instance().depotProvider(), code)
        .then(quill::uiThread(), [alive](QFuture<std::optional<Product>> f) {
            if (!alive || quill::failureOf(f) || !f.result()) return;
            alive->addProduct(*f.result());
        });
}

void DocumentFormScreen::addCustomLine()
{
    // Modal; a rejected dialog adds nothing, an accepted one adds a line with the typed name,
    // description, quantity and price.
    CustomLineDialog dialog(currency_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    lines_->addCustom(dialog.nameField()->text(), dialog.descriptionField()->toPlainText(), dialog.quantity(),
                      dialog.unitPrice(), applyTax_On_ ? taxRate_ : 0);
}

void DocumentFormScreen::deleteSelectedLine()
{
    // Removes the grid's current row; with no current cell nothing happens.
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) return;
    lines_->removeLine(current.row());
}

void DocumentFormScreen::showColumnSelector()
{
    // The dialog is offered every column key but the last two; on accept the model gets the chosen
    // visible keys.
    auto* dialog = new ColumnChoiceDialog(lines_->columnKeys().mid(0, lines_->columnKeys().size() - 2), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { lines_->setVisibleKeys(dialog->keys()); });
    dialog->open();
}

void DocumentFormScreen::showDocumentSettings()
{
    auto* dialog = new DocumentSettingsDialog(notes_, internalNotes_, applyTax_On_, taxRate_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Switching tax in the dialog takes effect at once and re-syncs the flag box.
    connect(dialog, &DocumentSettingsDialog::taxSwitched, this, [this](bool on) {
        applyTax_On_ = on;
        refreshFlags();
    });
    // Notes are read back whenever the dialog finishes, whether it was accepted or rejected.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        notes_ = dialog->notesField()->toPlainText();
        internalNotes_ = dialog->internalNotesField()->toPlainText();
    });
    dialog->open();
}

// ---------------------------------------------------------------- saving

DocumentBase DocumentFormScreen::buildDocument() const
{
    // Builds the document to store or preview from the form's current state.
    DocumentBase d;
    const DocumentBase* given = document_ ? &*document_ : nullptr;
    // After a first store the form goes on with that document.
    const DocumentBase* base = kept_ ? &*kept_ : given;
    d.id = base ? base->id : std::nullopt;
    d.documentType = documentType_;
    // A document without an id gets a placeholder number of "PREVIEW-" and the current time in
    // milliseconds.
    d.documentNumber = base && base->id ? base->documentNumber
                                        : QStringLiteral("PREVIEW-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    d.documentDate = documentDate_;
    d.dueDate = dueDate_;
    d.partyType = partyType_;
    if (const std::optional<PartyRef> party = selectedParty()) {
        d.partyId = party->id;
        d.partyName = party->name;
    } else {
        // Without a selected party only the placeholder name is set and no party id;
        // validateBeforeSave keeps such a document from being saved, but preview allows it.
        d.partyName = tr3("Aucun tiers sélectionné", "No party selected", "لم يُحدد طرف");
    }
    // Status, paid total and the linked transaction id come from the base; a new document starts
    // as a draft with nothing paid. The workflow stage is always 1.
    d.status = base ? base->status : DocumentStatus::draft;
    d.workflowStage = 1;
    d.lines = lines_->documentLines();
    // The source document is taken from the opened document only, not from the stored result.
    d.sourceDocumentId = given ? given->sourceDocumentId : std::nullopt;
    if (!notes_.isEmpty()) d.notes = notes_;
    if (!internalNotes_.isEmpty()) d.internalNotes = internalNotes_;
    // An amount is kept as its percentage of the gross subtotal, so the
    // stored totals, the PDF and the list show the amount typed.
    d.discountPercentage = documentform::discountPercentage(d.lines, discount_->text(), discountIsPercentage_);
    d.totalPaid = base ? base->totalPaid : 0;
    d.paymentMethod = paymentMethodKey_;
    // The document moves money only when both the stock and the cashier boxes are checked.
    d.moneyMovement = updateStock_->isChecked() && updateCashier_->isChecked();
    d.legacyTransactionId = base ? base->legacyTransactionId : std::nullopt;
    return d;
}

bool DocumentFormScreen::validateBeforeSave()
{
    // A party must be selected and at least one line present; the first missing one is reported.
    if (!selectedParty()) {
        showMessage(tr3("Veuillez sélectionner un client/fournisseur", "Please select a client/supplier",
                        "يرجى اختيار عميل/مورد"));
        return false;
    }
    if (lines_->rowCount() == 0) {
        showMessage(tr3("Veuillez ajouter au moins un produit", "Please add at least one product",
                        "يرجى إضافة منتج واحد على الأقل"));
        return false;
    }
    return true;
}

void DocumentFormScreen::handlePrimarySave()
{
    // Presses while busy are ignored.
    if (isBusy()) return;
    // After a save that stored the document but failed its transaction, the next press retries the
    // transaction without asking again.
    if (transactionPending_) {
        saveWithTransaction();
        return;
    }
    // A document that already drives a sale or purchase gets no second one.
    const bool linked = (document_ && document_->legacyTransactionId) || (kept_ && kept_->legacyTransactionId);
    // The question is asked only for a new document that has no linked transaction, of a type that
    // offers one; editing always saves the document alone.
    if (!isEditingExistingDocument() && !linked && documentform::offersTransaction(documentType_)) {
        const SaveChoice choice = askChoice_(documentType_);
        // Cancel stops the save entirely; documentOnly falls through to the plain save.
        if (choice == SaveChoice::cancel) return;
        if (choice == SaveChoice::withTransaction) {
            saveWithTransaction();
            return;
        }
    }
    saveDocumentOnly();
}

void DocumentFormScreen::saveDocumentOnly()
{
    if (!validateBeforeSave()) return;
    submit(false, figures(), std::nullopt);
}

void DocumentFormScreen::saveWithTransaction()
{
    if (!validateBeforeSave()) return;
    AppProviders& providers = AppProviders::instance();
    const std::optional<User>& user = providers.userProvider().currentUser();
    // A transaction needs a logged-in user, whose id goes on the cash entry.
    if (!user) {
        showMessage(tr3("Veuillez vous connecter pour continuer.", "Please log in to continue.",
                        "يرجى تسجيل الدخول للمتابعة."));
        return;
    }
    const documentform::Figures f = figures();
    // Any negative figure stops the save with the amount-exceeds-total message.
    if (f.applied < 0 || f.remaining < 0 || f.total < 0) {
        showMessage(tr3("Le montant payé ne peut pas dépasser le total", "Amount paid cannot exceed total",
                        "المبلغ المدفوع لا يمكن أن يتجاوز الإجمالي"));
        return;
    }
    const bool supplier = partyType_ == PartyType::fournisseur;
    // Cash is recorded only with the cashier box checked, a positive applied amount, no cash entry
    // already made by an earlier attempt, and, for suppliers, only when the store removes money on
    // purchases.
    const bool cashWanted = updateCashier_->isChecked() && f.applied > 0 && !cashDone_
        && (!supplier || StoreDetails::current().autoRemoveMoneyWhenPurchase);
    // The till is checked before anything is asked or stored.
    if (cashWanted && !providers.cashRegisterProvider().hasValidTerminal()) {
        showMessage(tr3("Échec de l'enregistrement : ", "Save failed: ", "فشل الحفظ: ")
                    + QStringLiteral("Cash register: no valid POS terminal (select a POS in Cash register or fix POS "
                                     "activation)."));
        return;
    }
    busy_ = true;
    refreshButtons();
    // The id is copied because the user reference may not outlive the async steps that follow.
    const qint64 userId = user->id;
    // Clients, and suppliers whose stored document already has a transaction, go straight to
    // submit without the price dialogs.
    if (!supplier || (kept_ && kept_->legacyTransactionId)) {
        submit(true, f, userId);
        return;
    }
    QList<std::pair<qint64, std::pair<double, double>>> pending;
    QSet<qint64> seen;
    // Each product is checked once, with the unit price and quantity of its first line; custom
    // lines without a product are skipped.
    for (const FormLine& line : lines_->lines()) {
        if (!line.productId || seen.contains(*line.productId)) continue;
        seen.insert(*line.productId);
        pending << std::make_pair(*line.productId, std::make_pair(line.unitPrice, line.quantity));
    }
    QPointer<DocumentFormScreen> alive(this);
    // The transaction is submitted only after the last price check, and only if the screen still
    // exists.
    runPurchasePriceUpdates(pending, [alive, f, userId] {
        if (alive) alive->submit(true, f, userId);
    });
}

void DocumentFormScreen::runPurchasePriceUpdates(QList<std::pair<qint64, std::pair<double, double>>> pending,
                                                 std::function<void()> then)
{
    // Walks the list one product at a time, each step taking the first entry and passing the rest
    // on; an empty list runs the final step.
    if (pending.isEmpty()) {
        then();
        return;
    }
    const auto next = pending.takeFirst();
    const qint64 productId = next.first;
    const double unitPrice = next.second.first;
    const double quantity = next.second.second;
    AppProviders& providers = AppProviders::instance();
    QPointer<DocumentFormScreen> alive(this);
    auto ask = [alive, pending, then, unitPrice, quantity](const std::optional<Product>& product) {
        if (!alive) return;
        // No dialog when the product is unknown, the quantity is not positive, or the price
        // differs from the stored purchase price by less than 0.001; a stored price of 10.00 with
        // a line price of 12.00 asks, 10.0004 does not.
        if (!product || quantity <= 0 || std::abs(unitPrice - product->purchasePrice) < 0.001) {
            alive->runPurchasePriceUpdates(pending, then);
            return;
        }
        AppProviders& p = AppProviders::instance();
        auto* dialog = new AverageCostDialog(*product, unitPrice, quantity, p.productProvider(), &p.depotProvider(),
                                             alive->currency_, alive);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The walk goes on whenever the dialog finishes, whatever the answer.
        QObject::connect(dialog, &QDialog::finished, alive, [alive, pending, then] {
            if (alive) alive->runPurchasePriceUpdates(pending, then);
        });
        dialog->open();
    };
    // The loaded product list is searched first; only a product not in it is fetched.
    for (const Product& product : providers.productProvider().products()) {
        if (product.id == productId) {
            ask(product);
            return;
        }
    }
    providers.productProvider()
        .getProductById(&providers.depotProvider(), productId)
        .then(quill::uiThread(), [ask](QFuture<std::optional<Product>> f) {
            // A failed fetch counts as an unknown product and the walk moves on.
            ask(quill::failureOf(f) ? std::optional<Product>() : f.result());
        });
}

void DocumentFormScreen::submit(bool withTransaction, const documentform::Figures& f, std::optional<qint64> userId)
{
    // The working warehouse, when the warehouses came in after the form.
    if (!depotId_) {
        // The working warehouse is looked for again here, in case the warehouses loaded after
        // loadData ran.
        if (const std::optional<Depot> depot = AppProviders::instance().depotProvider().currentDepot())
            depotId_ = depot->id;
    }
    // Only a transaction needs a warehouse; a document-only save goes on without one. The failure
    // clears busy and reports saveFinished(false).
    if (withTransaction && !depotId_) {
        busy_ = false;
        refreshButtons();
        showMessage(tr3("Échec de l'enregistrement : ", "Save failed: ", "فشل الحفظ: ")
                    + tr3("aucun dépôt de travail", "no working warehouse", "لا يوجد مستودع عمل"));
        emit saveFinished(false);
        return;
    }
    busy_ = true;
    refreshButtons();
    FacturationProvider::FormSave save;
    save.document = buildDocument();
    // The discount counts as an amount only in amount mode with a non-zero value; openDocument
    // reads this back so the amount reopens as typed.
    save.discountIsAmount = !discountIsPercentage_ && documentform::parseNumber(discount_->text()).value_or(0) != 0;
    save.depotId = depotId_;
    save.withTransaction = withTransaction;
    if (withTransaction) {
        const bool supplier = partyType_ == PartyType::fournisseur;
        const std::optional<PartyRef> party = selectedParty();
        Transaction& t = save.transaction;
        t.dateTime = QDateTime::currentDateTime();
        t.totalAmount = f.total;
        t.subtotal = f.subtotal;
        t.discount = f.discount;
        t.paymentMethod = paymentMethodKey_;
        // The customer name is filled for clients only; the party id goes to the client or
        // supplier field by party type.
        if (!supplier) t.customerInfo = party->name;
        // The transaction is completed only when nothing remains owed, otherwise pending.
        t.status = f.remaining == 0 ? QStringLiteral("completed") : QStringLiteral("pending");
        if (supplier) t.fournisseurId = party->id;
        else t.clientId = party->id;
        t.transactionType = supplier ? QStringLiteral("achat") : QStringLiteral("vente");
        t.amountPaid = f.applied;
        t.debt = f.remaining;
        t.depotId = depotId_;
        // Every line becomes an item, custom lines included, each at unit level 0 with the line's
        // own total.
        for (const FormLine& line : lines_->lines()) {
            TransactionItem item;
            item.productId = line.productId;
            item.quantity = line.quantity;
            item.unitPrice = line.unitPrice;
            item.totalPrice = line.total;
            item.unitLevel = 0;
            save.items << item;
        }
        save.moveStock = updateStock_->isChecked();
        save.linkedStatus = documentform::statusAfterTransaction(documentType_, f.remaining);
        // Unlike saveWithTransaction, the cash-done flag is not part of this test; it travels as
        // cashAlreadyDone so the provider knows an earlier attempt already recorded the cash.
        const bool cashWanted = updateCashier_->isChecked() && f.applied > 0
            && (!supplier || StoreDetails::current().autoRemoveMoneyWhenPurchase);
        if (cashWanted) {
            CashTransaction cash;
            cash.userId = userId.value_or(0);
            cash.transactionType = supplier ? QStringLiteral("extraction") : QStringLiteral("sale");
            // A supplier payment is a negative extraction and a client payment a positive sale,
            // both for the applied amount.
            cash.amount = supplier ? -f.applied : f.applied;
            cash.transactionDate = QDateTime::currentDateTime();
            save.cash = cash;
            // The cash description is given as a prefix with the type name and a party suffix; the
            // text between them is left to the provider.
            save.cashDescriptionPrefix = QStringLiteral("Document ") + typeLabel(documentType_) + QStringLiteral(" No:");
            save.cashDescriptionParty = QStringLiteral(", ")
                + (supplier ? tr3("Fournisseur", "Supplier", "المورد") : tr3("Client", "Client", "العميل"))
                + QStringLiteral(": ") + party->name;
            save.posId = AppProviders::instance().cashRegisterProvider().posId();
            save.cashAlreadyDone = cashDone_;
        }
    }
    const bool editing = isEditingExistingDocument();
    const double remaining = f.remaining;
    QPointer<DocumentFormScreen> alive(this);
    FacturationProvider& provider = AppProviders::instance().facturationProvider();
    // The callback reads the provider's last outcome, not the future's value.
    provider.saveFromForm(save).then(quill::uiThread(), [alive, withTransaction, editing, remaining](QFuture<void>) {
        if (!alive) return;
        const FacturationProvider::FormOutcome& outcome =
            AppProviders::instance().facturationProvider().lastFormOutcome();
        // A stored document is kept even when a later step failed, so the next save continues with
        // it; cash done stays set once reported.
        if (outcome.stored) alive->kept_ = outcome.stored;
        if (outcome.cashDone) alive->cashDone_ = true;
        // The transaction counts as pending only when a transaction save stored the document but
        // still failed.
        alive->transactionPending_ = withTransaction && outcome.failure && outcome.stored.has_value();
        alive->busy_ = false;
        alive->refreshButtons();
        // Any failure keeps the form open with its message and reports saveFinished(false).
        if (outcome.failure) {
            if (withTransaction) qWarning().noquote() << "Error saving document with transaction:" << *outcome.failure;
            alive->showMessage(tr3("Échec de l'enregistrement : ", "Save failed: ", "فشل الحفظ: ") + *outcome.failure);
            emit alive->saveFinished(false);
            return;
        }
        if (withTransaction) {
            // A transaction with money still owed names the outstanding amount in the message.
            alive->showMessage(remaining > 0 ? tr3("Enregistré comme document et transaction avec ",
                                                   "Saved as document and transaction with ", "حُفظ كمستند ومعاملة مع متبقٍ ")
                                                   + documentform::money(remaining, alive->currency_)
                                                   + tr3(" restant", " outstanding", "")
                                             : tr3("Enregistré comme document et transaction avec succès",
                                                   "Saved as document and transaction successfully",
                                                   "حُفظ كمستند ومعاملة بنجاح"),
                               true);
        } else {
            alive->showMessage(editing ? tr3("Document mis à jour avec succès", "Document updated successfully",
                                             "تم تحديث المستند بنجاح")
                                       : tr3("Document enregistré avec succès", "Document saved successfully",
                                             "تم حفظ المستند بنجاح"));
        }
        // Success reports saveFinished(true) and then closed(true), which tells the owner to leave
        // the form.
        emit alive->saveFinished(true);
        emit alive->closed(true);
    });
}

void DocumentFormScreen::previewDocument()
{
    // Preview needs at least one line, but unlike saving it needs no party.
    if (lines_->rowCount() == 0) {
        showMessage(tr3("Veuillez ajouter au moins un produit", "Please add at least one product",
                        "يرجى إضافة منتج واحد على الأقل"));
        return;
    }
    try {
        const DocumentBase document = buildDocument();
        // The PDF is generated from the same document a save would store, then written to a
        // temporary file named with the current milliseconds.
        const QByteArray pdf = DocumentPdfService().generatePreview(document);
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                 .filePath(QStringLiteral("preview_%1.pdf").arg(QDateTime::currentMSecsSinceEpoch()));
        QFile file(path);
        // A failed open or a short write throws, so the catch below reports it like a failure to
        // generate.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            throw std::runtime_error(file.errorString().toStdString());
        file.close();
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("previewDialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(tr3("Aperçu PDF", "Preview PDF", "معاينة PDF"));
        dialog->resize(640, 820);
        auto* layout = new QVBoxLayout(dialog);
        auto* view = new ui::PdfPreview(dialog, 580);
        // When the viewer cannot load the PDF the dialog is deleted at once and a message shown.
        if (!view->setPdf(pdf)) {
            delete dialog;
            showMessage(tr3("Impossible d'ouvrir le visualiseur PDF", "Cannot open PDF viewer", "تعذّر فتح عارض PDF"));
            return;
        }
        layout->addWidget(view, 1);
        auto* buttons = new QDialogButtonBox(dialog);
        QPushButton* close = buttons->addButton(tr3("Fermer", "Close", "إغلاق"), QDialogButtonBox::RejectRole);
        connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
        layout->addWidget(buttons);
        dialog->open();
        // The signal carries both the PDF bytes and the temporary file path.
        emit previewShown(pdf, path);
    } catch (const std::exception& e) {
        showMessage(tr3("Échec de l'aperçu : ", "Preview failed: ", "فشل المعاينة: ") + QString::fromUtf8(e.what()));
    }
}
