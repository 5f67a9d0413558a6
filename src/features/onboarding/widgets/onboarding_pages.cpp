/*
 * Builds the six pages of the onboarding wizard on a shared scrolling base: welcome with feature
 * switches, store identity and contact, location, fiscal identifiers, invoice settings, and a
 * review. The pages only display data and emit requests. The wizard fills them through
 * setFeatures, setLogo, setPhones, setWilayas, setSelection and setReview, and the entry widgets
 * are kept in members such as name, email or tva. Picking a logo, adding or removing a phone,
 * choosing a wilaya or commune, and flipping a feature all leave the change to the receiver, which
 * shows the result by calling the matching setter.
 */
#include "features/onboarding/widgets/onboarding_pages.h"

#include "features/onboarding/widgets/feature_toggle_tile.h"
#include "features/onboarding/widgets/onboarding_style.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace OnboardingStyle;

namespace {

// Empty review values show an em dash, so a blank optional field is visible as blank.
QString textOrDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Returns a square of size by size pixels, or a null pixmap when the path is empty or the file
// cannot be read as an image. Auto-transform applies the orientation stored in the file, so
// rotated photos appear upright.
QPixmap loadImage(const QString& path, int size)
{
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Expanding scale covers the whole square, and copy crops from the top-left. A 200 by 100
    // image at size 84 scales to 168 by 84 and keeps its left 84 by 84.
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                  .copy(0, 0, size, size));
}

// Thin horizontal rule in the mid colour, used between the review sections.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("QFrame { color: palette(mid); }"));
    return line;
}

QString comboStyle()
{
    return QStringLiteral("QComboBox { background: palette(alternate-base); border: 1px solid palette(mid); "
                          "border-radius: 8px; padding: 7px 10px; } QComboBox:focus { border: 1px solid #1D9E75; } "
                          "QComboBox::drop-down { border: none; width: 26px; }");
}

// Puts a bold icon-and-label caption over the combo, and the buddy link points the caption's
// mnemonic at the combo. Once the layout adopts it, the returned box is the combo's parent, which
// setWilayas relies on to hide the whole block.
QWidget* comboBox(const QString& label, const QString& icon, QComboBox* combo)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new QLabel(icon + QStringLiteral("  ") + label);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setBuddy(combo);
    column->addWidget(title);
    column->addWidget(combo);
    return box;
}

QComboBox* dropDown(const QString& hint, const QString& name)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    // The placeholder shows while the current index is -1, which is how setWilayas and
    // setSelection present no choice.
    combo->setPlaceholderText(hint);
    combo->setStyleSheet(comboStyle());
    // A dedicated list view is installed so the height cap below applies to the popup's view.
    auto* view = new QListView(combo);
    combo->setView(view);
    // The open list is at most 320 units high.
    view->setMaximumHeight(320);
    // Rows shown is 320 divided by the font's line height plus 8; a 16-pixel line gives 320 / 24 =
    // 13 rows. Both qMax calls keep the divisor and the result at least 1.
    combo->setMaxVisibleItems(qMax(1, 320 / qMax(1, combo->fontMetrics().height() + 8)));
    return combo;
}

}  // namespace

