/*
 * Builds the invoice settings page. It has cards of labelled fields for company, tax, contact,
 * receipt-margin and archive settings, a wilaya dropdown, a grouping switch, a collapsible
 * sample-invoice preview and a save button. Each text field is registered under its draft key in
 * fields_. Edits, wilaya choices, switch toggles, folder picks and save clicks are only sent out
 * as signals; the widget never changes the draft itself. setDraft copies a draft in, fills the
 * fields and controls from it and rebuilds the preview, whose strings InvoicePreview::from works
 * out from that draft, with placeholders for empty values.
 */
#include "features/settings/widgets/facture_settings.h"

#include "core/l10n/app_localizations.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/theme/app_theme.h"

#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

using namespace settingsui;

namespace {

// Formats a DZD amount with no decimals when it is within 1e-9 of a whole number, otherwise with
// two. 2000 gives "2000 DZD" and 1234.5 gives "1234.50 DZD".
QString amount(double value)
{
    const bool whole = std::abs(value - std::round(value)) < 1e-9;
    return QString::number(value, 'f', whole ? 0 : 2) + QStringLiteral(" DZD");
}

// Makes a label styled only by inline colour, size and weight, with no background or border. The
// shared object name previewText is what previewTexts() searches for, so labels made with it
// inside the preview box, table cells included, are reported there.
QLabel* plain(const QString& text, int px, int weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("previewText"));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
                         .arg(cssColor(color))
                         .arg(px)
                         .arg(weight));
    return l;
}

// A frame that calls onClick on a left-button release. Other buttons, or an unset callback, do
// nothing. It serves as the preview card's clickable header.
class ClickHeader : public QFrame
{
public:
    using QFrame::QFrame;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && onClick) onClick();
    }
};

}  // namespace

// The 58 wilaya names, built once. Position i appears as number i + 1 in the dropdown.
const QStringList& wilayaNames()
{
    static const QStringList names = {
        "Adrar", "Chlef", "Laghouat", "Oum El Bouaghi", "Batna", "Béjaïa", "Biskra", "Béchar", "Blida", "Bouira",
        "Tamanrasset", "Tébessa", "Tlemcen", "Tiaret", "Tizi Ouzou", "Alger", "Djelfa", "Jijel", "Sétif", "Saïda",
        "Skikda", "Sidi Bel Abbès", "Annaba", "Guelma", "Constantine", "Médéa", "Mostaganem", "M'Sila", "Mascara",
        "Ouargla", "Oran", "El Bayadh", "Illizi", "Bordj Bou Arréridj", "Boumerdès", "El Tarf", "Tindouf", "Tissemsilt",
        "El Oued", "Khenchela", "Souk Ahras", "Tipaza", "Mila", "Aïn Defla", "Naâma", "Aïn Témouchent", "Ghardaïa",
        "Relizane", "Timimoun", "Bordj Badji Mokhtar", "Ouled Djellal", "Béni Abbès", "In Salah", "In Guezzam",
        "Touggourt", "Djanet", "El M'Ghair", "El Meniaa"};
    return names;
}

