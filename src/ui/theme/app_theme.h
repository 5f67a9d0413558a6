#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <utility>

class QApplication;
class QWidget;

// One of the two themes of the application, built from the primary colour
// and the font family the user chose.
struct ThemeData
{
    bool dark = false;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    QColor scaffoldBackground;
    QColor card;
    QColor inputFill, inputBorder, inputErrorBorder, inputLabel, inputHint;
    QColor fabForeground, fabBackground;
    QColor icon;
    QColor divider;
    QColor bodyMediumText, labelLargeText;
    QString fontFamily;

    QPalette palette() const;
    QFont font(int pointSize = 10, int weight = QFont::Normal) const;
    // Widget styles that a palette cannot carry (buttons, inputs, cards).
    QString styleSheet() const;
};

class AppTheme
{
public:
    static ThemeData lightTheme(const QString& fontFamily, const QColor& primaryColor);
    static ThemeData darkTheme(const QString& fontFamily, const QColor& primaryColor);

    // The theme in force, applied to the whole application.
    static const ThemeData& current();
    static void apply(QApplication& app, const ThemeData& theme);
};

// The colour at the given opacity (0 to 1), whatever its own alpha.
QColor withOpacity(const QColor& color, double opacity);
// A colour as style sheets write it: rgba() with an alpha from 0 to 255.
QString cssColor(const QColor& color);

// Colours that follow the theme in force where the themes carry none.
QColor adaptiveSurface(const QWidget* context);
QColor adaptiveMutedSurface(const QWidget* context);
QColor adaptiveBorder(const QWidget* context);
QColor adaptiveMutedText(const QWidget* context);
std::pair<QColor, QColor> adaptiveSoftGradient(const QWidget* context);

// The style of data grids (table views) for a theme.
struct DataGridStyleOptions
{
    QColor activatedBorderColor;
    QColor activatedColor;
    int columnHeight = 0;
    int rowHeight = 0;
    bool enableGridBorderShadow = false;
    int gridBorderRadius = 0;
    QColor iconColor;
};

struct DataGridStyle
{
    QColor textColor, activatedColor, gridBackground, rowColor, oddRowColor, evenRowColor, checkedRowColor,
        editingCellColor, readOnlyCellColor, dragTargetColumnColor, iconColor, disabledIconColor, menuBackground,
        gridBorderColor, borderColor, activatedBorderColor, inactivatedBorderColor;
    int iconSize = 18;
    int rowHeight = 45;
    int columnHeight = 45;
    int columnFilterHeight = 45;
    int cellHorizontalPadding = 10;
    int gridBorderRadius = 0;
    bool enableGridBorderShadow = false;

    // A style sheet for QTableView / QHeaderView.
    QString styleSheet() const;
};

DataGridStyle themedDataGridStyle(const ThemeData& theme, const DataGridStyleOptions& options = {});
