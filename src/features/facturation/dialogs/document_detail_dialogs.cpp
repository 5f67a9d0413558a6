/*
 * Four dialogs used around a billing document, each storing the user's pick in a member and
 * closing itself. ChoiceListDialog lists either the allowed forward status transitions or the
 * standard conversion targets as clickable rows. For a user who may correct, it adds a switch that
 * rebuilds the list with every other status or type as an admin correction. ConversionChoiceDialog
 * asks whether to convert directly or edit first, ExportOptionsDialog picks PDF or CSV, and
 * DocumentPrintPreviewDialog shows a PDF before printing. All rows come from the choiceRow helper,
 * whose object names identify each choice.
 */
#include "features/facturation/dialogs/document_detail_dialogs.h"

#include "core/l10n/app_localizations.h"
#include "features/facturation/widgets/document_colors.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/pdf_preview.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Colour of the badge that marks admin correction rows.
const QColor kAmber(0xF59E0B);

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A flat push button that holds its own layout of labels, so a click anywhere on the row triggers
// it. The name becomes the object name that rowNames reports.
QPushButton* choiceRow(const QString& name, const QString& text, const QString& second, ui::Icon icon, const QColor& color,
                       bool admin, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(name);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    // Admin rows start with an amber security badge, ahead of the texts.
    if (admin) {
        auto* badge = new QLabel(row);
        badge->setPixmap(ui::pixmap(ui::Icon::security, kAmber, 20));
        layout->addWidget(badge);
    }
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(text, row));
    // The second line is added only when given, and it raises the minimum row height from 40 to
    // 52.
    if (!second.isEmpty()) {
        auto* s = new QLabel(second, row);
        s->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
        texts->addWidget(s);
    }
    layout->addLayout(texts, 1);
    auto* pic = new QLabel(row);
    pic->setPixmap(ui::pixmap(icon, color, 20));
    layout->addWidget(pic);
    row->setMinimumHeight(second.isEmpty() ? 40 : 52);
    return row;
}

}  // namespace