// Fills the preview strings from the draft. An empty company name, NIF, NIS, country, VAT rate or
// thanks message falls back to a placeholder, while an empty address stays empty and is left out
// of the preview. The VAT rate text is parsed by settingsconv::vat. A rate it rejects counts as 0
// in the amounts, but the original text still shows in the VAT label.
InvoicePreview InvoicePreview::from(const SettingsDraft& d)
{
    InvoicePreview p;
    p.companyName = d.raisonSociale.isEmpty() ? QStringLiteral("—") : d.raisonSociale;
    p.address = d.address;
    p.nif = d.nif.isEmpty() ? QStringLiteral("00000000000") : d.nif;
    p.nis = d.nis.isEmpty() ? QStringLiteral("00000000000") : d.nis;
    // The wilaya, even when empty, then a comma and the country or "Algeria". An empty wilaya
    // gives ", Algeria".
    p.townLine = d.wilaya + QStringLiteral(", ") + (d.pays.isEmpty() ? QStringLiteral("Algeria") : d.pays);
    p.vatRate = d.tvaFacture.isEmpty() ? QStringLiteral("19") : d.tvaFacture;
    // The two sample lines: 2 x 1000 and 3 x 2000.
    double subtotal = 0;
    // i = 0 adds 1 × 1000 × 2 = 2000 and i = 1 adds 2 × 1000 × 3 = 6000, so the subtotal is 8000.
    // At the default 19 the VAT is 1520 and the total 9520, matching the two table rows that
    // rebuildPreview draws.
    for (int i = 0; i < 2; ++i) subtotal += (i + 1) * 1000.0 * (i + 2);
    const double rate = settingsconv::vat(p.vatRate).value_or(0);
    const double vat = subtotal * rate / 100.0;
    p.subtotal = QStringLiteral("Subtotal: ") + amount(subtotal);
    p.vat = QStringLiteral("VAT (") + p.vatRate + QStringLiteral("%): ") + amount(vat);
    p.total = QStringLiteral("Total: ") + amount(subtotal + vat);
    p.thanks = d.thanksFacture.isEmpty() ? QStringLiteral("Thank you for your business!") : d.thanksFacture;
    return p;
}

// Folder dialog hook: a function-local static returned by reference so it can be replaced. It
// takes a parent, a title and a start folder and returns the chosen path, or empty when cancelled.
std::function<QString(QWidget*, const QString&, const QString&)>& FactureSettings::folderChooser()
{
    static std::function<QString(QWidget*, const QString&, const QString&)> chooser =
        [](QWidget* parent, const QString& title, const QString& start) {
            return QFileDialog::getExistingDirectory(parent, title, start);
        };
    return chooser;
}

