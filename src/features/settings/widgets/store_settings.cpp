/*
 * Builds the store-information settings page and shows a SettingsDraft in it. User edits leave the
 * page as signals, such as keyed text edits, option changes, logo picks and removal, phone
 * additions and removals, and save requests, and new values appear only when setDraft is called
 * again. The constructor stacks three cards and a save button in a settingsScrollPage column. It
 * records text fields in fields_ by key and switch tiles in options_ by option value, so that
 * setDraft can reach them. setDraft compares the draft with what is already shown (field text,
 * logo path, switch states, phone list) and rebuilds only what differs. The phone chips are placed
 * by a local wrapping FlowBox.
 */
#include "features/settings/widgets/store_settings.h"

#include "core/l10n/app_localizations.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace settingsui;

namespace {

// A bold section heading whose colour is taken from the theme when it is built.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700; background: transparent;")
                         .arg(cssColor(textColor())));
    return l;
}

// A simple flowing row for the phone chips.
class FlowBox : public QWidget
{
public:
    using QWidget::QWidget;
    // Items are not reparented; callers create them as children of the box. They are placed at
    // once.
    void setItems(const QList<QWidget*>& items)
    {
        items_ = items;
        relayout();
    }
    // height_ is the height from the last placement, and the width is whatever the box has now.
    QSize sizeHint() const override { return {width(), height_}; }
    QSize minimumSizeHint() const override { return {0, height_}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs measure without placing, so a layout can ask for the wrapped height at any width.
    int heightForWidth(int w) const override { return measure(w, false); }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    // Walks the items in order and wraps when the next one would pass w, unless it is first in its
    // row, so an item wider than w sits alone. Gaps are 8 px both ways. With w = 200 and three
    // 90×30 chips, the first two go at x 0 and 98, the third wraps to y 38, and the height is 68.
    // RTL mirrors x as w - x - width.
    int measure(int w, bool place) const
    {
        int x = 0, y = 0, rowH = 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (QWidget* item : items_) {
            const QSize s = item->sizeHint();
            if (x > 0 && x + s.width() > w) {
                x = 0;
                y += rowH + 8;
                rowH = 0;
            }
            if (place) item->setGeometry(rtl ? w - x - s.width() : x, y, s.width(), s.height());
            x += s.width() + 8;
            rowH = std::max(rowH, s.height());
        }
        // No items means zero height, so an empty box takes no vertical space.
        return items_.isEmpty() ? 0 : y + rowH;
    }
    void relayout()
    {
        // Places the items, and calls updateGeometry only when the height changes, so a resize
        // that keeps the same rows does not re-lay out the parent.
        const int h = measure(width(), true);
        if (h != height_) {
            height_ = h;
            updateGeometry();
        }
    }
    QList<QWidget*> items_;
    int height_ = 0;
};

}  // namespace

std::function<QString(QWidget*)>& StoreSettings::imagePicker()
{
    // A function-local static returned by reference, so callers can replace it. pickLogo always
    // calls through it, and QFileDialog returns an empty string when the user cancels.
    static std::function<QString(QWidget*)> picker = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Store logo"), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    };
    return picker;
}

