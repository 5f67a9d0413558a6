/*
 * Lists the POS terminals for management. PosTerminalListModel flattens the provider's terminals
 * into heading and card rows, with the server first. PosTerminalCardDelegate paints each card and
 * turns clicks on its four action areas into actionClicked. PosManagementScreen wires both to the
 * providers: on each PosProvider change it rebuilds the model and the summary banner, and it
 * switches its stacked body between spinner, message and list. It opens dialogs for editing,
 * activation, cashiers and login history. The delegate gets depot and user names through callbacks
 * the screen installs, so changes in those providers only need a repaint.
 */
#include "features/pos/screens/pos_management_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "core/utils/worker_task.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/pos/controllers/pos_controller.h"
#include "features/pos/providers/pos_provider.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/spinner.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Converts the three UTF-8 literals and lets AppLocalizations pick the one for the current
// language, given in French, English, Arabic order.
QString t3(const char* fr, const char* en, const char* ar)
{
    return AppLocalizations::of().text(QString::fromUtf8(fr), QString::fromUtf8(en), QString::fromUtf8(ar));
}

// Status colours: kGreen for online and the activate icon, kOrange for offline, kRed for inactive
// and the deactivate icon, kGrey for offline badges and secondary text.
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kOrange(0xef, 0x6c, 0x00);
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kGrey(0x75, 0x75, 0x75);

// Row heights returned by sizeHint. kCardHeight must stay tall enough to hold the action row that
// actionRects places 38 px above the card's bottom.
constexpr int kCardHeight = 132;
constexpr int kHeadingHeight = 34;

// Labels of the two text buttons. actionRects measures them and paint draws them, so both must
// take them from this list in this order.
QStringList actionLabels()
{
    return {t3("Historique de connexion", "Login history", "سجل تسجيل الدخول"),
            t3("Voir les caissiers", "View Cashiers", "عرض الصندوق")};
}

// Draws one rounded chip at the leading end of cursor, then shrinks cursor past it plus a 6 px
// gap, so successive calls lay chips side by side. A chip is the text's advance plus 18 px wide
// and 22 px tall. With rtl true it is anchored to cursor's right edge and the right edge moves
// left instead. Example: a cursor left of 26 and text 60 px wide give a chip spanning 26..103 and
// a new left of 109.
void drawChip(QPainter& p, QRect& cursor, const QString& text, const QColor& color, bool rtl)
{
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text) + 18;
    QRect chip(rtl ? cursor.right() - w : cursor.left(), cursor.top(), w, 22);
    p.setPen(Qt::NoPen);
    QColor fill = color;
    fill.setAlphaF(0.12);
    p.setBrush(fill);
    p.drawRoundedRect(chip, 11, 11);
    p.setPen(color);
    p.drawText(chip, Qt::AlignCenter, text);
    if (rtl) cursor.setRight(chip.left() - 6);
    else cursor.setLeft(chip.right() + 6);
}

}  // namespace

// ---------------------------------------------------------------- model

int PosTerminalListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PosTerminalListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case KindRole: return row.kind;
    case TerminalIndexRole: return row.terminal;
    // Heading rows carry terminal -1 and report offline. Cards compare the terminal's last
    // activity with the now_ captured in reset.
    case OnlineRole: return row.terminal >= 0 && isOnline(terminals_.at(row.terminal), now_);
    case Qt::DisplayRole: return row.kind == Heading ? row.heading : terminals_.at(row.terminal).displayName();
    default: return {};
    }
}

bool PosTerminalListModel::isOnline(const PosTerminal& terminal, const QDateTime& now)
{
    // A terminal counts as online when its last activity is under 60 whole minutes old. secsTo
    // gives seconds and integer division truncates to minutes, so 3599 s gives 59 and counts,
    // while 3600 s gives 60 and does not. A terminal without lastActiveAt is offline.
    return terminal.lastActiveAt && terminal.lastActiveAt->secsTo(now) / 60 < 60;
}

