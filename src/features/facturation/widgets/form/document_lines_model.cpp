/*
 * Holds the document form's lines as a table. FormLine stores one line's values and derives
 * subtotal and total in recompute; it converts to and from DocumentLine. DocumentLinesModel maps
 * each column to a key in keys_: the chosen visible keys come first and productId and isFake
 * always come last. data formats a line per role, and setData parses edits and recomputes the
 * totals. Every change to the lines emits the matching Qt row signal and then linesChanged.
 */
#include "features/facturation/widgets/form/document_lines_model.h"

#include "core/l10n/app_localizations.h"

#include <QColor>
#include <QLocale>
#include <cmath>

void FormLine::recompute()
{
    // Example: quantity 2 × price 50 = 100; a 10 % discount gives 90; 19 % tax gives 107.1. The
    // subtotal is the amount before discount and tax.
    const double a = quantity * unitPrice;
    subtotal = a;
    total = (a - a * discountPercentage / 100.0) * (1.0 + taxRate / 100.0);
}

// The line number comes from the position, not the stored lineNumber, so saved lines are numbered
// 1..n. Subtotal, total and barcode are not carried over.
DocumentLine FormLine::toDocumentLine(int position) const
{
    DocumentLine line;
    line.lineNumber = position + 1;
    line.productId = productId;
    line.productName = productName;
    line.description = description;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.discountPercentage = discountPercentage;
    line.taxRate = taxRate;
    return line;
}

FormLine FormLine::fromDocumentLine(const DocumentLine& line)
{
    FormLine row;
    row.lineNumber = line.lineNumber;
    row.productName = line.productName;
    // A missing description becomes an empty string. A loaded line always gets an empty barcode.
    row.description = line.description.value_or(QString());
    row.barcode = QString();
    row.quantity = line.quantity;
    row.unitPrice = line.unitPrice;
    row.discountPercentage = line.discountPercentage;
    row.taxRate = line.taxRate;
    row.productId = line.productId;
    // The totals are taken from DocumentLine's own amounts, not from recompute.
    row.subtotal = line.grossAmount();
    row.total = line.totalTtc();
    return row;
}

const QStringList& DocumentLinesModel::allKeys()
{
    // The full key set; setVisibleKeys accepts only keys listed here.
    static const QStringList keys{"lineNumber", "productName", "description", "barcode", "quantity", "unitPrice",
                                  "discountPercentage", "taxRate", "subtotal", "total", "productId", "isFake"};
    return keys;
}

QStringList DocumentLinesModel::defaultVisibleKeys()
{
    return {"lineNumber", "productName", "quantity", "unitPrice", "total"};
}

// The line number, subtotal, total, productId and isFake are never editable; flags and setData
// both check this list.
bool DocumentLinesModel::isEditableKey(const QString& key)
{
    static const QStringList editable{"productName", "description", "barcode", "quantity", "unitPrice",
                                      "discountPercentage", "taxRate"};
    return editable.contains(key);
}

QString DocumentLinesModel::titleOf(const QString& key)
{
    // An unknown key is shown as its own title.
    if (key == QLatin1String("lineNumber")) return QStringLiteral("#");
    if (key == QLatin1String("productName")) return tr3("Produit", "Product", "المنتج");
    if (key == QLatin1String("description")) return tr3("Description", "Description", "الوصف");
    if (key == QLatin1String("barcode")) return tr3("Code-barres", "Barcode", "الباركود");
    if (key == QLatin1String("quantity")) return tr3("Quantité", "Quantity", "الكمية");
    if (key == QLatin1String("unitPrice")) return tr3("Prix unitaire", "Unit Price", "سعر الوحدة");
    if (key == QLatin1String("discountPercentage")) return tr3("Rem. %", "Disc %", "خصم %");
    if (key == QLatin1String("taxRate")) return tr3("Taxe %", "Tax %", "ضريبة %");
    if (key == QLatin1String("subtotal")) return tr3("Sous-total", "Subtotal", "المجموع الفرعي");
    if (key == QLatin1String("total")) return tr3("Total", "Total", "الإجمالي");
    if (key == QLatin1String("productId")) return tr3("ID produit", "Product ID", "معرّف المنتج");
    if (key == QLatin1String("isFake")) return tr3("Personnalisé", "Custom", "مخصص");
    return key;
}

