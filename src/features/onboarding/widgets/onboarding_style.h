#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QValidator;
class QVBoxLayout;
class QWidget;

// One step of the wizard's sidebar.
struct OnboardingStep
{
    QString title;
    QString subtitle;
    QString icon;  // a symbol character
};

// One optional module offered by the wizard.
struct OnboardingFeatureItem
{
    QString key;
    QString icon;
    QString title;
    QString description;
    QColor color;
};

// The look shared by the wizard's views: the accent green, symbol icons,
// page headings, cards and text fields. Other colours come from the palette.
namespace OnboardingStyle {

QColor accent();  // #1D9E75
const QList<OnboardingStep>& steps();
const QList<OnboardingFeatureItem>& features();

// Whether the widget's palette is a dark one.
bool isDark(const QWidget* widget);
QColor withAlpha(const QColor& color, int alpha);
QColor mutedText(const QWidget* widget);

// A symbol drawn as an icon.
QIcon symbolIcon(const QString& symbol, const QColor& color, int size = 18);

QWidget* pageHeader(const QString& icon, const QString& title, const QString& subtitle);
QLabel* sectionLabel(const QString& text);
// A full-width rounded card; its content goes into the returned layout.
QFrame* card(QVBoxLayout** content);
// A notice box with a symbol and a text.
QFrame* notice(const QString& icon, const QString& text, const QColor& tone, QLabel** label = nullptr);

struct Field
{
    QWidget* box = nullptr;
    QLineEdit* edit = nullptr;
};
// A labelled one-line field with its hint and a symbol at its start.
Field textField(const QString& label, const QString& hint, const QString& icon,
                QValidator* validator = nullptr, Qt::InputMethodHints keyboard = Qt::ImhNone);
struct AreaField
{
    QWidget* box = nullptr;
    QPlainTextEdit* edit = nullptr;
};
// A labelled field of the given number of lines.
AreaField textArea(const QString& label, const QString& hint, const QString& icon, int lines);

// A validator admitting digits only, at most maxLength of them (0: any).
QValidator* digitsOnly(int maxLength, QObject* parent);

QString primaryButtonStyle();
QString outlinedButtonStyle();

}  // namespace OnboardingStyle