void PosTerminalListModel::reset(const QList<PosTerminal>& terminals, const QDateTime& now)
{
    // beginResetModel and endResetModel bracket the swap so attached views drop their old rows
    // before terminals_ and rows_ change.
    beginResetModel();
    terminals_ = terminals;
    now_ = now;
    rows_.clear();
    // Only the first terminal flagged isServer gets the server heading and card.
    int server = -1;
    for (int i = 0; i < terminals_.size(); ++i)
        if (terminals_.at(i).isServer) {
            server = i;
            break;
        }
    if (server >= 0) {
        rows_ << Row{Heading, -1, t3("Serveur", "Server", "الخادم")} << Row{ServerCard, server, {}};
    }
    bool headed = false;
    for (int i = 0; i < terminals_.size(); ++i) {
        // Every isServer terminal is skipped here, so a server after the first one gets no row at
        // all.
        if (terminals_.at(i).isServer) continue;
        // The client heading is added once, before the first client, and left out when there are
        // no clients. Example: [client A, server S, client B] gives the rows Server heading, S,
        // Client heading, A, B.
        if (!headed) rows_ << Row{Heading, -1, t3("Appareils clients", "Client devices", "أجهزة العملاء")};
        headed = true;
        rows_ << Row{ClientCard, i, {}};
    }
    endResetModel();
}

// ---------------------------------------------------------------- delegate

QSize PosTerminalCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool heading = index.data(PosTerminalListModel::KindRole).toInt() == PosTerminalListModel::Heading;
    // Headings are 34 px and cards 132 px tall, and both span the view's width.
    return {option.rect.width(), heading ? kHeadingHeight : kCardHeight};
}

QList<QRect> PosTerminalCardDelegate::actionRects(const QRect& card, bool rtl) const
{
    // Text is measured with a default QFont. editorEvent calls this with the same card rectangle
    // as paint, so the hit areas match the drawn buttons.
    const QFontMetrics fm(QFont{});
    const QStringList labels = actionLabels();
    QList<QRect> rects;
    // The buttons sit 38 px above the card's bottom and are 30 px tall.
    const int y = card.bottom() - 38;
    int x = rtl ? card.left() + 14 : card.right() - 14;
    // Text buttons first, then the edit and switch icons, from the trailing edge.
    QList<int> widths{32, 32, fm.horizontalAdvance(labels[1]) + 24, fm.horizontalAdvance(labels[0]) + 24};
    QList<QRect> trailing;
    // Rectangles are laid from the trailing edge inward with 8 px gaps. In left-to-right with
    // card.right() at 500, x starts at 486, Toggle spans 454..485, Edit spans 414..445 and
    // Cashiers ends at 405.
    for (int w : widths) {
        QRect r = rtl ? QRect(x, y, w, 30) : QRect(x - w, y, w, 30);
        trailing << r;
        x = rtl ? r.right() + 8 : r.left() - 8;
    }
    // After reordering, index i corresponds to Action(i), which editorEvent emits.
    rects << trailing[3] << trailing[2] << trailing[1] << trailing[0];  // History, Cashiers, Edit, Toggle
    return rects;
}

void PosTerminalCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ThemeData& theme = AppTheme::current();
    const bool rtl = option.direction == Qt::RightToLeft;
    const int kind = index.data(PosTerminalListModel::KindRole).toInt();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Texts follow the card's direction: a leading alignment lands on the
    // right in Arabic, and mixed texts keep their reading order.
    p->setLayoutDirection(option.direction);
    if (kind == PosTerminalListModel::Heading) {
        QFont f = option.font;
        f.setBold(true);
        // Headings are bold and 10% larger than the item font.
        f.setPointSizeF(f.pointSizeF() * 1.1);
        p->setFont(f);
        p->setPen(theme.onBackground);
        p->drawText(option.rect.adjusted(16, 6, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data().toString());
        p->restore();
        return;
    }
    // The cast requires that this delegate is only used with views showing a PosTerminalListModel.
    const auto* model = static_cast<const PosTerminalListModel*>(index.model());
    const PosTerminal& terminal = model->terminal(index.row());
    const bool online = index.data(PosTerminalListModel::OnlineRole).toBool();
    const bool server = kind == PosTerminalListModel::ServerCard;
    // This inset must match the one editorEvent uses, or clicks would miss the drawn buttons.
    const QRect card = option.rect.adjusted(12, 4, -12, -4);
    p->setPen(theme.divider);
    p->setBrush(theme.card);
    p->drawRoundedRect(card, 10, 10);

    // The badge uses the theme primary for the server, green for an online client and grey
    // otherwise.
    const QColor accent = server ? theme.primary : (online ? kGreen : kGrey);
    // The 40 px badge sits at the leading top corner, 14 px in, and the text block starts 66 px in
    // on that side to clear it.
    const QRect badge(rtl ? card.right() - 54 : card.left() + 14, card.top() + 14, 40, 40);
    QColor badgeFill = accent;
    badgeFill.setAlphaF(0.14);
    p->setPen(Qt::NoPen);
    p->setBrush(badgeFill);
    p->drawEllipse(badge);
    ui::paintIcon(*p, server ? ui::Icon::dns : ui::Icon::computer, badge.adjusted(9, 9, -9, -9), accent);

    QRect text = card.adjusted(rtl ? 14 : 66, 12, rtl ? -66 : -14, 0);
    const Qt::Alignment lead = Qt::AlignLeft | Qt::AlignTop;
    QFont bold = option.font;
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(theme.onSurface);
    const QString title = server ? t3("Serveur", "Server", "الخادم") : terminal.displayName();
    p->drawText(text, lead, title);
    p->setFont(option.font);
    p->setPen(kGrey);
    // On the server card the second line shows the terminal's name under the fixed title; client
    // cards show the Windows machine name there.
    p->drawText(text.adjusted(0, 20, 0, 0), lead, server ? terminal.displayName() : terminal.windowsMachineName);

    // Status chip at the trailing top corner.
    QRect chipRow(card.left() + 14, card.top() + 14, card.width() - 28, 22);
    QString status;
    QColor statusColor;
    // Status precedence: the server is always Protected; otherwise an inactive client is Inactive
    // whatever its activity, and an active one is Online or Offline.
    if (server) {
        status = t3("Protégé", "Protected", "محمي");
        statusColor = theme.primary;
    } else if (!terminal.isActive) {
        status = t3("Inactif", "Inactive", "غير نشط");
        statusColor = kRed;
    } else if (online) {
        status = t3("En ligne", "Online", "متصل");
        statusColor = kGreen;
    } else {
        status = t3("Hors ligne", "Offline", "غير متصل");
        statusColor = kOrange;
    }
    // Passing !rtl flips drawChip's anchoring, so the status chip lands in the trailing corner,
    // opposite the badge.
    drawChip(*p, chipRow, status, statusColor, !rtl);

    // Detail chips run from the leading side, 62 px below the card top. Only the server shows its
    // machine name as a chip, because its second text line holds the name instead.
    QRect chips(card.left() + 14, card.top() + 62, card.width() - 28, 22);
    if (server) drawChip(*p, chips, terminal.windowsMachineName, kGrey, rtl);
    drawChip(*p, chips, terminal.ipAddress, kGrey, rtl);
    // Until the screen installs the callbacks, the depot and user chips show empty names.
    drawChip(*p, chips, depotName ? depotName(terminal.depotId) : QString(), kGrey, rtl);
    drawChip(*p, chips,
             t3("Connecté", "Logged in", "المستخدم الحالي") + QStringLiteral(": ")
                 + (userName ? userName(terminal.currentUserId) : QString()),
             kGrey, rtl);

    // Server cards get a fixed note and no action buttons, and editorEvent ignores clicks on them.
    if (server) {
        p->setPen(kGrey);
        p->drawText(card.adjusted(14, 0, -14, -12), Qt::AlignLeft | Qt::AlignBottom,
                    t3("Le serveur héberge la base de données et ne peut pas être modifié ou désactivé depuis cet "
                       "écran.",
                       "The server hosts the database and cannot be edited or deactivated from this screen.",
                       "الخادم يستضيف قاعدة البيانات ولا يمكن تعديله أو تعطيله من هذه الشاشة."));
    } else {
        const QList<QRect> rects = actionRects(card, rtl);
        const QStringList labels = actionLabels();
        // Indices 0 and 1 are the History and Cashiers text buttons; 2 and 3 are drawn as icons.
        for (int i = 0; i < 2; ++i) {
            p->setPen(theme.primary);
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(rects[i], 6, 6);
            p->drawText(rects[i], Qt::AlignCenter, labels[i]);
        }
        ui::paintIcon(*p, ui::Icon::pencil, rects[2].adjusted(5, 3, -5, -3), theme.primary);
        // The lock is red while the terminal is active and green while it is inactive.
        ui::paintIcon(*p, ui::Icon::lock, rects[3].adjusted(5, 3, -5, -3), terminal.isActive ? kRed : kGreen);
    }
    p->restore();
}

