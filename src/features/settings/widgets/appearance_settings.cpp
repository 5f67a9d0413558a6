/*
 * Builds the appearance page of the settings screen: theme, language and currency choices, a
 * background image, a primary colour palette and a searchable font list. The page never changes
 * settings itself; each click emits a signal carrying the chosen value, and the owner is expected
 * to call setDraft back with the new draft. setDraft is the only place that sets checked states,
 * so selections follow the draft rather than the clicks. Hovering a colour swatch or font tile
 * sets a temporary override that refreshPreviews shows until the pointer leaves. The five cards
 * are built once and re-laid out by arrange in one or two columns as the page width changes.
 */
#include "features/settings/widgets/appearance_settings.h"

#include "core/l10n/app_localizations.h"
#include "features/settings/widgets/settings_shared_widgets.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/message_bar.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace settingsui;

namespace appearance {

// Returns the swatch colours as opaque ARGB values, built once on first use and shared by the
// grid, its hit testing and its layout maths.
const QList<quint32>& palette()
{
    static const QList<quint32> colors = [] {
        const QList<quint32> rgb = {0xD32F2F, 0xE53935, 0xF44336, 0xFF5252, 0xE91E63, 0xD81B60, 0xC2185B, 0x9C27B0,
                                    0x8E24AA, 0x7B1FA2, 0x673AB7, 0x5E35B1, 0x512DA8, 0x3F51B5, 0x3949AB, 0x303F9F,
                                    0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x03A9F4, 0x039BE5, 0x0288D1, 0x00BCD4,
                                    0x00ACC1, 0x009688, 0x00897B, 0x00796B, 0x14B8A6, 0x4CAF50, 0x43A047, 0x388E3C,
                                    0x8BC34A, 0x7CB342, 0xCDDC39, 0xFFEB3B, 0xFFC107, 0xFF9800, 0xFB8C00, 0xFF5722,
                                    0x795548, 0x6D4C41, 0x37474F, 0x455A64, 0x546E7A};
        QList<quint32> out;
        // ORs a full alpha byte onto each plain RGB value, so that QColor::fromRgba and the
        // equality test against the draft colour see opaque colours.
        for (quint32 c : rgb) out << (0xFF000000u | c);
        return out;
    }();
    return colors;
}

// Static list of selectable fonts; its order sets both the category order and the tile order after
// grouping.
const QList<FontEntry>& fontCatalog()
{
    static const QList<FontEntry> fonts = {
        {"Sans-Serif", "Roboto", "Roboto"},         {"Sans-Serif", "Open Sans", "Open Sans"},
        {"Sans-Serif", "Lato", "Lato"},             {"Sans-Serif", "Montserrat", "Montserrat"},
        {"Sans-Serif", "Poppins", "Poppins"},       {"Sans-Serif", "Raleway", "Raleway"},
        {"Arabic", "Amiri", "Amiri"},               {"Arabic", "Cairo", "Cairo"},
        {"Arabic", "Tajawal", "Tajawal"},           {"Arabic", "Scheherazade New", "Scheherazade"},
        {"Arabic", "Noto Naskh Arabic", "Noto Naskh"}, {"Arabic", "El Messiri", "El Messiri"},
        {"Arabic", "Changa", "Changa"},             {"Condensed", "Roboto Condensed", "Roboto Condensed"},
    };
    return fonts;
}

// Returns the catalog entries whose display name or category contains the query, ignoring case, in
// catalog order. An empty query returns the whole catalog, and a query such as "arab" keeps every
// entry of the Arabic category.
QList<FontEntry> filteredFonts(const QString& query)
{
    if (query.isEmpty()) return fontCatalog();
    const QString q = query.toLower();
    QList<FontEntry> out;
    for (const FontEntry& f : fontCatalog())
        if (f.display.toLower().contains(q) || f.category.toLower().contains(q)) out << f;
    return out;
}

// Groups fonts by category, keeping categories in order of first appearance and fonts in input
// order within each group. The linear search per font is fine for a list this short.
QList<std::pair<QString, QList<FontEntry>>> fontsByCategory(const QList<FontEntry>& fonts)
{
    QList<std::pair<QString, QList<FontEntry>>> groups;
    for (const FontEntry& f : fonts) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == f.category; });
        if (it == groups.end()) groups.append({f.category, {f}});
        else it->second << f;
    }
    return groups;
}

QString colorCode(quint32 argb)
{
    // Formats the RGB part as an upper-case hex code padded to six digits: 0xFF0288D1 is masked to
    // 0x0288D1, printed as "288d1", padded to "0288d1" and returned as "#0288D1".
    return QStringLiteral("#") + QString::number(argb & 0xFFFFFFu, 16).rightJustified(6, QLatin1Char('0')).toUpper();
}

}  // namespace appearance

