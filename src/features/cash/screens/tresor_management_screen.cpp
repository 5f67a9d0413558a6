/*
 * Shows every safe from the shared TresorProvider as a card in a grid, with totals above it and a
 * stacked body that switches between a spinner, error text, an empty message and the grid. The
 * constructor connects rebuild to the provider's changed signal and, one event-loop turn later,
 * loads the safes and then the POS terminals on a worker. rebuild reads provider state again on
 * each call instead of keeping copies. Card buttons and menus open dialogs that check their input,
 * send a new safe or a movement with its password to the provider, and then close and emit
 * actionFinished. The dialogs returned by the public methods are announced through dialogOpened
 * and delete themselves on close, and async callbacks use QPointer guards so a destroyed screen or
 * dialog is skipped.
 */
#include "features/cash/screens/tresor_management_screen.h"

#include "app/app_providers.h"
#include "core/constants/store_details.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/permissions/permission_keys.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/tresor_provider.h"
#include "features/cash/services/cash_figures.h"
#include "features/cash/services/cash_reports.h"
#include "features/cash/widgets/report_preview_dialog.h"
#include "features/cash/widgets/tresor_movement_model.h"
#include "features/pos/controllers/pos_controller.h"
#include "ui/routing/navigation_keys.h"
#include "ui/shell/app_navigator.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shorthand accessors for the app-wide providers; each call goes back to AppProviders, so the
// screen caches no reference.
TresorProvider& safes() { return AppProviders::instance().tresorProvider(); }
const std::optional<User>& currentUser() { return AppProviders::instance().userProvider().currentUser(); }

// Accent colours shared by the figures, cards and dialogs; colourOf maps the three movement types
// onto three of them.
const QColor kGreen(0x15, 0x80, 0x3D), kRed(0xB9, 0x1C, 0x1C), kSky(0x03, 0x69, 0xA1), kBlue(0x1D, 0x4E, 0xD8);

// Read on each call, so every formatted amount uses the store's currency at the moment it is
// drawn.
QString currency() { return StoreDetails::current().currency; }

// Raises the inherited point size by extra; for example, an inherited 10 pt with extra 6 gives the
// 16 pt screen title.
QLabel* bold(const QString& text, QWidget* parent, int extra = 2)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + extra);
    label->setFont(f);
    return label;
}

// Any type other than add or retrieve falls through to the transfer title, including
// transfer_to_pos and unknown strings; colourOf uses the same fallback.
QString titleOf(const QString& type)
{
    if (type == QLatin1String("add")) return tr3("Ajouter des fonds", "Add Funds", "إضافة أموال");
    if (type == QLatin1String("retrieve")) return tr3("Retirer des fonds", "Retrieve Funds", "سحب أموال");
    return tr3("Transférer au PDV", "Transfer to POS", "التحويل إلى نقطة البيع");
}

QColor colourOf(const QString& type)
{
    if (type == QLatin1String("add")) return kGreen;
    if (type == QLatin1String("retrieve")) return kRed;
    return kSky;
}

}  // namespace