int DocumentLinesModel::widthOf(const QString& key)
{
    static const QHash<QString, int> widths{{"lineNumber", 60}, {"productName", 250}, {"description", 200},
                                            {"barcode", 120},  {"quantity", 100},    {"unitPrice", 120},
                                            {"discountPercentage", 90}, {"taxRate", 80}, {"subtotal", 120},
                                            {"total", 130},    {"productId", 100},   {"isFake", 60}};
    // Unknown keys get 100 px.
    return widths.value(key, 100);
}

DocumentLinesModel::DocumentLinesModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Going through setVisibleKeys means the hidden pair exists from the start.
    setVisibleKeys(defaultVisibleKeys());
}

void DocumentLinesModel::setVisibleKeys(const QStringList& keys)
{
    // A full reset is needed because the number and meaning of the columns change.
    beginResetModel();
    keys_.clear();
    // Drops unknown keys, the hidden pair and duplicates. Example: ["total", "productId", "total",
    // "foo"] gives total, productId, isFake.
    for (const QString& key : keys)
        if (allKeys().contains(key) && key != QLatin1String("productId") && key != QLatin1String("isFake")
            && !keys_.contains(key))
            keys_ << key;
    // The hidden pair is always appended last, whatever was passed in.
    keys_ << QStringLiteral("productId") << QStringLiteral("isFake");
    endResetModel();
}

void DocumentLinesModel::setLines(const QList<FormLine>& lines)
{
    beginResetModel();
    lines_ = lines;
    endResetModel();
    // linesChanged follows every change to the lines, after the views have been told.
    emit linesChanged();
}

QList<DocumentLine> DocumentLinesModel::documentLines() const
{
    QList<DocumentLine> out;
    for (int p = 0; p < lines_.size(); ++p) out << lines_.at(p).toDocumentLine(p);
    return out;
}

DocumentLinesModel::Added DocumentLinesModel::addProduct(qint64 productId, const QString& name,
                                                         const QString& description,
                                                         const std::optional<QString>& barcode, double unitPrice,
                                                         double taxRate)
{
    // Searches by productId; custom lines have no id, so they never match and are never merged.
    for (int r = 0; r < lines_.size(); ++r) {
        FormLine& line = lines_[r];
        if (line.productId != productId) continue;
        line.quantity += 1;
        line.recompute();
        // Quantity feeds both totals, so the whole row is reported changed.
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
        emit linesChanged();
        // Returns the merged row and its new quantity, e.g. a second scan of the same product
        // returns quantity 2.
        return {r, true, line.quantity};
    }
    FormLine line;
    line.lineNumber = int(lines_.size()) + 1;
    line.productName = name;
    line.description = description;
    line.barcode = barcode;
    // A new product line starts at quantity 1 with no discount.
    line.quantity = 1;
    line.unitPrice = unitPrice;
    line.taxRate = taxRate;
    line.productId = productId;
    line.recompute();
    const int row = int(lines_.size());
    // The insert must be announced before the append so that views stay consistent.
    beginInsertRows({}, row, row);
    lines_ << line;
    endInsertRows();
    emit linesChanged();
    return {row, false, 1};
}

int DocumentLinesModel::addCustom(const QString& name, const QString& description, double quantity, double unitPrice,
                                  double taxRate)
{
    FormLine line;
    line.lineNumber = int(lines_.size()) + 1;
    line.productName = name;
    line.description = description;
    // A custom line has no productId, so isCustom() is true and isFake shows "true".
    line.barcode = QString();
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.taxRate = taxRate;
    line.recompute();
    const int row = int(lines_.size());
    beginInsertRows({}, row, row);
    lines_ << line;
    endInsertRows();
    emit linesChanged();
    return row;
}

void DocumentLinesModel::removeLine(int row)
{
    // Out-of-range rows are ignored.
    if (row < 0 || row >= lines_.size()) return;
    beginRemoveRows({}, row, row);
    lines_.removeAt(row);
    endRemoveRows();
    emit linesChanged();
}

int DocumentLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(lines_.size()); }

int DocumentLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(keys_.size()); }