bool PosTerminalCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                          const QModelIndex& index)
{
    // Only a mouse release on a client card acts. Presses, moves, headings and the server row pass
    // through unhandled.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    if (index.data(PosTerminalListModel::KindRole).toInt() != PosTerminalListModel::ClientCard) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The same rectangles are rebuilt from the same inset paint used, so a click maps to the
    // button drawn at that spot.
    const QList<QRect> rects = actionRects(option.rect.adjusted(12, 4, -12, -4), option.direction == Qt::RightToLeft);
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(mouse->position().toPoint())) {
            // Returning true consumes the release; clicks outside the four areas fall through.
            emit actionClicked(index.row(), Action(i));
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- screen

PosManagementScreen::PosManagementScreen(PosProvider& terminals, DepotProvider& depots, UserProvider& users,
                                         bool sharedCashier, QWidget* parent)
    : QWidget(parent), terminals_(terminals), depots_(depots), users_(users), sharedCashier_(sharedCashier)
{
    setObjectName(QStringLiteral("PosManagementScreen"));
    // The direction follows the current language, and the delegate reads it through
    // option.direction to mirror the cards for Arabic.
    setLayoutDirection(AppLocalizations::of().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto* title = new QLabel(t3("Gestion des terminaux de point de vente", "POS Management", "إدارة نقاط البيع"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    // Without the pos_pos_register_edit permission only the title and a notice are built, and no
    // list, loads or provider connections are set up.
    if (!AppPermissionService::canForUser(users_.currentUser(), QStringLiteral("pos_pos_register_edit"))) {
        auto* denied = new QLabel(t3("Cette action est réservée aux administrateurs", "This action is restricted to admins",
                                     "هذا الإجراء مقتصر على المسؤولين"));
        denied->setObjectName(QStringLiteral("restricted"));
        denied->setAlignment(Qt::AlignCenter);
        layout->addWidget(denied, 1);
        return;
    }

    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("banner"));
    banner->setStyleSheet(QStringLiteral("#banner { background: %1; border-radius: 12px; } #banner QLabel { color: %2; }")
                              .arg(cssColor(AppTheme::current().primary), cssColor(AppTheme::current().onPrimary)));
    auto* tiles = new QHBoxLayout(banner);
    // Each call adds a column with a value over a caption to the banner and returns the value
    // label for refresh to fill.
    const auto tile = [&](const QString& label) {
        auto* box = new QVBoxLayout;
        auto* value = new QLabel;
        QFont f = value->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.4);
        value->setFont(f);
        value->setAlignment(Qt::AlignCenter);
        auto* caption = new QLabel(label);
        caption->setAlignment(Qt::AlignCenter);
        box->addWidget(value);
        box->addWidget(caption);
        tiles->addLayout(box, 1);
        return value;
    };
    clientCount_ = tile(t3("Appareils clients", "Client devices", "أجهزة العملاء"));
    onlineCount_ = tile(t3("En ligne", "Online", "متصل"));
    cashierMode_ = tile(t3("Mode caisse", "Cashier mode", "وضع الصندوق"));
    layout->addWidget(banner);

    search_ = new QLineEdit;
    search_->setPlaceholderText(t3("Rechercher des terminaux POS", "Search POS Terminals", "البحث عن نقاط البيع"));
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    // The page order is fixed: 0 spinner, 1 message, 2 list. refresh switches pages by these
    // indices.
    body_ = new QStackedWidget;
    auto* spinner = new ui::Spinner(32);
    auto* spinnerHost = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerHost);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    bodyMessage_ = new QLabel;
    bodyMessage_->setAlignment(Qt::AlignCenter);
    list_ = new QListView;
    list_->setModel(&model_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The delegate is parented to the list. Its name callbacks resolve ids against the depot and
    // user providers at paint time.
    delegate_ = new PosTerminalCardDelegate(list_);
    delegate_->depotName = [this](std::optional<qint64> id) { return depotName(id); };
    delegate_->userName = [this](std::optional<qint64> id) { return userName(id); };
    list_->setItemDelegate(delegate_);
    list_->setMouseTracking(true);
    body_->addWidget(spinnerHost);
    body_->addWidget(bodyMessage_);
    body_->addWidget(list_);
    layout->addWidget(body_, 1);

    connect(delegate_, &PosTerminalCardDelegate::actionClicked, this, [this](int row, PosTerminalCardDelegate::Action a) {
        // The terminal is copied out of the model before the dialog for the chosen action opens.
        const PosTerminal terminal = model_.terminal(row);
        switch (a) {
        case PosTerminalCardDelegate::History: showSessionHistory(terminal); break;
        case PosTerminalCardDelegate::Cashiers: showCashiersDialog(terminal); break;
        case PosTerminalCardDelegate::Edit: showEditDialog(terminal); break;
        case PosTerminalCardDelegate::Toggle: showToggleActivationDialog(terminal); break;
        }
    });
    // Each edit of the search text reloads the terminals through the provider with that text.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { terminals_.loadPosTerminals(text); });
    connect(&terminals_, &PosProvider::changed, this, &PosManagementScreen::refresh);
    // The provider names a context object with each message. The bar is shown on that object when
    // it is a widget; otherwise the message is dropped.
    connect(&terminals_, &PosProvider::message, this, [](QObject* context, const QString& text, bool success) {
        if (auto* view = qobject_cast<QWidget*>(context))
            ui::MessageBar::show(view, text, success ? ui::MessageBar::Kind::Success : ui::MessageBar::Kind::Error);
    });
    // Depot and user loads only change names in the chips, so a repaint of the viewport is enough
    // and the model is not reset.
    connect(&depots_, &DepotProvider::changed, list_->viewport(), qOverload<>(&QWidget::update));
    connect(&users_, &UserProvider::changed, list_->viewport(), qOverload<>(&QWidget::update));
    // Fills the banner and body from whatever the provider already holds, before the loads below
    // start.
    refresh();
    // The three lists load after the first frame.
    QTimer::singleShot(0, this, [this] {
        terminals_.loadPosTerminals(search_->text());
        depots_.loadDepotsAsync();
        users_.loadUsers();
    });
}

PosManagementScreen::~PosManagementScreen() = default;

QString PosManagementScreen::depotName(std::optional<qint64> id) const
{
    // A missing id and an id with no loaded depot both give All Depots, so the chip reads All
    // Depots until the depots arrive.
    if (id)
        for (const Depot& depot : depots_.depots())
            if (depot.id == *id) return depot.name;
    return t3("Tous les dépôts", "All Depots", "جميع المستودعات");
}

QString PosManagementScreen::userName(std::optional<qint64> id) const
{
    // No user gives a dash. An id not among the loaded users shows as #id, for example #42 for 42,
    // until the users arrive.
    if (!id) return QStringLiteral("—");
    for (const User& user : users_.users())
        if (user.id == *id) return user.username;
    return QStringLiteral("#") + QString::number(*id);
}

void PosManagementScreen::refresh()
{
    const QList<PosTerminal>& all = terminals_.posTerminals();
    // One timestamp serves the model and the banner count, so both agree on which terminals are
    // online.
    const QDateTime now = QDateTime::currentDateTime();
    model_.reset(all, now);
    int clients = 0, online = 0;
    for (const PosTerminal& terminal : all) {
        if (!terminal.isServer) ++clients;
        // The online count includes the server when it is active recently, while the client count
        // leaves it out.
        if (PosTerminalListModel::isOnline(terminal, now)) ++online;
    }
    clientCount_->setText(QString::number(clients));
    onlineCount_->setText(QString::number(online));
    cashierMode_->setText(sharedCashier_ ? t3("Caisse partagée", "Shared cash register", "صندوق مشترك")
                                         : t3("Par appareil", "Per device", "لكل جهاز"));
    // Loading takes precedence over an error, and an error over an empty list. Only a settled,
    // non-empty list shows the cards.
    if (terminals_.isLoading()) {
        body_->setCurrentIndex(0);
    } else if (terminals_.error()) {
        bodyMessage_->setText(*terminals_.error());
        body_->setCurrentIndex(1);
    } else if (all.isEmpty()) {
        bodyMessage_->setText(t3("Aucun terminal POS trouvé", "No POS terminals found", "لم يتم العثور على نقاط بيع"));
        body_->setCurrentIndex(1);
    } else {
        body_->setCurrentIndex(2);
    }
}

void PosManagementScreen::showEditDialog(const PosTerminal& terminal)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("editPosDialog"));
    // With WA_DeleteOnClose and open(), the dialog frees itself when it closes, so the request
    // callbacks below check it through QPointer first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(t3("Modifier le terminal POS", "Edit POS", "تعديل نقطة البيع"));
    auto* form = new QFormLayout(dialog);
    auto* name = new QLineEdit(terminal.displayName());
    name->setObjectName(QStringLiteral("posName"));
    auto* machine = new QLineEdit(terminal.windowsMachineName);
    machine->setReadOnly(true);
    auto* address = new QLineEdit(terminal.ipAddress);
    address->setObjectName(QStringLiteral("ipAddress"));
    auto* addressError = new QLabel(t3("Format d'adresse IP invalide", "Invalid IP address format", "تنسيق عنوان IP غير صحيح"));
    addressError->setStyleSheet(QStringLiteral("color: #c62828;"));
    auto* depot = new QComboBox;
    depot->setObjectName(QStringLiteral("depot"));
    for (const Depot& d : depots_.depots()) depot->addItem(d.name, d.id);
    // When the terminal has no depot, or its depot is not among those loaded, the combo starts
    // with no selection.
    depot->setCurrentIndex(terminal.depotId ? depot->findData(*terminal.depotId) : -1);
    form->addRow(t3("Nom du POS", "POS name", "اسم نقطة البيع"), name);
    form->addRow(t3("Nom de la machine Windows", "Windows Machine Name", "اسم جهاز ويندوز"), machine);
    form->addRow(QString(), new QLabel(t3("Nom machine matériel (lecture seule)", "Hardware machine name (read-only)",
                                          "اسم الجهاز (للقراءة فقط)")));
    form->addRow(t3("Adresse IP", "IP Address", "عنوان IP"), address);
    form->addRow(QString(), addressError);
    form->addRow(t3("Dépôt", "Depot", "مستودع"), depot);
    // The inline error is shown whenever PosController::isValidIpAddress rejects the text,
    // starting with the current value.
    const auto checkAddress = [address, addressError] {
        addressError->setVisible(!PosController::isValidIpAddress(address->text()));
    };
    checkAddress();
    connect(address, &QLineEdit::textChanged, addressError, checkAddress);
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* update = buttons->addButton(t3("Mettre à jour", "Update", "تحديث"), QDialogButtonBox::AcceptRole);
    update->setObjectName(QStringLiteral("update"));
    form->addRow(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(update, &QPushButton::clicked, dialog, [this, dialog, terminal, name, address, depot, update] {
        const QString ip = address->text();
        // An empty address is refused explicitly here, and nothing is sent until the address
        // passes.
        if (ip.isEmpty() || !PosController::isValidIpAddress(ip)) {
            ui::MessageBar::show(dialog, t3("Format d'adresse IP invalide", "Invalid IP address format",
                                            "تنسيق عنوان IP غير صحيح"),
                                 ui::MessageBar::Kind::Error);
            return;
        }
        // Only the address, the trimmed name and, when a depot is selected, the depot id are set
        // in the changes.
        PosTerminalChanges changes;
        changes.ipAddress = ip;
        changes.posName = name->text().trimmed();
        if (depot->currentIndex() >= 0) changes.depotId = depot->currentData().toLongLong();
        // The button stays disabled while the request runs, so one click sends one update. A
        // failure re-enables it, and success accepts and so deletes the dialog.
        update->setEnabled(false);
        QPointer<QDialog> alive(dialog);
        terminals_.updatePosTerminal(terminal.copyWith(changes), dialog)
            .then(quill::uiThread(), [alive] {
                if (alive) alive->accept();
            })
            .onFailed(quill::uiThread(), [alive, update](const std::exception&) {
                // update belongs to the dialog, so it is touched only while alive still holds the
                // dialog.
                if (alive) update->setEnabled(true);
            });
    });
    dialog->open();
}

void PosManagementScreen::showToggleActivationDialog(const PosTerminal& terminal)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("togglePosDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString name = terminal.displayName();
    const bool active = terminal.isActive;
    dialog->setWindowTitle(active ? t3("Désactiver le terminal POS", "Deactivate POS", "تعطيل نقطة البيع")
                                  : t3("Activer le terminal POS", "Activate POS", "تفعيل نقطة البيع"));
    auto* layout = new QVBoxLayout(dialog);
    const AppLocalizations& l = AppLocalizations::of();
    layout->addWidget(new QLabel(
        active ? l.text(QStringLiteral("Êtes-vous sûr de vouloir désactiver le terminal POS ") + name + QStringLiteral(" ?"),
                        QStringLiteral("Are you sure you want to deactivate POS terminal ") + name + QLatin1Char('?'),
                        QStringLiteral("هل أنت متأكد من أنك تريد تعطيل نقطة البيع ") + name + QStringLiteral("؟"))
               : l.text(QStringLiteral("Êtes-vous sûr de vouloir activer le terminal POS ") + name + QStringLiteral(" ?"),
                        QStringLiteral("Are you sure you want to activate POS terminal ") + name + QLatin1Char('?'),
                        QStringLiteral("هل أنت متأكد من أنك تريد تفعيل نقطة البيع ") + name + QStringLiteral("؟"))));
    auto* buttons = new QDialogButtonBox;
    auto* cancel = buttons->addButton(t3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    auto* confirm = buttons->addButton(active ? t3("Désactiver", "Deactivate", "تعطيل")
                                              : t3("Activer le terminal POS", "Activate POS", "تفعيل نقطة البيع"),
                                       QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    layout->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, terminal, confirm] {
        // The same pattern as the edit dialog: the button is disabled until the request fails, and
        // success accepts and deletes the dialog.
        confirm->setEnabled(false);
        QPointer<QDialog> alive(dialog);
        // The request asks for the opposite of the state the card showed when it was clicked.
        terminals_.togglePosActivation(terminal.id, !terminal.isActive, dialog)
            .then(quill::uiThread(), [alive] {
                if (alive) alive->accept();
            })
            .onFailed(quill::uiThread(), [alive, confirm](const std::exception&) {
                if (alive) confirm->setEnabled(true);
            });
    });
    dialog->open();
}

void PosManagementScreen::showCashiersDialog(const PosTerminal& terminal)
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("cashiersDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const AppLocalizations& l = AppLocalizations::of();
    const QString name = terminal.displayName();
    dialog->setWindowTitle(l.text(QStringLiteral("Caissiers pour le terminal POS ") + name,
                                  QStringLiteral("Cashiers for POS ") + name,
                                  QStringLiteral("الصندوق الخاص بنقطة البيع ") + name));
    auto* layout = new QVBoxLayout(dialog);
    // The model is parented to the dialog and freed with it.
    auto* model = new QStandardItemModel(dialog);
    for (const User& user : users_.users()) {
        // Only users whose role is cashier and whose depot equals the terminal's are listed. An
        // empty result shows a notice instead of a list.
        if (user.role != QLatin1String("cashier") || user.depotId != terminal.depotId) continue;
        auto* item = new QStandardItem(user.username + QStringLiteral("\n") + user.email + QStringLiteral("  ·  ")
                                       + depotName(user.depotId));
        model->appendRow(item);
    }
    if (model->rowCount() == 0) {
        layout->addWidget(new QLabel(t3("Aucun caissier trouvé pour ce terminal POS", "No cashiers found for this POS",
                                        "لم يتم العثور على الصندوق لهذه نقطة البيع")));
    } else {
        auto* view = new QListView;
        view->setModel(model);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(view);
    }
    auto* buttons = new QDialogButtonBox;
    auto* close = buttons->addButton(t3("Fermer", "Close", "إغلاق"), QDialogButtonBox::RejectRole);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->open();
}

void PosManagementScreen::showSessionHistory(const PosTerminal& terminal)
{
    // The history is read first, and the dialog is built only when the read succeeds. alive drops
    // the result if the screen was destroyed in the meantime.
    QPointer<PosManagementScreen> alive(this);
    terminals_.loadSessionHistory(terminal.id)
        .then(quill::uiThread(), [this, alive, terminal](const QList<PosTerminalSession>& sessions) {
            if (!alive) return;
            auto* dialog = new QDialog(this);
            dialog->setObjectName(QStringLiteral("sessionHistoryDialog"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setMaximumSize(640, 520);
            dialog->resize(560, 420);
            dialog->setWindowTitle(t3("Historique de connexion", "Login history", "سجل تسجيل الدخول") + QStringLiteral(" — ")
                                   + terminal.displayName());
            auto* layout = new QVBoxLayout(dialog);
            if (sessions.isEmpty()) {
                layout->addWidget(new QLabel(t3("Aucun historique de connexion pour cet appareil",
                                                "No login history for this device",
                                                "لا يوجد سجل تسجيل دخول لهذا الجهاز")));
            } else {
                auto* model = new QStandardItemModel(dialog);
                const QString login = t3("Connexion", "Login", "تسجيل الدخول");
                const QString logout = t3("Déconnexion", "Logout", "تسجيل الخروج");
                for (const PosTerminalSession& session : sessions) {
                    // Sessions without a username show the user id instead, for example #7.
                    QString text = session.username.value_or(QStringLiteral("#") + QString::number(session.userId));
                    text += QStringLiteral("\n") + login + QStringLiteral(": ")
                            + session.loginAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
                    // A session with no logout time gets an online marker instead of a logout
                    // line. The icon colour follows isOpen().
                    if (session.logoutAt)
                        text += QStringLiteral("\n") + logout + QStringLiteral(": ")
                                + session.logoutAt->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
                    else
                        text += QStringLiteral("   ● ") + t3("En ligne", "Online", "متصل");
                    auto* item = new QStandardItem(ui::icon(ui::Icon::person, session.isOpen() ? kGreen : kGrey, 24),
                                                   text);
                    model->appendRow(item);
                }
                auto* view = new QListView;
                view->setModel(model);
                view->setEditTriggers(QAbstractItemView::NoEditTriggers);
                view->setSpacing(4);
                layout->addWidget(view);
            }
            auto* buttons = new QDialogButtonBox;
            auto* close = buttons->addButton(t3("Fermer", "Close", "إغلاق"), QDialogButtonBox::RejectRole);
            connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
            layout->addWidget(buttons);
            dialog->open();
        })
        .onFailed(quill::uiThread(), [](const std::exception&) {});  // a failed read opens nothing
}
