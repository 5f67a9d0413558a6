#pragma once

#include "core/models/document_kind.h"
#include "ui/widgets/icons.h"

#include <QColor>
#include <QString>

// One colour and one picture per document status and per document kind, and
// the accent colours that every documents screen shares, so that a status
// or a kind reads the same in lists, grids, boards, dialogs and headers.
namespace doccolors {

QColor statusColor(DocumentStatus status);
ui::Icon statusIcon(DocumentStatus status);
// The Material Design name of the status picture ("edit_note", ...).
QString statusIconName(DocumentStatus status);

QColor typeColor(DocumentType type);
ui::Icon typeIcon(DocumentType type);
QString typeIconName(DocumentType type);

// `color` with its alpha scaled to `opacity` (0.10 chips and icon boxes,
// 0.12 status badges, 0.20 selected chips and counters, 0.30 kanban borders).
QColor tinted(const QColor& color, qreal opacity);

// Accent colours.
inline const QColor kTeal{0x14, 0xB8, 0xA6};        // active controls, primary buttons, kanban amounts
inline const QColor kSlate{0x64, 0x74, 0x8B};       // inactive icons, party names, dates
inline const QColor kLightSlate{0x94, 0xA3, 0xB8};  // hints and sub-titles
inline const QColor kDarkSlate{0x1E, 0x29, 0x3B};   // titles on the light theme
inline const QColor kBorder{0xE2, 0xE8, 0xF0};      // thin borders of cards, fields and rows
inline const QColor kRed{0xEF, 0x44, 0x44};         // destructive actions, error icons
inline const QColor kMint{0xD1, 0xFA, 0xE5};        // selected row on the light theme

// The selected-row background: mint on a light surface, the palette's
// highlight at 28 % on a dark one.
QColor selectedRowBackground(bool darkTheme, const QColor& primary);

// The localized label of a status / kind in the active language.
QString statusLabel(DocumentStatus status);
QString typeLabel(DocumentType type);

}  // namespace doccolors
