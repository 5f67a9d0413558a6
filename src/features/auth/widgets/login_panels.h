#pragma once

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

class AnimatedTypingText;
namespace ui {
class ElidedLabel;
}
class QVariantAnimation;

// The frosted card of the login form: a translucent surface (65 % in a dark
// theme, 78 % in a light one) with a faint outline, a soft shadow and
// rounded corners, drawn moved by the shift offset.
class GlassCard : public QFrame
{
    Q_OBJECT
public:
    explicit GlassCard(QWidget* child, QWidget* parent = nullptr, double opacity = 1.0);
    void setShift(const QPointF& shift);
    QPointF shift() const { return shift_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF shift_;
    double opacity_;
};

// "Store", "Server" and "Version" with their values in a faint box; an empty
// server label shows "—".
class StoreInfoPanel : public QFrame
{
    Q_OBJECT
public:
    StoreInfoPanel(const QString& storeName, const QString& serverLabel, const QString& version,
                   QWidget* parent = nullptr);
    void setServerLabel(const QString& serverLabel);
    void setStoreName(const QString& storeName);
    // The value shown beside "Store", "Server" or "Version".
    QString valueOf(const QString& label) const;

private:
    ui::ElidedLabel* infoRow(const QString& label, const QString& value);
    ui::ElidedLabel* store_;
    ui::ElidedLabel* server_;
    ui::ElidedLabel* version_;
};

// The time, a greeting and the date, in US English whatever the language.
class DynamicGreeting : public QWidget
{
    Q_OBJECT
public:
    explicit DynamicGreeting(const QDateTime& now, QWidget* parent = nullptr);
    void setDateTime(const QDateTime& now);

    // "Good Morning" before 12, "Good Afternoon" from 12 to 16, "Good
    // Evening" from 17 on.
    static QString greeting(const QDateTime& now);
    static QString timeText(const QDateTime& now);  // "09:05 AM"
    static QString dateText(const QDateTime& now);  // "Monday, January 5"

private:
    QLabel* time_;
    QLabel* greeting_;
    QLabel* date_;
};

// A band of 56 px that types the feature texts one after another, forever.
class FeatureTypingBanner : public QWidget
{
    Q_OBJECT
public:
    explicit FeatureTypingBanner(QWidget* parent = nullptr);
    static QStringList featureTexts();
    AnimatedTypingText* typing() const { return typing_; }

private:
    AnimatedTypingText* typing_;
};

// A rounded pill with a text; reports a press, its end, and a press that
// was given up (the pointer slid away).
class WelcomeHoldChip : public QLabel
{
    Q_OBJECT
public:
    WelcomeHoldChip(const QString& text, std::function<void()> onPressStart, std::function<void()> onPressEnd,
                    std::function<void()> onPressCancel, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onPressStart_;
    std::function<void()> onPressEnd_;
    std::function<void()> onPressCancel_;
    bool pressed_ = false;
    QPointF pressPoint_;
};

// A storefront in the primary colour on the surface colour.
class LogoFallbackIcon : public QWidget
{
    Q_OBJECT
public:
    explicit LogoFallbackIcon(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The store's logo in a circle framed by a ring of the primary colour, or
// the storefront when there is no usable logo; turns by 2 degrees while the
// pointer is over it.
class BrandingLogo : public QWidget
{
    Q_OBJECT
public:
    explicit BrandingLogo(int size = 120, QWidget* parent = nullptr);

    bool showsStoreLogo() const { return !logo_.isNull(); }
    double rotation() const { return rotation_; }
    // The logo image of a stored path, or a null pixmap when the path is
    // unset, the file is missing or it does not decode.
    static QPixmap loadLogo(const std::optional<QString>& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void turnTo(double degrees);

    int size_;
    QPixmap logo_;
    LogoFallbackIcon* fallback_ = nullptr;
    double rotation_ = 0;
    QVariantAnimation* turn_;
};

// A small chip with a server icon and the server label ("…" when empty); a
// tap runs the callback unless busy.
class TinyServerChip : public QWidget
{
    Q_OBJECT
public:
    TinyServerChip(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setBusy(bool busy);
    QString shownText() const;
    bool isBusy() const { return busy_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    std::function<void()> onTap_;
    bool busy_ = false;
};

// The keyboard hints of the login screen.
class KeyboardShortcutsBar : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardShortcutsBar(QWidget* parent = nullptr);

private:
    QWidget* chip(const QString& keys, const QString& label);
};

// The application logo, 22 px high, or a store icon when it is missing.
class LoginScreenFooter : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreenFooter(QWidget* parent = nullptr);
    bool showsLogo() const { return showsLogo_; }

private:
    bool showsLogo_ = false;
};

// A soft round glow: a radial gradient from the colour at the opacity to
// transparent, with a halo of the same colour.
class GlowBlob : public QWidget
{
    Q_OBJECT
public:
    GlowBlob(const QColor& color, int diameter, double opacity, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    int diameter() const { return diameter_; }
    // The widget is larger than the circle by the halo on every side.
    int margin() const;
    // Places the circle's centre.
    void moveCentre(const QPointF& centre);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    int diameter_;
    double opacity_;
};