TresorManagementScreen::TresorManagementScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tresorManagementScreen"));
    // Direction is fixed once from the active localization, and the back arrow icon is mirrored to
    // match when it is right to left.
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 14, 20, 0);
    auto* head = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setIcon(ui::icon(ui::Icon::arrowBack, palette().color(QPalette::Text), 22, layoutDirection() == Qt::RightToLeft));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // Pops only when a navigator is found and has a page below, so a screen at the root
        // ignores the click.
        if (AppNavigator* navigator = navigatorOf(this); navigator && navigator->canPop()) navigator->pop();
    });
    head->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->addWidget(bold(tr3("Gestion du Trésor", "Treasury Management", "إدارة الخزينة"), this, 6));
    auto* line = new QLabel(QStringLiteral("Treasury accounts, cash flow & fund transfers"), this);
    line->setStyleSheet(QStringLiteral("color: grey;"));
    titles->addWidget(line);
    head->addLayout(titles, 1);
    // Visibility set here is provisional; rebuild hides the button for users without the manage
    // permission, and it runs at the end of construction.
    addButton_ = new QPushButton(ui::icon(ui::Icon::add, Qt::white, 18), tr3("Ajouter", "Add", "إضافة"), this);
    addButton_->setObjectName(QStringLiteral("addTresorButton"));
    addButton_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 16px; border-radius: 8px; }").arg(kBlue.name()));
    connect(addButton_, &QPushButton::clicked, this, [this] { openAddTresorDialog(); });
    head->addWidget(addButton_);
    outer->addLayout(head);

    figures_ = new QWidget(this);
    auto* figureRow = new QHBoxLayout(figures_);
    figureRow->setContentsMargins(0, 8, 0, 8);
    // Fixed order of the three figures: rebuild writes the total balance into index 0, the safe
    // count into 1 and the terminal count into 2, and figureText reads them back by the same
    // index.
    const std::pair<QString, QColor> figureDefs[] = {{tr3("Solde", "Balance", "الرصيد"), kGreen},
                                                     {tr3("Gestion du Trésor", "Treasury Management", "إدارة الخزينة"), kBlue},
                                                     {QStringLiteral("POS terminals"), kSky}};
    for (const auto& [label, colour] : figureDefs) {
        auto* box = new QFrame(figures_);
        box->setObjectName(QStringLiteral("figureBox"));
        box->setStyleSheet(QStringLiteral("QFrame#figureBox { background: %1; border-radius: 10px; }").arg(cssColor(withOpacity(colour, 0.08))));
        auto* v = new QVBoxLayout(box);
        auto* caption = new QLabel(label, box);
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        v->addWidget(caption);
        auto* value = bold(QString(), box, 4);
        value->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        v->addWidget(value);
        // figureValues_ follows figureDefs one to one; rebuild writes indexes 0 to 2 directly, so
        // all three labels must exist before the first rebuild.
        figureValues_ << value;
        figureRow->addWidget(box);
    }
    outer->addWidget(figures_);

    // Page order matters: rebuild selects 0 for the spinner, 1 for the error label, 2 for the
    // empty message and 3 for the scrolling grid, so the pages must be added in exactly this
    // order.
    body_ = new QStackedWidget(this);
    auto* busy = new QWidget(body_);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new ui::Spinner(36, busy), 0, Qt::AlignCenter);
    body_->addWidget(busy);
    errorLabel_ = new QLabel(body_);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(kRed.name()));
    body_->addWidget(errorLabel_);
    auto* empty = new QLabel(tr3("Aucun trésor trouvé", "No treasuries found", "لم يتم العثور على خزائن"), body_);
    empty->setAlignment(Qt::AlignCenter);
    body_->addWidget(empty);
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    gridHost_ = new QWidget(scroll);
    grid_ = new QGridLayout(gridHost_);
    grid_->setSpacing(20);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    scroll->setWidget(gridHost_);
    body_->addWidget(scroll);
    outer->addWidget(body_, 1);

    // Every provider change redraws the whole screen, including changes caused by this screen's
    // own dialogs.
    connect(&safes(), &TresorProvider::changed, this, &TresorManagementScreen::rebuild);
    // First draw; loadingTerminals_ starts true, so this shows the spinner until the terminal load
    // finishes.
    rebuild();
    QPointer<TresorManagementScreen> alive(this);
    // Loading is deferred to the event loop so the constructor returns first; the guard skips the
    // work if the screen is destroyed before the timer fires.
    QTimer::singleShot(0, this, [alive] {
        if (!alive) return;
        // Terminals are requested only after the safes future resolves, so the two loads run in
        // sequence, never together.
        safes().loadTresors().then(quill::uiThread(), [alive] {
            if (alive) alive->loadPosTerminals();
        });
    });
}

