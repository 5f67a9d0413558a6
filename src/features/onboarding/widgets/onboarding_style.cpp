/*
 * Builds the onboarding wizard's shared look: two fixed lists (the steps and the optional
 * features), colours taken from a widget's palette or the application's, symbol characters painted
 * into icons, and factories for headers, section labels, cards, notices, fields and button style
 * sheets. Every factory returns a new widget with no parent, so the caller's layout or parent
 * takes ownership of it. The field factories wrap the input in a labelled box and return both: the
 * caller places the box and keeps the input to read or fill. Muted colours are read once at build
 * time and set through the palette, so a later palette change does not reach widgets already
 * built.
 */
#include "features/onboarding/widgets/onboarding_style.h"

#include "ui/widgets/badge.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace OnboardingStyle {

namespace {

// Formats a colour for a style sheet and keeps its integer 0–255 alpha, e.g. accent at alpha 24
// gives rgba(29, 158, 117, 24); QColor::name() would drop the alpha.
QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

QColor accent()
{
    return QColor(0x1D, 0x9E, 0x75);
}

const QList<OnboardingStep>& steps()
{
    // A function-local static, built once on first call and returned by reference, so callers may
    // keep the reference for the program's lifetime; it holds six entries.
    static const QList<OnboardingStep> list = {
        {QStringLiteral("Welcome"), QStringLiteral("Choose your features"), QStringLiteral("⚙")},
        {QStringLiteral("Store Info"), QStringLiteral("Name, logo & contact"), QStringLiteral("⌂")},
        {QStringLiteral("Location"), QStringLiteral("Address & wilaya"), QStringLiteral("⌖")},
        {QStringLiteral("Facturation"), QStringLiteral("Fiscal identifiers"), QStringLiteral("▤")},
        {QStringLiteral("Invoice Settings"), QStringLiteral("TVA, bank & messages"), QStringLiteral("⚖")},
        {QStringLiteral("Confirm"), QStringLiteral("Review & finish"), QStringLiteral("✔")},
    };
    return list;
}

const QList<OnboardingFeatureItem>& features()
{
    // The same once-built static list; each item pairs a key with its symbol, texts and its own
    // colour, and the first item's colour equals accent().
    static const QList<OnboardingFeatureItem> list = {
        {QStringLiteral("pos"), QStringLiteral("⌨"), QStringLiteral("Point of Sale (POS)"),
         QStringLiteral("Cashier screen, quick sales, receipts"), QColor(0x1D, 0x9E, 0x75)},
        {QStringLiteral("facturation"), QStringLiteral("▤"), QStringLiteral("Invoicing & Quotes"),
         QStringLiteral("DGI-compliant invoices, factures, devis"), QColor(0xF9, 0x73, 0x16)},
        {QStringLiteral("delivery"), QStringLiteral("⛟"), QStringLiteral("Delivery & Online Orders"),
         QStringLiteral("Delivery zones, online order management"), QColor(0x3B, 0x82, 0xF6)},
        {QStringLiteral("services"), QStringLiteral("⚒"), QStringLiteral("Services & Appointments"),
         QStringLiteral("Repair tickets, service bookings"), QColor(0x8B, 0x5C, 0xF6)},
        {QStringLiteral("hr"), QStringLiteral("☺"), QStringLiteral("HR & Payroll"),
         QStringLiteral("Employees, attendance, payroll"), QColor(0xEC, 0x48, 0x99)},
        {QStringLiteral("zakat"), QStringLiteral("☪"), QStringLiteral("Zakat Calculator"),
         QStringLiteral("Islamic wealth calculation tool"), QColor(0x10, 0xB9, 0x81)},
    };
    return list;
}

bool isDark(const QWidget* widget)
{
    // A null widget falls back to the application palette. The Window colour's HSL lightness
    // decides: below 128 counts as dark, so lightness 40 is dark and 240 is light.
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor withAlpha(const QColor& color, int alpha)
{
    QColor c = color;
    c.setAlpha(alpha);
    return c;
}

QColor mutedText(const QWidget* widget)
{
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    QColor text = palette.color(QPalette::WindowText);
    // The normal text colour with alpha 170 on a dark palette and 150 on a light one, so it shows
    // as a faded version of that text colour.
    text.setAlpha(isDark(widget) ? 170 : 150);
    return text;
}

QIcon symbolIcon(const QString& symbol, const QColor& color, int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is allocated in physical pixels and marked with the ratio, so at ratio 2 and size
    // 18 it is 36×36 but painted in 18×18 logical coordinates; without qApp the ratio is 1.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QApplication::font();
    // The glyph takes 85% of the square and is centred in it, e.g. int(18 * 0.85) = 15 pixels.
    font.setPixelSize(int(size * 0.85));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, symbol);
    return QIcon(pixmap);
}

QWidget* pageHeader(const QString& icon, const QString& title, const QString& subtitle)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(14);
    // A 48-pixel badge in the accent colour on a translucent accent fill (alpha 38), kept at the
    // top when the subtitle wraps onto several lines.
    row->addWidget(new ui::IconBadge(icon, accent(), withAlpha(accent(), 38), 48), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLabel = new QLabel(title);
    // The object name lets style sheets target the page title.
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setWordWrap(true);
    // The muted colour goes through the palette rather than a style sheet and is taken from the
    // label itself at creation.
    QPalette muted = subtitleLabel->palette();
    muted.setColor(QPalette::WindowText, mutedText(subtitleLabel));
    subtitleLabel->setPalette(muted);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    return header;
}

QLabel* sectionLabel(const QString& text)
{
    // Upper-cased, 80% of the default size, bold, with 1.2 pixels of extra space between letters.
    auto* label = new QLabel(text.toUpper());
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, mutedText(label));
    label->setPalette(muted);
    return label;
}

