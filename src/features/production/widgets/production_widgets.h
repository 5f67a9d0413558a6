#pragma once

#include "ui/widgets/badge.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/spinner.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QString>

class QLineEdit;
class QPushButton;

// Building blocks of the production screen and its dialogs.
namespace productionui {

// Amounts, quantities and times as the production screen writes them.
QString money(double value);
QString quantity(double value);
QString dateTime(const QDateTime& value);

// The colours the production screen gives by value.
namespace colours {
inline constexpr QRgb green = 0xFF059669;
inline constexpr QRgb greenSoft = 0xFFDCFCE7;
inline constexpr QRgb red = 0xFFDC2626;
inline constexpr QRgb redSoft = 0xFFFEE2E2;
inline constexpr QRgb blue = 0xFF2563EB;
inline constexpr QRgb sky = 0xFF0369A1;
inline constexpr QRgb skySoft = 0xFFE0F2FE;
inline constexpr QRgb slate = 0xFF64748B;
inline constexpr QRgb darkSlate = 0xFF475569;
inline constexpr QRgb amber = 0xFFD97706;
}  // namespace colours

// Style sheet colour text with alpha.

// Filled, outlined and text buttons in the theme's primary colour.
void styleFilled(QPushButton* button);
void styleOutlined(QPushButton* button);
void styleText(QPushButton* button);

// Children laid out in rows that wrap, mirrored right to left.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
};

// A rounded box painted in its own colours (no border when `border` is invalid).
class Box : public QFrame
{
public:
    Box(const QColor& fill, const QColor& border, int radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_, border_;
    int radius_;
};

// A bordered surface box with rounded corners.
class Panel : public Box
{
public:
    explicit Panel(QWidget* parent = nullptr, int radius = 12);
};

struct MetricData
{
    QString label;
    QString value;
    ui::Icon icon;
    QColor colour;
};

class MetricCard : public Panel
{
public:
    explicit MetricCard(const MetricData& data, QWidget* parent = nullptr);
    void setValue(const QString& value);

private:
    QLabel* value_ = nullptr;
};

class InfoChip : public Box
{
public:
    InfoChip(ui::Icon icon, const QString& text, QWidget* parent = nullptr);
};

// The kit's pieces set to the production screen's sizes.
ui::Pill* statusPill(const QString& text, const QColor& colour, QWidget* parent);
ui::EmptyState* emptyState(ui::Icon icon, const QString& title, const QString& message, QWidget* parent);
ui::Spinner* loadingSpinner(QWidget* parent);

class ErrorBanner : public QFrame
{
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent = nullptr);
    void setMessage(const QString& message);

signals:
    void retryRequested();

private:
    QLabel* message_;
};

// A labelled text field of a dialog; numeric fields expect decimals.
class DialogField : public QWidget
{
public:
    DialogField(int width, const QString& label, const QString& text, bool numeric, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    void setSuffix(const QString& suffix);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSuffix();

    QLineEdit* edit_;
    QLabel* suffix_;
};

// A caption above any input of a dialog.
QWidget* captioned(const QString& label, QWidget* input, int width, QWidget* parent);

// The start and end edges of the layout in force, absolute.
Qt::Alignment leadingEdge();
Qt::Alignment trailingEdge();

// Large bold title, muted subtitle.
QLabel* titleLabel(const QString& text, int pixelSize, QWidget* parent);
QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize = 13);

}  // namespace productionui