QString DocumentLinesModel::numberText(double value)
{
    // Values within 1e-9 of a whole number print as integers. Other values use 3 decimals with
    // trailing zeros trimmed, e.g. 2.5 → "2.500" → "2.5", 1.23456 → "1.235", 0.0004 → "0.000" →
    // "0".
    if (std::abs(value - std::round(value)) < 1e-9) return QString::number(qint64(std::llround(value)));
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QVariant DocumentLinesModel::cell(const FormLine& line, const QString& key) const
{
    if (key == QLatin1String("lineNumber")) return line.lineNumber;
    if (key == QLatin1String("productName")) return line.productName;
    if (key == QLatin1String("description")) return line.description;
    if (key == QLatin1String("barcode")) return line.barcode.value_or(QString());
    if (key == QLatin1String("quantity")) return line.quantity;
    if (key == QLatin1String("unitPrice")) return line.unitPrice;
    if (key == QLatin1String("discountPercentage")) return line.discountPercentage;
    if (key == QLatin1String("taxRate")) return line.taxRate;
    if (key == QLatin1String("subtotal")) return line.subtotal;
    if (key == QLatin1String("total")) return line.total;
    // A custom line has no productId, so this gives an empty QVariant. isFake is the text "true"
    // or "false".
    if (key == QLatin1String("productId")) return line.productId ? QVariant(*line.productId) : QVariant();
    if (key == QLatin1String("isFake")) return line.isCustom() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QVariant DocumentLinesModel::data(const QModelIndex& index, int role) const
{
    // Guards against stale indexes after a reset or removal.
    if (!index.isValid() || index.row() >= lines_.size() || index.column() >= keys_.size()) return {};
    const FormLine& line = lines_.at(index.row());
    const QString key = keys_.at(index.column());
    const QVariant value = cell(line, key);
    const bool money = key == QLatin1String("unitPrice") || key == QLatin1String("subtotal")
        || key == QLatin1String("total");
    switch (role) {
    case Qt::DisplayRole:
        // The marks keep "12.00 DZD" in that order in a right-to-left view.
        if (money)
            return QChar(0x200E) + QString::number(value.toDouble(), 'f', 2) + QLatin1Char(' ') + currency_
                + QChar(0x200E);
        // Other doubles go through numberText; ints and strings show as stored.
        if (value.typeId() == QMetaType::Double) return numberText(value.toDouble());
        return value;
    case Qt::EditRole:
        // Editors receive raw numbers, not the formatted text.
        return value;
    case Qt::TextAlignmentRole:
        // Numeric cells align to the trailing edge, text to the leading edge.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
            return int(Qt::AlignTrailing | Qt::AlignVCenter);
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (key == QLatin1String("lineNumber")) return QColor(0xF5F5F5);
        if (key == QLatin1String("quantity") || key == QLatin1String("unitPrice")) return QColor(0xFFF9E6);
        if (key == QLatin1String("subtotal")) return QColor(0xF0F8FF);
        if (key == QLatin1String("total")) return QColor(0xE6F7FF);
        return {};
    case Qt::ForegroundRole:
        if (key == QLatin1String("lineNumber") || money || key == QLatin1String("quantity"))
            return QColor(0x1F2937);  // readable on the fixed shades in a dark theme too
        return {};
    default:
        return {};
    }
}

bool DocumentLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An out-of-range column gives an empty key from keys_.value, which fails the editability
    // check.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= lines_.size()) return false;
    const QString key = keys_.value(index.column());
    if (!isEditableKey(key)) return false;
    FormLine& line = lines_[index.row()];
    if (key == QLatin1String("productName")) {
        line.productName = value.toString();
    } else if (key == QLatin1String("description")) {
        line.description = value.toString();
    } else if (key == QLatin1String("barcode")) {
        line.barcode = value.toString();
    } else {
        // Parses the value as a number; failing that, retries with a comma as the decimal point,
        // so "2,5" → 2.5. Text like "abc" or a non-finite value becomes 0.
        bool ok = false;
        double number = value.toDouble(&ok);
        if (!ok) number = QString(value.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(number)) number = 0;  // an unreadable value counts as 0
        if (key == QLatin1String("quantity")) line.quantity = number;
        else if (key == QLatin1String("unitPrice")) line.unitPrice = number;
        else if (key == QLatin1String("discountPercentage")) line.discountPercentage = number;
        else line.taxRate = number;
        // Text edits skip recompute because they do not affect the totals.
        line.recompute();
    }
    // The whole row is reported because subtotal and total may change with any number.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    emit linesChanged();
    return true;
}

Qt::ItemFlags DocumentLinesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editability follows the column's key, not the row.
    if (isEditableKey(keys_.value(index.column()))) f |= Qt::ItemIsEditable;
    return f;
}

QVariant DocumentLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are provided; anything else gets an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= keys_.size()) return {};
    return titleOf(keys_.at(section));
}