StoreSettings::StoreSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storeSettings"));
    const bool dark = isDark();
    const QColor accent = AppTheme::current().primary;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // settingsScrollPage writes its content layout into column, and every card below goes there.
    outer->addWidget(settingsScrollPage(this, &column, QStringLiteral("storeSettingsScroll")));

    column->addWidget(new SettingsPageHeader(
        ui::Icon::storefront, accent,
        tr3(QStringLiteral("Informations du magasin"), QStringLiteral("Store Information"), QStringLiteral("معلومات المتجر")),
        QStringLiteral("Configure your store details, social media links, and phone numbers."), dark, this));

    // Registers the field in fields_ under name, which is the key setDraft passes to textOf. Its
    // edits are forwarded with that key, and SettingsTextField emits only for typing, so setDraft
    // refreshes are not echoed back.
    auto addField = [this](QVBoxLayout* into, const QString& name, const QString& label, ui::Icon icon,
                           SettingsTextField::Input input = SettingsTextField::Input::Text) {
        auto* f = new SettingsTextField(label, icon, 1, input, QString(), false, this);
        f->setObjectName(name + QStringLiteral("Field"));
        fields_.insert(name, f);
        connect(f, &SettingsTextField::textEdited, this, [this, name](const QString& t) { emit textEdited(name, t); });
        into->addWidget(f);
        return f;
    };

    // Name, logo and options.
    const QString nameText = tr3(QStringLiteral("Nom du magasin"), QStringLiteral("Store Name"), QStringLiteral("اسم المتجر"));
    auto* first = new SettingsCard(dark, this);
    // With the body's top and side margins at zero, the section band spans the card. firstBody
    // restores 18 px of side padding for the content.
    first->body()->setContentsMargins(0, 0, 0, 18);
    first->body()->addWidget(new SettingsSectionHeader(ui::Icon::storefront, accent, nameText, first));
    auto* firstBody = new QVBoxLayout;
    firstBody->setContentsMargins(18, 4, 18, 0);
    firstBody->setSpacing(14);
    first->body()->addLayout(firstBody);
    addField(firstBody, QStringLiteral("storeName"), nameText, ui::Icon::storefront);

    const QString logoText = tr3(QStringLiteral("Logo du magasin"), QStringLiteral("Store Logo"), QStringLiteral("شعار المتجر"));
    firstBody->addWidget(heading(logoText, first));
    auto* logoRow = new QHBoxLayout;
    logoRow->setSpacing(14);
    // An 80×80 preview that setDraft fills with the logo, a placeholder icon or an error icon.
    logoPreview_ = new QLabel(first);
    logoPreview_->setObjectName(QStringLiteral("logoPreview"));
    logoPreview_->setFixedSize(80, 80);
    logoPreview_->setAlignment(Qt::AlignCenter);
    logoPreview_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                                    .arg(cssColor(fieldFill()), cssColor(borderColor())));
    logoRow->addWidget(logoPreview_);
    auto* logoColumn = new QVBoxLayout;
    logoCaption_ = new QLabel(first);
    logoCaption_->setObjectName(QStringLiteral("logoCaption"));
    logoCaption_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(mutedText())));
    logoColumn->addWidget(logoCaption_);
    auto* logoButtons = new QHBoxLayout;
    QAbstractButton* upload = settingsOutlineButton(
        ui::Icon::add, tr3(QStringLiteral("Televerser une image"), QStringLiteral("Upload Image"), QStringLiteral("رفع صورة")),
        accent, first);
    upload->setObjectName(QStringLiteral("uploadLogoButton"));
    connect(upload, &QAbstractButton::clicked, this, &StoreSettings::pickLogo);
    logoButtons->addWidget(upload);
    removeLogo_ = settingsOutlineButton(ui::Icon::trash, AppLocalizations::of().remove(), QColor(0xFFEF4444), first);
    removeLogo_->setText(tr3(QStringLiteral("Supprimer"), QStringLiteral("Remove"), QStringLiteral("إزالة")));
    removeLogo_->setObjectName(QStringLiteral("removeLogoButton"));
    // Emits at once. The preview and the caption change only when the next setDraft arrives with
    // an empty logo path.
    connect(removeLogo_, &QAbstractButton::clicked, this, &StoreSettings::logoRemoved);
    logoButtons->addWidget(removeLogo_);
    logoButtons->addStretch();
    logoColumn->addLayout(logoButtons);
    logoRow->addLayout(logoColumn, 1);
    firstBody->addLayout(logoRow);

    auto* divider = new QFrame(first);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(borderColor())));
    firstBody->addWidget(divider);
    firstBody->addWidget(heading(QStringLiteral("Store Options"), first));

    // Captures first and firstBody by reference, so it can only be used inside this constructor.
    // Tiles start unchecked, and setDraft sets their real state. The order of the calls decides
    // where each tile sits around the payment box and the note.
    auto addOption = [&](SettingsProvider::StoreOption option, ui::Icon icon, const QColor& color, const QString& title,
                         const QString& subtitle) {
        auto* tile = new SettingsSwitchTile(icon, color, title, subtitle, false, first);
        tile->setObjectName(QStringLiteral("storeOption%1").arg(int(option)));
        options_.insert(int(option), tile);
        connect(tile, &SettingsSwitchTile::toggled, this, [this, option](bool on) { emit optionChanged(option, on); });
        firstBody->addWidget(tile);
    };
    addOption(SettingsProvider::StoreOption::CosmetiqueStore, ui::Icon::givingHand, QColor(0xFFEC4899),
              QStringLiteral("Cosmétique Store"), QStringLiteral("Enable for beauty/cosmetic stores"));
    addOption(SettingsProvider::StoreOption::SystemNegative, ui::Icon::money, QColor(0xFFF59E0B),
              QStringLiteral("System Negatif"), QStringLiteral("Enable negative balance system"));

    // Shown only while the negative-balance option is on; setDraft toggles its visibility.
    paymentBox_ = new QFrame(first);
    paymentBox_->setObjectName(QStringLiteral("defaultPaymentSelector"));
    paymentBox_->setStyleSheet(QStringLiteral("QFrame#defaultPaymentSelector { background: %1; border: 1px solid %2;"
                                              " border-radius: 12px; }")
                                   .arg(cssColor(withOpacity(accent, 0.06)), cssColor(withOpacity(accent, 0.3))));
    auto* payLayout = new QVBoxLayout(paymentBox_);
    auto* payHead = new QHBoxLayout;
    payHead->addWidget(new SettingsSectionIcon(ui::Icon::pointOfSale, accent, 32, paymentBox_));
    auto* payTexts = new QVBoxLayout;
    payTexts->addWidget(heading(tr3(QStringLiteral("Paiement POS par défaut"), QStringLiteral("Default POS payment"),
                                    QStringLiteral("طريقة الدفع الافتراضية في نقطة البيع")),
                                paymentBox_));
    auto* paySub = new QLabel(tr3(QStringLiteral("Présélectionné quand un client est choisi au POS (mode Système Négatif)"),
                                  QStringLiteral("Pre-selected when a client is selected in POS (System Negatif mode)"),
                                  QStringLiteral("تُختار تلقائيًا عند اختيار عميل في نقطة البيع (وضع الرصيد السالب)")),
                              paymentBox_);
    paySub->setWordWrap(true);
    paySub->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(mutedText())));
    payTexts->addWidget(paySub);
    payHead->addLayout(payTexts, 1);
    payLayout->addLayout(payHead);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // The segments are checkable buttons outside any button group. A click emits the key, and
    // setDraft later sets the checked state of both segments from the draft.
    auto makeSegment = [&](ui::Icon icon, const QString& text, const QString& key) {
        auto* b = new QPushButton(ui::icon(icon, accent, 18), text, paymentBox_);
        b->setObjectName(QStringLiteral("paymentSegment_") + key);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // Square corners and a shared border colour let the adjacent segments read as one control.
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 8px;"
                                        " border-radius: 0; font-weight: 600; }"
                                        "QPushButton:checked { background: %4; color: white; }")
                             .arg(cssColor(cardColor()), cssColor(textColor()), cssColor(withOpacity(accent, 0.4)),
                                  cssColor(accent)));
        connect(b, &QAbstractButton::clicked, this, [this, key] {
            emit optionChanged(SettingsProvider::StoreOption::DefaultPaymentMethod, key);
        });
        segments->addWidget(b, 1);
        return b;
    };
    cashSegment_ = makeSegment(ui::Icon::money, tr3(QStringLiteral("Espèces"), QStringLiteral("Cash"), QStringLiteral("نقدًا")),
                               QStringLiteral("cash"));
    cardSegment_ = makeSegment(ui::Icon::payments,
                               tr3(QStringLiteral("Carte Quillmark"), QStringLiteral("Quillmark card"), QStringLiteral("بطاقة Quillmark")),
                               QStringLiteral("quillmark_card"));
    payLayout->addLayout(segments);
    firstBody->addWidget(paymentBox_);

    addOption(SettingsProvider::StoreOption::PosSharedCashier, ui::Icon::computer, QColor(0xFF0EA5E9),
              tr3(QStringLiteral("Caisse partagée"), QStringLiteral("Shared cash register"), QStringLiteral("صندوق مشترك")),
              tr3(QStringLiteral("Tous les appareils utilisent une caisse partagée (serveur)"),
                  QStringLiteral("All devices use one shared cash register (server)"),
                  QStringLiteral("جميع الأجهزة تستخدم صندوقاً مشتركاً (الخادم)")));
    // Explains the non-shared register mode; setDraft shows it only when the shared cashier option
    // is off.
    ownRegisterNote_ = new QLabel(
        tr3(QStringLiteral("Chaque appareil client utilise sa propre caisse. Seul l'admin peut changer de caisse."),
            QStringLiteral("Each client device uses its own cash register. Only admins can switch registers."),
            QStringLiteral("كل جهاز عميل يستخدم صندوقه الخاص. المدير فقط يمكنه تغيير الصندوق.")),
        first);
    ownRegisterNote_->setObjectName(QStringLiteral("ownRegisterNote"));
    ownRegisterNote_->setWordWrap(true);
    ownRegisterNote_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 8px;")
                                        .arg(cssColor(mutedText()), cssColor(fieldFill())));
    firstBody->addWidget(ownRegisterNote_);
    addOption(SettingsProvider::StoreOption::AutoRemoveMoney, ui::Icon::output, QColor(0xFF10B981),
              QStringLiteral("Auto Remove Money When Purchase"), QStringLiteral("Automatically deduct money on purchase"));
    column->addWidget(first);

    // Social links.
    auto* social = new SettingsCard(dark, this);
    social->body()->setContentsMargins(0, 0, 0, 18);
    social->body()->addWidget(new SettingsSectionHeader(
        ui::Icon::people, QColor(0xFF8B5CF6),
        tr3(QStringLiteral("Liens réseaux sociaux"), QStringLiteral("Social Media Links"), QStringLiteral("روابط التواصل الاجتماعي")),
        social));
    auto* socialBody = new QVBoxLayout;
    socialBody->setContentsMargins(18, 4, 18, 0);
    socialBody->setSpacing(12);
    social->body()->addLayout(socialBody);
    addField(socialBody, QStringLiteral("facebookLink"),
             tr3(QStringLiteral("Page Facebook"), QStringLiteral("Facebook Page"), QStringLiteral("صفحة فيسبوك")), ui::Icon::people);
    addField(socialBody, QStringLiteral("instagramLink"),
             tr3(QStringLiteral("Instagram"), QStringLiteral("Instagram"), QStringLiteral("إنستغرام")), ui::Icon::visibility);
    addField(socialBody, QStringLiteral("telegramLink"),
             tr3(QStringLiteral("Telegram"), QStringLiteral("Telegram"), QStringLiteral("تليغرام")), ui::Icon::arrowForward);
    column->addWidget(social);

    // Phone numbers.
    auto* phones = new SettingsCard(dark, this);
    phones->body()->setContentsMargins(0, 0, 0, 18);
    phones->body()->addWidget(new SettingsSectionHeader(
        ui::Icon::computer, QColor(0xFF10B981),
        tr3(QStringLiteral("Numéros de téléphone"), QStringLiteral("Phone Numbers"), QStringLiteral("أرقام الهاتف")), phones));
    auto* phoneBody = new QVBoxLayout;
    phoneBody->setContentsMargins(18, 4, 18, 0);
    phones->body()->addLayout(phoneBody);
    auto* phoneRow = new QHBoxLayout;
    // Created through addField so that it is registered and forwards edits, then moved out of
    // phoneBody into phoneRow beside the add button. removeWidget only detaches it from the
    // layout.
    addField(phoneBody, QStringLiteral("phoneInput"), QStringLiteral("Enter phone number"), ui::Icon::computer,
             SettingsTextField::Input::Phone);
    QWidget* phoneField = fields_.value(QStringLiteral("phoneInput"));
    phoneBody->removeWidget(phoneField);
    phoneRow->addWidget(phoneField, 1);
    auto* add = new QToolButton(phones);
    add->setObjectName(QStringLiteral("addPhoneButton"));
    add->setToolTip(QStringLiteral("Add phone number"));
    add->setIcon(ui::icon(ui::Icon::add, Qt::white, 22));
    add->setIconSize(QSize(22, 22));
    add->setFixedSize(48, 48);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }").arg(cssColor(accent)));
    // phoneAdded carries no number; the typed number is in the field registered as "phoneInput".
    connect(add, &QToolButton::clicked, this, &StoreSettings::phoneAdded);
    phoneRow->addWidget(add);
    phoneBody->addLayout(phoneRow);
    // Created as a FlowBox, which the static_cast in rebuildPhones relies on.
    phoneArea_ = new FlowBox(phones);
    phoneArea_->setObjectName(QStringLiteral("phoneChips"));
    phoneBody->addWidget(phoneArea_);
    column->addWidget(phones);

    auto* save = new SettingsSaveButton(
        tr3(QStringLiteral("Enregistrer les paramètres du magasin"), QStringLiteral("Save Store Settings"),
            QStringLiteral("حفظ إعدادات المتجر")),
        accent, this);
    save->setObjectName(QStringLiteral("saveStoreSettingsButton"));
    connect(save, &QAbstractButton::clicked, this, &StoreSettings::saveRequested);
    column->addWidget(save);
    // The stretch keeps the cards at the top when the page is taller than its content.
    column->addStretch();
}

