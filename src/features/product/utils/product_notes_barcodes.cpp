/*
 * Packs alternative barcodes into a product's notes text and reads them back, so they travel with
 * the notes field. compose() writes the human text first and then one line per marker section. The
 * parsers find a section through markerPayload() and markerSectionEnd(), and
 * resolveCollisageLevel() and containsCode() work on the parsed lists. Only the first occurrence
 * of each marker is ever read or removed.
 */
#include "features/product/utils/product_notes_barcodes.h"

const QString ProductNotesBarcodes::kAltMarker = QStringLiteral("[ALT_BARCODES]:");
const QString ProductNotesBarcodes::kCollisageMarker = QStringLiteral("[COLLISAGE_ALT_BARCODES]:");

namespace {

// Trims each code and drops empty ones and repeats, keeping each code where it first appeared.
QStringList cleanCodes(const QStringList& codes)
{
    QStringList out;
    for (const QString& code : codes) {
        const QString trimmed = code.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed)) out << trimmed;
    }
    return out;
}

}  // namespace

qsizetype ProductNotesBarcodes::markerSectionEnd(const QString& notes, qsizetype start)
{
    const qsizetype end = notes.indexOf(QStringLiteral("\n["), start + 1);
    return end < 0 ? notes.size() : end;
}

std::optional<QString> ProductNotesBarcodes::markerPayload(const QString& notes, const QString& marker)
{
    const qsizetype at = notes.indexOf(marker);
    if (at < 0) return std::nullopt;
    const qsizetype from = at + marker.size();
    const qsizetype end = markerSectionEnd(notes, at);
    // A marker with nothing after it yields an empty payload, which is still present rather than
    // nullopt.
    return notes.mid(from, std::max<qsizetype>(0, end - from)).trimmed();
}

QStringList ProductNotesBarcodes::parsePipeList(const QString& payload)
{
    QStringList out;
    if (payload.trimmed().isEmpty()) return out;
    for (const QString& piece : payload.split(QLatin1Char('|'))) {
        const QString code = piece.trimmed();
        if (!code.isEmpty()) out << code;
    }
    return out;
}

QString ProductNotesBarcodes::compose(const QStringList& altBarcodes,
                                      const QMap<int, QStringList>& collisageBarcodes,
                                      const QString& humanNotes)
{
    QStringList parts;
    const QString human = humanNotes.trimmed();
    if (!human.isEmpty()) parts << human;
    const QStringList alt = cleanCodes(altBarcodes);
    if (!alt.isEmpty()) parts << kAltMarker + alt.join(QLatin1Char('|'));
    QStringList entries;
    for (auto it = collisageBarcodes.cbegin(); it != collisageBarcodes.cend(); ++it) {
        const QStringList codes = cleanCodes(it.value());
        // Levels come out in ascending order because QMap iterates by key, and a level whose codes
        // all clean away is left out. E.g. alt {" 111","111","222"}, levels {2:{"444"},1:{"333"}}
        // and notes "x" give x, then [ALT_BARCODES]:111|222, then
        // [COLLISAGE_ALT_BARCODES]:1:333;2:444.
        if (!codes.isEmpty()) entries << QStringLiteral("%1:%2").arg(QString::number(it.key()), codes.join(QLatin1Char('|')));
    }
    if (!entries.isEmpty()) parts << kCollisageMarker + entries.join(QLatin1Char(';'));
    return parts.join(QLatin1Char('\n'));
}

QString ProductNotesBarcodes::extractHumanNotes(const QString& notes)
{
    QString text = notes;
    for (const QString& marker : {kAltMarker, kCollisageMarker}) {
        const qsizetype at = text.indexOf(marker);
        if (at < 0) continue;
        // Cuts from the marker up to, but not including, the newline that starts the next section;
        // the collisage marker is then sought in the already shortened text.
        const qsizetype end = markerSectionEnd(text, at);
        text = text.left(at) + text.mid(end);
    }
    return text.trimmed();
}

QStringList ProductNotesBarcodes::parseAltBarcodes(const QString& notes)
{
    const auto payload = markerPayload(notes, kAltMarker);
    return payload ? parsePipeList(*payload) : QStringList();
}

ProductNotesBarcodes::LevelCodes ProductNotesBarcodes::parseCollisageAltBarcodes(const QString& notes)
{
    LevelCodes levels;
    const auto payload = markerPayload(notes, kCollisageMarker);
    if (!payload || payload->isEmpty()) return levels;
    for (const QString& rawEntry : payload->split(QLatin1Char(';'))) {
        const QString entry = rawEntry.trimmed();
        if (entry.isEmpty()) continue;
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // A missing colon or an empty level number skips the entry, as does a level that is not a
        // positive integer.
        if (colon <= 0) continue;
        bool ok = false;
        const int level = entry.left(colon).trimmed().toInt(&ok);
        if (!ok || level <= 0) continue;
        const QString rest = entry.mid(colon + 1);
        const QStringList codes = rest.trimmed().isEmpty() ? QStringList() : parsePipeList(rest);
        // A repeated level replaces the earlier codes but keeps the earlier position:
        // 1:333;2:444|555;1:666 gives level 1 with 666, then level 2 with 444 and 555. Codes
        // within a level are not deduplicated here.
        bool replaced = false;
        for (auto& existing : levels) {
            if (existing.first == level) {
                existing.second = codes;
                replaced = true;
                break;
            }
        }
        if (!replaced) levels.append({level, codes});
    }
    return levels;
}

std::optional<int> ProductNotesBarcodes::resolveCollisageLevel(const QString& notes, const QString& code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    // The first level, in order of appearance, whose codes hold the trimmed code wins.
    for (const auto& [level, codes] : parseCollisageAltBarcodes(notes)) {
        if (codes.contains(wanted)) return level;
    }
    return std::nullopt;
}

bool ProductNotesBarcodes::containsCode(const QString& notes, const QString& code)
{
    // Unlike resolveCollisageLevel(), this does not trim the code, so surrounding spaces prevent a
    // match.
    if (code.isEmpty()) return false;
    if (parseAltBarcodes(notes).contains(code)) return true;
    for (const auto& entry : parseCollisageAltBarcodes(notes)) {
        if (entry.second.contains(code)) return true;
    }
    return false;
}
