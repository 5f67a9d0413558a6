#pragma once

#include "features/settings/models/settings_draft.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QAbstractButton;
class QVBoxLayout;

// One entry of the font catalogue.
struct FontEntry
{
    QString category;
    QString family;
    QString display;
    bool popular = true;
};

namespace appearance {

// The 45 primary colours, in order.
const QList<quint32>& palette();
const QList<FontEntry>& fontCatalog();
// The entries whose display name or category holds the query (lower case,
// untrimmed), in catalogue order; all for an empty query.
QList<FontEntry> filteredFonts(const QString& query);
// Categories in order of their first entry, with their entries.
QList<std::pair<QString, QList<FontEntry>>> fontsByCategory(const QList<FontEntry>& fonts);
// "#" and the six hexadecimal digits of the colour, upper case.
QString colorCode(quint32 argb);

}  // namespace appearance

// The appearance page: theme, language, currency, background image,
// primary colour and font. Every choice is reported at once.
class AppearanceSettings : public QWidget
{
    Q_OBJECT
public:
    explicit AppearanceSettings(QWidget* parent = nullptr);

    void setDraft(const SettingsDraft& draft);

    static std::function<QString(QWidget*)>& imagePicker();

    // What the preview panel and the colour strip show now.
    QString previewFont() const;
    quint32 previewColor() const;
    QString colorCaption() const;
    void setFontQuery(const QString& query);
    QStringList shownFontGroups() const;
    QLabel* noFontMatch() const { return noMatch_; }
    bool isTwoColumns() const { return twoColumns_; }
    QWidget* colorGrid() const { return colorGrid_; }

    // Hover (also used by the tiles and swatches themselves).
    void setHoverFont(const std::optional<QString>& family);
    void setHoverColor(const std::optional<quint32>& color);

signals:
    void themeModeChanged(const QString& mode);
    void languageChanged(const QString& code);
    void currencyChanged(const QString& code);
    void fontFamilyChanged(const QString& family);
    void primaryColorChanged(quint32 argb);
    // A file and its bare name, or "" and "" for a removal.
    void backgroundImageChanged(const QString& file, const QString& name);
    // The picked file's full path, to be stored in the profile at once.
    void backgroundUploaded(const QString& file);
    void saveRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void rebuildFonts();
    void refreshPreviews();
    void pickBackground();

    SettingsDraft draft_;
    bool hasDraft_ = false;
    bool twoColumns_ = false;
    QString fontQuery_;
    std::optional<QString> hoverFont_;
    std::optional<quint32> hoverColor_;
    QGridLayout* cards_ = nullptr;
    QList<QWidget*> cardWidgets_;
    QList<QAbstractButton*> themeTiles_;
    QList<QAbstractButton*> languageSegments_;
    QList<QAbstractButton*> currencySegments_;
    QLabel* backgroundPreview_ = nullptr;
    QAbstractButton* removeBackground_ = nullptr;
    QWidget* colorGrid_ = nullptr;
    QWidget* colorSwatch_ = nullptr;
    QLabel* colorCaption_ = nullptr;
    QLabel* colorCode_ = nullptr;
    QWidget* colorHeader_ = nullptr;
    QLineEdit* fontSearch_ = nullptr;
    QLabel* previewCaption_ = nullptr;
    QList<QLabel*> previewLines_;
    QVBoxLayout* fontGroups_ = nullptr;
    QWidget* fontGroupsBox_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QStringList shownGroups_;
    QList<QAbstractButton*> fontTiles_;
};