// Every page adds its content to column_, reached through column(). column_ lives in an inner
// widget capped at 760 pixels wide, inside a frameless scroll area whose horizontal bar is off, so
// tall pages scroll only vertically.
OnboardingPage::OnboardingPage(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* centred = new QHBoxLayout(content);
    centred->setContentsMargins(32, 26, 32, 26);
    auto* inner = new QWidget;
    inner->setMaximumWidth(760);
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    centred->addWidget(inner, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

// ---------------------------------------------------------------------------

WelcomePage::WelcomePage(QWidget* parent) : OnboardingPage(parent)
{
    setObjectName(QStringLiteral("welcomePage"));
    column()->addWidget(pageHeader(QStringLiteral("⚙"), QStringLiteral("Welcome to Quillmark"),
                                   QStringLiteral("Choose the features your store needs. You can change these anytime in Settings.")));
    // notice hands back its text label through count_, left empty here; setFeatures writes the
    // count into it.
    column()->addWidget(notice(QStringLiteral("✓"), QString(), accent(), &count_));
    count_->setObjectName(QStringLiteral("featureCountLabel"));

    QVBoxLayout* content = nullptr;
    // card returns the framed widget and hands back its inner layout through content, which the
    // following lines fill.
    column()->addWidget(card(&content));
    content->addWidget(sectionLabel(QStringLiteral("Optional modules")));
    content->setSpacing(2);
    const QList<OnboardingFeatureItem>& all = features();
    for (int i = 0; i < all.size(); ++i) {
        // The last tile is marked so it draws no separator below itself.
        auto* tile = new FeatureToggleTile(all.at(i), i == all.size() - 1);
        // A tile's click is forwarded as featureToggled without moving the tile; it moves only
        // when setFeatures is called again.
        connect(tile, &FeatureToggleTile::toggled, this, &WelcomePage::featureToggled);
        tiles_ << tile;
        content->addWidget(tile);
    }
    column()->addWidget(notice(QStringLiteral("☀"),
                               QStringLiteral("Disabling a feature hides it from the navigation — it doesn't delete "
                                              "any data. You can re-enable it at any time from Settings → Store Features."),
                               mutedText(this)));
    column()->addStretch(1);
}

void WelcomePage::setFeatures(const QMap<QString, bool>& features)
{
    // A key missing from the map counts as off. The plural follows the number enabled: 1 reads "1
    // feature enabled", while 0 or 2 read "features".
    int enabled = 0;
    for (FeatureToggleTile* tile : tiles_) {
        const bool on = features.value(tile->item().key, false);
        tile->setValue(on);
        if (on) ++enabled;
    }
    count_->setText(QStringLiteral("%1 feature%2 enabled. The rest are always available: products, inventory, "
                                   "clients, suppliers, analytics.")
                        .arg(enabled)
                        .arg(enabled == 1 ? QString() : QStringLiteral("s")));
}

// Linear search by feature key; returns nullptr when no tile has that key.
FeatureToggleTile* WelcomePage::tile(const QString& key) const
{
    for (FeatureToggleTile* t : tiles_)
        if (t->item().key == key) return t;
    return nullptr;
}

// ---------------------------------------------------------------------------

StoreInfoPage::StoreInfoPage(QWidget* parent) : OnboardingPage(parent)
{
    setObjectName(QStringLiteral("storeInfoPage"));
    column()->addWidget(pageHeader(QStringLiteral("⌂"), QStringLiteral("Store Information"),
                                   QStringLiteral("Enter your store identity — appears on all invoices and receipts.")));

    QVBoxLayout* identity = nullptr;
    column()->addWidget(card(&identity));
    identity->addWidget(sectionLabel(QStringLiteral("Identity")));
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(16);
    logoBox = new QPushButton;
    logoBox->setObjectName(QStringLiteral("logoBox"));
    logoBox->setFixedSize(88, 88);
    logoBox->setIconSize(QSize(84, 84));
    logoBox->setCursor(Qt::PointingHandCursor);
    // The logo box and the button below it both emit pickLogoRequested; the page opens no file
    // picker itself.
    connect(logoBox, &QPushButton::clicked, this, &StoreInfoPage::pickLogoRequested);
    logoRow->addWidget(logoBox);
    auto* logoTexts = new QVBoxLayout;
    logoTexts->setSpacing(4);
    auto* logoTitle = new QLabel(QStringLiteral("Store logo"));
    QFont logoFont = logoTitle->font();
    logoFont.setWeight(QFont::DemiBold);
    logoTitle->setFont(logoFont);
    auto* logoHint = new QLabel(QStringLiteral("PNG or JPG · Printed on invoices & receipts"));
    QPalette muted = logoHint->palette();
    muted.setColor(QPalette::WindowText, mutedText(logoHint));
    logoHint->setPalette(muted);
    logoButton = new QPushButton;
    logoButton->setObjectName(QStringLiteral("logoButton"));
    logoButton->setStyleSheet(outlinedButtonStyle());
    logoButton->setCursor(Qt::PointingHandCursor);
    connect(logoButton, &QPushButton::clicked, this, &StoreInfoPage::pickLogoRequested);
    logoTexts->addStretch(1);
    logoTexts->addWidget(logoTitle);
    logoTexts->addWidget(logoHint);
    logoTexts->addWidget(logoButton, 0, Qt::AlignLeft);
    logoTexts->addStretch(1);
    logoRow->addLayout(logoTexts, 1);
    identity->addLayout(logoRow);

    // Each textField call gives a captioned box and its edit. The edit is kept in a member, the
    // box goes into the card, and f is reused for every field.
    Field f = textField(QStringLiteral("Store / Business name"), QStringLiteral("e.g. Épicerie Al Baraka"), QStringLiteral("⌂"));
    name = f.edit;
    identity->addWidget(f.box);
    f = textField(QStringLiteral("Raison sociale"), QStringLiteral("Legal registered name"), QStringLiteral("▥"));
    raisonSociale = f.edit;
    identity->addWidget(f.box);
    f = textField(QStringLiteral("Activity / sector"), QStringLiteral("e.g. Commerce, Pharmacie, BTP…"), QStringLiteral("◈"));
    activity = f.edit;
    identity->addWidget(f.box);

    QVBoxLayout* contact = nullptr;
    column()->addWidget(card(&contact));
    contact->addWidget(sectionLabel(QStringLiteral("Contact")));
    f = textField(QStringLiteral("Email address"), QStringLiteral("contact@mystore.dz"), QStringLiteral("✉"), nullptr,
                  Qt::ImhEmailCharactersOnly);
    email = f.edit;
    contact->addWidget(f.box);
    auto* phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(10);
    f = textField(QStringLiteral("Phone number"), QStringLiteral("0550 00 00 00"), QStringLiteral("☎"), nullptr,
                  Qt::ImhDialableCharactersOnly);
    phone = f.edit;
    phoneRow->addWidget(f.box, 1);
    addPhoneButton = new QPushButton(QStringLiteral("+"));
    addPhoneButton->setObjectName(QStringLiteral("addPhoneButton"));
    addPhoneButton->setAccessibleName(QStringLiteral("Add phone"));
    addPhoneButton->setFixedSize(38, 38);
    addPhoneButton->setStyleSheet(primaryButtonStyle() + QStringLiteral("QPushButton { padding: 0; font-size: 18px; }"));
    addPhoneButton->setCursor(Qt::PointingHandCursor);
    // The plus button only emits addPhoneRequested; this page neither reads nor clears the phone
    // field.
    connect(addPhoneButton, &QPushButton::clicked, this, &StoreInfoPage::addPhoneRequested);
    phoneRow->addWidget(addPhoneButton, 0, Qt::AlignBottom);
    contact->addLayout(phoneRow);
    chips_ = new QWidget;
    chipGrid_ = new QGridLayout(chips_);
    chipGrid_->setContentsMargins(0, 0, 0, 0);
    chipGrid_->setHorizontalSpacing(8);
    chipGrid_->setVerticalSpacing(8);
    // The chip grid stays hidden until setPhones receives at least one number.
    chips_->hide();
    contact->addWidget(chips_);
    column()->addStretch(1);

    // Starts in the no-logo look, so the box and the button have text from the outset.
    setLogo(QString());
}

// Has three looks. An empty path gives a dashed mid-colour box with a plus and Upload logo. A path
// that cannot be read gives a cross and a tooltip. A readable file gives the cropped 84-pixel
// image. The green border and Change logo depend only on the path being non-empty, even when the
// image cannot be shown.
void StoreInfoPage::setLogo(const QString& path)
{
    const QPixmap image = loadImage(path, 84);
    const QString border = path.isEmpty() ? QStringLiteral("palette(mid)") : QStringLiteral("#1D9E75");
    logoBox->setStyleSheet(QStringLiteral("QPushButton { background: palette(alternate-base); border: 2px dashed %1; "
                                          "border-radius: 12px; color: palette(window-text); }")
                               .arg(border));
    if (path.isEmpty()) {
        logoBox->setIcon(QIcon());
        logoBox->setText(QStringLiteral("＋\nLogo"));
    } else if (image.isNull()) {
        logoBox->setIcon(QIcon());
        logoBox->setText(QStringLiteral("✖"));
        logoBox->setToolTip(QStringLiteral("The image cannot be shown"));
    } else {
        logoBox->setText(QString());
        logoBox->setIcon(QIcon(image));
    }
    logoButton->setText(path.isEmpty() ? QStringLiteral("⇪  Upload logo") : QStringLiteral("⇪  Change logo"));
}

void StoreInfoPage::setPhones(const QStringList& phones)
{
    // All old chips go first: takeAt(0) returns the next item until none is left, and both the
    // widget and the layout item are deleted.
    while (QLayoutItem* item = chipGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < phones.size(); ++i) {
        const QString number = phones.at(i);
        auto* chip = new QPushButton(number + QStringLiteral("   ✕"));
        chip->setObjectName(QStringLiteral("phoneChip"));
        chip->setAccessibleName(number);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: rgba(29, 158, 117, 0.12); color: palette(window-text); "
                                           "border: 1px solid rgba(29, 158, 117, 0.4); border-radius: 14px; padding: 5px 12px; }"));
        // Each chip captures its own number by value, so a click reports that number; two equal
        // numbers report the same text.
        connect(chip, &QPushButton::clicked, this, [this, number] { emit removePhoneRequested(number); });
        // Three chips per row: five numbers put the first three in row 0 and the other two in row
        // 1. The stretch on column 3 keeps the chips packed to the left.
        chipGrid_->addWidget(chip, i / 3, i % 3, Qt::AlignLeft);
    }
    chipGrid_->setColumnStretch(3, 1);
    // An empty list hides the grid, so no blank gap remains under the phone field.
    chips_->setVisible(!phones.isEmpty());
}

