#pragma once

#include "ui/widgets/icons.h"

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// Building blocks of the warehouse screens, drawn from the theme in force.
namespace depotui {

enum class Tone { normal, warning, danger };

QColor toneColor(const QWidget* context, Tone tone);
QColor primaryContainer(const QWidget* context);
QColor tertiary(const QWidget* context);
QColor tertiaryContainer(const QWidget* context);
QColor outline(const QWidget* context);
// Small muted text, `delta` points from the default size.
QLabel* mutedLabel(const QString& text, QWidget* parent, int delta = -1);
// A turning ring in the primary colour, centred in its own box: what a
// panel shows while its contents load.
QWidget* spinnerBox(QWidget* parent, int diameter = 28);

}  // namespace depotui

// A bordered box with rounded corners; a header row (icon, bold title,
// optional trailing view), then the body.
class DepotPanel : public QFrame
{
    Q_OBJECT
public:
    DepotPanel(ui::Icon icon, const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setTrailing(QWidget* trailing);
    QVBoxLayout* body() const { return body_; }

private:
    QLabel* title_;
    QHBoxLayout* head_;
    QVBoxLayout* body_;
};

// A figure: a tinted icon square, the label, the value in bold.
class DepotKpiTile : public QFrame
{
    Q_OBJECT
public:
    DepotKpiTile(ui::Icon icon, const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value, depotui::Tone tone = depotui::Tone::normal, bool toneValue = true);
    QString value() const;
    depotui::Tone tone() const { return tone_; }

private:
    ui::Icon icon_;
    QLabel* iconLabel_;
    QLabel* value_;
    depotui::Tone tone_ = depotui::Tone::normal;
    bool toneValue_ = true;
    bool painted_ = false;
};

// A round badge with the first letter of a user name ("?" for none);
// administrators in the primary colours, others in the tertiary ones.
class DepotAvatar : public QWidget
{
    Q_OBJECT
public:
    DepotAvatar(const QString& username, bool admin, int radius = 18, QWidget* parent = nullptr);
    QString letter() const { return letter_; }
    bool isAdmin() const { return admin_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    bool admin_;
    int radius_;
};

// A horizontal bar filled to a share between 0 and 1.
class DepotShareBar : public QWidget
{
    Q_OBJECT
public:
    explicit DepotShareBar(QWidget* parent = nullptr);
    void setShare(double share);
    double share() const { return share_; }
    QSize sizeHint() const override { return {120, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_ = 0;
};

// The colours the warehouse sheets draw with, taken from the theme in force.
struct DepotTokens
{
    QColor surface, surfaceElevated, border, accent, accentSoft, success, warning, danger, dangerSoft, transfer,
        transferSoft, textPrimary, textSecondary, textMuted;
    static DepotTokens sync(const QWidget* context);
};

// A modal panel that rises from the bottom of its window: a drag handle on
// top, the content below. Escape closes it without a change.
class DepotSheet : public QDialog
{
    Q_OBJECT
public:
    explicit DepotSheet(QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    const DepotTokens& tokens() const { return tokens_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    DepotTokens tokens_;
    QVBoxLayout* content_;
};

// Dots for the steps of a sheet, the current one wider.
class DepotStepDots : public QWidget
{
    Q_OBJECT
public:
    DepotStepDots(int steps, const QColor& active, const QColor& idle, QWidget* parent = nullptr);
    void setStep(int step);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int steps_;
    int step_ = 0;
    QColor active_, idle_;
};