// The page lives in a scroll page. settingsScrollPage returns its inner column through the
// out-pointer, so column is set before the header is added to it.
FactureSettings::FactureSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("factureSettings"));
    const bool dark = isDark();
    const QColor accent = QColor(0xFF10B981);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(settingsScrollPage(this, &column, QStringLiteral("factureScroll")));
    column->addWidget(new SettingsPageHeader(
        ui::Icon::receipt, accent, tr3(QStringLiteral("Section Facture"), QStringLiteral("Facture Section"), QStringLiteral("قسم الفاتورة")),
        QStringLiteral("Configure your invoice and receipt settings for professional document generation."), dark, this));

    // makeField creates a field named after its key plus "Field" and registers it in fields_ under
    // the key that setDraft reads with textOf. Every edit is re-sent with that key. Using the same
    // key twice would replace the earlier entry in the map.
    auto makeField = [this](QWidget* owner, const QString& name, const QString& label, ui::Icon icon, int lines = 1,
                            SettingsTextField::Input input = SettingsTextField::Input::Text, const QString& suffix = QString(),
                            bool readOnly = false) {
        auto* f = new SettingsTextField(label, icon, lines, input, suffix, readOnly, owner);
        f->setObjectName(name + QStringLiteral("Field"));
        fields_.insert(name, f);
        connect(f, &SettingsTextField::textEdited, this, [this, name](const QString& t) { emit textEdited(name, t); });
        return f;
    };
    // card adds a SettingsCard with a section header to the column and returns, through body, the
    // inner layout that the following fields go into. body is reassigned for each card.
    auto card = [&](ui::Icon icon, const QColor& color, const QString& title, QVBoxLayout** body) {
        auto* c = new SettingsCard(dark, this);
        c->body()->setContentsMargins(0, 0, 0, 16);
        c->body()->addWidget(new SettingsSectionHeader(icon, color, title, c));
        auto* inner = new QVBoxLayout;
        inner->setContentsMargins(16, 4, 16, 0);
        inner->setSpacing(12);
        c->body()->addLayout(inner);
        *body = inner;
        column->addWidget(c);
        return c;
    };
    // pair puts two widgets side by side with equal stretch in one row of the given body.
    auto pair = [](QVBoxLayout* body, QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        body->addLayout(row);
    };

    QVBoxLayout* body = nullptr;
    QWidget* company = card(ui::Icon::factory, QColor(0xFF3B82F6), QStringLiteral("Company Information"), &body);
    body->addWidget(makeField(company, "raisonSociale",
                              tr3("Raison sociale", "Corporate name (raison sociale)", "الاسم القانوني (الشركة)"), ui::Icon::factory));
    pair(body, makeField(company, "articleNumber", tr3("N° d'article", "Article N°", "رقم المادة"), ui::Icon::receipt),
         makeField(company, "tradeRegisterNumber", tr3("N° du registre de commerce", "Trade register N° (RC)", "رقم السجل التجاري"),
                   ui::Icon::receipt));
    body->addWidget(makeField(company, "artisanCardNumber",
                              tr3("N° de la carte d'artisan", "Artisan card N°", "رقم بطاقة الحرفي"), ui::Icon::handyman));
    body->addWidget(makeField(company, "activityNature", tr3("Nature de l'activité", "Nature of activity", "طبيعة النشاط"),
                              ui::Icon::category, 2));
    body->addWidget(makeField(company, "address",
                              tr3("Adresse de l'établissement ou de l'entreprise", "Establishment / company address",
                                  "عنوان المنشأة أو المؤسسة"),
                              ui::Icon::storefront, 2));
    // Each option pairs a numbered label such as "16 - Alger" with the bare name as its value, so
    // the value matches the draft's wilaya text.
    QList<QPair<QString, QVariant>> wilayas;
    for (int i = 0; i < wilayaNames().size(); ++i)
        wilayas.append({QStringLiteral("%1 - %2").arg(i + 1).arg(wilayaNames()[i]), wilayaNames()[i]});
    wilaya_ = new SettingsDropdownField(tr3("Wilaya", "Wilaya", "الولاية"), ui::Icon::flag, wilayas, QVariant(), company);
    wilaya_->setObjectName(QStringLiteral("wilayaField"));
    // An invalid value (no choice) is sent out as an empty string.
    connect(wilaya_, &SettingsDropdownField::valueChosen, this,
            [this](const QVariant& v) { emit wilayaChanged(v.isValid() ? v.toString() : QString()); });
    pair(body, makeField(company, "codePostal", tr3("Code postal", "Postal Code", "الرمز البريدي"), ui::Icon::email, 1,
                         SettingsTextField::Input::Number),
         wilaya_);
    body->addWidget(makeField(company, "pays", tr3("Pays", "Country", "البلد"), ui::Icon::flag));
    body->addWidget(makeField(company, "ccpCcb", tr3("CCP ou CCB N°", "CCP or CCB N°", "رقم CCP أو CCB"), ui::Icon::money));
    body->addWidget(makeField(company, "employeeCount",
                              tr3("Nombre de personnes employées", "Number of employees", "عدد الأشخاص الموظفين"),
                              ui::Icon::people, 1, SettingsTextField::Input::Number));

    QWidget* tax = card(ui::Icon::money, QColor(0xFFF59E0B), QStringLiteral("Tax Information"), &body);
    pair(body, makeField(tax, "nis", tr3("NIS", "NIS", "رقم التعريف الإحصائي"), ui::Icon::receipt, 1, SettingsTextField::Input::Number),
         makeField(tax, "nif", tr3("NIF", "NIF", "رقم التعريف الضريبي"), ui::Icon::receipt, 1, SettingsTextField::Input::Number));
    body->addWidget(makeField(tax, "tvaFacture", tr3("TVA Facture", "Invoice VAT", "ضريبة القيمة المضافة للفاتورة"),
                              ui::Icon::payments, 1, SettingsTextField::Input::Decimal, QStringLiteral("%")));

    QWidget* contact = card(ui::Icon::email, QColor(0xFF8B5CF6), QStringLiteral("Contact & Messages"), &body);
    body->addWidget(makeField(contact, "emailEntreprise", tr3("Email de l'entreprise", "Company Email", "بريد الشركة"),
                              ui::Icon::email, 1, SettingsTextField::Input::Email));
    body->addWidget(makeField(contact, "thanksReceipt",
                              tr3("Message de remerciement reçu", "Thanks Receipt", "رسالة شكر الإيصال"), ui::Icon::receipt, 2));
    body->addWidget(makeField(contact, "thanksFacture",
                              tr3("Message de remerciement facture", "Thanks Facture", "رسالة شكر الفاتورة"), ui::Icon::receipt, 3));

    QWidget* margins = card(ui::Icon::layers, QColor(0xFF0EA5E9), tr3("Marges du reçu", "Receipt margins", "هوامش الإيصال"), &body);
    auto* hint = plain(tr3("Valeur en points (0–80). Défaut : 8", "Value in points (0–80). Default: 8",
                           "القيمة بالنقاط (0–80). الافتراضي: 8"),
                       12, 400, mutedText(), margins);
    body->addWidget(hint);
    pair(body, makeField(margins, "receiptMarginTop", tr3("Marge haut", "Top margin", "الهامش العلوي"), ui::Icon::arrowForward, 1,
                         SettingsTextField::Input::Decimal),
         makeField(margins, "receiptMarginBottom", tr3("Marge bas", "Bottom margin", "الهامش السفلي"), ui::Icon::arrowForward, 1,
                   SettingsTextField::Input::Decimal));
    pair(body, makeField(margins, "receiptMarginLeft", tr3("Marge gauche", "Left margin", "الهامش الأيسر"), ui::Icon::arrowBack, 1,
                         SettingsTextField::Input::Decimal),
         makeField(margins, "receiptMarginRight", tr3("Marge droite", "Right margin", "الهامش الأيمن"), ui::Icon::arrowForward, 1,
                   SettingsTextField::Input::Decimal));

    QWidget* archive = card(ui::Icon::box, QColor(0xFF64748B), QStringLiteral("PDF Archive"), &body);
    auto* rootRow = new QHBoxLayout;
    // archiveRoot is read-only and changes only through Choose. chooseFolder emits the picked path
    // instead of writing the field, so the new path appears after the next setDraft.
    rootRow->addWidget(makeField(archive, "archiveRoot", QStringLiteral("Archive root folder"), ui::Icon::box, 1,
                                 SettingsTextField::Input::Text, QString(), true),
                       1);
    QAbstractButton* choose = settingsFilledButton(ui::Icon::box, QStringLiteral("Choose"), AppTheme::current().primary, archive);
    choose->setObjectName(QStringLiteral("chooseArchiveButton"));
    connect(choose, &QAbstractButton::clicked, this, &FactureSettings::chooseFolder);
    rootRow->addWidget(choose);
    body->addLayout(rootRow);
    partyFirst_ = new SettingsSwitchTile(ui::Icon::layers, AppTheme::current().primary,
                                         QStringLiteral("Group by client/fournisseur first"), QString(), false, archive);
    partyFirst_->setObjectName(QStringLiteral("partyFirstTile"));
    // The last QLabel found under the tile is kept as the subtitle label, and setDraft rewrites
    // its text.
    partyFirstSub_ = partyFirst_->findChildren<QLabel*>().last();
    connect(partyFirst_, &SettingsSwitchTile::toggled, this, &FactureSettings::partyFirstChanged);
    body->addWidget(partyFirst_);

    auto* previewCard = new SettingsCard(dark, this);
    auto* header = new ClickHeader(previewCard);
    header->setObjectName(QStringLiteral("previewHeader"));
    header->setCursor(Qt::PointingHandCursor);
    // Clicking the header flips previewOpen_ through setPreviewOpen.
    header->onClick = [this] { setPreviewOpen(!previewOpen_); };
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new SettingsSectionIcon(ui::Icon::visibility, accent, 32, header));
    headerRow->addWidget(plain(QStringLiteral("Invoice Preview"), 15, 700, textColor(), header), 1);
    chevron_ = new QLabel(header);
    headerRow->addWidget(chevron_);
    previewCard->body()->addWidget(header);
    previewBox_ = new QFrame(previewCard);
    previewBox_->setObjectName(QStringLiteral("invoicePreview"));
    previewBox_->setStyleSheet(QStringLiteral("QFrame#invoicePreview { background: white; border: 1px solid #E2E8F0; border-radius: 10px; }"));
    previewLayout_ = new QVBoxLayout(previewBox_);
    previewLayout_->setContentsMargins(20, 18, 20, 18);
    previewCard->body()->addWidget(previewBox_);
    column->addWidget(previewCard);

    auto* save = new SettingsSaveButton(QStringLiteral("Save Invoice Settings"), accent, this);
    save->setObjectName(QStringLiteral("saveFactureButton"));
    connect(save, &QAbstractButton::clicked, this, &FactureSettings::saveRequested);
    column->addWidget(save);
    column->addStretch();
    // Starts collapsed. This also sets the chevron and hides the box, and the rebuild that follows
    // only clears.
    setPreviewOpen(false);
}

