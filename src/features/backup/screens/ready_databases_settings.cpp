/*
 * Shows the catalogs that ReadyDatabasesState offers and lets the user add one to the store. The
 * state's changed signal calls render(), which picks one of three stack pages (spinner, empty
 * state or rows) and rebuilds every row from the state's current fields. installFinished turns an
 * install's outcome into a message bar. An Add click goes through install(), which asks for
 * confirmation and then hands the file to the state. A test callback kept in a function-local
 * static can stand in for the confirmation dialog.
 */
#include "features/backup/screens/ready_databases_settings.h"

#include "core/l10n/app_localizations.h"
#include "features/backup/providers/ready_databases_state.h"
#include "features/backup/widgets/backup_card.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/badge.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Row accent colors: kGreen marks the catalog whose last install succeeded, and kTeal is used for
// every other row and for the card badge.
const QColor kGreen(0x2E7D32);
const QColor kTeal(0x00897B);

QString t(const char* fr, const char* en, const char* ar)
{
    return tr3(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Being a function-local static, one callback is shared by every instance and lasts until
// replaced; while it is empty, confirmInstall falls back to the real dialog.
ReadyDatabasesSettings::Confirmation& confirmation()
{
    static ReadyDatabasesSettings::Confirmation confirm;
    return confirm;
}

// Returns true only when the user accepts; pressing Cancel or closing the dialog both give
// Rejected. exec() runs a nested event loop until the dialog closes.
bool confirmInstall(QWidget* parent, const QString& name)
{
    if (confirmation()) return confirmation()(parent, name);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("readyDatabaseConfirm"));
    dialog.setWindowTitle(QStringLiteral("Quillmark"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(t("Ajouter ce catalogue à votre magasin ?", "Add this catalog to your store?",
                               "إضافة هذا الكتالوج إلى متجرك؟"),
                             &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    title->setWordWrap(true);
    auto* body = new QLabel(tr3(QStringLiteral("%1 remplira votre magasin de produits pour commencer à vendre tout de suite."),
                                QStringLiteral("%1 will fill your store with products so you can start selling right away."),
                                QStringLiteral("سيملأ %1 متجرك بالمنتجات لتبدأ البيع فوراً."))
                                .arg(name),
                            &dialog);
    body->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(body);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* cancel = buttons->addButton(t("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    cancel->setProperty("flat", true);
    buttons->addButton(t("Ajouter au magasin", "Add to store", "أضف إلى المتجر"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(420);
    return dialog.exec() == QDialog::Accepted;
}

// Units step by 1024. Examples: 512 gives "512 B"; 1500 gives 1.46, rounded to "1 KB"; 1048575
// gives "1024 KB" because it is still below the MB threshold; 5242880 gives "5.0 MB".
QString sizeText(qint64 bytes)
{
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024) return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KB");
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

// Passing an empty function restores the real dialog, since confirmInstall only uses the callback
// while it is set.
void ReadyDatabasesSettings::setConfirmationForTesting(Confirmation confirm)
{
    confirmation() = std::move(confirm);
}

// Maps the state's stage strings to user text; any other stage, including an empty one, gets the
// generic preparing message.
QString ReadyDatabasesSettings::statusLabel(const QString& stage)
{
    if (stage == QLatin1String("downloading")) return t("Récupération du catalogue…", "Getting your catalog…", "جاري جلب الكتالوج…");
    if (stage == QLatin1String("executing")) return t("Remplissage de votre magasin…", "Filling your store…", "جاري ملء متجرك…");
    if (stage == QLatin1String("cleaning_up")) return t("Presque prêt…", "Almost ready…", "على وشك الانتهاء…");
    if (stage == QLatin1String("done"))
        return t("Votre magasin est prêt. Vous pouvez commencer à vendre.", "Your store is ready. You can start selling.",
                 "متجرك جاهز. يمكنك البدء بالبيع.");
    return t("Préparation en cours…", "Getting everything ready…", "جاري التجهيز…");
}

ReadyDatabasesSettings::ReadyDatabasesSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("readyDatabasesSettings"));
    state_ = new ReadyDatabasesState(this);
    QVBoxLayout* layout = backupScrollingPage(this, 18);
    QWidget* page = layout->parentWidget();

    const QColor primary = palette().color(QPalette::Highlight);
    layout->addLayout(backupPageHeader(
        page,
        new ui::IconBadge(ui::Icon::storefront, primary, withOpacity(primary, 0.12), 48, page,
                          ui::IconBadge::Shape::RoundedSquare),
        t("Catalogues prêts", "Ready catalogs", "كتالوجات جاهزة"),
        t("Choisissez un catalogue et ajoutez-le à votre magasin. Commencez à vendre en quelques "
          "minutes, sans saisir les produits un par un.",
          "Pick a catalog and add it to your store. Start selling in minutes, without typing "
          "products one by one.",
          "اختر كتالوجاً وأضفه إلى متجرك. ابدأ البيع في دقائق دون إدخال المنتجات واحداً تلو الآخر.")));

    auto* card = new BackupCard(QStringLiteral("readyCatalogCard"), t("Choisissez un catalogue", "Choose a catalog", "اختر كتالوجاً"),
                                  t("Chaque catalogue remplit vos rayons pour ouvrir dès aujourd’hui.",
                                    "Each catalog fills your shelves so you can open for business today.",
                                    "كل كتالوج يملأ رفوفك لتفتح أبوابك اليوم."),
                                  page);
    card->setLeading(new ui::IconBadge(ui::Icon::shopFront, kTeal, withOpacity(kTeal, 0.12), 40, card,
                                       ui::IconBadge::Shape::RoundedSquare));
    refresh_ = new QToolButton(card);
    refresh_->setObjectName(QStringLiteral("readyRefresh"));
    refresh_->setAutoRaise(true);
    refresh_->setIcon(ui::icon(ui::Icon::refresh, palette().color(QPalette::ButtonText), 20));
    refresh_->setToolTip(t("Actualiser", "Refresh", "تحديث"));
    // The spinner sits inside the refresh button at a fixed offset; render() clears the button's
    // icon while loading so the two are not drawn over each other.
    refreshSpinner_ = new ui::Spinner(18, refresh_);
    refreshSpinner_->move(5, 5);
    refreshSpinner_->hide();
    card->header()->addWidget(refresh_, 0, Qt::AlignTop);

    // Content stack: page 0 is the spinner, page 1 the empty state and page 2 the rows. render()
    // selects pages by these indices, so the order of the addWidget calls matters.
    auto* contentHost = new QWidget(card);
    content_ = new QStackedLayout(contentHost);
    auto* spinnerHost = new QWidget(contentHost);
    auto* spinnerLayout = new QHBoxLayout(spinnerHost);
    spinnerLayout->addWidget(new ui::Spinner(32, spinnerHost), 0, Qt::AlignCenter);
    spinnerHost->setMinimumHeight(120);
    content_->addWidget(spinnerHost);
    empty_ = new ui::EmptyState(contentHost);
    empty_->setObjectName(QStringLiteral("readyEmpty"));
    content_->addWidget(empty_);
    rows_ = new QWidget(contentHost);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 8, 0, 0);
    rowsLayout_->setSpacing(10);
    content_->addWidget(rows_);
    card->body()->addWidget(contentHost);
    layout->addWidget(card);
    layout->addStretch();

    // render() disables this button while loading or installing, which keeps a refresh from
    // starting in the middle of either.
    connect(refresh_, &QToolButton::clicked, state_, &ReadyDatabasesState::load);
    connect(state_, &ReadyDatabasesState::changed, this, &ReadyDatabasesSettings::render);
    // cancelled is tested first, so a cancelled install shows the info bar whatever success says.
    connect(state_, &ReadyDatabasesState::installFinished, this, [this](bool success, bool cancelled) {
        if (cancelled)
            ui::MessageBar::show(this, t("Ajout annulé.", "Adding cancelled.", "تم إلغاء الإضافة."), ui::MessageBar::Kind::Info);
        else if (success)
            ui::MessageBar::show(this, statusLabel(QStringLiteral("done")), ui::MessageBar::Kind::Success);
        else
            ui::MessageBar::show(this, t("Impossible d’ajouter ce catalogue. Réessayez.", "Couldn't add this catalog. Try again.",
                                         "تعذّر إضافة هذا الكتالوج. أعد المحاولة."),
                                 ui::MessageBar::Kind::Error);
    });
    // render() runs once directly rather than waiting for a changed signal, so the page matches
    // the state from the start.
    state_->load();
    render();
}

void ReadyDatabasesSettings::install(const ReadyDatabaseFile& file)
{
    // busy() is checked before the dialog opens, so no confirmation appears while another
    // operation is running.
    if (state_->busy()) return;
    QPointer<ReadyDatabasesSettings> self(this);
    // The dialog's event loop can let this widget be destroyed meanwhile; the QPointer is checked
    // afterwards, before the state is touched.
    const bool confirmed = confirmInstall(this, file.displayName());
    if (!self || !confirmed) return;
    state_->install(file);
}

void ReadyDatabasesSettings::render()
{
    // The refresh button is enabled only when neither a load nor an install is running; while
    // loading, its icon is emptied so only the child spinner shows.
    const bool loading = state_->loading();
    const bool installing = !state_->installing().isEmpty();
    refresh_->setEnabled(!loading && !installing);
    refreshSpinner_->setVisible(loading);
    refresh_->setIcon(loading ? QIcon() : ui::icon(ui::Icon::refresh, palette().color(QPalette::ButtonText), 20));
    if (loading) {
        content_->setCurrentIndex(0);
        return;
    }
    if (state_->files().isEmpty()) {
        // failed is true only when an outcome exists and differs from kEmpty; when there is no
        // outcome yet, or it is kEmpty, the neutral no-catalogs text is shown.
        const std::optional<QString>& outcome = state_->loadOutcome();
        const bool failed = outcome && *outcome != ReadyDatabasesState::kEmpty;
        // A new Refresh button is created on each render that reaches this branch and handed to
        // the empty state.
        auto* again = new QPushButton(ui::icon(ui::Icon::refresh, palette().color(QPalette::ButtonText), 18),
                                      t("Actualiser", "Refresh", "تحديث"));
        again->setObjectName(QStringLiteral("readyEmptyRefresh"));
        connect(again, &QPushButton::clicked, state_, &ReadyDatabasesState::load);
        empty_->present(ui::Icon::folderOff, QString(),
                        failed ? t("Impossible de charger les catalogues. Vérifiez votre connexion et réessayez.",
                                   "Couldn't load catalogs. Check your connection and try again.",
                                   "تعذّر تحميل الكتالوجات. تحقق من الاتصال وأعد المحاولة.")
                               : t("Aucun catalogue pour le moment. Réessayez dans un instant.",
                                   "No catalogs are available right now. Try again in a moment.",
                                   "لا توجد كتالوجات الآن. أعد المحاولة بعد قليل."),
                        again);
        content_->setCurrentIndex(1);
        return;
    }

    // At most a handful of catalogues: the rows are drawn anew on each change.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Its button may be the one whose click got here: gone later.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        // Frees only the layout item; the widget it held was already detached and scheduled for
        // deletion above.
        delete item;
    }
    const QColor muted = adaptiveMutedText(this);
    for (const ReadyDatabaseFile& file : state_->files()) {
        // mine compares the installing key with file.name, while done compares the last installed
        // name with displayName(). done also requires that no install is running and that the last
        // result succeeded.
        const bool mine = installing && state_->installing() == file.name;
        const bool done = !installing && state_->lastResult() && state_->lastResult()->success
                          && state_->lastInstalledName() == file.displayName();
        auto* row = new QFrame(rows_);
        row->setObjectName(QStringLiteral("readyRow"));
        row->setProperty("fileName", file.name);
        row->setProperty("installed", done);
        row->setStyleSheet(QStringLiteral("#readyRow { background: %1; border-radius: 10px; }")
                               .arg(adaptiveMutedSurface(this).name()));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(12);
        const QColor tint = done ? kGreen : kTeal;
        auto* icon = new ui::IconBadge(done ? ui::Icon::checkCircle : ui::Icon::inventory, tint, withOpacity(tint, 0.14), 40,
                                       row, ui::IconBadge::Shape::RoundedSquare);
        icon->setObjectName(QStringLiteral("readyRowIcon"));
        h->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new ui::ElidedLabel(file.displayName(), row);
        name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        texts->addWidget(name);
        QString line = t("Produits prêts à vendre", "Products ready to sell", "منتجات جاهزة للبيع");
        // The size suffix appears only when the file reports a size; for 5242880 bytes the line
        // reads "Products ready to sell · 5.0 MB".
        if (file.sizeBytes) line += QStringLiteral(" · ") + sizeText(*file.sizeBytes);
        auto* sub = new QLabel(line, row);
        sub->setWordWrap(true);
        // Caps the subtitle at two wrapped lines plus 2 pixels, so a long text cannot make the row
        // taller.
        sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
        texts->addWidget(sub);
        if (mine) {
            auto* progress = new QHBoxLayout;
            progress->setSpacing(8);
            progress->addWidget(new ui::Spinner(14, row));
            QString status = statusLabel(state_->stage());
            // Byte counts are added only while downloading and once something has arrived. With
            // 1500 received of 5242880 the text reads "Getting your catalog… 1 KB / 5.0 MB"; with
            // a total of 0, only the received part is shown.
            if (state_->stage() == QLatin1String("downloading") && state_->received() > 0) {
                status += QStringLiteral(" ") + sizeText(state_->received());
                if (state_->total() > 0) status += QStringLiteral(" / ") + sizeText(state_->total());
            }
            auto* text = new QLabel(status, row);
            text->setObjectName(QStringLiteral("readyStatus"));
            text->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::Highlight).name()));
            progress->addWidget(text, 1);
            texts->addLayout(progress);
        }
        h->addLayout(texts, 1);
        // Only the row being installed gets a Cancel button, and it is wired straight to the
        // state.
        if (mine) {
            auto* cancel = new QPushButton(t("Annuler", "Cancel", "إلغاء"), row);
            cancel->setObjectName(QStringLiteral("readyCancel"));
            cancel->setProperty("flat", true);
            connect(cancel, &QPushButton::clicked, state_, &ReadyDatabasesState::cancelInstall);
            h->addWidget(cancel, 0, Qt::AlignVCenter);
        }
        auto* add = new QPushButton(ui::icon(mine ? ui::Icon::hourglass : ui::Icon::download, palette().color(QPalette::ButtonText), 18),
                                    t("Ajouter au magasin", "Add to store", "أضف إلى المتجر"), row);
        add->setObjectName(QStringLiteral("readyAdd"));
        add->setProperty("hourglass", mine);
        // Every Add button is disabled during any install or load, not only the row's own button;
        // the row being installed also shows an hourglass icon.
        add->setEnabled(!installing && !state_->loading());
        // The file is captured by value, so the click still carries its data after the state's
        // list changes and the rows are rebuilt.
        connect(add, &QPushButton::clicked, this, [this, file] { install(file); });
        h->addWidget(add, 0, Qt::AlignVCenter);
        rowsLayout_->addWidget(row);
        // Shown now, so that the frame painted next already holds it.
        row->show();
    }
    // Page 2 is shown only after every row has been built.
    content_->setCurrentIndex(2);
}