// ---------------------------------------------------------------------------

LocationPage::LocationPage(QWidget* parent) : OnboardingPage(parent)
{
    setObjectName(QStringLiteral("locationPage"));
    column()->addWidget(pageHeader(QStringLiteral("⌖"), QStringLiteral("Store Location"),
                                   QStringLiteral("Select your wilaya and commune. Street address is optional.")));
    QVBoxLayout* address = nullptr;
    column()->addWidget(card(&address));
    address->addWidget(sectionLabel(QStringLiteral("Address")));

    wilayaCombo = dropDown(QStringLiteral("Select wilaya"), QStringLiteral("wilayaCombo"));
    QWidget* wilayaBox = comboBox(QStringLiteral("Wilaya"), QStringLiteral("⌂"), wilayaCombo);
    wilayaBox->setObjectName(QStringLiteral("wilayaBox"));
    // activated fires only on a user's choice, so the setCurrentIndex calls in setSelection do not
    // loop back into wilayaChosen; the same holds for the commune combo.
    connect(wilayaCombo, &QComboBox::activated, this, &LocationPage::wilayaChosen);
    address->addWidget(wilayaBox);
    loading = new QProgressBar;
    loading->setObjectName(QStringLiteral("wilayaLoading"));
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setFixedSize(120, 6);
    address->addWidget(loading);

    communeCombo = dropDown(QStringLiteral("Select commune"), QStringLiteral("communeCombo"));
    communeBox_ = comboBox(QStringLiteral("Commune"), QStringLiteral("▦"), communeCombo);
    connect(communeCombo, &QComboBox::activated, this, &LocationPage::communeChosen);
    address->addWidget(communeBox_);

    Field f = textField(QStringLiteral("Street address"), QStringLiteral("Rue, numéro, cité, lotissement… (optional)"),
                        QStringLiteral("⌖"));
    street = f.edit;
    address->addWidget(f.box);
    f = textField(QStringLiteral("Postal code"), QStringLiteral("19000"), QString(), digitsOnly(5, nullptr),
                  Qt::ImhDigitsOnly);
    postalCode = f.edit;
    f.box->setMaximumWidth(180);
    address->addWidget(f.box);
    address->addWidget(notice(QStringLiteral("⚑"), QStringLiteral("Country: Algeria  🇩🇿"), accent()));
    column()->addStretch(1);

    // Starts with the busy line shown, the wilaya box hidden, nothing selected and the commune box
    // hidden.
    setWilayas({}, false);
    setSelection(-1, {}, -1);
}