namespace {

// Accent for painting, read from the current theme on every call so repaints follow theme changes.
QColor accentColor()
{
    return AppTheme::current().primary;
}

// A choice tile (theme) or a segment (language, currency): checked state and
// a caption, painted.
class ChoiceButton : public QAbstractButton
{
public:
    // A non-empty icon makes a tall tile (108 px) with an icon circle and a subtitle. Otherwise
    // the button is a 64 px segment showing the top string, usually a flag, above the label.
    ChoiceButton(const QString& top, const QString& label, const QString& subtitle, std::optional<ui::Icon> icon,
                 QWidget* parent)
        : QAbstractButton(parent), top_(top), subtitle_(subtitle), icon_(icon)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(icon ? 108 : 64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Left empty so a click does not toggle the check mark; only setDraft changes it, once the
    // owner has applied the choice.
    void nextCheckState() override {}
    QSize sizeHint() const override { return {120, icon_ ? 108 : 64}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = accentColor();
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const bool on = isChecked();
        // Checked tiles get a thicker accent border over a faint accent fill. Checked segments are
        // filled with solid accent, which is why their text turns white below.
        if (icon_) {
            p.setPen(QPen(on ? accent : borderColor(), on ? 2 : 1));
            p.setBrush(on ? withOpacity(accent, 0.1) : fieldFill());
        } else {
            p.setPen(QPen(on ? accent : borderColor(), 1));
            p.setBrush(on ? accent : fieldFill());
        }
        p.drawRoundedRect(r, 12, 12);
        QFont f = font();
        if (icon_) {
            // A 36 px circle centred horizontally, 10 px below the top; the icon is inset by 8 px
            // on each side.
            const QRectF circle(r.center().x() - 18, r.top() + 10, 36, 36);
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(accent, on ? 0.2 : 0.08));
            p.drawEllipse(circle);
            ui::paintIcon(p, *icon_, circle.adjusted(8, 8, -8, -8), on ? accent : mutedText());
            f.setPixelSize(13);
            f.setBold(on);
            p.setFont(f);
            p.setPen(textColor());
            p.drawText(QRectF(r.left() + 4, r.top() + 50, r.width() - 8, 20), Qt::AlignCenter, text());
            f.setPixelSize(11);
            f.setBold(false);
            p.setFont(f);
            p.setPen(mutedText());
            p.drawText(QRectF(r.left() + 4, r.top() + 72, r.width() - 8, 18), Qt::AlignCenter, subtitle_);
        } else {
            f.setPixelSize(18);
            // Without a colour emoji font, the flag's two letters stand in.
            QString top = top_;
            // Tests only the first code point of the top string. If the font cannot draw it, each
            // Unicode regional indicator is mapped to its letter (0x1F1EB gives 'A' + 5 = 'F') and
            // every other character is dropped, so a two-indicator flag becomes two bold letters.
            if (!top.isEmpty() && !QFontMetrics(f).inFontUcs4(top.toUcs4().value(0))) {
                top.clear();
                for (char32_t c : top_.toUcs4())
                    if (c >= 0x1F1E6 && c <= 0x1F1FF) top += QChar(char16_t(u'A' + (c - 0x1F1E6)));
                f.setPixelSize(13);
                f.setBold(true);
            }
            p.setFont(f);
            p.setPen(on ? Qt::white : textColor());
            p.drawText(QRectF(r.left(), r.top() + 4, r.width(), 26), Qt::AlignCenter, top);
            f.setPixelSize(11);
            f.setBold(on);
            p.setFont(f);
            // The label wraps within the 26 px band under the top string, so long currency names
            // take two lines.
            p.drawText(QRectF(r.left() + 4, r.top() + 32, r.width() - 8, 26), Qt::AlignCenter | Qt::TextWordWrap,
                       text());
        }
    }

private:
    QString top_;
    QString subtitle_;
    std::optional<ui::Icon> icon_;
};

// Paints the palette as a wrapping grid of circular swatches and reports hover and click to the
// page. It works out the geometry from its own width on each call and stores no layout.
class ColorGrid : public QWidget
{
public:
    ColorGrid(AppearanceSettings* page) : QWidget(page), page_(page)
    {
        setObjectName(QStringLiteral("colorGrid"));
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void setCurrent(quint32 c)
    {
        current_ = c;
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Each cell is 42 px (a 34 px swatch plus 8 px gap); adding 8 to the width allows for no gap
    // after the last column. At w = 400, (400 + 8) / 42 gives 9 per row, 45 colours make 5 rows,
    // and the height is 210 px.
    int heightForWidth(int w) const override
    {
        const int perRow = std::max(1, (w + 8) / (34 + 8));
        const int rows = int((appearance::palette().size() + perRow - 1) / perRow);
        return rows * 42;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    // The swatch centre of the palette position, in this widget.
    QPointF centreOf(int i) const
    {
        // Must use the same 42 px cell as heightForWidth, or the hit testing and painting would
        // stop matching the reserved height. Index 10 at 9 per row lands at row 1, column 1,
        // centre (59, 59), and in right-to-left layout at x = width - 59.
        const int perRow = std::max(1, (width() + 8) / 42);
        const int row = i / perRow, col = i % perRow;
        const qreal x = col * 42 + 17;
        return {layoutDirection() == Qt::RightToLeft ? width() - x : x, row * 42 + 17.0};
    }
    // Returns the first swatch whose centre lies within 15 px of the point, or -1. Points in the
    // gaps between swatches hit nothing.
    int at(const QPointF& pos) const
    {
        for (int i = 0; i < appearance::palette().size(); ++i)
            if (QLineF(centreOf(i), pos).length() <= 15) return i;
        return -1;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& colors = appearance::palette();
        for (int i = 0; i < colors.size(); ++i) {
            // The selected swatch is the one equal to the draft colour. It is drawn 4 px larger
            // with a white ring and a check mark, so a draft colour outside the palette selects
            // nothing.
            const bool selected = colors[i] == current_;
            const qreal d = selected ? 34 : 30;
            const QRectF r(centreOf(i) - QPointF(d / 2, d / 2), QSizeF(d, d));
            p.setPen(selected ? QPen(Qt::white, 3) : Qt::NoPen);
            p.setBrush(QColor::fromRgba(colors[i]));
            p.drawEllipse(r);
            if (selected) ui::paintIcon(p, ui::Icon::check, r.adjusted(8, 8, -8, -8), Qt::white);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int i = at(e->position());
        // Sends the hovered colour, or no colour over a gap, on every move. setHoverColor ignores
        // repeats, so moving within one swatch does not repaint the previews.
        page_->setHoverColor(i < 0 ? std::nullopt : std::optional<quint32>(appearance::palette()[i]));
        setCursor(i < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    void leaveEvent(QEvent*) override { page_->setHoverColor(std::nullopt); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int i = at(e->position());
        // Emits the page's signal directly instead of changing current_; the ring moves only when
        // setDraft reports the new colour.
        if (i >= 0) emit page_->primaryColorChanged(appearance::palette()[i]);
    }

private:
    AppearanceSettings* page_;
    quint32 current_ = 0;
};

// A font choice tile that draws its display name in its own family and makes that family the
// page's hover preview while the pointer is over it.
class FontTile : public QAbstractButton
{
public:
    FontTile(const FontEntry& entry, AppearanceSettings* page, QWidget* parent)
        : QAbstractButton(parent), entry_(entry), page_(page)
    {
        setObjectName(QStringLiteral("fontTile"));
        // setDraft finds the tile for the draft font through this property.
        setProperty("family", entry.family);
        setText(entry.display);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Empty for the same reason as in ChoiceButton: the check follows the draft, not the click.
    void nextCheckState() override {}
    QSize sizeHint() const override { return {185, 44}; }
    bool hovered = false;

protected:
    void enterEvent(QEnterEvent*) override
    {
        hovered = true;
        page_->setHoverFont(entry_.family);
        update();
    }
    void leaveEvent(QEvent*) override
    {
        hovered = false;
        page_->setHoverFont(std::nullopt);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = accentColor();
        const bool on = isChecked();
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(on ? accent : borderColor(), on ? 1.6 : 1));
        // Fill order: checked, then hovered, then plain field fill.
        p.setBrush(on ? withOpacity(accent, 0.08) : (hovered ? withOpacity(accent, 0.05) : fieldFill()));
        p.drawRoundedRect(r, 10, 10);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRectF text = r.adjusted(12, 0, -12, 0);
        // Popular entries get a 14 px star at the leading edge, and the text area gives up 20 px
        // on that side. Both are mirrored in right-to-left layout.
        if (entry_.popular) {
            const QRectF star = rtl ? QRectF(text.right() - 14, r.center().y() - 7, 14, 14)
                                    : QRectF(text.left(), r.center().y() - 7, 14, 14);
            p.setPen(QColor(0xFFF59E0B));
            QFont sf = font();
            sf.setPixelSize(13);
            p.setFont(sf);
            p.drawText(star, Qt::AlignCenter, QStringLiteral("★"));
            text = rtl ? text.adjusted(0, 0, -20, 0) : text.adjusted(20, 0, 0, 0);
        }
        // The check badge sits at the trailing edge, and the text gives up 24 px there, so the
        // elided name never runs under the star or the badge.
        if (on) {
            const QRectF badge = rtl ? QRectF(r.left() + 8, r.center().y() - 9, 18, 18)
                                     : QRectF(r.right() - 26, r.center().y() - 9, 18, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(badge);
            ui::paintIcon(p, ui::Icon::check, badge.adjusted(3, 3, -3, -3), Qt::white);
            text = rtl ? text.adjusted(24, 0, 0, 0) : text.adjusted(0, 0, -24, 0);
        }
        QFont f(entry_.family);
        f.setPixelSize(14);
        f.setBold(on);
        p.setFont(f);
        p.setPen(on ? accent : textColor());
        // The name is elided to whatever width is left after the star and badge cuts, and aligned
        // to the leading edge for the layout direction.
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   QFontMetrics(f).elidedText(entry_.display, Qt::ElideRight, int(text.width())));
    }

private:
    FontEntry entry_;
    AppearanceSettings* page_;
};

// Builds a card with a coloured header band and an inner padded column. The column is returned
// through body, which must not be null; header receives the band only when a pointer is given.
QWidget* cardWith(ui::Icon icon, const QColor& color, const QString& title, QVBoxLayout** body, QWidget* parent,
                  QWidget** header = nullptr)
{
    auto* card = new SettingsCard(isDark(), parent);
    card->body()->setContentsMargins(0, 0, 0, 16);
    auto* band = new SettingsSectionHeader(icon, color, title, card);
    if (header) *header = band;
    card->body()->addWidget(band);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(16, 4, 16, 0);
    inner->setSpacing(12);
    card->body()->addLayout(inner);
    *body = inner;
    return card;
}

// Builds a bold caption in the text colour; the icon argument is accepted but not drawn.
QLabel* rowLabel(ui::Icon icon, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(cssColor(textColor())));
    Q_UNUSED(icon);
    return l;
}

}  // namespace

// The file dialog is reached through a static function object, returned by mutable reference so
// another picker can be assigned. pickBackground always calls through it, and an empty string
// means nothing was chosen.
std::function<QString(QWidget*)>& AppearanceSettings::imagePicker()
{
    static std::function<QString(QWidget*)> picker = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Background image"), QString(),
                                            QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    };
    return picker;
}

AppearanceSettings::AppearanceSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appearanceSettings"));
    const bool dark = isDark();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    // settingsScrollPage fills column with the layout that every section below is added to.
    outer->addWidget(settingsScrollPage(this, &column, QStringLiteral("appearanceScroll")));
    column->addWidget(new SettingsPageHeader(
        ui::Icon::category, accentColor(), tr3(QStringLiteral("Apparence"), QStringLiteral("Appearance"), QStringLiteral("المظهر")),
        tr3(QStringLiteral("Personnalisez l'apparence de votre application"),
            QStringLiteral("Customize the look and feel of your application"), QStringLiteral("خصص شكل وطابع تطبيقك")),
        dark, this));
    // Empty at this point; arrange places the cards into it once they all exist.
    cards_ = new QGridLayout;
    cards_->setSpacing(20);
    column->addLayout(cards_);

    // Theme.
    QVBoxLayout* body = nullptr;
    QWidget* theme = cardWith(ui::Icon::visibility, QColor(0xFF8B5CF6),
                              tr3(QStringLiteral("Mode de thème"), QStringLiteral("Theme Mode"), QStringLiteral("وضع الثيم")),
                              &body, this);
    auto* themeRow = new QHBoxLayout;
    // Each value string becomes both the emitted value and the objectName suffix, and setDraft
    // matches the draft's theme mode against that suffix to check a tile.
    const struct { const char* value; ui::Icon icon; QString label; const char* sub; } themes[] = {
        {"system", ui::Icon::computer, tr3("Theme systeme", "System Theme", "سمة النظام"), "Follows OS setting"},
        {"light", ui::Icon::visibility, tr3("Theme clair", "Light Theme", "سمة فاتحة"), "Always light"},
        {"dark", ui::Icon::visibilityOff, tr3("Theme sombre", "Dark Theme", "سمة داكنة"), "Always dark"},
    };
    for (const auto& t : themes) {
        auto* tile = new ChoiceButton(QString(), t.label, QString::fromLatin1(t.sub), t.icon, theme);
        tile->setObjectName(QStringLiteral("themeTile_") + QLatin1String(t.value));
        const QString value = QString::fromLatin1(t.value);
        // The value is captured by copy, so each tile emits its own string after the loop's array
        // has gone.
        connect(tile, &QAbstractButton::clicked, this, [this, value] { emit themeModeChanged(value); });
        themeTiles_ << tile;
        themeRow->addWidget(tile);
    }
    body->addLayout(themeRow);
    // The order in which cards join cardWidgets_ matters: arrange puts indices 0 to 2 in the left
    // column and 3 to 4 in the right.
    cardWidgets_ << theme;

    // Language and currency.
    QWidget* local = cardWith(ui::Icon::flag, QColor(0xFF0EA5E9),
                              tr3(QStringLiteral("Localisation"), QStringLiteral("Localization"), QStringLiteral("التوطين")),
                              &body, this);
    body->addWidget(rowLabel(ui::Icon::flag, tr3(QStringLiteral("Langue"), QStringLiteral("Language"), QStringLiteral("اللغة")), local));
    auto* langRow = new QHBoxLayout;
    langRow->setSpacing(8);
    const struct { const char* value; const char* flag; QString label; } languages[] = {
        {"en", "🇬🇧", tr3("Anglais", "English", "الإنجليزية")},
        {"fr", "🇫🇷", tr3("Francais", "French", "الفرنسية")},
        {"ar", "🇩🇿", tr3("Arabe", "Arabic", "العربية")},
    };
    for (const auto& l : languages) {
        // No icon is passed, so these are drawn as segments with the flag as their top string.
        auto* seg = new ChoiceButton(QString::fromUtf8(l.flag), l.label, QString(), std::nullopt, local);
        const QString value = QString::fromLatin1(l.value);
        seg->setObjectName(QStringLiteral("languageSegment_") + value);
        connect(seg, &QAbstractButton::clicked, this, [this, value] { emit languageChanged(value); });
        languageSegments_ << seg;
        langRow->addWidget(seg);
    }
    body->addLayout(langRow);
    body->addWidget(rowLabel(ui::Icon::money, tr3(QStringLiteral("Devise"), QStringLiteral("Currency"), QStringLiteral("العملة")), local));
    auto* curRow = new QHBoxLayout;
    curRow->setSpacing(8);
    const struct { const char* value; const char* flag; QString label; } currencies[] = {
        {"DZD", "🇩🇿", tr3("DZD - Dinar algerien", "DZD - Algerian Dinar", "DZD - الدينار الجزائري")},
        {"USD", "🇺🇸", tr3("USD - Dollar americain", "USD - US Dollar", "USD - الدولار الأمريكي")},
        {"EUR", "🇪🇺", tr3("EUR - Euro", "EUR - Euro", "EUR - اليورو")},
    };
    for (const auto& c : currencies) {
        auto* seg = new ChoiceButton(QString::fromUtf8(c.flag), c.label, QString(), std::nullopt, local);
        const QString value = QString::fromLatin1(c.value);
        seg->setObjectName(QStringLiteral("currencySegment_") + value);
        connect(seg, &QAbstractButton::clicked, this, [this, value] { emit currencyChanged(value); });
        currencySegments_ << seg;
        curRow->addWidget(seg);
    }
    body->addLayout(curRow);
    cardWidgets_ << local;

    // Background image.
    QWidget* background = cardWith(
        ui::Icon::layers, QColor(0xFF10B981),
        tr3(QStringLiteral("Image d'arriere-plan"), QStringLiteral("Background Image"), QStringLiteral("صورة الخلفية")), &body,
        this);
    backgroundPreview_ = new QLabel(background);
    backgroundPreview_->setObjectName(QStringLiteral("backgroundPreview"));
    backgroundPreview_->setFixedHeight(130);
    backgroundPreview_->setAlignment(Qt::AlignCenter);
    body->addWidget(backgroundPreview_);
    auto* bgButtons = new QHBoxLayout;
    QAbstractButton* upload = settingsOutlineButton(
        ui::Icon::add, tr3(QStringLiteral("Televerser une image"), QStringLiteral("Upload Image"), QStringLiteral("رفع صورة")),
        accentColor(), background);
    upload->setObjectName(QStringLiteral("uploadBackgroundButton"));
    connect(upload, &QAbstractButton::clicked, this, &AppearanceSettings::pickBackground);
    bgButtons->addWidget(upload, 1);
    removeBackground_ = settingsOutlineButton(
        ui::Icon::trash, tr3(QStringLiteral("Supprimer"), QStringLiteral("Remove"), QStringLiteral("إزالة")), QColor(0xFFEF4444),
        background);
    removeBackground_->setObjectName(QStringLiteral("removeBackgroundButton"));
    // Empty path and name mean no background; the button is shown only while the draft has an
    // image.
    connect(removeBackground_, &QAbstractButton::clicked, this, [this] { emit backgroundImageChanged(QString(), QString()); });
    bgButtons->addWidget(removeBackground_, 1);
    body->addLayout(bgButtons);
    cardWidgets_ << background;

    // Primary colour.
    QWidget* colorCard = cardWith(
        ui::Icon::category, accentColor(),
        tr3(QStringLiteral("Couleur principale"), QStringLiteral("Primary Color"), QStringLiteral("اللون الأساسي")), &body, this,
        &colorHeader_);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(12);
    colorSwatch_ = new QWidget(colorCard);
    colorSwatch_->setFixedSize(44, 44);
    strip->addWidget(colorSwatch_);
    auto* stripTexts = new QVBoxLayout;
    colorCaption_ = new QLabel(colorCard);
    colorCaption_->setObjectName(QStringLiteral("colorCaption"));
    colorCaption_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(mutedText())));
    colorCode_ = new QLabel(colorCard);
    colorCode_->setObjectName(QStringLiteral("colorCode"));
    stripTexts->addWidget(colorCaption_);
    stripTexts->addWidget(colorCode_);
    strip->addLayout(stripTexts, 1);
    // A label named colorMockButton that refreshPreviews finds by name and restyles in the
    // previewed colour.
    auto* mock = new QLabel(QStringLiteral("Button"), colorCard);
    mock->setObjectName(QStringLiteral("colorMockButton"));
    strip->addWidget(mock);
    body->addLayout(strip);
    // The grid takes the page as its parent pointer because it reports hover and clicks to the
    // page; adding it to the card's layout makes the card its parent.
    colorGrid_ = new ColorGrid(this);
    body->addWidget(colorGrid_);
    cardWidgets_ << colorCard;

