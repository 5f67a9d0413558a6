#pragma once

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QString>

class QLineEdit;
class QPushButton;
class QTimer;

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

enum class Glyph {
    factory, refresh, add, remove, play, block, check, checkCircle, error, warning, trendingUp, search, recipe,
    order, inventory, history, output, money, layers, calendar, flag, dragHandle, trash
};

QPixmap glyphPixmap(Glyph glyph, const QColor& colour, int size, qreal devicePixelRatio = 1.0);
QIcon glyphIcon(Glyph glyph, const QColor& colour, int size = 20);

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

// A glyph in a round badge.
class Badge : public QWidget
{
public:
    Badge(Glyph glyph, const QColor& foreground, const QColor& background, int diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    Glyph glyph() const { return glyph_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    QColor foreground_, background_;
    int diameter_;
};

// One line of text, cut with an ellipsis when it does not fit.
class ElidedLabel : public QLabel
{
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct MetricData
{
    QString label;
    QString value;
    Glyph icon;
    QColor colour;
};

class MetricCard : public Panel
{
public:
    explicit MetricCard(const MetricData& data, QWidget* parent = nullptr);
};

class InfoChip : public Box
{
public:
    InfoChip(Glyph icon, const QString& text, QWidget* parent = nullptr);
};

// Bold text in `colour` on the same colour at 10 % opacity, fully rounded.
class StatusPill : public QLabel
{
public:
    StatusPill(const QString& text, const QColor& colour, QWidget* parent = nullptr);
    void setPill(const QString& text, const QColor& colour);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

class EmptyState : public QWidget
{
public:
    EmptyState(Glyph icon, const QString& title, const QString& message, QWidget* parent = nullptr);
};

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

// An indeterminate progress ring.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int angle_ = 0;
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