// Entries read code, dash, name in list order, so a combo index equals the index in wilayas. Until
// loaded is true, the wilaya box, reached as the combo's parent, is hidden and the busy line
// shown; once loaded, the two swap.
void LocationPage::setWilayas(const QList<Wilaya>& wilayas, bool loaded)
{
    wilayaCombo->clear();
    for (const Wilaya& w : wilayas) wilayaCombo->addItem(w.code + QStringLiteral(" – ") + w.name);
    wilayaCombo->setCurrentIndex(-1);
    wilayaCombo->parentWidget()->setVisible(loaded);
    loading->setVisible(!loaded);
}

// The commune list is rebuilt on every call. The commune box shows only once a wilaya index is 0
// or more, so -1 hides it; communeIndex -1 leaves the placeholder.
void LocationPage::setSelection(int wilayaIndex, const QList<Commune>& communes, int communeIndex)
{
    wilayaCombo->setCurrentIndex(wilayaIndex);
    communeCombo->clear();
    for (const Commune& c : communes) communeCombo->addItem(c.name);
    communeCombo->setCurrentIndex(communeIndex);
    communeBox_->setVisible(wilayaIndex >= 0);
}

// ---------------------------------------------------------------------------

FacturationPage::FacturationPage(QWidget* parent) : OnboardingPage(parent)
{
    setObjectName(QStringLiteral("facturationPage"));
    column()->addWidget(pageHeader(QStringLiteral("▤"), QStringLiteral("Fiscal Identifiers"),
                                   QStringLiteral("Optional now — add later for DGI / CNRC compliant invoices.")));
    QVBoxLayout* fiscal = nullptr;
    column()->addWidget(card(&fiscal));
    fiscal->addWidget(sectionLabel(QStringLiteral("Identifiants fiscaux")));
    Field f = textField(QStringLiteral("NIF — Numéro d'identification fiscale"), QStringLiteral("000000000000000"),
                        QStringLiteral("#"), digitsOnly(15, nullptr), Qt::ImhDigitsOnly);
    nif = f.edit;
    fiscal->addWidget(f.box);
    f = textField(QStringLiteral("NIS — Numéro d'identification statistique"), QStringLiteral("000000000000000"),
                  QStringLiteral("№"), digitsOnly(0, nullptr), Qt::ImhDigitsOnly);
    nis = f.edit;
    fiscal->addWidget(f.box);
    f = textField(QStringLiteral("AI — Article d'imposition"), QStringLiteral("e.g. 19000000000"), QStringLiteral("§"));
    articleNumber = f.edit;
    fiscal->addWidget(f.box);

    QVBoxLayout* registers = nullptr;
    column()->addWidget(card(&registers));
    registers->addWidget(sectionLabel(QStringLiteral("Registres (optional)")));
    f = textField(QStringLiteral("RC — Registre du commerce"), QStringLiteral("e.g. 19/00-0000000 B 00"), QStringLiteral("❏"));
    tradeRegister = f.edit;
    registers->addWidget(f.box);
    f = textField(QStringLiteral("Carte d'artisan"), QStringLiteral("Artisan card number"), QStringLiteral("▭"));
    artisanCard = f.edit;
    registers->addWidget(f.box);
    f = textField(QStringLiteral("Number of employees"), QStringLiteral("0"), QStringLiteral("☺"), digitsOnly(0, nullptr),
                  Qt::ImhDigitsOnly);
    employees = f.edit;
    registers->addWidget(f.box);

    column()->addWidget(notice(QStringLiteral("ℹ"),
                               QStringLiteral("NIF and AI appear on every invoice. Make sure they match your official "
                                              "tax registration documents."),
                               QColor(0x3B, 0x82, 0xF6)));
    column()->addStretch(1);
}