    // Font family.
    QWidget* fontCard = cardWith(
        ui::Icon::receipt, QColor(0xFFF59E0B), tr3(QStringLiteral("Police"), QStringLiteral("Font Family"), QStringLiteral("نوع الخط")),
        &body, this);
    fontSearch_ = new QLineEdit(fontCard);
    fontSearch_->setObjectName(QStringLiteral("fontSearch"));
    fontSearch_->setClearButtonEnabled(true);
    fontSearch_->addAction(ui::icon(ui::Icon::search, mutedText(), 18), QLineEdit::LeadingPosition);
    fontSearch_->setPlaceholderText(tr3(QStringLiteral("Rechercher des polices..."), QStringLiteral("Search fonts..."),
                                        QStringLiteral("ابحث عن الخطوط...")));
    // Every keystroke rebuilds the whole font list for the new query.
    connect(fontSearch_, &QLineEdit::textChanged, this, [this](const QString& t) {
        fontQuery_ = t;
        rebuildFonts();
    });
    body->addWidget(fontSearch_);
    auto* preview = new QFrame(fontCard);
    preview->setObjectName(QStringLiteral("fontPreviewPanel"));
    preview->setStyleSheet(QStringLiteral("QFrame#fontPreviewPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(cssColor(fieldFill()), cssColor(borderColor())));
    auto* previewLayout = new QVBoxLayout(preview);
    previewCaption_ = new QLabel(preview);
    previewCaption_->setObjectName(QStringLiteral("fontPreviewCaption"));
    previewCaption_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none; font-weight: 600;")
                                       .arg(cssColor(mutedText())));
    previewLayout->addWidget(previewCaption_);
    for (const QString& line : {QStringLiteral("The quick brown fox jumps over the lazy dog"),
                                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ  0123456789"),
                                QStringLiteral("١٢٣٤٥٦٧٨٩٠  الأبجدية العربية")}) {
        auto* l = new QLabel(line, preview);
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(textColor())));
        previewLines_ << l;
        previewLayout->addWidget(l);
    }
    // The last sample line is the Arabic one; it is aligned right while keeping a left-to-right
    // layout direction.
    previewLines_.last()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    previewLines_.last()->setLayoutDirection(Qt::LeftToRight);
    body->addWidget(preview);
    // Holds the group widgets that rebuildFonts tears down and recreates.
    fontGroupsBox_ = new QWidget(fontCard);
    fontGroups_ = new QVBoxLayout(fontGroupsBox_);
    fontGroups_->setContentsMargins(0, 0, 0, 0);
    body->addWidget(fontGroupsBox_);
    noMatch_ = new QLabel(fontCard);
    noMatch_->setObjectName(QStringLiteral("noFontMatch"));
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setStyleSheet(QStringLiteral("color: %1; background: transparent; padding: 16px;").arg(cssColor(mutedText())));
    // Shown by rebuildFonts only when no group matches the query.
    body->addWidget(noMatch_);
    cardWidgets_ << fontCard;

