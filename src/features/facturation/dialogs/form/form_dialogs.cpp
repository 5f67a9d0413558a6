/*
 * Three small modal dialogs for the document form. CustomLineDialog collects a free-form line and
 * accepts only once name and price have text, while quantity and unitPrice parse their fields on
 * each call. ColumnChoiceDialog edits its own copy of the visible column keys through one checkbox
 * per offered column. DocumentSettingsDialog shows the notes and the tax switch and closes as soon
 * as the switch changes.
 */
#include "features/facturation/dialogs/form/form_dialogs.h"

#include "core/l10n/app_localizations.h"
#include "features/facturation/providers/document_form_figures.h"
#include "features/facturation/widgets/form/document_lines_model.h"
#include "ui/widgets/message_bar.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CustomLineDialog::CustomLineDialog(const QString& currency, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("customLineDialog"));
    setWindowTitle(tr3("Ajouter un produit personnalisé", "Add custom product", "إضافة منتج مخصص"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    form->addRow(tr3("Nom du produit *", "Product name *", "اسم المنتج *"), name_);
    description_ = new QPlainTextEdit(this);
    description_->setFixedHeight(56);
    form->addRow(tr3("Description", "Description", "الوصف"), description_);
    auto* figures = new QHBoxLayout;
    // Quantity starts at 1, the same value quantity() falls back to.
    quantity_ = new QLineEdit(QStringLiteral("1"), this);
    price_ = new QLineEdit(this);
    // The currency as placeholder shows the unit before any price is typed.
    price_->setPlaceholderText(currency);
    figures->addWidget(new QLabel(tr3("Quantité *", "Quantity *", "الكمية *"), this));
    figures->addWidget(quantity_);
    figures->addWidget(new QLabel(tr3("Prix unitaire *", "Unit price *", "سعر الوحدة *"), this));
    figures->addWidget(price_);
    figures->addWidget(new QLabel(currency, this));
    layout->addLayout(form);
    layout->addLayout(figures);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    add_ = buttons->addButton(tr3("Ajouter", "Add", "إضافة"), QDialogButtonBox::ActionRole);
    add_->setDefault(true);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &CustomLineDialog::tryAdd);
    // Focus goes to the name, the first field that must be filled.
    name_->setFocus();
}

// Parsed from the current text on each call; an unreadable text gives 1 rather than 0.
double CustomLineDialog::quantity() const { return documentform::parseNumber(quantity_->text()).value_or(1); }

double CustomLineDialog::unitPrice() const { return documentform::parseNumber(price_->text()).value_or(0); }

void CustomLineDialog::tryAdd()
{
    // Only these two fields are required; the quantity may hold anything, since quantity() falls
    // back to 1. A refusal shows a warning bar and keeps the dialog open.
    if (name_->text().isEmpty() || price_->text().isEmpty()) {
        ui::MessageBar::show(this, tr3("Veuillez remplir les champs obligatoires", "Please fill required fields",
                                       "يرجى ملء الحقول المطلوبة"),
                             ui::MessageBar::Kind::Warning);
        return;
    }
    accept();
}

ColumnChoiceDialog::ColumnChoiceDialog(const QStringList& visibleKeys, QWidget* parent)
    : QDialog(parent), keys_(visibleKeys)
{
    setObjectName(QStringLiteral("columnChoiceDialog"));
    setWindowTitle(tr3("Configurer les colonnes", "Configure columns", "تهيئة الأعمدة"));
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    // Only the first ten keys of the model are offered; keys beyond them in visibleKeys stay in
    // keys_ untouched, since no box changes them.
    const QStringList choosable = DocumentLinesModel::allKeys().mid(0, 10);
    for (const QString& key : choosable) {
        auto* box = new QCheckBox(DocumentLinesModel::titleOf(key), this);
        box->setProperty("columnKey", key);
        box->setChecked(keys_.contains(key));
        // Remove-then-append keeps each key once and moves a re-ticked key to the end of the
        // order. The list changes even if the dialog is later cancelled, so callers read keys()
        // only after an accept.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            keys_.removeAll(key);
            if (on) keys_ << key;
        });
        boxes_ << box;
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* apply = buttons->addButton(tr3("Appliquer", "Apply", "تطبيق"), QDialogButtonBox::AcceptRole);
    apply->setDefault(true);
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
}

QCheckBox* ColumnChoiceDialog::boxFor(const QString& key) const
{
    // Matches on the columnKey property set at creation; a key outside the offered ten gives
    // nullptr.
    for (QCheckBox* box : boxes_)
        if (box->property("columnKey").toString() == key) return box;
    return nullptr;
}

DocumentSettingsDialog::DocumentSettingsDialog(const QString& notes, const QString& internalNotes, bool applyTax,
                                               double taxRate, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("documentSettingsDialog"));
    setWindowTitle(tr3("Paramètres du document", "Document settings", "إعدادات المستند"));
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr3("Notes publiques", "Public notes", "ملاحظات عامة"), this));
    notes_ = new QPlainTextEdit(notes, this);
    notes_->setFixedHeight(72);
    layout->addWidget(notes_);
    layout->addWidget(new QLabel(tr3("Notes internes", "Internal notes", "ملاحظات داخلية"), this));
    internal_ = new QPlainTextEdit(internalNotes, this);
    internal_->setFixedHeight(72);
    layout->addWidget(internal_);
    // The rate is written with one decimal, so 19 reads "TVA 19.0%".
    tax_ = new QCheckBox(tr3("Appliquer la taxe", "Apply tax", "تطبيق الضريبة") + QStringLiteral("  —  TVA ")
                             + QString::number(taxRate, 'f', 1) + QStringLiteral("%"),
                         this);
    tax_->setChecked(applyTax);
    layout->addWidget(tax_);
    // A flip of the switch reports the new state and closes the dialog straight away; the caller
    // then reads the notes from the fields.
    connect(tax_, &QCheckBox::toggled, this, [this](bool on) {
        emit taxSwitched(on);
        accept();
    });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(tr3("Terminé", "Done", "تم"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}
