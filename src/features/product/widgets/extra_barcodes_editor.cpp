/*
 * Edits a variable-length list of extra barcodes, one line edit per code, with scan and remove
 * buttons on each row. fields_ is the single source of truth: setCodes, addField and removeField
 * change it and then call rebuild(), which tears down every row holder and lays the surviving
 * fields out again in list order. Row buttons and Enter look up their field's current index at
 * click time, so positions stay right after removals.
 */
#include "features/product/widgets/extra_barcodes_editor.h"

#include "core/l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This section reads Arabic in Arabic and English otherwise.
QString text2(const char* en, const char* ar)
{
    // Chooses the Arabic text whenever the current locale is right-to-left, and the English text
    // otherwise.
    return AppLocalizations::of().isRightToLeft() ? QString::fromUtf8(ar) : QString::fromUtf8(en);
}

}  // namespace

ExtraBarcodesEditor::ExtraBarcodesEditor(const QStringList& codes, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    first_ = new QPushButton(ui::icon(ui::Icon::qrCode, AppTheme::current().primary, 18),
                             text2("Add extra barcodes", "إضافة باركودات إضافية"), this);
    first_->setFlat(true);
    connect(first_, &QPushButton::clicked, this, &ExtraBarcodesEditor::addField);
    column->addWidget(first_, 0, Qt::AlignLeading);
    title_ = new QLabel(text2("Extra barcodes", "باركودات إضافية"), this);
    title_->setStyleSheet(QStringLiteral("font-weight:600;"));
    column->addWidget(title_);
    auto* holder = new QWidget(this);
    rows_ = new QVBoxLayout(holder);
    rows_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
    another_ = new QPushButton(text2("Add another barcode", "إضافة باركود آخر"), this);
    another_->setFlat(true);
    connect(another_, &QPushButton::clicked, this, &ExtraBarcodesEditor::addField);
    column->addWidget(another_, 0, Qt::AlignLeading);
    setCodes(codes);
}

QStringList ExtraBarcodesEditor::codes() const
{
    QStringList out;
    for (QLineEdit* field : fields_)
        if (!field->text().trimmed().isEmpty()) out << field->text().trimmed();
    return out;
}

void ExtraBarcodesEditor::setCodes(const QStringList& codes)
{
    // Deleting the old fields also removes them from their row holders; rebuild() then clears the
    // empty holders.
    qDeleteAll(fields_);
    fields_.clear();
    for (const QString& code : codes) {
        // Created without a parent; rebuild() gives each field its row widget.
        auto* field = new QLineEdit(code);
        fields_ << field;
    }
    rebuild();
}

void ExtraBarcodesEditor::rebuild()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The fields live on; only their row holders go.
            for (QLineEdit* field : fields_)
                if (field->parentWidget() == w) field->setParent(nullptr);
            delete w;
        }
        delete item;
    }
    for (int n = 0; n < fields_.size(); ++n) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLineEdit* field = fields_.at(n);
        field->setParent(row);
        // The number follows list position, e.g. the second field reads "Barcode 2" and is
        // renumbered after an earlier field is removed.
        field->setPlaceholderText(text2("Barcode", "باركود") + QLatin1Char(' ') + QString::number(n + 1));
        // Drops this editor's earlier connections from the field so that repeated rebuilds do not
        // stack duplicate returnPressed handlers.
        field->disconnect(this);
        // The index is looked up when Enter is pressed, not captured, because removals shift
        // positions.
        connect(field, &QLineEdit::returnPressed, this, [this, field] { enterField(int(fields_.indexOf(field))); });
        line->addWidget(field, 1);
        auto* scan = new QToolButton(row);
        scan->setIcon(ui::icon(ui::Icon::qrCode, AppTheme::current().icon, 18));
        scan->setToolTip(text2("Scan", "مسح"));
        scan->setAutoRaise(true);
        connect(scan, &QToolButton::clicked, this, [this, field] { emit scanRequested(int(fields_.indexOf(field))); });
        line->addWidget(scan);
        auto* remove = new QToolButton(row);
        remove->setIcon(ui::icon(ui::Icon::trash, AppTheme::current().error, 18));
        remove->setToolTip(text2("Remove", "حذف"));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, field] { removeField(int(fields_.indexOf(field))); });
        line->addWidget(remove);
        rows_->addWidget(row);
    }
    // With no fields only the single "add" button shows; otherwise the title and the "add another"
    // button replace it.
    const bool any = !fields_.isEmpty();
    first_->setVisible(!any);
    title_->setVisible(any);
    another_->setVisible(any);
}

void ExtraBarcodesEditor::addField()
{
    auto* field = new QLineEdit;
    fields_ << field;
    rebuild();
    // Focus is set on the next event-loop pass, after the new row is laid out; using field as
    // context drops the call if the field is deleted first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
}

void ExtraBarcodesEditor::removeField(int position)
{
    if (position < 0 || position >= fields_.size()) return;
    QLineEdit* field = fields_.takeAt(position);
    // Detaching from the row keeps rebuild() from deleting the field at once with its row; the
    // deferred delete frees it instead.
    field->deleteLater();
    field->setParent(nullptr);
    rebuild();
}

void ExtraBarcodesEditor::enterField(int position)
{
    if (position < 0 || position >= fields_.size()) return;
    const QString code = fields_.at(position)->text().trimmed();
    // An empty field neither triggers the duplicate check nor advances.
    if (code.isEmpty()) return;
    for (int n = 0; n < fields_.size(); ++n) {
        // Matching is on trimmed text, so " 123" and "123" count as duplicates and focus stays
        // put.
        if (n != position && fields_.at(n)->text().trimmed() == code) {
            emit duplicateEntered(code);
            return;
        }
    }
    // Enter on the last field appends a new one, letting consecutive scans fill a growing list.
    if (position == fields_.size() - 1) addField();
    else fields_.at(position + 1)->setFocus();
}