ChoiceListDialog::ChoiceListDialog(Kind kind, const DocumentBase& document, bool mayCorrect, bool adminMode,
                                   QWidget* parent)
    : QDialog(parent), kind_(kind), document_(document), mayCorrect_(mayCorrect), adminMode_(adminMode && mayCorrect)
{
    setObjectName(kind == Kind::Status ? QStringLiteral("statusChangeDialog") : QStringLiteral("conversionDialog"));
    setWindowTitle(kind == Kind::Status ? tr3("Changer le statut", "Change status", "تغيير الحالة")
                                        : tr3("Changer le type de document", "Change document type", "تغيير نوع المستند"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading(windowTitle(), this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    // The layout that rebuild empties and refills; body, its parent widget, is where new rows are
    // created.
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    setFixedWidth(480);
    resize(480, 520);
    // First fill of the rows; every toggle of the switch refills them.
    rebuild();
}

void ChoiceListDialog::rebuild()
{
    // Every item is taken out, including the closing stretch. Widgets are removed with deleteLater
    // rather than at once, and each layout item is freed here.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old checkbox is among the widgets being removed. A new one is created below only when
    // mayCorrect_ is true.
    switch_ = nullptr;
    QWidget* body = rows_->parentWidget();
    const bool status = kind_ == Kind::Status;
    rows_->addWidget(heading(status ? tr3("Statuts du flux", "Workflow statuses", "حالات سير العمل")
                                    : tr3("Conversions du flux", "Workflow conversions", "تحويلات سير العمل"),
                             body));
    if (status) {
        const QList<DocumentStatus> allowed = documentkind::allowedTransitions(document_.status);
        // An empty list only adds a notice; the admin section below can still follow.
        if (allowed.isEmpty()) {
            auto* none = new QLabel(tr3("Aucune transition de statut vers l'avant n'est disponible.",
                                        "No forward status transition is available.", "لا يوجد انتقال حالة إلى الأمام."),
                                    body);
            none->setStyleSheet(QStringLiteral("color: #64748B;"));
            rows_->addWidget(none);
        }
        for (const DocumentStatus s : allowed) {
            auto* row = choiceRow(QStringLiteral("status_") + documentkind::valueName(s), doccolors::statusLabel(s), QString(),
                                  doccolors::statusIcon(s), doccolors::statusColor(s), false, body);
            // Workflow rows always pass force as false; only the admin rows pass true.
            connect(row, &QPushButton::clicked, this, [this, s] { chooseStatus(s, false); });
            rows_->addWidget(row);
        }
    } else {
        // The targets come from the document itself, by its current type.
        const QList<DocumentType> targets = document_.getConversionTargets();
        if (targets.isEmpty()) {
            auto* none = new QLabel(tr3("Aucune conversion standard disponible depuis ce type.",
                                        "No standard conversions available from this type.",
                                        "لا توجد تحويلات قياسية من هذا النوع."),
                                    body);
            none->setStyleSheet(QStringLiteral("color: #64748B;"));
            rows_->addWidget(none);
        }
        for (const DocumentType t : targets) {
            auto* row = choiceRow(QStringLiteral("type_") + documentkind::valueName(t), doccolors::typeLabel(t), QString(),
                                  doccolors::typeIcon(t), doccolors::typeColor(t), false, body);
            connect(row, &QPushButton::clicked, this, [this, t] { chooseType(t, false); });
            rows_->addWidget(row);
        }
    }
    // Corrections outside the workflow are an administrator's.
    if (mayCorrect_) {
        switch_ = new QCheckBox(tr3("Mode correction admin", "Admin correction mode", "وضع تصحيح المسؤول"), body);
        switch_->setObjectName(QStringLiteral("adminCorrectionSwitch"));
        switch_->setChecked(adminMode_);
        rows_->addWidget(switch_);
        auto* hint = new QLabel(status ? tr3("Afficher tous les statuts pour récupérer d'une erreur opérateur.",
                                             "Show every status to recover from operator mistakes.",
                                             "عرض كل الحالات لاستدراك أخطاء المشغّل.")
                                       : tr3("Afficher tous les types de documents pour corriger les erreurs.",
                                             "Show all document types to fix mistakes.", "عرض كل أنواع المستندات لتصحيح الأخطاء."),
                                body);
        hint->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
        hint->setWordWrap(true);
        rows_->addWidget(hint);
        // Toggling stores the mode and emits adminModeChanged. The rebuild is queued rather than
        // called directly, so the checkbox sending the signal is not removed while its handler
        // still runs.
        connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
            adminMode_ = on;
            emit adminModeChanged(on);
            QMetaObject::invokeMethod(this, &ChoiceListDialog::rebuild, Qt::QueuedConnection);
        });
        if (adminMode_) {
            auto* line = new QFrame(body);
            line->setFrameShape(QFrame::HLine);
            rows_->addWidget(line);
            rows_->addWidget(heading(status ? tr3("Statuts de correction admin", "Admin correction statuses", "حالات تصحيح المسؤول")
                                            : tr3("Types de correction admin", "Admin correction types", "أنواع تصحيح المسؤول"),
                                     body));
            const QString applies = tr3("S'applique directement à ce document", "Applies directly to this document",
                                        "يُطبَّق مباشرة على هذا المستند");
            if (status) {
                // Every status except the current one. A status already offered by the workflow
                // appears again here under an admin_status_ name.
                for (const DocumentStatus s : documentkind::allStatuses()) {
                    if (s == document_.status) continue;
                    auto* row = choiceRow(QStringLiteral("admin_status_") + documentkind::valueName(s), doccolors::statusLabel(s),
                                          applies, doccolors::statusIcon(s), doccolors::statusColor(s), true, body);
                    connect(row, &QPushButton::clicked, this, [this, s] { chooseStatus(s, true); });
                    rows_->addWidget(row);
                }
            } else {
                for (const DocumentType t : documentkind::allTypes()) {
                    // Every type except the current one, each under an admin_type_ name, with
                    // force set to true.
                    if (t == document_.documentType) continue;
                    auto* row = choiceRow(QStringLiteral("admin_type_") + documentkind::valueName(t), doccolors::typeLabel(t),
                                          applies, doccolors::typeIcon(t), doccolors::typeColor(t), true, body);
                    connect(row, &QPushButton::clicked, this, [this, t] { chooseType(t, true); });
                    rows_->addWidget(row);
                }
            }
        }
    }
    // The stretch keeps the rows packed at the top of the scroll area.
    rows_->addStretch(1);
}

QStringList ChoiceListDialog::rowNames() const
{
    // Only push-button rows are reported, in layout order. Headings, notes, the separator and the
    // switch are skipped, since a QCheckBox is not a QPushButton.
    QStringList names;
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(rows_->itemAt(i)->widget())) names << b->objectName();
    return names;
}

void ChoiceListDialog::chooseStatus(DocumentStatus status, bool force)
{
    // Stores the status and whether it came from an admin row, then accepts before the caller
    // reads them.
    status_ = status;
    force_ = force;
    accept();
}

void ChoiceListDialog::chooseType(DocumentType type, bool force)
{
    // Same as chooseStatus, for a document type.
    type_ = type;
    force_ = force;
    accept();
}

