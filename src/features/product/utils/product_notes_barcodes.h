#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The alternative barcodes kept at the end of a product's notes:
//   <human notes>
//   [ALT_BARCODES]:111|222
//   [COLLISAGE_ALT_BARCODES]:1:333;2:444|555
// A section runs from its marker to the next line that begins with "[".
class ProductNotesBarcodes
{
public:
    static const QString kAltMarker;
    static const QString kCollisageMarker;

    // Per-level codes in order of first appearance.
    using LevelCodes = QList<QPair<int, QStringList>>;

    ProductNotesBarcodes() = delete;

    static QString compose(const QStringList& altBarcodes, const QMap<int, QStringList>& collisageBarcodes,
                           const QString& humanNotes);
    static QString extractHumanNotes(const QString& notes);
    static QStringList parseAltBarcodes(const QString& notes);
    static LevelCodes parseCollisageAltBarcodes(const QString& notes);
    static std::optional<int> resolveCollisageLevel(const QString& notes, const QString& code);
    // Whether the code is one of the notes' alternative codes, of the product
    // or of a level, compared whole and case-sensitively.
    static bool containsCode(const QString& notes, const QString& code);

private:
    static std::optional<QString> markerPayload(const QString& notes, const QString& marker);
    static qsizetype markerSectionEnd(const QString& notes, qsizetype start);
    static QStringList parsePipeList(const QString& payload);
};
