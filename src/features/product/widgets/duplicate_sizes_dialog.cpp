/*
 * Builds the dialog that picks sizes for copies of a product: clothes sizes from five standard
 * chips, three optional extra sizes and free-text custom sizes, plus optional shoe sizes from
 * chips 15 to 49 and custom entries in that range. The selections live in clothes_ and shoes_ in
 * the order they were picked. Every change method edits them and then calls refresh, which syncs
 * the chips, the custom size lines, the summary and the create button. Chip toggles caused by
 * refresh itself are ignored through refreshing_, so only user clicks reach toggleClothes and
 * toggleShoe.
 */
#include "features/product/widgets/duplicate_sizes_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/widgets/message_bar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QStringList kStandard = {"S", "M", "L", "XL", "XXL"};
const QStringList kExtra = {"XXXL", "XXXXL", "XXXXXL"};
// Shoe sizes selected at start, by Reset, and when shoes are switched on with none selected.
const QList<int> kDefaultShoes = {38, 39, 40, 41, 42, 43};

// A checkable pill-shaped button drawn green when checked; refresh sets its state from the lists.
QToolButton* chip(const QString& text)
{
    auto* b = new QToolButton;
    b->setText(text);
    b->setCheckable(true);
    b->setStyleSheet(QStringLiteral("QToolButton{border:1px solid #BDBDBD;border-radius:12px;padding:4px 10px;}"
                                    "QToolButton:checked{background:#C8E6C9;border-color:#2E7D32;}"));
    return b;
}

}  // namespace

