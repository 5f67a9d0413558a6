/*
 * Declares a dialog that gathers the clothing sizes and, optionally, shoe sizes a product is split
 * into, through toggles and custom entries. shoeSizes() returns an empty list while includeShoes_
 * is off, whatever shoes_ still holds.
 */
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QGridLayout;

// Picks the clothing and shoe sizes a product is split into.
class DuplicateSizesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DuplicateSizesDialog(const QString& productName, QWidget* parent = nullptr);

    // Returns a reference to the member, so it is valid only while the dialog exists and reflects
    // later toggles.
    const QStringList& clothesSizes() const { return clothes_; }
    // Empty unless shoe sizes are included.
    QList<int> shoeSizes() const { return includeShoes_ ? shoes_ : QList<int>(); }
    int total() const;
    QPushButton* createButton() const { return create_; }

    void toggleClothes(const QString& size, bool on);
    void setIncludeExtra(bool on);
    void addCustomClothes(const QString& text);
    void setIncludeShoes(bool on);
    void toggleShoe(int size, bool on);
    // False (with the message shown) for a size outside 15..49.
    bool addCustomShoe(const QString& text);
    void resetShoes();
    void clearShoes();

private:
    void refresh();

    // The chosen sizes, as read back by clothesSizes() and, when shoes are included, shoeSizes().
    QStringList clothes_;
    QList<int> shoes_;
    QStringList customClothes_;
    QList<int> customShoes_;
    bool includeExtra_ = false;
    bool includeShoes_ = false;
    QList<QToolButton*> clothesChips_;
    QList<QToolButton*> shoeChips_;
    QWidget* shoeBlock_;
    QLabel* summary_;
    QLabel* customClothesLine_;
    QLabel* customShoesLine_;
    QPushButton* create_;
    bool refreshing_ = false;
};