// ---------------------------------------------------------------------------

InvoiceSettingsPage::InvoiceSettingsPage(QWidget* parent) : OnboardingPage(parent)
{
    setObjectName(QStringLiteral("invoiceSettingsPage"));
    column()->addWidget(pageHeader(QStringLiteral("⚖"), QStringLiteral("Invoice Settings"),
                                   QStringLiteral("TVA rate, bank details, and thank-you messages for your documents.")));
    QVBoxLayout* tax = nullptr;
    column()->addWidget(card(&tax));
    tax->addWidget(sectionLabel(QStringLiteral("Tax & banking")));
    auto* tvaRow = new QHBoxLayout;
    tvaRow->setSpacing(16);
    // The TVA field gets no validator, only a numeric input-method hint.
    Field f = textField(QStringLiteral("TVA rate (%)"), QStringLiteral("19"), QStringLiteral("%"), nullptr,
                        Qt::ImhFormattedNumbersOnly);
    tva = f.edit;
    f.box->setMaximumWidth(180);
    tvaRow->addWidget(f.box);
    auto* note = new QLabel(QStringLiteral("Standard Algerian TVA is 19%.\nUse 9% for reduced-rate goods."));
    QPalette muted = note->palette();
    muted.setColor(QPalette::WindowText, mutedText(note));
    note->setPalette(muted);
    tvaRow->addWidget(note, 1, Qt::AlignBottom);
    tax->addLayout(tvaRow);
    f = textField(QStringLiteral("CCP / RIB / Bank account"), QStringLiteral("e.g. 001 12345-0 or IBAN"), QStringLiteral("⚖"));
    bankAccount = f.edit;
    tax->addWidget(f.box);

    QVBoxLayout* footer = nullptr;
    column()->addWidget(card(&footer));
    footer->addWidget(sectionLabel(QStringLiteral("Document footer messages")));
    AreaField a = textArea(QStringLiteral("Thank-you message (invoices)"), QStringLiteral("e.g. Merci pour votre confiance."),
                           QStringLiteral("✎"), 2);
    thanksFacture = a.edit;
    footer->addWidget(a.box);
    a = textArea(QStringLiteral("Thank-you message (receipts)"), QStringLiteral("e.g. Merci et à bientôt !"),
                 QStringLiteral("▤"), 2);
    thanksReceipt = a.edit;
    footer->addWidget(a.box);
    column()->addStretch(1);
}