    auto* save = new SettingsSaveButton(
        tr3(QStringLiteral("Enregistrer les modifications"), QStringLiteral("Save Changes"), QStringLiteral("حفظ التغييرات")),
        accentColor(), this);
    save->setObjectName(QStringLiteral("saveAppearanceButton"));
    connect(save, &QAbstractButton::clicked, this, &AppearanceSettings::saveRequested);
    column->addWidget(save);
    column->addStretch();

    // Places the cards for the initial width; resizeEvent calls this again later.
    arrange();
    // Builds the initial font groups for an empty query, which shows the whole catalog.
    rebuildFonts();
}

// The base handler runs first so the new width is in place before arrange reads it.
void AppearanceSettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Switches between one and two columns and rebuilds the grid only when the mode changes. Width 900
// gives 852 > 820 and two columns; width 860 gives 812 and one column.
void AppearanceSettings::arrange()
{
    // The cards' width: the page less the scroll page's margins.
    const bool two = width() - 48 > 820;
    // On the first call the grid is still empty, so it is built even if the stored flag already
    // matches.
    if (two == twoColumns_ && cards_->count() > 0) return;
    twoColumns_ = two;
    // Only layout items are deleted: the nested column layouts and their widget items go, but the
    // card widgets stay alive with their parents and are re-added below.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) delete inner;
        }
        delete item;
    }
    if (two) {
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        left->setSpacing(20);
        right->setSpacing(20);
        // Relies on exactly five cards in constructor order: theme, localization and background on
        // the left, colour and font on the right.
        for (int i = 0; i < 3; ++i) left->addWidget(cardWidgets_[i]);
        for (int i = 3; i < 5; ++i) right->addWidget(cardWidgets_[i]);
        left->addStretch();
        right->addStretch();
        cards_->addLayout(left, 0, 0);
        cards_->addLayout(right, 0, 1);
        // In two columns the right column is wider, at a 5 to 7 stretch ratio.
        cards_->setColumnStretch(0, 5);
        cards_->setColumnStretch(1, 7);
    } else {
        for (int i = 0; i < cardWidgets_.size(); ++i) cards_->addWidget(cardWidgets_[i], i, 0);
        cards_->setColumnStretch(0, 1);
        // Clears the second column's stretch left over from two-column mode.
        cards_->setColumnStretch(1, 0);
    }
}