ConversionChoiceDialog::ConversionChoiceDialog(const QString& targetLabel, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("conversionChoiceDialog"));
    setWindowTitle(tr3("Convertir en ", "Convert to ", "تحويل إلى ") + targetLabel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(heading(windowTitle(), this));
    auto* text = new QLabel(
        tr3("Voulez-vous modifier avant de convertir ?\n\nChoisissez « Modifier avant conversion » si le client a demandé "
            "d'ajuster les quantités, retirer des produits ou en ajouter.",
            "Do you want to make changes before converting?\n\nChoose \"Edit before convert\" if the client asked to adjust "
            "quantities, remove products, or add new ones.",
            "هل تريد إجراء تعديلات قبل التحويل؟\n\nاختر «تعديل قبل التحويل» إذا طلب العميل تعديل الكميات أو إزالة منتجات أو إضافة أخرى."),
        this);
    text->setWordWrap(true);
    outer->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each button sends its answer to answerWith, and an empty style keeps the default look.
    // Buttons appear in call order: cancel, direct, edit.
    auto add = [this, buttons](const QString& name, const QString& label, Answer answer, const QString& style) {
        auto* b = new QPushButton(label, this);
        b->setObjectName(name);
        if (!style.isEmpty()) b->setStyleSheet(style);
        connect(b, &QPushButton::clicked, this, [this, answer] { answerWith(answer); });
        buttons->addWidget(b);
    };
    add(QStringLiteral("cancelButton"), tr3("Annuler", "Cancel", "إلغاء"), Answer::Cancel, QString());
    add(QStringLiteral("directButton"), tr3("Convertir directement", "Convert directly", "تحويل مباشر"), Answer::Direct,
        QStringLiteral("QPushButton { color: #14B8A6; border: 1px solid #14B8A6; border-radius: 6px; padding: 6px 12px; }"));
    add(QStringLiteral("editButton"), tr3("Modifier avant conversion", "Edit before convert", "تعديل قبل التحويل"), Answer::Edit,
        QStringLiteral("QPushButton { color: white; background: #14B8A6; border: none; border-radius: 6px; padding: 7px 14px; }"));
    outer->addLayout(buttons);
    setMinimumWidth(460);
}

void ConversionChoiceDialog::answerWith(Answer answer)
{
    // Cancel rejects, while Direct and Edit both accept, so a caller tells those two apart only by
    // the stored answer.
    answer_ = answer;
    if (answer == Answer::Cancel) reject();
    else accept();
}

ExportOptionsDialog::ExportOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("exportOptionsDialog"));
    setWindowTitle(tr3("Exporter le document", "Export document", "تصدير المستند"));
    auto* outer = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(ui::pixmap(ui::Icon::download, doccolors::kTeal, 22));
    title->addWidget(icon);
    title->addWidget(heading(windowTitle(), this), 1);
    outer->addLayout(title);
    auto* pdf = choiceRow(QStringLiteral("exportPdfRow"), tr3("Exporter en PDF", "Export as PDF", "تصدير كـ PDF"),
                          tr3("Document au format professionnel", "Professional formatted document", "مستند بتنسيق احترافي"),
                          ui::Icon::file, doccolors::kRed, false, this);
    // The choice is stored before accept, and Cancel leaves it untouched.
    connect(pdf, &QPushButton::clicked, this, [this] { choose(Choice::Pdf); });
    outer->addWidget(pdf);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    auto* csv = choiceRow(QStringLiteral("exportCsvRow"), tr3("Exporter en CSV", "Export as CSV", "تصدير كـ CSV"),
                          tr3("Données au format tableur", "Data in spreadsheet format", "بيانات بتنسيق جدول"), ui::Icon::layers,
                          QColor(0x059669), false, this);
    connect(csv, &QPushButton::clicked, this, [this] { choose(Choice::Csv); });
    outer->addWidget(csv);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(cancel, 0, Qt::AlignTrailing);
    setMinimumWidth(400);
}

void ExportOptionsDialog::choose(Choice choice)
{
    choice_ = choice;
    accept();
}

DocumentPrintPreviewDialog::DocumentPrintPreviewDialog(const QByteArray& pdf, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("printPreviewDialog"));
    setWindowTitle(tr3("Imprimer", "Print", "طباعة"));
    auto* outer = new QVBoxLayout(this);
    auto* preview = new ui::PdfPreview(this, 560);
    preview->setPdf(pdf);
    // Read right after the PDF is set, so the count reflects the bytes passed in.
    pages_ = preview->pageCount();
    outer->addWidget(preview, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr3("Annuler", "Cancel", "إلغاء"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* print = new QPushButton(ui::icon(ui::Icon::print, Qt::white, 18), tr3("Imprimer", "Print", "طباعة"), this);
    print->setObjectName(QStringLiteral("printButton"));
    print->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #14B8A6; border: none; border-radius: 6px; padding: 7px 14px; }"));
    // Only closes with accept; no printing is started in this dialog.
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(print);
    outer->addLayout(buttons);
    resize(640, 760);
}