DuplicateSizesDialog::DuplicateSizesDialog(const QString& productName, QWidget* parent)
    : QDialog(parent), clothes_(kStandard), shoes_(kDefaultShoes)
{
    setObjectName(QStringLiteral("duplicateSizesDialog"));
    setWindowTitle(QStringLiteral("Duplicate Product with Sizes"));
    setMinimumWidth(500);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    auto* original = new QLabel(QStringLiteral("Original Product: ") + productName);
    original->setStyleSheet(QStringLiteral("background:#EEEEEE;padding:8px;border-radius:6px;"));
    column->addWidget(original);

    column->addWidget(new QLabel(QStringLiteral("<b>Clothes Sizes</b>")));
    column->addWidget(new QLabel(QStringLiteral("Select Clothes Sizes:")));
    auto* chips = new QHBoxLayout;
    for (const QString& size : kStandard) {
        QToolButton* c = chip(size);
        connect(c, &QToolButton::toggled, this, [this, size](bool on) {
            // refresh calls setChecked on every chip, which emits toggled; without the refreshing_
            // check that would reach toggleClothes and run refresh again from inside refresh.
            if (!refreshing_) toggleClothes(size, on);
        });
        clothesChips_ << c;
        chips->addWidget(c);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    auto* extra = new QCheckBox(QStringLiteral("Include Extra Sizes (XXXL - XXXXXL)"));
    connect(extra, &QCheckBox::toggled, this, &DuplicateSizesDialog::setIncludeExtra);
    column->addWidget(extra);
    auto* customRow = new QHBoxLayout;
    auto* customClothes = new QLineEdit;
    customClothes->setPlaceholderText(QStringLiteral("Add custom size (e.g., XS, 3XL, 4XL)"));
    auto* addClothes = new QPushButton(QStringLiteral("+"));
    addClothes->setStyleSheet(QStringLiteral("background:#2E7D32;color:white;"));
    connect(addClothes, &QPushButton::clicked, this, [this, customClothes] {
        addCustomClothes(customClothes->text());
        // The field clears only when the upper-cased text is now a custom size, e.g. "xs" becomes
        // "XS" and clears, while "m" with M already selected is refused and stays.
        if (customClothes_.contains(customClothes->text().trimmed().toUpper())) customClothes->clear();
    });
    customRow->addWidget(customClothes, 1);
    customRow->addWidget(addClothes);
    column->addLayout(customRow);
    customClothesLine_ = new QLabel;
    column->addWidget(customClothesLine_);

    column->addWidget(new QLabel(QStringLiteral("<b>Shoe Sizes (Pointures)</b>")));
    auto* shoes = new QCheckBox(QStringLiteral("Include Shoe Sizes (Pointures)"));
    connect(shoes, &QCheckBox::toggled, this, &DuplicateSizesDialog::setIncludeShoes);
    column->addWidget(shoes);
    shoeBlock_ = new QWidget;
    auto* shoeColumn = new QVBoxLayout(shoeBlock_);
    shoeColumn->setContentsMargins(0, 0, 0, 0);
    shoeColumn->addWidget(new QLabel(QStringLiteral("Select Shoe Sizes (Pointures):")));
    auto* grid = new QGridLayout;
    for (int size = 15; size <= 49; ++size) {
        QToolButton* c = chip(QString::number(size));
        connect(c, &QToolButton::toggled, this, [this, size](bool on) {
            if (!refreshing_) toggleShoe(size, on);
        });
        shoeChips_ << c;
        // Seven chips per row in size order: 15 sits at row 0 column 0, 22 at row 1 column 0, 49
        // at row 4 column 6.
        grid->addWidget(c, (size - 15) / 7, (size - 15) % 7);
    }
    shoeColumn->addLayout(grid);
    auto* shoeCustomRow = new QHBoxLayout;
    auto* customShoe = new QLineEdit;
    customShoe->setPlaceholderText(QStringLiteral("Add custom size (e.g., 14, 50, 52)"));
    auto* addShoe = new QPushButton(QStringLiteral("+"));
    addShoe->setStyleSheet(QStringLiteral("background:#2E7D32;color:white;"));
    connect(addShoe, &QPushButton::clicked, this, [this, customShoe] {
        // The field clears only when addCustomShoe returns true, that is when a new size was
        // added.
        if (addCustomShoe(customShoe->text())) customShoe->clear();
    });
    shoeCustomRow->addWidget(customShoe, 1);
    shoeCustomRow->addWidget(addShoe);
    shoeColumn->addLayout(shoeCustomRow);
    customShoesLine_ = new QLabel;
    shoeColumn->addWidget(customShoesLine_);
    auto* shoeButtons = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("Reset to Default (38-43)"));
    auto* clear = new QPushButton(QStringLiteral("Clear All"));
    connect(reset, &QPushButton::clicked, this, &DuplicateSizesDialog::resetShoes);
    connect(clear, &QPushButton::clicked, this, &DuplicateSizesDialog::clearShoes);
    shoeButtons->addWidget(reset);
    shoeButtons->addWidget(clear);
    shoeColumn->addLayout(shoeButtons);
    column->addWidget(shoeBlock_);
    summary_ = new QLabel;
    summary_->setStyleSheet(QStringLiteral("background:#E3F2FD;padding:8px;border-radius:6px;"));
    column->addWidget(summary_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr3(QStringLiteral("Annuler"), QStringLiteral("Cancel"), QStringLiteral("إلغاء")));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    create_ = new QPushButton;
    create_->setObjectName(QStringLiteral("createSizesButton"));
    connect(create_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(create_);
    outer->addLayout(buttons);
    refresh();
}

int DuplicateSizesDialog::total() const
{
    return int(clothes_.size() + (includeShoes_ ? shoes_.size() : 0));
}

void DuplicateSizesDialog::toggleClothes(const QString& size, bool on)
{
    // Removing and then appending moves a reselected size to the end, e.g. dropping M and picking
    // it again gives S, L, XL, XXL, M.
    clothes_.removeAll(size);
    if (on) clothes_ << size;
    refresh();
}

void DuplicateSizesDialog::setIncludeExtra(bool on)
{
    includeExtra_ = on;
    // Switching on appends each extra size not yet present; switching off removes every copy of
    // them.
    for (const QString& size : kExtra) {
        if (on && !clothes_.contains(size)) clothes_ << size;
        if (!on) clothes_.removeAll(size);
    }
    refresh();
}

void DuplicateSizesDialog::addCustomClothes(const QString& text)
{
    const QString size = text.trimmed().toUpper();
    // Input is trimmed and upper-cased; empty text or a size already custom or selected is ignored
    // without a message.
    if (size.isEmpty() || customClothes_.contains(size) || clothes_.contains(size)) return;
    customClothes_ << size;
    clothes_ << size;
    refresh();
}

void DuplicateSizesDialog::setIncludeShoes(bool on)
{
    includeShoes_ = on;
    // Switching on restores the defaults only when the list is empty, and switching off clears it,
    // so turning shoes off and on again gives 38 to 43.
    if (on && shoes_.isEmpty()) shoes_ = kDefaultShoes;
    if (!on) shoes_.clear();
    refresh();
}

void DuplicateSizesDialog::toggleShoe(int size, bool on)
{
    shoes_.removeAll(size);
    if (on) shoes_ << size;
    refresh();
}

bool DuplicateSizesDialog::addCustomShoe(const QString& text)
{
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // Text that is not an integer is refused silently; a number outside 15 to 49 gets a one-second
    // info message.
    if (!ok) return false;
    if (size < 15 || size > 49) {
        ui::MessageBar::show(this, QStringLiteral("Size must be between 15 and 49"), ui::MessageBar::Kind::Info, 1000);
        return false;
    }
    // Each accepted size also has a chip, so refresh checks that chip as well as listing the size
    // on the custom line.
    if (customShoes_.contains(size) || shoes_.contains(size)) return false;
    customShoes_ << size;
    shoes_ << size;
    refresh();
    return true;
}

void DuplicateSizesDialog::resetShoes()
{
    // Sizes added as custom stay listed on the custom line after the reset.
    shoes_ = kDefaultShoes;
    refresh();
}

void DuplicateSizesDialog::clearShoes()
{
    shoes_.clear();
    refresh();
}

void DuplicateSizesDialog::refresh()
{
    refreshing_ = true;
    // Chip n stands for kStandard[n] and shoe chip n for size n + 15, matching the order they were
    // created in.
    for (qsizetype n = 0; n < clothesChips_.size(); ++n) clothesChips_.at(n)->setChecked(clothes_.contains(kStandard.at(n)));
    for (qsizetype n = 0; n < shoeChips_.size(); ++n) shoeChips_.at(n)->setChecked(shoes_.contains(int(n) + 15));
    refreshing_ = false;
    shoeBlock_->setVisible(includeShoes_);
    customClothesLine_->setText(customClothes_.join(QStringLiteral("  ")));
    QStringList shoeTexts;
    for (int s : shoes_) shoeTexts << QString::number(s);
    QStringList customShoeTexts;
    for (int s : customShoes_) customShoeTexts << QString::number(s);
    customShoesLine_->setText(customShoeTexts.join(QStringLiteral("  ")));
    QString summary = QStringLiteral("<b>Summary:</b><br>");
    summary += clothes_.isEmpty() ? QStringLiteral("<span style='color:red'>Clothes Sizes: None</span>")
                                  : QStringLiteral("Clothes Sizes: ") + clothes_.join(QStringLiteral(", "));
    // Shoe sizes appear here, and count in total, only while shoes are included; they are listed
    // in the order picked.
    if (includeShoes_)
        summary += QStringLiteral("<br>Shoe Sizes: ") + (shoeTexts.isEmpty() ? QStringLiteral("None") : shoeTexts.join(QStringLiteral(", ")));
    summary += QStringLiteral("<br>Total Products to Create: ") + QString::number(total());
    summary_->setText(summary);
    create_->setText(QStringLiteral("Create %1 Products").arg(total()));
    // Create is enabled when at least one clothes size is chosen or shoes are included with at
    // least one size, e.g. no clothes with shoes off disables it.
    create_->setEnabled(!clothes_.isEmpty() || (includeShoes_ && !shoes_.isEmpty()));
}