// Applies a whole draft: it stores it, sets every checked state from it, redraws the background
// preview and refreshes the colour and font previews. A value with no matching button leaves every
// button in that row unchecked.
void AppearanceSettings::setDraft(const SettingsDraft& d)
{
    draft_ = d;
    hasDraft_ = true;
    for (QAbstractButton* t : themeTiles_)
        t->setChecked(t->objectName() == QStringLiteral("themeTile_") + d.themeMode);
    for (QAbstractButton* s : languageSegments_)
        s->setChecked(s->objectName() == QStringLiteral("languageSegment_") + d.language);
    for (QAbstractButton* s : currencySegments_)
        s->setChecked(s->objectName() == QStringLiteral("currencySegment_") + d.currency);
    const bool hasImage = !d.backgroundImageFile.isEmpty();
    if (hasImage) {
        // An unreadable file shows an error icon instead of failing; the card is still styled as
        // having an image and the remove button stays visible.
        const QImage image = QImageReader(d.backgroundImageFile).read();
        if (!image.isNull()) {
            // Centre-crops the image to cover the box. An 800×400 image in a 300×130 box is scaled
            // by max(300/800, 130/400) = 0.375 to 300×150, then cropped from y = 10.
            const QSize box(std::max(200, backgroundPreview_->width()), 130);
            const QImage cover = image.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            backgroundPreview_->setPixmap(QPixmap::fromImage(
                cover.copy((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2, box.width(), box.height())));
        } else {
            backgroundPreview_->setPixmap(ui::pixmap(ui::Icon::errorOutline, QColor(0xFFEF4444), 36));
        }
        backgroundPreview_->setToolTip(QStringLiteral("Custom"));
    } else {
        backgroundPreview_->setPixmap(QPixmap());
        backgroundPreview_->setText(tr3(QStringLiteral("Aucune image selectionnee"), QStringLiteral("No image selected"),
                                        QStringLiteral("لم يتم اختيار صورة")));
        backgroundPreview_->setToolTip(QString());
    }
    backgroundPreview_->setProperty("custom", hasImage);
    // Having an image switches the frame to a 2 px accent border; otherwise it is a 1 px border in
    // the border colour.
    backgroundPreview_->setStyleSheet(QStringLiteral("QLabel#backgroundPreview { background: %1; border: %2px solid %3;"
                                                     " border-radius: 12px; color: %4; }")
                                          .arg(cssColor(fieldFill()), hasImage ? QStringLiteral("2") : QStringLiteral("1"),
                                               cssColor(hasImage ? accentColor() : borderColor()), cssColor(mutedText())));
    removeBackground_->setVisible(hasImage);
    // The cast depends on the constructor having created colorGrid_ as a ColorGrid.
    static_cast<ColorGrid*>(colorGrid_)->setCurrent(d.primaryColor);
    refreshPreviews();
    // Font tiles are re-checked by their stored family, since the current query may have rebuilt
    // them since the last draft.
    for (QAbstractButton* tile : fontTiles_) tile->setChecked(tile->property("family").toString() == d.fontFamily);
}

QString AppearanceSettings::previewFont() const
{
    // The hovered font, when set, overrides the draft's font.
    return hoverFont_.value_or(draft_.fontFamily);
}

quint32 AppearanceSettings::previewColor() const
{
    // The hovered colour, when set, overrides the draft colour.
    return hoverColor_.value_or(draft_.primaryColor);
}

QString AppearanceSettings::colorCaption() const
{
    return colorCaption_->text();
}

// Goes through the search field so that its textChanged signal updates fontQuery_ and rebuilds the
// list, the same path as typing.
void AppearanceSettings::setFontQuery(const QString& query)
{
    fontSearch_->setText(query);
}

QStringList AppearanceSettings::shownFontGroups() const
{
    return shownGroups_;
}

void AppearanceSettings::setHoverFont(const std::optional<QString>& family)
{
    hoverFont_ = family;
    refreshPreviews();
}

void AppearanceSettings::setHoverColor(const std::optional<quint32>& color)
{
    // Skips equal values so that the constant stream of mouse moves over one swatch does not
    // restyle the previews each time.
    if (hoverColor_ == color) return;
    hoverColor_ = color;
    refreshPreviews();
}

// Redraws the swatch, caption, hex code, mock button and font samples from previewColor and
// previewFont, so hover and draft share one drawing path.
void AppearanceSettings::refreshPreviews()
{
    const QColor shown = QColor::fromRgba(previewColor());
    colorSwatch_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(shown)));
    // The caption says whether a hover is being shown or the committed colour.
    colorCaption_->setText(hoverColor_ ? QStringLiteral("Hover preview")
                                       : tr3(QStringLiteral("Couleur principale actuelle"), QStringLiteral("Current Primary Color"),
                                             QStringLiteral("اللون الرئيسي الحالي")));
    colorCode_->setText(appearance::colorCode(previewColor()));
    colorCode_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px; background: transparent;")
                                  .arg(cssColor(shown)));
    if (auto* mock = findChild<QLabel*>(QStringLiteral("colorMockButton")))
        mock->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; padding: 6px 14px;")
                                .arg(cssColor(shown)));
    const QString family = previewFont();
    previewCaption_->setText(QStringLiteral("Aa  ") + family);
    for (QLabel* line : previewLines_) {
        QFont f(family);
        f.setPixelSize(15);
        line->setFont(f);
    }
}

