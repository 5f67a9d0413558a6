#pragma once

#include "ui/widgets/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QVariantAnimation;

// The look every settings page shares: header, cards, section bands,
// fields and the save button. Colours follow the theme in force.
namespace settingsui {

bool isDark();
QColor textColor();
QColor mutedText();
QColor cardColor();
QColor borderColor();
QColor fieldFill();
// Whether the layout runs right to left (Arabic).
bool rightToLeft();

}  // namespace settingsui

// An icon tile, a bold title and a muted subtitle.
class SettingsPageHeader : public QWidget
{
    Q_OBJECT
public:
    SettingsPageHeader(ui::Icon icon, const QColor& color, const QString& title, const QString& subtitle, bool isDark,
                       QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;

private:
    QLabel* title_;
    QLabel* subtitle_;
};

// A rounded card; content goes into body().
class SettingsCard : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsCard(bool isDark, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }

private:
    QVBoxLayout* body_;
};

// The band that opens a card: a gradient of the colour, a white icon and title.
class SettingsSectionHeader : public QWidget
{
    Q_OBJECT
public:
    SettingsSectionHeader(ui::Icon icon, const QColor& color, const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {240, 44}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::Icon icon_;
    QColor color_;
    QString title_;
};

// A small tinted tile holding an icon.
class SettingsSectionIcon : public QWidget
{
    Q_OBJECT
public:
    SettingsSectionIcon(ui::Icon icon, const QColor& color, int size = 34, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::Icon icon_;
    QColor color_;
};

// A labelled text field in a rounded box; several lines when maxLines > 1.
class SettingsTextField : public QFrame
{
    Q_OBJECT
public:
    enum class Input { Text, Number, Decimal, Email, Phone, Password };

    SettingsTextField(const QString& label, ui::Icon icon, int maxLines = 1, Input input = Input::Text,
                      const QString& suffix = QString(), bool readOnly = false, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    QString label() const;
    bool isReadOnly() const { return readOnly_; }
    void setPlaceholder(const QString& hint);
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return area_; }

signals:
    // The user typed (not setText).
    void textEdited(const QString& text);

private:
    QLabel* label_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* area_ = nullptr;
    bool readOnly_;
    bool settingText_ = false;
};

// A labelled drop-down in the same box; items are (shown text, value).
class SettingsDropdownField : public QFrame
{
    Q_OBJECT
public:
    SettingsDropdownField(const QString& label, ui::Icon icon, const QList<QPair<QString, QVariant>>& items,
                          const QVariant& value, QWidget* parent = nullptr);
    QComboBox* comboBox() const { return combo_; }
    // The selected value, or an invalid one when nothing is selected.
    QVariant value() const;
    void setValue(const QVariant& value);

signals:
    void valueChosen(const QVariant& value);

private:
    QComboBox* combo_;
};

// The full-width save button with its press feedback; busy shows a ring and
// "Saving…" and does not run the action.
class SettingsSaveButton : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsSaveButton(const QString& label, const QColor& color, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    QSize sizeHint() const override;
    // The scale the press feedback draws at now.
    qreal scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void nextCheckState() override {}

private:
    QColor color_;
    bool busy_ = false;
    qreal scale_ = 1.0;
    qreal spin_ = 0;
    QVariantAnimation* press_;
    QVariantAnimation* spinner_;
};

// A painted on/off switch.
class SettingsToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsToggle(const QColor& onColor = QColor(0xFF10B981), QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 24}; }
    void setOnColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor onColor_;
};

// A row with an icon tile, a title, a subtitle and a switch; the whole row
// toggles it.
class SettingsSwitchTile : public QFrame
{
    Q_OBJECT
public:
    SettingsSwitchTile(ui::Icon icon, const QColor& color, const QString& title, const QString& subtitle, bool value,
                       QWidget* parent = nullptr);
    SettingsToggle* toggle() const { return toggle_; }
    QString title() const;

signals:
    void toggled(bool value);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SettingsToggle* toggle_;
    QLabel* title_;
};

// An outlined button with an icon, for the secondary actions of a page.
QAbstractButton* settingsOutlineButton(ui::Icon icon, const QString& label, const QColor& color,
                                       QWidget* parent = nullptr);
// A filled accent button.
QAbstractButton* settingsFilledButton(ui::Icon icon, const QString& label, const QColor& color,
                                      QWidget* parent = nullptr);
// A page: a scroll area whose column of content is returned in `column`.
QWidget* settingsScrollPage(QWidget* parent, QVBoxLayout** column, const QString& objectName);

// In a right-to-left window every text label inside `scope` (now and as
// it is built later) starts at the leading edge, also when its text is in
// English or made of digits: Qt aligns a plain label by its own text's
// direction, which leaves such texts on the far side of an Arabic page.
// Labels with a centred or explicitly absolute alignment are left alone.
// Call it again for a part built apart and put into the scope later.
void alignTextsToLeadingEdge(QWidget* scope);
