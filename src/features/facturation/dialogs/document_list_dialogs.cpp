/*
 * Builds the list screen's two modal pickers. AdvancedFiltersDialog edits the caller's type,
 * status and date criteria through references, so each chip toggle or picked day lands in the
 * caller's variables at once. The exec() result (Applied, ClearedAll or a plain rejection) only
 * tells the caller what to do with them. Its date buttons open a nested calendar through askDay,
 * then pickStart or pickEnd store the day and refreshDates relabels both buttons.
 * DocumentTypeChoiceDialog lists every document kind as a tappable row and accepts as soon as one
 * is chosen, leaving the kind in chosen().
 */
#include "features/facturation/dialogs/document_list_dialogs.h"
#include "features/facturation/widgets/document_dates.h"

#include "core/l10n/app_localizations.h"
#include "features/facturation/widgets/document_chip.h"
#include "features/facturation/widgets/document_colors.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Copies the label's current font and turns on bold only, so size and family still follow the
// dialog's font.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// One style sheet for the primary buttons: teal fill, white text, no border, rounded corners.
QString filledTeal()
{
    return QStringLiteral("QPushButton { background: #14B8A6; color: white; border: none; border-radius: 6px; padding: 6px 16px; }");
}

}  // namespace

// The four references must outlive the dialog, since the chip lambdas and buttons write through
// them until it closes.
AdvancedFiltersDialog::AdvancedFiltersDialog(QList<DocumentType>& types, QList<DocumentStatus>& statuses,
                                             std::optional<QDateTime>& start, std::optional<QDateTime>& end,
                                             QWidget* parent)
    : QDialog(parent), types_(types), statuses_(statuses), start_(start), end_(end)
{
    setObjectName(QStringLiteral("advancedFiltersDialog"));
    setWindowTitle(tr3("Filtres avancés", "Advanced filters", "عوامل تصفية متقدمة"));
    auto* outer = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    auto* titleIcon = new QLabel(this);
    titleIcon->setPixmap(ui::pixmap(ui::Icon::layers, doccolors::kTeal, 20));
    title->addWidget(titleIcon);
    title->addWidget(heading(windowTitle(), this), 1);
    outer->addLayout(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(520);
    auto* body = new QWidget(scroll);
    body->setFixedWidth(500);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    column->addWidget(heading(tr3("Types de documents", "Document types", "أنواع المستندات"), body));
    auto* typeLine = new WrapLine(body);
    typeLine->setObjectName(QStringLiteral("typeChips"));
    for (const DocumentType type : documentkind::allTypes()) {
        auto* chip = new DocumentChip(doccolors::typeIcon(type), doccolors::typeLabel(type), doccolors::typeColor(type),
                                      DocumentChip::Kind::Selectable);
        // A chip starts ticked when the caller's list already holds its type.
        chip->setChosen(types_.contains(type));
        connect(chip, &DocumentChip::toggled, this, [this, type](bool on) {
            // Removing before appending keeps each type at most once and puts a newly ticked one
            // at the end; unticking only removes it.
            types_.removeAll(type);
            if (on) types_ << type;
        });
        typeLine->addItem(chip);
    }
    column->addWidget(typeLine);

    column->addWidget(heading(tr3("Statut", "Status", "الحالة"), body));
    auto* statusLine = new WrapLine(body);
    statusLine->setObjectName(QStringLiteral("statusChips"));
    for (const DocumentStatus status : documentkind::allStatuses()) {
        auto* chip = new DocumentChip(doccolors::statusIcon(status), doccolors::statusLabel(status),
                                      doccolors::statusColor(status), DocumentChip::Kind::Selectable);
        chip->setChosen(statuses_.contains(status));
        connect(chip, &DocumentChip::toggled, this, [this, status](bool on) {
            statuses_.removeAll(status);
            if (on) statuses_ << status;
        });
        statusLine->addItem(chip);
    }
    column->addWidget(statusLine);

    column->addWidget(heading(tr3("Plage de dates", "Date Range", "نطاق تاريخ"), body));
    auto* dates = new QHBoxLayout;
    startButton_ = new QPushButton(body);
    startButton_->setObjectName(QStringLiteral("startDateButton"));
    endButton_ = new QPushButton(body);
    endButton_->setObjectName(QStringLiteral("endDateButton"));
    for (QPushButton* b : {startButton_, endButton_}) {
        b->setIcon(ui::icon(ui::Icon::calendar, doccolors::kSlate, 18));
        dates->addWidget(b, 1);
    }
    // A cancelled picker yields no day, so the date stays as it was.
    connect(startButton_, &QPushButton::clicked, this, [this] {
        if (const auto day = askDay(start_)) pickStart(*day);
    });
    connect(endButton_, &QPushButton::clicked, this, [this] {
        if (const auto day = askDay(end_)) pickEnd(*day);
    });
    column->addLayout(dates);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // Runs once both buttons exist, to give them their first texts: the date, or the start or end
    // placeholder.
    refreshDates();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clearAll = new QPushButton(tr3("Tout effacer", "Clear All", "مسح الكل"), this);
    clearAll->setObjectName(QStringLiteral("clearAllButton"));
    clearAll->setFlat(true);
    // Empties the caller's criteria before closing, so the caller sees a cleared state together
    // with the ClearedAll result.
    connect(clearAll, &QPushButton::clicked, this, [this] {
        types_.clear();
        statuses_.clear();
        start_.reset();
        end_.reset();
        done(ClearedAll);
    });
    auto* apply = new QPushButton(tr3("Appliquer", "Apply", "تطبيق"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setStyleSheet(filledTeal());
    // Nothing is copied here; the choices are already in the caller's variables and Applied only
    // marks them to be used.
    connect(apply, &QPushButton::clicked, this, [this] { done(Applied); });
    buttons->addWidget(clearAll);
    buttons->addWidget(apply);
    outer->addLayout(buttons);
    resize(560, 560);
}

QString AdvancedFiltersDialog::dateButtonText(const std::optional<QDateTime>& date, bool start)
{
    // A set date wins over the placeholder; the flag only picks between the start and end
    // placeholders.
    if (date) return docdates::longDate(*date);
    return start ? tr3("Date de début", "Start date", "تاريخ البداية") : tr3("Date de fin", "End date", "تاريخ النهاية");
}

void AdvancedFiltersDialog::refreshDates()
{
    startButton_->setText(dateButtonText(start_, true));
    endButton_->setText(dateButtonText(end_, false));
}

void AdvancedFiltersDialog::pickStart(const QDate& day)
{
    // The time is pinned to midnight, so each end of the range carries only the picked day.
    start_ = QDateTime(day, QTime(0, 0));
    refreshDates();
}

void AdvancedFiltersDialog::pickEnd(const QDate& day)
{
    end_ = QDateTime(day, QTime(0, 0));
    refreshDates();
}

std::optional<QDate> AdvancedFiltersDialog::askDay(const std::optional<QDateTime>& current)
{
    // A stack-owned picker run with exec(), so it blocks until closed and is destroyed on return;
    // the calendar and button box are its children.
    QDialog picker(this);
    picker.setObjectName(QStringLiteral("datePicker"));
    auto* layout = new QVBoxLayout(&picker);
    auto* calendar = new QCalendarWidget(&picker);
    calendar->setLocale(docdates::locale());
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    // Opens on the current filter day, or on today when none is set.
    calendar->setSelectedDate(current ? current->date() : QDate::currentDate());
    layout->addWidget(calendar);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &picker);
    connect(box, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
    // Activating a day (double click or Enter) accepts at once, the same as pressing OK.
    connect(calendar, &QCalendarWidget::activated, &picker, &QDialog::accept);
    layout->addWidget(box);
    // Any close other than accept, Escape included, gives no day.
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

DocumentTypeChoiceDialog::DocumentTypeChoiceDialog(Purpose purpose, QWidget* parent) : QDialog(parent)
{
    // Bulk mode drops the add icon, the close button and the row arrows, and uses its own object
    // name and title.
    const bool bulk = purpose == Purpose::BulkConversion;
    setObjectName(bulk ? QStringLiteral("bulkConversionDialog") : QStringLiteral("newDocumentSheet"));
    setWindowTitle(bulk ? tr3("Conversion groupée des documents", "Bulk convert documents", "تحويل المستندات دفعة واحدة")
                        : tr3("Sélectionner le type de document", "Select document type", "اختر نوع المستند"));
    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    if (!bulk) {
        auto* icon = new QLabel(this);
        icon->setPixmap(ui::pixmap(ui::Icon::add, doccolors::kTeal, 22));
        header->addWidget(icon);
    }
    header->addWidget(heading(windowTitle(), this), 1);
    if (!bulk) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setText(QStringLiteral("✕"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, &QDialog::reject);
        header->addWidget(close);
    }
    outer->addLayout(header);
    // Read once before the loop and handed to every row's arrow pixmap.
    const bool rtl = AppLocalizations::of().isRightToLeft();
    for (const DocumentType type : documentkind::allTypes()) {
        auto* entry = new QPushButton(this);
        // Rows are named "type_" plus the kind's value name, so each one can be found by name.
        entry->setObjectName(QStringLiteral("type_") + documentkind::valueName(type));
        entry->setFlat(true);
        entry->setCursor(Qt::PointingHandCursor);
        // The layout is set on the button itself, so the icon box, label and arrow draw inside the
        // clickable row.
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(8, 4, 8, 4);
        auto* box = new QLabel(entry);
        box->setFixedSize(36, 36);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(ui::pixmap(doccolors::typeIcon(type), doccolors::typeColor(type), 20));
        // The square behind the glyph is the kind's colour tinted at 10 percent.
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                               .arg(cssColor(doccolors::tinted(doccolors::typeColor(type), 0.10))));
        row->addWidget(box);
        row->addWidget(new QLabel(doccolors::typeLabel(type), entry), 1);
        if (!bulk) {
            auto* arrow = new QLabel(entry);
            arrow->setPixmap(ui::pixmap(ui::Icon::arrowForward, doccolors::kSlate, 16, 2.0, rtl));
            row->addWidget(arrow);
        }
        entry->setMinimumHeight(46);
        connect(entry, &QPushButton::clicked, this, [this, type] { choose(type); });
        outer->addWidget(entry);
    }
    setMinimumWidth(420);
}

// Stores the kind before accepting, so chosen() holds it once exec() returns; a rejection leaves
// it empty.
void DocumentTypeChoiceDialog::choose(DocumentType type)
{
    chosen_ = type;
    accept();
}
