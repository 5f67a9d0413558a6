/*
 * Defines the two colour schemes, turns a scheme into a palette, font and style sheet, and keeps
 * the scheme applied last as process-wide state. lightTheme and darkTheme fill the same fields and
 * take only the font family and primary colour from their arguments. apply stores the scheme in
 * the static that current() returns and installs it on the QApplication. The adaptive helpers and
 * the data-grid style read either a widget's palette or that stored scheme, so they follow
 * whatever apply set last. Colours reach style sheets through cssColor.
 */
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace {

QColor argb(quint32 value) { return QColor::fromRgba(value); }

// Starts as the light scheme with the same font and primary colour as MyApp's member defaults, so
// current() can be used before apply is ever called.
ThemeData& currentTheme()
{
    static ThemeData theme = AppTheme::lightTheme(QStringLiteral("Roboto"), argb(0xFF2196F3));
    return theme;
}

}  // namespace

QColor withOpacity(const QColor& color, double opacity)
{
    // The colour's own alpha is replaced, not multiplied, and opacity is clamped: 1.5 becomes 1.0
    // and -0.2 becomes 0.
    QColor c = color;
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QString cssColor(const QColor& c)
{
    // Alpha is written as an integer from 0 to 255; for example, withOpacity(c, 0.38) gives about
    // 97.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Only the font family and primary colour depend on the arguments; every other role is fixed, and
// the same holds for darkTheme.
ThemeData AppTheme::lightTheme(const QString& fontFamily, const QColor& primaryColor)
{
    ThemeData t;
    t.dark = false;
    t.fontFamily = fontFamily;
    t.primary = primaryColor;
    t.onPrimary = Qt::white;
    t.secondary = argb(0xFF4CAF50);
    t.onSecondary = Qt::white;
    t.error = argb(0xFFD32F2F);
    t.onError = Qt::white;
    t.surface = argb(0xFFF5F5F5);
    t.onSurface = argb(0xFF212121);
    t.background = Qt::white;
    t.onBackground = Qt::black;
    t.scaffoldBackground = argb(0xFFF5F5F5);
    t.card = Qt::white;
    t.inputFill = Qt::white;
    t.inputBorder = argb(0xFF757575);
    t.inputErrorBorder = argb(0xFFD32F2F);
    t.inputLabel = argb(0xFF757575);
    t.inputHint = argb(0xFFB0BEC5);
    t.fabForeground = Qt::white;
    t.fabBackground = argb(0xFF4CAF50);
    t.icon = argb(0xFF212121);
    t.divider = argb(0xFFB0BEC5);
    t.bodyMediumText = argb(0xFF212121);
    t.labelLargeText = argb(0xFF212121);
    return t;
}

ThemeData AppTheme::darkTheme(const QString& fontFamily, const QColor& primaryColor)
{
    ThemeData t;
    t.dark = true;
    t.fontFamily = fontFamily;
    t.primary = primaryColor;
    t.onPrimary = Qt::white;
    t.secondary = argb(0xFF66BB6A);
    t.onSecondary = Qt::white;
    t.error = argb(0xFFEF5350);
    t.onError = Qt::black;
    t.surface = argb(0xFF424242);
    t.onSurface = Qt::white;
    t.background = argb(0xFF121212);
    t.onBackground = Qt::white;
    t.scaffoldBackground = argb(0xFF303030);
    t.card = argb(0xFF424242);
    t.inputFill = argb(0xFF424242);
    t.inputBorder = argb(0xFFB0BEC5);
    t.inputErrorBorder = argb(0xFFEF5350);
    t.inputLabel = argb(0xFFB0BEC5);
    t.inputHint = argb(0xFF78909C);
    t.fabForeground = Qt::white;
    t.fabBackground = argb(0xFF66BB6A);
    t.icon = Qt::white;
    t.divider = argb(0xFF78909C);
    t.bodyMediumText = argb(0xFFB0BEC5);
    t.labelLargeText = argb(0xFF42A5F5);
    return t;
}

// Maps the scheme's roles onto QPalette roles for all colour groups; only the three text roles get
// separate disabled values.
QPalette ThemeData::palette() const
{
    QPalette p;
    p.setColor(QPalette::Window, scaffoldBackground);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, inputFill);
    // AlternateBase has no ThemeData field, so it is chosen from the dark flag.
    p.setColor(QPalette::AlternateBase, dark ? argb(0xFF3A3A3A) : argb(0xFFFAFAFA));
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::PlaceholderText, inputHint);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, onSurface);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, onSurface);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::BrightText, error);
    p.setColor(QPalette::Mid, divider);
    // Disabled text is onSurface at 38% opacity, whatever alpha onSurface carries.
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(onSurface, 0.38));
    return p;
}