bool TresorManagementScreen::canManage() const
{
    // Checked against the user at call time; canManage controls the add-safe button, and canRecord
    // below controls the add, retrieve and transfer entries on each card.
    return AppPermissionService::canForUser(currentUser(), PermissionKeys::tresManageEdit);
}

bool TresorManagementScreen::canRecord() const
{
    return AppPermissionService::canForUser(currentUser(), PermissionKeys::tresRecordAdd);
}

void TresorManagementScreen::message(const QString& text, bool error)
{
    // Kept so callers can read the last shown text through messageText.
    lastMessage_ = text;
    ui::MessageBar::show(this, text, error ? ui::MessageBar::Kind::Error : ui::MessageBar::Kind::Info);
}

void TresorManagementScreen::loadPosTerminals()
{
    // Sets the flag and redraws before the fetch starts, so the spinner is visible while it runs.
    loadingTerminals_ = true;
    rebuild();
    QPointer<TresorManagementScreen> alive(this);
    // The fetch runs on a worker with a fresh PosController. On failure terminals_ keeps its
    // previous list; in both cases the flag is cleared and the screen is redrawn.
    quill::runOnWorker([] { return PosController().getAllPosTerminals(); })
        .then(quill::uiThread(), [alive](QFuture<QList<PosTerminal>> f) {
            if (!alive) return;
            if (const std::exception_ptr failure = quill::failureOf(f))
                alive->message(QStringLiteral("Failed to load POS terminals: ") + quill::failureText(failure), false);
            else
                alive->terminals_ = f.result();
            alive->loadingTerminals_ = false;
            alive->rebuild();
        });
}

QString TresorManagementScreen::figureText(int figure) const
{
    // QList::value returns a null pointer for an out-of-range index, so an unknown figure number
    // yields an empty string rather than indexing past the list.
    return figureValues_.value(figure) ? figureValues_[figure]->text() : QString();
}

void TresorManagementScreen::rebuild()
{
    addButton_->setVisible(canManage());
    const TresorProvider& holder = safes();
    // The spinner waits for both the provider and the terminal load. Figures appear only when
    // neither is loading, no error is set and at least one safe exists.
    const bool loading = holder.isLoading() || loadingTerminals_;
    figures_->setVisible(!loading && !holder.error() && !holder.tresors().isEmpty());
    // Figures are written even while hidden, so they are already current when figures_ shows; for
    // example, balances 100.5 and -20 give 80.5 in French currency style.
    double total = 0;
    for (const Tresor& t : holder.tresors()) total += t.balance;
    figureValues_[0]->setText(cashfig::frenchMoney(total, currency()));
    figureValues_[1]->setText(QString::number(holder.tresors().size()));
    figureValues_[2]->setText(QString::number(terminals_.size()));
    // The order of these checks sets precedence: loading beats an error, and an error beats an
    // empty list.
    if (loading) {
        body_->setCurrentIndex(0);
        return;
    }
    if (holder.error()) {
        errorLabel_->setText(*holder.error());
        body_->setCurrentIndex(1);
        return;
    }
    if (holder.tresors().isEmpty()) {
        body_->setCurrentIndex(2);
        return;
    }
    // takeAt(0) repeats until the layout is empty, deleting each old card and its layout item;
    // cards are rebuilt from scratch on every redraw.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One column per 440 px after a 40 px margin, never fewer than one; for example, width 1000
    // gives 960 / 440 = 2 columns, and width 300 gives 0, which is raised to 1.
    const int columns = std::max(1, (width() - 40) / 440);
    int i = 0;
    // Cards fill row by row; with 2 columns the third safe (i = 2) lands at row 1, column 0.
    for (const Tresor& t : holder.tresors()) grid_->addWidget(tresorCard(t), i / columns, i % columns), ++i;
    body_->setCurrentIndex(3);
}

