#pragma once

#include "core/models/document.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One line being edited in the document form, with the twelve cells the
// grid knows by key. "subtotal" and "total" follow from the others.
struct FormLine
{
    int lineNumber = 1;
    QString productName;
    QString description;
    std::optional<QString> barcode;
    double quantity = 1;
    double unitPrice = 0;
    double discountPercentage = 0;
    double taxRate = 0;
    double subtotal = 0;
    double total = 0;
    std::optional<qint64> productId;  // none for a custom line

    bool isCustom() const { return !productId.has_value(); }
    // quantity × price, and that less its discount plus tax on the rest.
    void recompute();
    DocumentLine toDocumentLine(int position) const;
    static FormLine fromDocumentLine(const DocumentLine& line);
};

// The lines of the document form as a table: the chosen columns in the
// chosen order, then the two hidden ones ("productId", "isFake"). Numbers
// edit as numbers (EditRole) and show with their decimals.
class DocumentLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static const QStringList& allKeys();
    static QStringList defaultVisibleKeys();
    static bool isEditableKey(const QString& key);
    static QString titleOf(const QString& key);
    static int widthOf(const QString& key);

    explicit DocumentLinesModel(QObject* parent = nullptr);

    void setCurrency(const QString& currency) { currency_ = currency; }
    // The shown keys (without the hidden pair); unknown keys are dropped.
    void setVisibleKeys(const QStringList& keys);
    const QStringList& columnKeys() const { return keys_; }
    QString keyAt(int column) const { return keys_.value(column); }
    int columnOf(const QString& key) const { return int(keys_.indexOf(key)); }

    void setLines(const QList<FormLine>& lines);
    const QList<FormLine>& lines() const { return lines_; }
    QList<DocumentLine> documentLines() const;

    struct Added
    {
        int row = -1;
        bool merged = false;
        double quantity = 0;
    };
    // A product already on a line adds 1 to that line; otherwise a new line.
    Added addProduct(qint64 productId, const QString& name, const QString& description,
                     const std::optional<QString>& barcode, double unitPrice, double taxRate);
    int addCustom(const QString& name, const QString& description, double quantity, double unitPrice,
                  double taxRate);
    void removeLine(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "2.5", "3": a quantity with its decimals, without trailing zeros.
    static QString numberText(double value);

signals:
    void linesChanged();

private:
    QVariant cell(const FormLine& line, const QString& key) const;

    QStringList keys_;
    QList<FormLine> lines_;
    QString currency_ = QStringLiteral("DZD");
};