QFont ThemeData::font(int pointSize, int weight) const
{
    QFont f(fontFamily, pointSize, weight);
    return f;
}

// The first arg call fills %1 to %9 and the second fills %10, because a multi-argument arg
// replaces the lowest-numbered placeholders and leaves %10 for the later call. Every occurrence of
// a number is replaced, so %1 (primary) colours several rules. Disabled buttons get onSurface at
// 12% as background and at 38% as text.
QString ThemeData::styleSheet() const
{
    // Sizes in logical pixels: buttons radius 8, cards radius 12, inputs
    // radius 8 with a 2 px focused border in the primary colour.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
               " padding: 12px 16px; font-weight: bold; font-size: 16px; }"
               "QPushButton:disabled { background: %9; color: %10; }"
               "QPushButton[flat=\"true\"] { background: transparent; color: %1; }"
               "QPushButton[outlined=\"true\"] { background: transparent; color: %1; border: 1px solid %1; }"
               "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {"
               " background: %3; color: %4; border: 1px solid %5; border-radius: 8px; padding: 8px; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,"
               " QDoubleSpinBox:focus, QDateEdit:focus { border: 2px solid %1; }"
               "QLineEdit[error=\"true\"] { border: 1px solid %6; }"
               "QFrame[card=\"true\"] { background: %7; border-radius: 12px; }"
               "QToolBar, QFrame[appBar=\"true\"] { background: %1; color: white; }"
               "QFrame[appBar=\"true\"] QLabel { color: white; font-size: 20px; font-weight: bold; }"
               "QFrame[divider=\"true\"] { background: %8; max-height: 1px; min-height: 1px; }")
        .arg(cssColor(primary), cssColor(onPrimary), cssColor(inputFill), cssColor(onSurface), cssColor(inputBorder),
             cssColor(inputErrorBorder), cssColor(card), cssColor(divider), cssColor(withOpacity(onSurface, 0.12)))
        .arg(cssColor(withOpacity(onSurface, 0.38)));
}

const ThemeData& AppTheme::current()
{
    return currentTheme();
}

void AppTheme::apply(QApplication& app, const ThemeData& theme)
{
    // Stored first, so anything that reads AppTheme::current() while the palette and style sheet
    // are changing already sees the new scheme.
    currentTheme() = theme;
    app.setPalette(theme.palette());
    // Starts from the application's font so its size and other attributes stay; only the family
    // changes.
    QFont font = app.font();
    font.setFamily(theme.fontFamily);
    app.setFont(font);
    app.setStyleSheet(theme.styleSheet());
}

namespace {

bool isDark(const QWidget* context)
{
    // A widget is judged by the lightness (0 to 255) of its own palette's window colour, dark
    // below 128; without a widget, the stored scheme's flag decides.
    if (context) return context->palette().color(QPalette::Window).lightness() < 128;
    return AppTheme::current().dark;
}

}  // namespace

QColor adaptiveSurface(const QWidget* context)
{
    // The dark scheme's surface.
    return isDark(context) ? argb(0xFF424242) : QColor(Qt::white);
}

// These helpers each pick one of two fixed colours by isDark; none of them reads a ThemeData
// field.
QColor adaptiveMutedSurface(const QWidget* context) { return isDark(context) ? argb(0xFF3A3A3A) : argb(0xFFF8FAFC); }
QColor adaptiveBorder(const QWidget* context) { return isDark(context) ? argb(0xFF555555) : argb(0xFFE2E8F0); }
QColor adaptiveMutedText(const QWidget* context) { return isDark(context) ? argb(0xFFB0BEC5) : argb(0xFF64748B); }