QFrame* card(QVBoxLayout** content)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("onboardingCard"));
    // The selector names the object, so the rounded border and base background apply to this frame
    // only and not to any QFrame placed inside it.
    frame->setStyleSheet(QStringLiteral(
        "QFrame#onboardingCard { background: palette(base); border: 1px solid palette(mid); border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(12);
    // content may be null when the caller only wants the frame; otherwise it receives the frame's
    // layout to fill.
    if (content) *content = layout;
    return frame;
}

QFrame* notice(const QString& icon, const QString& text, const QColor& tone, QLabel** label)
{
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("onboardingNotice"));
    // Background and border are the tone at alpha 24 and 90. The icon uses tone.name(), which
    // carries no alpha, so it shows at full strength.
    frame->setStyleSheet(QStringLiteral("QFrame#onboardingNotice { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(rgba(withAlpha(tone, 24)), rgba(withAlpha(tone, 90))));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto* iconLabel = new QLabel(icon);
    iconLabel->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; }").arg(tone.name()));
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* textLabel = new QLabel(text);
    textLabel->setWordWrap(true);
    row->addWidget(textLabel, 1);
    // Handing out the text label lets the caller change the message later without rebuilding the
    // notice.
    if (label) *label = textLabel;
    return frame;
}

namespace {

QWidget* fieldBox(const QString& label, QWidget* input)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new QLabel(label);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    // The buddy link sends focus to the input when the label's mnemonic is used.
    title->setBuddy(input);
    column->addWidget(title);
    column->addWidget(input);
    return box;
}

QString fieldStyle(const char* type)
{
    // %1 appears twice and both receive the type name, e.g. "QLineEdit" yields a rule for
    // QLineEdit and one for QLineEdit:focus; the focus border is the accent colour.
    return QStringLiteral("%1 { background: palette(alternate-base); border: 1px solid palette(mid); "
                          "border-radius: 8px; padding: 7px 8px; } %1:focus { border: 1px solid #1D9E75; }")
        .arg(QLatin1String(type));
}

}  // namespace

Field textField(const QString& label, const QString& hint, const QString& icon, QValidator* validator,
                Qt::InputMethodHints keyboard)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    edit->setStyleSheet(fieldStyle("QLineEdit"));
    // The symbol is tinted with the edit's muted text colour and shown as a leading action inside
    // the field.
    if (!icon.isEmpty()) edit->addAction(symbolIcon(icon, mutedText(edit)), QLineEdit::LeadingPosition);
    if (validator) {
        // Reparenting makes the edit own the validator, so it is deleted with the edit whatever
        // parent it was created with.
        validator->setParent(edit);
        edit->setValidator(validator);
    }
    edit->setInputMethodHints(keyboard);
    return {fieldBox(label, edit), edit};
}

AreaField textArea(const QString& label, const QString& hint, const QString& icon, int lines)
{
    auto* edit = new QPlainTextEdit;
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    // Tab moves to the next widget instead of inserting a tab character, so form navigation works
    // as in the one-line fields.
    edit->setTabChangesFocus(true);
    edit->setStyleSheet(fieldStyle("QPlainTextEdit"));
    const int lineHeight = edit->fontMetrics().lineSpacing();
    // The height fits the requested lines plus 24 pixels for padding and border, e.g. 3 lines at a
    // line spacing of 17 give 75.
    edit->setFixedHeight(lineHeight * lines + 24);
    QString title = label;
    // A plain text edit has no leading action slot, so the symbol goes in front of the label text,
    // separated by two spaces.
    if (!icon.isEmpty()) title = icon + QStringLiteral("  ") + label;
    return {fieldBox(title, edit), edit};
}

QValidator* digitsOnly(int maxLength, QObject* parent)
{
    // maxLength 6 gives [0-9]{0,6}; zero or a negative value gives [0-9]*. The validator matches
    // the whole text, so an empty field is acceptable and a non-digit is refused as it is typed.
    const QString pattern = maxLength > 0 ? QStringLiteral("[0-9]{0,%1}").arg(maxLength) : QStringLiteral("[0-9]*");
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

QString primaryButtonStyle()
{
    // Solid accent background, written as the accent in decimal rgb for the hover and disabled
    // rules, with the palette's highlighted-text colour for the label.
    return QStringLiteral(
        "QPushButton { background: #1D9E75; color: palette(highlighted-text); border: none; border-radius: 8px; "
        "padding: 9px 18px; font-weight: 600; }"
        "QPushButton:hover { background: rgba(29, 158, 117, 0.88); }"
        "QPushButton:disabled { background: rgba(29, 158, 117, 0.5); }");
}

QString outlinedButtonStyle()
{
    // A transparent button with a mid-palette border that turns to the accent on hover; when
    // disabled, only the text greys out.
    return QStringLiteral(
        "QPushButton { background: transparent; color: palette(window-text); border: 1px solid palette(mid); "
        "border-radius: 8px; padding: 8px 16px; }"
        "QPushButton:hover { border-color: #1D9E75; }"
        "QPushButton:disabled { color: palette(mid); }");
}

}  // namespace OnboardingStyle