// Cards are children of gridHost_ until rebuild deletes them. Every handler captures the safe by
// value, so dialogs get the snapshot from when the card was built, not later provider state.
QWidget* TresorManagementScreen::tresorCard(const Tresor& tresor)
{
    auto* cardFrame = new QFrame(gridHost_);
    cardFrame->setObjectName(QStringLiteral("tresorCard"));
    cardFrame->setProperty("tresorId", tresor.id);
    cardFrame->setMaximumSize(420, 268);
    cardFrame->setMinimumWidth(300);
    cardFrame->setStyleSheet(QStringLiteral("QFrame#tresorCard { background: palette(base); border: 1px solid %1; border-radius: 14px; }")
                                 .arg(cssColor(QColor(0, 0, 0, 30))));
    auto* v = new QVBoxLayout(cardFrame);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(cardFrame);
    icon->setPixmap(ui::pixmap(ui::Icon::payments, kBlue, 26));
    top->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->addWidget(bold(tresor.name, cardFrame, 2));
    names->addWidget(new QLabel(QStringLiteral("📍 ") + tresor.location, cardFrame));
    top->addLayout(names, 1);
    auto* menuButton = new QToolButton(cardFrame);
    menuButton->setText(QStringLiteral("⋮"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    // Without record permission the menu offers only the history entry.
    if (canRecord()) {
        for (const char* type : {"add", "retrieve", "transfer_to_pos"}) {
            const QString t = QLatin1String(type);
            menu->addAction(titleOf(t), this, [this, tresor, t] { openActionDialog(tresor, t); });
        }
    }
    menu->addAction(tr3("Transactions du Trésor", "Treasury Transactions", "معاملات الخزينة"), this,
                    [this, tresor] { openHistory(tresor); });
    menuButton->setMenu(menu);
    top->addWidget(menuButton);
    v->addLayout(top);
    auto* strip = new QFrame(cardFrame);
    strip->setObjectName(QStringLiteral("balanceStrip"));
    strip->setStyleSheet(QStringLiteral("QFrame#balanceStrip { background: %1; border-radius: 8px; }").arg(cssColor(withOpacity(kGreen, 0.08))));
    auto* s = new QHBoxLayout(strip);
    s->addWidget(new QLabel(tr3("Solde", "Balance", "الرصيد"), strip), 1);
    auto* balance = bold(cashfig::frenchMoney(tresor.balance, currency()), strip, 3);
    balance->setObjectName(QStringLiteral("tresorBalance"));
    // A zero balance is shown in the positive colour; only a balance below zero turns red.
    balance->setStyleSheet(QStringLiteral("color: %1;").arg((tresor.balance >= 0 ? kGreen : kRed).name()));
    s->addWidget(balance);
    v->addWidget(strip);
    auto* actions = new QHBoxLayout;
    // Captures cardFrame and actions by reference; it is only called inside this function, while
    // those locals still exist.
    auto addAction = [&](ui::Icon glyph, const QColor& colour, const QString& tip, std::function<void()> run) {
        auto* b = new QToolButton(cardFrame);
        b->setIcon(ui::icon(glyph, colour, 22));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, std::move(run));
        actions->addWidget(b);
    };
    // Users who can record get the three movement buttons and reach history through the menu; all
    // others get a single history button.
    if (canRecord()) {
        addAction(ui::Icon::add, kGreen, titleOf("add"), [this, tresor] { openActionDialog(tresor, "add"); });
        addAction(ui::Icon::remove, kRed, titleOf("retrieve"), [this, tresor] { openActionDialog(tresor, "retrieve"); });
        addAction(ui::Icon::swap, kSky, titleOf("transfer_to_pos"), [this, tresor] { openActionDialog(tresor, "transfer_to_pos"); });
    } else {
        addAction(ui::Icon::history, kBlue, tr3("Transactions du Trésor", "Treasury Transactions", "معاملات الخزينة"),
                  [this, tresor] { openHistory(tresor); });
    }
    v->addLayout(actions);
    return cardFrame;
}

QDialog* TresorManagementScreen::openAddTresorDialog()
{
    // The dialog is opened with open(), not exec(), so this returns at once and the outcome
    // arrives through the confirm handler.
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr3("Gestion du Trésor", "Treasury Management", "إدارة الخزينة"));
    auto* form = new QFormLayout(dialog);
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("nameField"));
    auto* location = new QLineEdit(dialog);
    location->setObjectName(QStringLiteral("locationField"));
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("passwordField"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(tr3("Nom du Trésor", "Treasury Name", "اسم الخزينة"), name);
    form->addRow(tr3("Emplacement", "Location", "الموقع"), location);
    form->addRow(tr3("Mot de passe", "Password", "كلمة المرور"), password);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(tr3("Ajouter", "Add", "إضافة"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    form->addRow(buttons);
    // Only cancel is wired to reject. Confirm has its own handler, so the dialog stays open on
    // validation errors and while the request runs.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Lets the completion callback close the dialog only if the user has not already closed and
    // deleted it.
    QPointer<QDialog> guard(dialog);
    connect(confirm, &QPushButton::clicked, this, [this, guard, name, location, password] {
        // All three fields must be non-empty; text made only of spaces passes this check.
        if (name->text().isEmpty() || location->text().isEmpty() || password->text().isEmpty()) {
            message(tr3("Erreur : All fields are required", "Error: All fields are required", "خطأ: All fields are required"), true);
            return;
        }
        // Only the name and location go into the Tresor; the password is passed separately to the
        // provider call.
        Tresor t;
        t.name = name->text();
        t.location = location->text();
        QPointer<TresorManagementScreen> alive(this);
        // The dialog is accepted even when the provider reports an error; that error is then read
        // from the provider and shown on the screen.
        safes().addTresor(t, password->text()).then(quill::uiThread(), [alive, guard] {
            if (guard) guard->accept();
            if (!alive) return;
            if (safes().error()) alive->message(*safes().error(), true);
            emit alive->actionFinished();
        });
    });
    dialog->open();
    emit dialogOpened(dialog);
    return dialog;
}

QDialog* TresorManagementScreen::openActionDialog(const Tresor& tresor, const QString& type)
{
    // The tresor argument is captured by value in the confirm handler, so the balance used in the
    // retrieve check is the one from when the card was built.
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(titleOf(type));
    dialog->setProperty("movementType", type);
    auto* v = new QVBoxLayout(dialog);
    auto* header = bold(titleOf(type), dialog, 3);
    header->setStyleSheet(QStringLiteral("color: %1;").arg(colourOf(type).name()));
    v->addWidget(header);
    v->addWidget(new QLabel(tresor.name, dialog));
    auto* form = new QFormLayout;
    auto* amount = new QLineEdit(dialog);
    amount->setObjectName(QStringLiteral("amountField"));
    form->addRow(tr3("Montant", "Amount", "المبلغ"), amount);
    QComboBox* terminal = nullptr;
    // The terminal picker exists only for transfers, and only once terminals are loaded. Its blank
    // first item carries no data, so a terminal must be chosen explicitly.
    if (type == QLatin1String("transfer_to_pos") && !terminals_.isEmpty()) {
        terminal = new QComboBox(dialog);
        terminal->setObjectName(QStringLiteral("terminalField"));
        terminal->addItem(QString());
        // Each item shows the machine name and carries the terminal id as item data, which
        // currentData reads back on confirm.
        for (const PosTerminal& t : terminals_) terminal->addItem(t.windowsMachineName, t.id);
        form->addRow(tr3("Transférer au PDV", "Transfer to POS", "التحويل إلى نقطة البيع"), terminal);
    }
    auto* description = new QLineEdit(dialog);
    description->setObjectName(QStringLiteral("descriptionField"));
    form->addRow(tr3("Description", "Description", "الوصف"), description);
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("passwordField"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(tr3("Mot de passe", "Password", "كلمة المرور"), password);
    v->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(tr3("Confirmer", "Confirm", "تأكيد"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 14px; border-radius: 6px; }").arg(colourOf(type).name()));
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QPointer<QDialog> guard(dialog);
    // [=, this] copies the widget pointers, type, tresor and guard into the handler; the widgets
    // are children of the dialog, and the handler only runs while a dialog button exists.
    connect(confirm, &QPushButton::clicked, this, [=, this] {
        // For example, "12.50" gives 12.5, while "12,50", "0" and "-3" are rejected here as
        // invalid.
        const std::optional<double> value = cashfig::parseAmount(amount->text());
        if (!value) {
            message(tr3("Montant saisi invalide", "Invalid amount entered", "المبلغ المدخل غير صالح"), true);
            return;
        }
        // Only retrievals are checked against the snapshot balance; for example, balance 50 and
        // amount 60 stop here, while add and transfer have no such limit.
        if (type == QLatin1String("retrieve") && *value > tresor.balance) {
            message(tr3("Solde insuffisant pour le retrait", "Insufficient balance for extraction", "الرصيد غير كافٍ للسحب"), true);
            return;
        }
        std::optional<qint64> posId;
        if (type == QLatin1String("transfer_to_pos")) {
            // A missing picker and the blank first item both give an invalid QVariant, so both end
            // in the same message.
            const QVariant chosen = terminal ? terminal->currentData() : QVariant();
            if (!chosen.isValid()) {
                message(tr3("Erreur : Please select a POS terminal", "Error: Please select a POS terminal", "خطأ: Please select a POS terminal"), true);
                return;
            }
            posId = chosen.toLongLong();
        }
        const std::optional<User>& user = currentUser();
        // With no logged-in user nothing is sent; the top route is replaced by the login page
        // instead.
        if (!user) {
            message(tr3("Veuillez vous connecter pour continuer.", "Please log in to continue.", "يرجى تسجيل الدخول للمتابعة."), true);
            if (AppNavigator* navigator = navigatorOf(this)) navigator->replaceTop(QStringLiteral("/login"));
            return;
        }
        TresorTransaction m;
        m.tresorId = tresor.id;
        m.userId = user->id;
        m.transactionType = type;
        // Only add is stored positive; retrieve and transfer_to_pos are stored negative, so a
        // transfer of 30 is sent as -30.
        m.amount = type == QLatin1String("add") ? *value : -*value;
        m.posId = posId;
        // An empty description leaves the optional unset instead of storing an empty string.
        if (!description->text().isEmpty()) m.description = description->text();
        m.transactionDate = QDateTime::currentDateTime();
        QPointer<TresorManagementScreen> alive(this);
        // posId goes both into the transaction and as a separate argument; the dialog closes
        // whether or not the provider then holds an error.
        safes().addTransaction(m, password->text(), posId).then(quill::uiThread(), [alive, guard] {
            if (guard) guard->accept();
            if (!alive) return;
            if (safes().error()) alive->message(*safes().error(), true);
            emit alive->actionFinished();
        });
    });
    dialog->open();
    emit dialogOpened(dialog);
    return dialog;
}

QDialog* TresorManagementScreen::exportReport(const Tresor& tresor)
{
    // Prefers the provider's current copy of the safe, found by id, and falls back to the passed
    // copy when the provider no longer holds it.
    const std::optional<Tresor> held = safes().tresorById(tresor.id);
    const Tresor& t = held ? *held : tresor;
    try {
        // The report is built from whatever transactions and selected date the provider holds now,
        // not from the safe's own copy.
        const QByteArray bytes = cashreport::tresorReportPdf(t, safes().transactions(), safes().selectedDate(), currency());
        auto* dialog = new ReportPreviewDialog(bytes, cashreport::tresorReportFileName(t, safes().selectedDate().date()), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        emit dialogOpened(dialog);
        return dialog;
    } catch (const std::exception&) {
        message(tr3("Échec de la génération du rapport PDF", "Failed to generate PDF report", "فشل في إنشاء تقرير PDF"), true);
        return nullptr;
    }
}

QDialog* TresorManagementScreen::openHistory(const Tresor& tresor)
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("tresorHistoryDialog"));
    dialog->setWindowTitle(tr3("Transactions du Trésor", "Treasury Transactions", "معاملات الخزينة"));
    dialog->resize(720, 620);
    auto* v = new QVBoxLayout(dialog);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(bold(tr3("Transactions du Trésor", "Treasury Transactions", "معاملات الخزينة"), dialog, 3));
    titles->addWidget(new QLabel(tresor.name, dialog));
    head->addLayout(titles, 1);
    auto* dateButton = new QPushButton(tr3("Date", "Date", "التاريخ"), dialog);
    head->addWidget(dateButton);
    v->addLayout(head);
    // The model and the table are children of the dialog, so they are deleted with it.
    auto* model = new TresorMovementModel(dialog);
    auto* table = new QTableView(dialog);
    table->setObjectName(QStringLiteral("movementsTable"));
    table->setModel(model);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setWordWrap(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    auto* state = new QLabel(dialog);
    state->setAlignment(Qt::AlignCenter);
    v->addWidget(table, 1);
    v->addWidget(state);
    // The table shows only when loading is done, no error is set and transactions exist. Otherwise
    // the label shows an ellipsis while loading, then the error text, then the no-data message, in
    // that order.
    auto refresh = [model, table, state] {
        const TresorProvider& holder = safes();
        model->reset(holder.transactions(), currency());
        table->resizeRowsToContents();
        const bool showTable = !holder.isLoading() && !holder.error() && !holder.transactions().isEmpty();
        table->setVisible(showTable);
        state->setVisible(!showTable);
        if (holder.isLoading()) state->setText(QStringLiteral("…"));
        else if (holder.error()) state->setText(*holder.error());
        else state->setText(tr3("Aucune donnée disponible", "No data available", "لا توجد بيانات متاحة"));
    };
    // The receiver is the dialog, so this connection ends when the dialog is deleted.
    connect(&safes(), &TresorProvider::changed, dialog, refresh);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(tr3("Fermer", "Close", "إغلاق"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    auto* exportButton = new QPushButton(tr3("Exporter le rapport", "Export Report", "تصدير التقرير"), dialog);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    // Uses the safe captured when the history was opened; exportReport then looks up the
    // provider's current copy by id.
    connect(exportButton, &QPushButton::clicked, this, [this, tresor] { exportReport(tresor); });
    buttons->addWidget(exportButton);
    v->addLayout(buttons);
    // Only the id is captured for the picker, which passes it to the provider with the chosen day.
    const qint64 id = tresor.id;
    connect(dateButton, &QPushButton::clicked, dialog, [dialog, id] {
        auto* picker = new QDialog(dialog);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setWindowTitle(tr3("Sélectionner une date", "Select Date", "اختر التاريخ"));
        auto* pv = new QVBoxLayout(picker);
        auto* calendar = new QCalendarWidget(picker);
        // The earliest date is fixed, the latest is today, and the picker starts on the provider's
        // selected date.
        calendar->setMinimumDate(QDate(2000, 1, 1));
        calendar->setMaximumDate(QDate::currentDate());
        calendar->setSelectedDate(safes().selectedDate().date());
        pv->addWidget(calendar);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, picker);
        connect(box, &QDialogButtonBox::accepted, picker, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, picker, &QDialog::reject);
        pv->addWidget(box);
        // The chosen day and the safe id go to the provider; the table then updates through the
        // changed connection whenever the provider emits.
        connect(picker, &QDialog::accepted, dialog, [calendar, id] { safes().setSelectedDate(calendar->selectedDate(), id); });
        picker->open();
    });
    // refresh runs first so the dialog shows the provider's current state at once, then this
    // safe's transactions are requested.
    refresh();
    safes().loadTransactions(id);
    dialog->open();
    emit dialogOpened(dialog);
    return dialog;
}