// Keeps a copy for the preview and fills every registered field by its key. An empty wilaya, or
// one not in the list, clears the dropdown. The switch is set only when its state differs from the
// draft.
void FactureSettings::setDraft(const SettingsDraft& d)
{
    draft_ = d;
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) it.value()->setText(d.textOf(it.key()));
    wilaya_->setValue(d.wilaya.isEmpty() || !wilayaNames().contains(d.wilaya) ? QVariant() : QVariant(d.wilaya));
    if (partyFirst_->toggle()->isChecked() != d.documentArchivePartyFirst)
        partyFirst_->toggle()->setChecked(d.documentArchivePartyFirst);
    // The subtitle shows the archive folder order for the chosen grouping.
    partyFirstSub_->setText(d.documentArchivePartyFirst ? QStringLiteral("Entree/Sortie > Client/Fournisseur > Document type")
                                                        : QStringLiteral("Entree/Sortie > Document type > Client/Fournisseur"));
    rebuildPreview();
}

QString FactureSettings::partyFirstSubtitle() const
{
    return partyFirstSub_->text();
}

// Stores the state, sets the chevron and the box visibility, then rebuilds, so a closed preview
// holds no fresh labels.
void FactureSettings::setPreviewOpen(bool open)
{
    previewOpen_ = open;
    chevron_->setText(open ? QStringLiteral("▲") : QStringLiteral("▼"));
    previewBox_->setVisible(open);
    rebuildPreview();
}

