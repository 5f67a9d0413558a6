#pragma once

#include "features/product/models/product.h"

#include <QFuture>
#include <QMap>
#include <QWidget>
#include <optional>

class ExtraBarcodesEditor;
class ImagePickerWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// Keeps the editor's prices consistent while the user types: the selling
// price follows the purchase price and the margin, the margin follows a
// typed selling price, the price incl. tax follows both. Only the user's
// own edits drive it (not cursor moves, not the form's own writes), and the
// wholesale prices are filled only where they are still 0.
class PriceCalculator : public QObject
{
    Q_OBJECT
public:
    struct Fields
    {
        QLineEdit *purchase, *selling, *marginPercentage, *marginAmount, *taxRate, *ttc, *wholesale, *semiWholesale,
            *superWholesale;
    };
    PriceCalculator(const Fields& fields, QObject* parent);

    static double read(const QLineEdit* field);
    // Two decimals, a value exactly halfway rounded away from zero.
    static QString format(double value);

    void sellingFromMargin();
    void marginFromSelling();
    void updateTtc();

private:
    void updateWholesale();
    Fields f_;
};

// The product editor: creates a product, edits one, or starts a new one
// from a copy ("Create New Variant"). saved() carries whether it was a
// creation and the stored product; then the page closes.
class ProductFormScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProductFormScreen(std::optional<Product> product = std::nullopt,
                               std::optional<Product> variantSource = std::nullopt, QWidget* parent = nullptr);

    struct LevelRow
    {
        QWidget* card = nullptr;
        QLabel* title = nullptr;
        QLineEdit *barcode, *groupName, *unitType, *quantity, *purchasePrice, *price;
        ExtraBarcodesEditor* extra = nullptr;
    };
    struct VariantRow
    {
        QWidget* card = nullptr;
        QLabel* title = nullptr;
        QLineEdit *type, *value, *barcode, *stock, *price;
        ImagePickerWidget* images = nullptr;
    };

    QLineEdit* field(const QString& name) const;
    QPlainTextEdit* descriptionField() const { return description_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QComboBox* categoryBox() const { return category_; }
    ExtraBarcodesEditor* extraBarcodes() const { return extra_; }
    ImagePickerWidget* imagePicker() const { return images_; }
    const QList<LevelRow>& levels() const { return levels_; }
    const QList<VariantRow>& variants() const { return variants_; }
    bool isSaving() const { return saving_; }
    bool isLookupBusy() const { return lookupBusy_; }
    std::optional<qint64> existingProductId() const { return existingId_; }
    QString title() const;
    void setFlag(const QString& name, bool on);
    bool flag(const QString& name) const;

    LevelRow& addLevel();
    void removeLevel(int position);
    VariantRow& addVariant();
    void removeVariant(int position);
    // A free restricted-range EAN-13 code written into the field (looked
    // up on a worker); the future ends once it is there.
    QFuture<QString> generateBarcode(QLineEdit* target);
    void clearExpiryDate();
    void setExpiryDate(const QDate& day);

    // Field checks; the texts of the failing ones show under them.
    bool validate();
    // The product as the form holds it; throws std::invalid_argument on a
    // number that does not read (a point is the decimal separator).
    Product buildProduct() const;
    // The whole save; the future answers true once stored.
    QFuture<bool> save();
    void openCreateNewVariant();

    // Lookups by barcode or name (catalogue, then the public database).
    void searchProductInfo(bool preferName);
    static bool looksLikeBarcode(const QString& text);
    void lookupBarcode(const QString& code);
    void populateFromProduct(const Product& product);
    void applyPublicRecord(const QVariantMap& record);

signals:
    void saved(bool isInsert, const Product& product);
    void lookupFinished();

private:
    void buildUi();
    void fill(const Product& product, bool copy);
    QWidget* card(const QString& title, QVBoxLayout*& body, QWidget* trailing = nullptr);
    QLineEdit* lineField(const QString& name, const QString& label, QVBoxLayout* into, const QString& hint = {});
    void renumber();
    void showMessage(const QString& text);
    void showFieldError(const QString& name, bool failed);
    void setLookupBusy(bool busy);
    void refreshCategories();
    QString composeNotes() const;
    void downloadImage(const QString& url, const QString& barcode);
    void scanInto(QLineEdit* field, std::function<void()> then);

    std::optional<Product> product_;
    std::optional<qint64> existingId_;
    bool isInsert_;
    QMap<QString, QLineEdit*> fields_;
    QMap<QString, QLabel*> errors_;
    QMap<QString, QCheckBox*> flags_;
    QPlainTextEdit* description_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* categoryError_ = nullptr;
    ExtraBarcodesEditor* extra_ = nullptr;
    ImagePickerWidget* images_ = nullptr;
    QStringList pickedImages_;
    QVBoxLayout* levelsBox_ = nullptr;
    QVBoxLayout* variantsBox_ = nullptr;
    QLabel* noVariants_ = nullptr;
    QWidget* sellable_ = nullptr;
    QWidget* discountRow_ = nullptr;
    QWidget* overlay_ = nullptr;
    QList<LevelRow> levels_;
    QList<VariantRow> variants_;
    PriceCalculator* calculator_ = nullptr;
    std::optional<qint64> selectedCategory_;
    bool cosmetics_ = false;
    bool saving_ = false;
    bool lookupBusy_ = false;
};