QList<QAbstractButton*> StoreSettings::phoneChips() const
{
    return chips_;
}

void StoreSettings::setDraft(const SettingsDraft& d)
{
    // Every registered field gets its text by key. setText skips identical text and emits nothing,
    // so a refresh during typing neither echoes back nor moves the cursor.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) it.value()->setText(d.textOf(it.key()));

    // Reloads only on the first call or when the path changes, so the image file is not read on
    // every draft. Changed contents under the same path stay as they were shown.
    if (!hasShownLogo_ || shownLogo_ != d.logoFile) {
        hasShownLogo_ = true;
        shownLogo_ = d.logoFile;
        if (d.logoFile.isEmpty()) {
            logoPreview_->setPixmap(ui::pixmap(ui::Icon::storefront, mutedText(), 36));
        } else {
            QImageReader reader(d.logoFile);
            const QImage image = reader.read();
            // An unreadable or missing file shows an error icon and sets brokenImage, which can be
            // read through property().
            if (image.isNull()) {
                logoPreview_->setPixmap(ui::pixmap(ui::Icon::errorOutline, QColor(0xFFEF4444), 36));
                logoPreview_->setProperty("brokenImage", true);
            } else {
                logoPreview_->setProperty("brokenImage", false);
                // Fills 80×80 while keeping the aspect ratio, then crops the centre. For example,
                // a 400×200 image scales to 160×80 and is copied from x = (160 - 80) / 2 = 40.
                const QImage cover = image.scaled(80, 80, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                logoPreview_->setPixmap(QPixmap::fromImage(cover.copy((cover.width() - 80) / 2, (cover.height() - 80) / 2, 80, 80)));
            }
        }
    }
    logoCaption_->setText(d.logoFile.isEmpty()
                              ? tr3(QStringLiteral("Aucune image selectionnee"), QStringLiteral("No image selected"),
                                    QStringLiteral("لم يتم اختيار صورة"))
                              : tr3(QStringLiteral("Logo du magasin"), QStringLiteral("Store Logo"), QStringLiteral("شعار المتجر")));
    // Remove is shown only when there is a logo to remove.
    removeLogo_->setVisible(!d.logoFile.isEmpty());

    // Each option must have a tile from the constructor. setChecked runs only on a real change,
    // and because the tile forwards clicked, not toggled, this emits no optionChanged.
    auto setOption = [this](SettingsProvider::StoreOption o, bool v) {
        SettingsToggle* t = options_.value(int(o))->toggle();
        if (t->isChecked() != v) t->setChecked(v);
    };
    setOption(SettingsProvider::StoreOption::CosmetiqueStore, d.isCosmetiqueStore);
    setOption(SettingsProvider::StoreOption::SystemNegative, d.systemNegative);
    setOption(SettingsProvider::StoreOption::PosSharedCashier, d.posSharedCashier);
    setOption(SettingsProvider::StoreOption::AutoRemoveMoney, d.autoRemoveMoneyWhenPurchase);
    paymentBox_->setVisible(d.systemNegative);
    // Any method that does not normalize to "cash" checks the card segment, so after this exactly
    // one segment is checked.
    const bool cash = PosClientPaymentMethod::normalize(d.systemNegativeDefaultPaymentMethod) == QLatin1String("cash");
    cashSegment_->setChecked(cash);
    cardSegment_->setChecked(!cash);
    ownRegisterNote_->setVisible(!d.posSharedCashier);
    // The phones are rebuilt when the list differs from the one shown or the chip count no longer
    // matches it.
    if (shownPhones_ != d.phoneNumbers || chips_.size() != d.phoneNumbers.size()) rebuildPhones(d.phoneNumbers);
}

void StoreSettings::rebuildPhones(const QStringList& numbers)
{
    shownPhones_ = numbers;
    // deleteLater defers destruction to the event loop, so a chip whose click is still being
    // delivered is not destroyed while that happens.
    for (QAbstractButton* chip : chips_) chip->deleteLater();
    chips_.clear();
    QList<QWidget*> items;
    for (const QString& number : numbers) {
        auto* chip = new QToolButton(phoneArea_);
        chip->setObjectName(QStringLiteral("phoneChip"));
        // The whole chip acts as the remove button. The plain number is kept in the "number"
        // property and in the click lambda.
        chip->setText(number + QStringLiteral("  ✕"));
        chip->setProperty("number", number);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 14px; padding: 5px 12px; }")
                                .arg(cssColor(withOpacity(AppTheme::current().primary, 0.1)), cssColor(textColor()),
                                     cssColor(withOpacity(AppTheme::current().primary, 0.3))));
        connect(chip, &QToolButton::clicked, this, [this, number] { emit phoneRemoved(number); });
        // A child added to a parent that is already visible is not shown automatically, so each
        // chip is shown explicitly.
        chip->show();
        chips_ << chip;
        items << chip;
    }
    static_cast<FlowBox*>(phoneArea_)->setItems(items);
    // With no numbers the area is hidden and takes no space under the input row.
    phoneArea_->setVisible(!numbers.isEmpty());
}

void StoreSettings::pickLogo()
{
    try {
        const QString path = imagePicker()(this);
        // A cancelled dialog returns an empty path, and then nothing is emitted.
        if (path.isEmpty()) return;
        emit logoPicked(path);
    } catch (const std::exception& e) {
        ui::MessageBar::show(this, QStringLiteral("Error picking logo: ") + QString::fromUtf8(e.what()),
                             ui::MessageBar::Kind::Error);
    }
}