// Texts of the previewText labels under the preview box, in findChildren order. Labels removed by
// rebuildPreview through deleteLater are still counted until the event loop deletes them.
QStringList FactureSettings::previewTexts() const
{
    QStringList out;
    for (const QLabel* l : previewBox_->findChildren<QLabel*>(QStringLiteral("previewText"))) out << l->text();
    return out;
}

// Empties the preview layout: widgets held directly, and widgets inside its direct sub-layouts,
// are deleted later, and each layout item taken out is deleted.
void FactureSettings::rebuildPreview()
{
    while (QLayoutItem* item = previewLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) w->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    // While the preview is closed nothing is built, so setDraft only updates draft_ until the
    // preview opens.
    if (!previewOpen_) return;
    // Uses draft_, so the preview reflects the draft passed to the last setDraft.
    const InvoicePreview p = InvoicePreview::from(draft_);
    const QColor ink(0xFF0F172A), muted(0xFF64748B);
    auto* head = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    who->addWidget(plain(QStringLiteral("Invoice Company Legal Name"), 11, 400, muted, previewBox_));
    who->addWidget(plain(p.companyName, 20, 700, ink, previewBox_));
    if (!p.address.isEmpty()) who->addWidget(plain(p.address, 12, 400, muted, previewBox_));
    head->addLayout(who, 1);
    head->addWidget(plain(QStringLiteral("INVOICE"), 18, 800, QColor(0xFF10B981), previewBox_), 0, Qt::AlignTop);
    previewLayout_->addLayout(head);
    auto ids = new QHBoxLayout;
    // NIF and NIS side by side, each a small label over its value.
    for (const auto& [label, value] : {std::pair{QStringLiteral("NIF:"), p.nif}, std::pair{QStringLiteral("NIS:"), p.nis}}) {
        auto* c = new QVBoxLayout;
        c->addWidget(plain(label, 11, 600, muted, previewBox_));
        c->addWidget(plain(value, 13, 400, ink, previewBox_));
        ids->addLayout(c, 1);
    }
    previewLayout_->addLayout(ids);
    auto* town = new QVBoxLayout;
    town->addWidget(plain(QStringLiteral("Address:"), 11, 600, muted, previewBox_));
    town->addWidget(plain(p.townLine, 13, 400, ink, previewBox_));
    previewLayout_->addLayout(town);
    auto* dates = new QHBoxLayout;
    auto* dateCol = new QVBoxLayout;
    dateCol->addWidget(plain(QStringLiteral("Date:"), 11, 600, muted, previewBox_));
    // Today's date in yyyy-MM-dd form. The invoice number beside it is a fixed sample text.
    dateCol->addWidget(plain(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), 13, 400, ink, previewBox_));
    dates->addLayout(dateCol, 1);
    auto* numCol = new QVBoxLayout;
    numCol->addWidget(plain(QStringLiteral("Invoice #:"), 11, 600, muted, previewBox_), 0, Qt::AlignRight);
    numCol->addWidget(plain(QStringLiteral("INV-2025-0001"), 13, 400, ink, previewBox_), 0, Qt::AlignRight);
    dates->addLayout(numCol);
    previewLayout_->addLayout(dates);
    // Sample table: a shaded header row, then two product rows whose price, quantity and line
    // total are the numbers InvoicePreview::from adds up, so the totals below agree with them.
    // Numeric columns are right-aligned, and the columns stretch 3:1:2:2.
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(8);
    const QStringList heads = {QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Total")};
    for (int c = 0; c < 4; ++c) {
        QLabel* h = plain(heads[c], 12, 700, ink, previewBox_);
        // Appending to the label's own style sheet keeps the colour, size and weight set by plain.
        h->setStyleSheet(h->styleSheet() + QStringLiteral(" background: #F1F5F9; padding: 6px;"));
        if (c > 0) h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(h, 0, c);
    }
    for (int i = 0; i < 2; ++i) {
        const QStringList cells = {QStringLiteral("Sample Product %1").arg(i + 1), QString::number(i + 2),
                                   amount((i + 1) * 1000.0), amount((i + 1) * 1000.0 * (i + 2))};
        for (int c = 0; c < 4; ++c) {
            QLabel* cell = plain(cells[c], 12, 400, ink, previewBox_);
            // Only the second product row gets the light background, giving alternating row
            // shades.
            cell->setStyleSheet(cell->styleSheet() + (i == 1 ? QStringLiteral(" background: #F8FAFC; padding: 6px;")
                                                             : QStringLiteral(" padding: 6px;")));
            if (c > 0) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->addWidget(cell, i + 1, c);
        }
    }
    table->setColumnStretch(0, 3);
    table->setColumnStretch(1, 1);
    table->setColumnStretch(2, 2);
    table->setColumnStretch(3, 2);
    previewLayout_->addLayout(table);
    // Subtotal and VAT lines are right-aligned at 12 px, then the total at 14 px bold, with the
    // thanks message centred in italics below.
    for (const QString& line : {p.subtotal, p.vat}) previewLayout_->addWidget(plain(line, 12, 400, ink, previewBox_), 0, Qt::AlignRight);
    previewLayout_->addWidget(plain(p.total, 14, 700, ink, previewBox_), 0, Qt::AlignRight);
    QLabel* thanks = plain(p.thanks, 12, 400, muted, previewBox_);
    thanks->setStyleSheet(thanks->styleSheet() + QStringLiteral(" font-style: italic;"));
    previewLayout_->addWidget(thanks, 0, Qt::AlignHCenter);
}

void FactureSettings::chooseFolder()
{
    // Opens the dialog at the archive root field's current text, trimmed, which depends on the
    // archiveRoot field registered in the constructor. A cancelled dialog returns empty, and then
    // nothing is emitted.
    const QString current = fields_.value(QStringLiteral("archiveRoot"))->text().trimmed();
    const QString chosen = folderChooser()(this, QStringLiteral("Select archive folder"), current);
    if (!chosen.isEmpty()) emit archiveRootPicked(chosen);
}