std::pair<QColor, QColor> adaptiveSoftGradient(const QWidget* context)
{
    if (isDark(context)) return {argb(0xFF424242), argb(0xFF3A3A3A)};
    return {QColor(Qt::white), argb(0xFFFAFAFA)};
}

// Colours follow the dark flag, with textColor and the default activated colour taken from the
// scheme. The options override only where set: a colour when it is valid (a default QColor is
// not), a height when it is above 0, while radius and shadow are always copied. Example: with no
// options, a dark scheme gets primary at 28% as the activated colour and a light one gets primary
// at 12%.
DataGridStyle themedDataGridStyle(const ThemeData& theme, const DataGridStyleOptions& options)
{
    const bool dark = theme.dark;
    DataGridStyle s;
    s.textColor = dark ? QColor(Qt::white) : theme.onSurface;
    s.activatedColor = options.activatedColor.isValid() ? options.activatedColor
                                                        : withOpacity(theme.primary, dark ? 0.28 : 0.12);
    s.gridBackground = dark ? argb(0xFF303030) : QColor(Qt::white);
    s.rowColor = dark ? argb(0xFF424242) : QColor(Qt::white);
    s.oddRowColor = dark ? argb(0xFF3A3A3A) : argb(0xFFFAFAFA);
    s.evenRowColor = dark ? argb(0xFF2E2E2E) : QColor(Qt::white);
    s.checkedRowColor = dark ? argb(0x11202020) : argb(0x11757575);
    s.editingCellColor = dark ? argb(0xFF4A4A4A) : QColor(Qt::white);
    s.readOnlyCellColor = dark ? argb(0xFF2E2E2E) : argb(0xFFDBDBDC);
    s.dragTargetColumnColor = dark ? argb(0xFF313131) : argb(0xFFDCF5FF);
    s.iconColor = options.iconColor.isValid() ? options.iconColor
                                              : (dark ? withOpacity(Qt::white, 0.70) : withOpacity(Qt::black, 0.26));
    s.disabledIconColor = dark ? withOpacity(Qt::white, 0.12) : withOpacity(Qt::black, 0.12);
    s.menuBackground = dark ? argb(0xFF424242) : QColor(Qt::white);
    s.gridBorderColor = dark ? argb(0xFF666666) : argb(0xFFA1A5AE);
    s.borderColor = dark ? argb(0xFF222222) : argb(0xFFDDE2EB);
    s.activatedBorderColor = options.activatedBorderColor.isValid() ? options.activatedBorderColor
                                                                    : (dark ? QColor(Qt::white) : argb(0xFF03A9F4));
    s.inactivatedBorderColor = dark ? argb(0xFF666666) : argb(0xFFC4C7CC);
    // Zero or a negative value keeps the default of 45.
    if (options.rowHeight > 0) s.rowHeight = options.rowHeight;
    if (options.columnHeight > 0) s.columnHeight = options.columnHeight;
    s.gridBorderRadius = options.gridBorderRadius;
    s.enableGridBorderShadow = options.enableGridBorderShadow;
    return s;
}

QString DataGridStyle::styleSheet() const
{
    // Each arg call fills the lowest remaining placeholders, every occurrence of each: %1 to %4
    // with colours, %5 with the radius, %6 and %7, %8 with the padding, and %9 with the header
    // height. Alternate rows take oddRowColor.
    return QStringLiteral(
               "QTableView { background: %1; color: %2; gridline-color: %3; border: 1px solid %4;"
               " border-radius: %5px; alternate-background-color: %6; selection-background-color: %7;"
               " selection-color: %2; }"
               "QTableView::item { padding: 0 %8px; }"
               "QHeaderView::section { background: %1; color: %2; font-weight: 600; padding: 0 %8px;"
               " border: none; border-right: 1px solid %3; border-bottom: 1px solid %3; min-height: %9px; }")
        .arg(cssColor(gridBackground), cssColor(textColor), cssColor(borderColor), cssColor(gridBorderColor))
        .arg(gridBorderRadius)
        .arg(cssColor(oddRowColor), cssColor(activatedColor))
        .arg(cellHorizontalPadding)
        .arg(columnHeight);
}
