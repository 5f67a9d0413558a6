/*
 * Provides the screen that adds a new category or edits an existing one, chosen by whether a
 * category was passed to the constructor. The constructor builds the form and fills it from that
 * category, or uses an empty name, empty description and the active flag set. A newly chosen
 * picture is held apart from the category's stored image path and is handed to the category
 * provider only when the form is saved. save() checks the name, starts the provider call and
 * ignores further clicks until it finishes. On success it emits saved() and closes the page; on
 * failure it shows the provider's error and stays open.
 */
#include "features/product/screens/category_form_screen.h"

#include "app/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/worker_task.h"
#include "features/product/providers/category_provider.h"
#include "features/product/widgets/page_stack.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CategoryFormScreen::CategoryFormScreen(std::optional<Category> category, QWidget* parent)
    : QWidget(parent), category_(std::move(category))
{
    setObjectName(QStringLiteral("categoryFormScreen"));
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const ThemeData& theme = AppTheme::current();
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton;
    back->setIcon(ui::icon(ui::Icon::arrowBack, theme.icon, 22, AppLocalizations::of().isRightToLeft()));
    back->setAutoRaise(true);
    // Going back closes the page and discards any unsaved input.
    connect(back, &QToolButton::clicked, this, [this] { closePage(this); });
    bar->addWidget(back);
    auto* title = new QLabel(category_ ? tr3(QStringLiteral("Modifier la catégorie"), QStringLiteral("Edit Category"), QStringLiteral("تعديل الفئة"))
                                       : tr3(QStringLiteral("Ajouter une catégorie"), QStringLiteral("Add Category"), QStringLiteral("إضافة فئة")));
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    bar->addWidget(title, 1);
    outer->addLayout(bar);

    auto* content = new QWidget;
    content->setMaximumWidth(800);
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(tr3(QStringLiteral("Image de catégorie"), QStringLiteral("Category Image"), QStringLiteral("صورة الفئة"))));
    picture_ = new QLabel;
    picture_->setFixedSize(200, 200);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setStyleSheet(QStringLiteral("background:#F5F5F5;border-radius:10px;color:#757575;"));
    column->addWidget(picture_);
    auto* pick = new QPushButton(tr3(QStringLiteral("Sélectionner une image"), QStringLiteral("Select Image"), QStringLiteral("اختر صورة")));
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
        if (!file.isEmpty()) setPicture(file);
    });
    column->addWidget(pick, 0, Qt::AlignLeading);
    column->addWidget(new QLabel(tr3(QStringLiteral("Nom de la catégorie"), QStringLiteral("Category Name"), QStringLiteral("اسم الفئة"))));
    // In edit mode the fields start from the stored category; in add mode they start empty.
    name_ = new QLineEdit(category_ ? category_->name : QString());
    column->addWidget(name_);
    nameError_ = new QLabel(tr3(QStringLiteral("Veuillez entrer un nom"), QStringLiteral("Please enter a name"), QStringLiteral("يرجى إدخال اسم")));
    nameError_->setStyleSheet(QStringLiteral("color:%1;").arg(theme.error.name()));
    nameError_->hide();
    column->addWidget(nameError_);
    column->addWidget(new QLabel(tr3(QStringLiteral("Description"), QStringLiteral("Description"), QStringLiteral("الوصف"))));
    description_ = new QPlainTextEdit(category_ ? category_->description : QString());
    description_->setFixedHeight(80);
    column->addWidget(description_);
    active_ = new QCheckBox(tr3(QStringLiteral("Actif"), QStringLiteral("Active"), QStringLiteral("نشط")));
    // A new category starts out active.
    active_->setChecked(category_ ? category_->isActive : true);
    column->addWidget(active_);
    saveButton_ = new QPushButton(category_ ? tr3(QStringLiteral("Enregistrer les modifications"), QStringLiteral("Save Changes"),
                                                  QStringLiteral("حفظ التغييرات"))
                                            : tr3(QStringLiteral("Ajouter une catégorie"), QStringLiteral("Add Category"), QStringLiteral("إضافة فئة")));
    saveButton_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;padding:8px;}").arg(theme.primary.name()));
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(saveButton_);
    column->addStretch(1);
    outer->addWidget(content, 1, Qt::AlignHCenter);
    // Shows the existing image, or the prompt text when there is none.
    showPicture();
}

void CategoryFormScreen::setPicture(const QString& file)
{
    // The chosen file is only previewed here; it reaches the provider as a separate argument when
    // the form is saved.
    picked_ = file;
    showPicture();
}

void CategoryFormScreen::showPicture()
{
    // A freshly picked file wins over the stored image path, so a user can preview a replacement
    // before saving.
    const QString path = picked_ ? *picked_ : category_ ? category_->imagePath.value_or(QString()) : QString();
    const QPixmap picture(path);
    // The pixmap is null when the path is empty or the file cannot be loaded, so both cases show
    // the prompt.
    if (picture.isNull()) {
        picture_->setText(tr3(QStringLiteral("Cliquez pour ajouter une image"), QStringLiteral("Click to add an image"),
                              QStringLiteral("انقر لإضافة صورة")));
        return;
    }
    // Expanding scaling fills the whole 200×200 box, and the centred label crops any overflow on
    // the longer side.
    picture_->setPixmap(picture.scaled(200, 200, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

QFuture<bool> CategoryFormScreen::save()
{
    // A second click while a save is still running yields false and starts no new request.
    if (saving_) return QtFuture::makeReadyFuture(false);
    // The error label is updated on every attempt, so it disappears once a name has been entered.
    nameError_->setVisible(name_->text().isEmpty());
    if (name_->text().isEmpty()) return QtFuture::makeReadyFuture(false);
    Category category;
    category.id = category_ ? category_->id : 0;
    category.name = name_->text();
    category.description = description_->toPlainText();
    category.isActive = active_->isChecked();
    // The stored image path is kept as it is; a replacement travels separately as picked_, which
    // is nullopt when no new file was chosen.
    category.imagePath = category_ ? category_->imagePath : std::nullopt;
    saving_ = true;
    saveButton_->setEnabled(false);
    CategoryProvider& provider = AppProviders::instance().categoryProvider();
    // An id of 0 together with the add path marks a new category; the update path reuses the
    // edited category's id.
    QFuture<void> work = category_ ? provider.updateCategory(category, picked_) : provider.addCategory(category, picked_);
    // The screen may be destroyed before the provider finishes, so the continuation checks this
    // guard and then returns false without touching any widget.
    QPointer<CategoryFormScreen> alive(this);
    return work.then(quill::uiThread(), [alive, &provider] {
        if (!alive) return false;
        // The busy state is cleared before the error check, so a failed save can be retried.
        alive->saving_ = false;
        alive->saveButton_->setEnabled(true);
        // The outcome is read from the provider's error state after the work finishes, not from
        // the future itself.
        if (const auto& error = provider.error()) {
            ui::MessageBar::show(alive, tr3(QStringLiteral("Erreur : "), QStringLiteral("Error: "), QStringLiteral("خطأ: ")) + *error,
                                 ui::MessageBar::Kind::Error);
            return false;
        }
        // saved() is emitted before the page closes, so receivers still get a live sender.
        emit alive->saved();
        closePage(alive);
        return true;
    });
}