// ---------------------------------------------------------------------------

ConfirmPage::ConfirmPage(QWidget* parent) : OnboardingPage(parent)
{
    setObjectName(QStringLiteral("confirmPage"));
    column()->addWidget(pageHeader(QStringLiteral("✔"), QStringLiteral("Review & Confirm"),
                                   QStringLiteral("Everything look good? Press \"Finish Setup\" to save and launch the app.")));
    QVBoxLayout* content = nullptr;
    column()->addWidget(card(&content));

    // The head row pairs a 56-pixel thumbnail with the store name and, under it, the legal name.
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    thumbnail_ = new QLabel;
    thumbnail_->setFixedSize(56, 56);
    thumbnail_->setAlignment(Qt::AlignCenter);
    thumbnail_->setStyleSheet(QStringLiteral("QLabel { background: rgba(29, 158, 117, 0.12); border-radius: 10px; "
                                             "color: #1D9E75; font-size: 26px; }"));
    head->addWidget(thumbnail_);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("reviewName"));
    QFont nameFont = name_->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    name_->setFont(nameFont);
    raison_ = new QLabel;
    QPalette muted = raison_->palette();
    muted.setColor(QPalette::WindowText, mutedText(raison_));
    raison_->setPalette(muted);
    names->addStretch(1);
    names->addWidget(name_);
    names->addWidget(raison_);
    names->addStretch(1);
    head->addLayout(names, 1);
    content->addLayout(head);

    // Adds a divider, a heading and a two-column grid: muted 110-pixel keys on the left, wrapping
    // selectable values on the right. Each value label is stored in rows_ under its key text, so
    // setReview and rowValue must use the same strings. A key repeated in a later section would
    // replace the earlier entry.
    auto addRows = [&](const QString& label, const QStringList& rows) {
        content->addWidget(divider());
        content->addWidget(sectionLabel(label));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(6);
        for (int i = 0; i < rows.size(); ++i) {
            auto* key = new QLabel(rows.at(i));
            key->setPalette(muted);
            key->setFixedWidth(110);
            auto* value = new QLabel;
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(key, i, 0, Qt::AlignTop);
            grid->addWidget(value, i, 1);
            rows_.insert(rows.at(i), value);
        }
        grid->setColumnStretch(1, 1);
        content->addLayout(grid);
    };
    addRows(QStringLiteral("Store details"),
            {QStringLiteral("Address"), QStringLiteral("Wilaya"), QStringLiteral("Email"), QStringLiteral("Phones")});
    addRows(QStringLiteral("Fiscal"), {QStringLiteral("NIF"), QStringLiteral("NIS"), QStringLiteral("AI"),
                                       QStringLiteral("TVA"), QStringLiteral("CCP / RIB")});

    content->addWidget(divider());
    content->addWidget(sectionLabel(QStringLiteral("Enabled features")));
    auto* chipGrid = new QGridLayout;
    chipGrid->setHorizontalSpacing(8);
    chipGrid->setVerticalSpacing(8);
    const QList<OnboardingFeatureItem>& all = features();
    for (int i = 0; i < all.size(); ++i) {
        auto* chip = new QLabel(all.at(i).icon + QStringLiteral("  ") + all.at(i).title);
        chip->setObjectName(QStringLiteral("featureChip_%1").arg(all.at(i).key));
        // One chip per feature in features() order, three per row, kept by key so setReview can
        // restyle it.
        chips_.insert(all.at(i).key, chip);
        chipGrid->addWidget(chip, i / 3, i % 3);
    }
    content->addLayout(chipGrid);

    column()->addWidget(notice(QStringLiteral("✓"),
                               QStringLiteral("All set! You can update these details anytime from Settings → Store Info."),
                               accent()));
    column()->addStretch(1);
}