// Discards every tile and group and builds them again from the current query. It also records the
// shown category names in order for shownFontGroups.
void AppearanceSettings::rebuildFonts()
{
    // deleteLater defers deletion to the event loop, because a rebuild can start while a tile or
    // the search field is still handling an event.
    for (QAbstractButton* tile : fontTiles_) tile->deleteLater();
    fontTiles_.clear();
    while (QLayoutItem* item = fontGroups_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    shownGroups_.clear();
    const auto groups = appearance::fontsByCategory(appearance::filteredFonts(fontQuery_));
    for (const auto& [category, fonts] : groups) {
        shownGroups_ << category;
        auto* group = new QWidget(fontGroupsBox_);
        group->setObjectName(QStringLiteral("fontGroup"));
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 8, 0, 0);
        // Picks the header icon by category name; any category not named here gets the receipt
        // icon.
        const ui::Icon icon = category == QLatin1String("Arabic")      ? ui::Icon::flag
                              : category == QLatin1String("Condensed") ? ui::Icon::layers
                                                                       : ui::Icon::receipt;
        auto* head = new QHBoxLayout;
        auto* iconLabel = new QLabel(group);
        iconLabel->setPixmap(ui::pixmap(icon, mutedText(), 16));
        head->addWidget(iconLabel);
        auto* title = new QLabel(category.toUpper(), group);
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; letter-spacing: 1px; background: transparent;")
                                 .arg(cssColor(mutedText())));
        head->addWidget(title, 1);
        layout->addLayout(head);
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        for (int i = 0; i < fonts.size(); ++i) {
            auto* tile = new FontTile(fonts[i], this, group);
            // New tiles start checked from the draft, so the selection survives a search.
            tile->setChecked(fonts[i].family == draft_.fontFamily);
            const QString family = fonts[i].family;
            connect(tile, &QAbstractButton::clicked, this, [this, family] {
                // Clears the hover first, so that the previews fall back to the draft once the
                // owner applies the new family.
                setHoverFont(std::nullopt);
                emit fontFamilyChanged(family);
            });
            fontTiles_ << tile;
            // Two tiles per row: seven fonts fill rows 0 to 3, with one tile in the last row.
            grid->addWidget(tile, i / 2, i % 2);
        }
        layout->addLayout(grid);
        fontGroups_->addWidget(group);
    }
    // The message is set every time but is visible only when the filter left no groups.
    noMatch_->setText(QStringLiteral("No fonts match \"%1\"").arg(fontQuery_));
    noMatch_->setVisible(groups.isEmpty());
}

// Opens the image picker and emits the chosen path with its file name, then the upload signal. A
// cancelled picker emits nothing, and a std::exception thrown by the picker is shown in an error
// message bar.
void AppearanceSettings::pickBackground()
{
    try {
        const QString path = imagePicker()(this);
        if (path.isEmpty()) return;
        emit backgroundImageChanged(path, QFileInfo(path).fileName());
        emit backgroundUploaded(path);
    } catch (const std::exception& e) {
        ui::MessageBar::show(this, tr3(QStringLiteral("Erreur"), QStringLiteral("Error"), QStringLiteral("خطأ")) + QStringLiteral(": ")
                                       + QString::fromUtf8(e.what()),
                             ui::MessageBar::Kind::Error);
    }
}