void ConfirmPage::setReview(const OnboardingReview& review)
{
    // Without a readable logo the thumbnail falls back to the house glyph. The other content is
    // cleared, so only one of pixmap and text shows.
    const QPixmap logo = loadImage(review.logo, 56);
    if (logo.isNull()) {
        thumbnail_->setPixmap(QPixmap());
        thumbnail_->setText(QStringLiteral("⌂"));
    } else {
        thumbnail_->setText(QString());
        thumbnail_->setPixmap(logo);
    }
    name_->setText(textOrDash(review.name));
    raison_->setText(review.raisonSociale);
    // The legal name line is hidden when empty instead of showing a dash.
    raison_->setVisible(!review.raisonSociale.isEmpty());

    // rows_.value gives null for an unknown key, so each of these strings must match one passed to
    // addRows.
    rows_.value(QStringLiteral("Address"))->setText(textOrDash(review.address));
    rows_.value(QStringLiteral("Wilaya"))->setText(textOrDash(review.wilaya));
    rows_.value(QStringLiteral("Email"))->setText(textOrDash(review.email));
    // Phones are joined with a comma and a space; an empty list gives an empty string and so the
    // dash.
    rows_.value(QStringLiteral("Phones"))->setText(textOrDash(review.phones.join(QStringLiteral(", "))));
    rows_.value(QStringLiteral("NIF"))->setText(textOrDash(review.nif));
    rows_.value(QStringLiteral("NIS"))->setText(textOrDash(review.nis));
    rows_.value(QStringLiteral("AI"))->setText(textOrDash(review.articleNumber));
    // TVA is shown as given with " %" appended, e.g. 19 becomes "19 %".
    rows_.value(QStringLiteral("TVA"))->setText(review.tva + QStringLiteral(" %"));
    rows_.value(QStringLiteral("CCP / RIB"))->setText(textOrDash(review.bankAccount));

    // highlighted_ is rebuilt on every call and lists enabled feature titles in features() order.
    // A key missing from review.features counts as off.
    highlighted_.clear();
    for (const OnboardingFeatureItem& item : features()) {
        const bool on = review.features.value(item.key, false);
        if (on) highlighted_ << item.title;
        const QColor tone = on ? item.color : palette().color(QPalette::WindowText);
        // arg fills the lowest placeholder first, so red, green and blue take %1 to %3, then the
        // background, border and text alphas take %4, %5 and %6. An enabled chip uses its own
        // colour at 0.12, 0.5 and 1.0; a disabled one uses the text colour at 0.05, 0.2 and 0.55.
        chips_.value(item.key)->setStyleSheet(
            QStringLiteral("QLabel { color: rgba(%1, %2, %3, %6); background: rgba(%1, %2, %3, %4); "
                           "border: 1px solid rgba(%1, %2, %3, %5); border-radius: 12px; padding: 4px 10px; }")
                .arg(tone.red())
                .arg(tone.green())
                .arg(tone.blue())
                .arg(on ? 0.12 : 0.05)
                .arg(on ? 0.5 : 0.2)
                .arg(on ? 1.0 : 0.55));
    }
}

// An unknown label gives an empty string rather than a null dereference.
QString ConfirmPage::rowValue(const QString& label) const
{
    const QLabel* value = rows_.value(label);
    return value ? value->text() : QString();
}

QString ConfirmPage::shownName() const
{
    return name_->text();
}

// The titles recorded by the last setReview, in features() order.
QStringList ConfirmPage::highlightedFeatures() const
{
    return highlighted_;
}
