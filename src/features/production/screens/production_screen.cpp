#include "features/production/screens/production_screen.h"

#include "core/bootstrap/app_providers.h"
#include "core/l10n/app_localizations.h"
#include "core/permissions/app_permission_service.h"
#include "features/auth/providers/user_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "ui/shell/message_bar.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString money(double v) { return QStringLiteral("DZD ") + QLocale().toString(static_cast<qlonglong>(std::llround(v))); }
QString quantity(double v) { return QLocale().toString(v, 'g', QLocale::FloatingPointShortest); }
QString when(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

QString statusLabel(ProductionOrderStatus s)
{
    switch (s) {
    case ProductionOrderStatus::draft: return tr3("Brouillon", "Draft", "مسودة");
    case ProductionOrderStatus::ready: return tr3("Prêt", "Ready", "جاهز");
    case ProductionOrderStatus::blocked: return tr3("Bloqué", "Blocked", "متوقف");
    case ProductionOrderStatus::inProgress: return tr3("En cours", "In progress", "قيد التنفيذ");
    case ProductionOrderStatus::completed: return tr3("Terminé", "Completed", "مكتمل");
    case ProductionOrderStatus::cancelled: return tr3("Annulé", "Cancelled", "ملغى");
    }
    return {};
}

QColor statusColor(ProductionOrderStatus s)
{
    switch (s) {
    case ProductionOrderStatus::draft: return QColor(0xFF64748B);
    case ProductionOrderStatus::ready: return QColor(0xFF2563EB);
    case ProductionOrderStatus::blocked: return QColor(0xFFDC2626);
    case ProductionOrderStatus::inProgress: return QColor(0xFFD97706);
    case ProductionOrderStatus::completed: return QColor(0xFF059669);
    case ProductionOrderStatus::cancelled: return QColor(0xFF475569);
    }
    return {};
}

qint64 currentDepotId()
{
    try {
        const auto depot = AppProviders::instance().depotProvider().currentDepot();
        return depot ? depot->id : 1;
    } catch (...) {
        return 1;
    }
}

void addRow(QListWidget* list, const QString& text, QWidget* trailing = nullptr, const QColor& colour = {})
{
    auto* item = new QListWidgetItem(list);
    auto* row = new QWidget(list);
    auto* layout = new QHBoxLayout(row);
    auto* label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (colour.isValid()) label->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
    layout->addWidget(label, 1);
    if (trailing) {
        trailing->setParent(row);
        layout->addWidget(trailing);
    }
    item->setSizeHint(row->sizeHint());
    list->setItemWidget(item, row);
}

QLineEdit* field(QFormLayout* form, const QString& label, const QString& value, QWidget* parent)
{
    auto* edit = new QLineEdit(value, parent);
    form->addRow(label, edit);
    return edit;
}

}  // namespace

ProductionScreen::ProductionScreen(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(
        tr3("Gestion de production", "Production management", "إدارة الإنتاج"),
        tr3("Fabriquez des produits finis à partir de matières premières avec recettes, ordres, mouvements de stock et rentabilité.",
            "Manufacture finished goods from raw materials with recipes, orders, stock moves and profitability.",
            "صنّع المنتجات النهائية من المواد الأولية بالوصفات والأوامر وحركات المخزون والربحية.")), this);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    auto* refresh = new QToolButton(this);
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(tr3("Actualise", "Refresh", "تحديث"));
    connect(refresh, &QToolButton::clicked, this, [this] { provider_.load(provider_.depotId()); });
    head->addWidget(refresh);
    newRecipe_ = new QPushButton(tr3("Nouvelle recette", "New recipe", "وصفة جديدة"), this);
    newOrder_ = new QPushButton(tr3("Ordre de production", "Production order", "أمر إنتاج"), this);
    newOrder_->setDefault(true);
    connect(newRecipe_, &QPushButton::clicked, this, &ProductionScreen::showRecipeDialog);
    connect(newOrder_, &QPushButton::clicked, this, [this] { showOrderDialog(); });
    head->addWidget(newRecipe_);
    head->addWidget(newOrder_);
    layout->addLayout(head);

    banner_ = new QLabel(this);
    banner_->setAutoFillBackground(true);
    QPalette bp = banner_->palette();
    bp.setColor(QPalette::Window, QColor(0xFFFEE2E2));
    bp.setColor(QPalette::WindowText, QColor(0xFFDC2626));
    banner_->setPalette(bp);
    banner_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(banner_, &QLabel::linkActivated, this, [this] { provider_.load(provider_.depotId()); });
    layout->addWidget(banner_);
    overview_ = new QLabel(this);
    layout->addWidget(overview_);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr3("Rechercher des recettes, produits finis, ordres ou types d'atelier",
                                    "Search recipes, finished products, orders or workshop types",
                                    "ابحث عن الوصفات أو المنتجات النهائية أو الأوامر أو نوع الورشة"));
    connect(search_, &QLineEdit::textChanged, &provider_, &ProductionProvider::updateSearch);
    layout->addWidget(search_);

    body_ = new QStackedWidget(this);
    tabs_ = new QTabWidget(body_);
    recipes_ = new QListWidget(tabs_);
    orders_ = new QListWidget(tabs_);
    materials_ = new QListWidget(tabs_);
    history_ = new QListWidget(tabs_);
    tabs_->addTab(recipes_, tr3("Recettes", "Recipes", "الوصفات"));
    tabs_->addTab(orders_, tr3("Ordres", "Orders", "الأوامر"));
    tabs_->addTab(materials_, tr3("Matières", "Materials", "المواد"));
    tabs_->addTab(history_, tr3("Historique", "History", "السجل"));
    body_->addWidget(tabs_);
    body_->addWidget(new QLabel(QStringLiteral("…"), body_));
    layout->addWidget(body_, 1);

    connect(&provider_, &ProductionProvider::changed, this, &ProductionScreen::rebuild);
    rebuild();
    const qint64 depotId = currentDepotId();
    QTimer::singleShot(0, this, [this, depotId] { provider_.load(depotId); });
}

bool ProductionScreen::canAdjust() const
{
    return AppPermissionService::canAdjustInventory(AppProviders::instance().userProvider().currentUser());
}

std::optional<double> ProductionScreen::parseDouble(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QString ProductionScreen::defaultRecipeCode(const QList<ProductionRecipe>& recipes, qint64 nowMs)
{
    QSet<QString> taken;
    for (const ProductionRecipe& r : recipes) taken.insert(r.code);
    for (qint64 n = nowMs;; ++n) {
        const QString code = QStringLiteral("BOM-") + QString::number(n).mid(7);
        if (!taken.contains(code)) return code;
    }
}

void ProductionScreen::rebuild()
{
    const bool permitted = canAdjust();
    newRecipe_->setVisible(permitted);
    newOrder_->setVisible(permitted);
    newRecipe_->setEnabled(!provider_.isSaving());
    newOrder_->setEnabled(!provider_.isSaving());
    banner_->setVisible(provider_.error().has_value());
    if (provider_.error())
        banner_->setText(provider_.error()->toHtmlEscaped() + QStringLiteral("  <a href=\"retry\">Retry</a>"));
    overview_->setText(QStringLiteral("%1: %2    %3: %4    %5: %6    %7: %8")
                           .arg(tr3("Ordres actifs", "Active orders", "الأوامر النشطة")).arg(provider_.activeOrderCount())
                           .arg(tr3("Ordres bloqués", "Blocked orders", "الأوامر المتوقفة")).arg(provider_.blockedOrderCount())
                           .arg(tr3("Production terminée", "Completed output", "الإنتاج المكتمل"),
                                QString::number(provider_.completedOutput(), 'f', 0))
                           .arg(tr3("Profit de production", "Production profit", "ربح الإنتاج"), money(provider_.completedProfit())));
    body_->setCurrentIndex(provider_.isLoading() ? 1 : 0);

    for (QListWidget* l : {recipes_, orders_, materials_, history_}) l->clear();
    const QString materialsWord = tr3("Matières", "Materials", "المواد").toLower();
    for (const ProductionRecipe& r : provider_.filteredRecipes()) {
        QString text = QStringLiteral("%1\n%2 - %3 - %4\n%5: %6 %7   %8: %9   %10 %11")
                           .arg(r.name, r.code, r.finishedProductName, r.workshopType,
                                tr3("Sortie", "Output", "المخرجات"), quantity(r.outputQuantity), r.finishedProductUnit,
                                tr3("Coût unitaire", "Unit cost", "تكلفة الوحدة"), money(provider_.recipeUnitCost(r)))
                           .arg(r.components.size()).arg(materialsWord);
        for (const RecipeComponent& c : r.components)
            text += QStringLiteral("\n  • %1 (%2)  %3 %4  %5%  %6")
                        .arg(c.rawProductName, c.rawProductSku, quantity(c.quantityPerBatch), c.rawProductUnit,
                             QString::number(c.wastePercent, 'f', 1), money(c.quantityPerBatch * c.unitCost));
        QPushButton* produce = nullptr;
        if (permitted) {
            produce = new QPushButton(tr3("Produire", "Produce", "إنتاج"));
            connect(produce, &QPushButton::clicked, this, [this, r] { showOrderDialog(r); });
        }
        addRow(recipes_, text + QStringLiteral("\n") + (r.isActive ? tr3("Actif", "Active", "نشط") : tr3("Inactif", "Inactive", "غير نشط")), produce);
    }
    for (const ProductionOrder& o : provider_.filteredOrders()) {
        QString text = QStringLiteral("%1  [%2]\n%3 - %4\n%5   %6: %7 %8   %9: %10 %8   %11: %12   %13: %14")
                           .arg(o.number, statusLabel(o.status), o.recipeName, o.finishedProductName, when(o.createdAt),
                                tr3("Prévu", "Planned", "المخطط"), quantity(o.plannedQuantity), o.finishedProductUnit,
                                tr3("Réalisé", "Produced", "المنتج"))
                           .arg(quantity(o.producedQuantity), tr3("Coût", "Cost", "التكلفة"),
                                money(o.materialCost + o.laborCost + o.overheadCost),
                                tr3("Profit de production", "Production profit", "ربح الإنتاج"), money(o.profit()));
        if (!o.consumptions.isEmpty()) text += QStringLiteral("\n") + tr3("Consommation matière", "Material consumption", "استهلاك المواد");
        for (const MaterialConsumption& m : o.consumptions)
            text += QStringLiteral("\n  • %1  %2 %3  %4").arg(m.productName, quantity(m.quantity), m.unit, money(m.totalCost));
        QPushButton* complete = nullptr;
        if (permitted) {
            complete = new QPushButton(tr3("Terminer", "Complete", "إكمال"));
            complete->setObjectName(QStringLiteral("complete-") + o.number);
            complete->setEnabled(!o.isClosed());
            connect(complete, &QPushButton::clicked, this, [this, o] { completeOrder(o); });
        }
        addRow(orders_, text, complete, statusColor(o.status));
    }
    for (const Product& p : provider_.rawMaterialsForTab()) {
        const double stock = provider_.availableStock(p.id);
        addRow(materials_, QStringLiteral("%1\n%2 - %3\n%4 %5   %6").arg(p.name, p.sku, p.unitType, quantity(stock),
                                                                         p.unitType, money(p.purchasePrice)),
               nullptr, stock <= p.minStockAlert ? QColor(0xFFDC2626) : QColor());
    }
    for (const ProductionMovement& m : provider_.movements()) {
        addRow(history_, QStringLiteral("%1\n%2 - %3\n%4 %5   %6").arg(m.productName, m.orderNumber, when(m.date),
                                                                       quantity(m.quantity), m.unit, money(m.value)),
               nullptr, m.movementType == QLatin1String("consumed") ? QColor(0xFFDC2626) : QColor(0xFF059669));
    }
    const struct { QListWidget* list; QString title, message; } empties[] = {
        {recipes_, tr3("Aucune recette de production", "No production recipes", "لا توجد وصفات إنتاج"),
         tr3("Créez une nomenclature pour les produits finis que vous fabriquez.",
             "Create a bill of materials for the finished products you manufacture.",
             "أنشئ قائمة مواد للمنتجات النهائية التي تقوم بتصنيعها.")},
        {orders_, tr3("Aucun ordre de production", "No production orders", "لا توجد أوامر إنتاج"),
         tr3("Lancez un ordre depuis une recette pour consommer les matières et ajouter le stock fini.",
             "Launch a production order from a recipe to consume materials and add finished stock.",
             "ابدأ أمر إنتاج من وصفة لاستهلاك المواد وإضافة المخزون النهائي.")},
        {materials_, tr3("Aucune matière", "No materials yet", "لا توجد مواد بعد"),
         tr3("Ajoutez les matières premières consommées pour fabriquer ce produit fini.",
             "Add the raw materials consumed to produce this finished product.",
             "أضف المواد الأولية المستهلكة لتصنيع هذا المنتج النهائي.")},
        {history_, tr3("Aucun historique de production", "No production history", "لا يوجد سجل إنتاج"),
         tr3("Les ordres terminés afficheront ici les consommations et entrées de produits finis.",
             "Completed orders will show material consumption and finished goods receipts here.",
             "ستظهر هنا الأوامر المكتملة مع استهلاك المواد وإدخال المنتجات النهائية.")},
    };
    for (const auto& e : empties) {
        if (e.list->count() == 0) addRow(e.list, e.title + QStringLiteral("\n") + e.message);
    }
}

std::optional<RecipeComponentDraft> ProductionScreen::showMaterialDialog(QWidget* parent)
{
    const QList<Product> candidates = provider_.rawMaterialCandidates();
    QDialog dialog(parent);
    dialog.setWindowTitle(tr3("Ajouter matière", "Add material", "إضافة مادة"));
    auto* form = new QFormLayout(&dialog);
    auto* material = new QComboBox(&dialog);
    material->setObjectName(QStringLiteral("material"));
    for (const Product& p : candidates) material->addItem(QStringLiteral("%1 (%2)").arg(p.name, p.sku));
    form->addRow(tr3("Matière première", "Raw material", "مادة أولية"), material);
    QLineEdit* perBatch = field(form, tr3("Quantité par lot", "Quantity per batch", "الكمية لكل دفعة"), QStringLiteral("1"), &dialog);
    perBatch->setObjectName(QStringLiteral("perBatch"));
    QLineEdit* waste = field(form, tr3("Perte %", "Waste %", "نسبة الهدر %"), QStringLiteral("0"), &dialog);
    waste->setObjectName(QStringLiteral("waste"));
    QLineEdit* notes = field(form, tr3("Notes", "Notes", "ملاحظات"), QString(), &dialog);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    buttons->addButton(tr3("Ajouter", "Add", "إضافة"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    emit dialogOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted || material->currentIndex() < 0) return std::nullopt;
    return RecipeComponentDraft{candidates.at(material->currentIndex()), parseDouble(perBatch->text()).value_or(0),
                                parseDouble(waste->text()).value_or(0), notes->text().trimmed()};
}

void ProductionScreen::showRecipeDialog()
{
    if (provider_.products().isEmpty()) {
        MessageBar::show(this, tr3("Créez d'abord des produits pour les utiliser comme matières et produits finis.",
                                   "Create products first so they can be used as raw materials and finished goods.",
                                   "أنشئ المنتجات أولاً لاستخدامها كمواد أولية ومنتجات نهائية."));
        return;
    }
    const QList<Product> finished = provider_.finishedProductCandidates();
    QList<RecipeComponentDraft> drafts;
    QDialog dialog(this);
    dialog.setWindowTitle(tr3("Nouvelle recette", "New recipe", "وصفة جديدة"));
    auto* form = new QFormLayout(&dialog);
    QLineEdit* code = field(form, tr3("Code recette", "Recipe code", "رمز الوصفة"),
                            defaultRecipeCode(provider_.recipes(), QDateTime::currentMSecsSinceEpoch()), &dialog);
    code->setObjectName(QStringLiteral("code"));
    QLineEdit* name = field(form, tr3("Nom de la recette", "Recipe name", "اسم الوصفة"), QString(), &dialog);
    name->setObjectName(QStringLiteral("name"));
    auto* product = new QComboBox(&dialog);
    product->setObjectName(QStringLiteral("finishedProduct"));
    for (const Product& p : finished) product->addItem(p.name);
    form->addRow(tr3("Produit fini", "Finished product", "منتج نهائي"), product);
    QLineEdit* output = field(form, tr3("Quantité produite", "Output quantity", "كمية الإنتاج"), QStringLiteral("1"), &dialog);
    output->setObjectName(QStringLiteral("output"));
    QLineEdit* workshop = field(form, tr3("Type d'atelier", "Workshop type", "نوع الورشة"),
                                tr3("Menuiserie / bois", "Woodworking / menuiserie", "نجارة / خشب"), &dialog);
    QLineEdit* labor = field(form, tr3("Coût main-d'oeuvre", "Labor cost", "تكلفة اليد العاملة"), QStringLiteral("0"), &dialog);
    labor->setObjectName(QStringLiteral("labor"));
    QLineEdit* overhead = field(form, tr3("Frais indirects", "Overhead cost", "المصاريف غير المباشرة"), QStringLiteral("0"), &dialog);
    overhead->setObjectName(QStringLiteral("overhead"));
    QLineEdit* waste = field(form, tr3("Perte %", "Waste %", "نسبة الهدر %"), QStringLiteral("0"), &dialog);
    auto* lines = new QListWidget(&dialog);
    lines->setObjectName(QStringLiteral("drafts"));
    auto* addMaterial = new QPushButton(tr3("Ajouter matière", "Add material", "إضافة مادة"), &dialog);
    addMaterial->setObjectName(QStringLiteral("addMaterial"));
    form->addRow(tr3("Nomenclature", "Bill of materials", "قائمة المواد"), addMaterial);
    form->addRow(lines);
    auto* notes = new QPlainTextEdit(&dialog);
    notes->setMaximumHeight(80);
    form->addRow(tr3("Notes", "Notes", "ملاحظات"), notes);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(tr3("Enregistrer", "Save", "حفظ"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    auto refreshDrafts = [&] {
        lines->clear();
        for (const RecipeComponentDraft& d : drafts)
            lines->addItem(QStringLiteral("%1  %2 %3 - %4%").arg(d.product.name, quantity(d.quantityPerBatch),
                                                                 d.product.unitType, QString::number(d.wastePercent, 'f', 1)));
        if (drafts.isEmpty()) lines->addItem(tr3("Aucune matière", "No materials yet", "لا توجد مواد بعد"));
        save->setEnabled(!provider_.isSaving() && !drafts.isEmpty());
    };
    connect(addMaterial, &QPushButton::clicked, &dialog, [&] {
        if (auto draft = showMaterialDialog(&dialog)) {
            drafts << *draft;
            refreshDrafts();
        }
    });
    refreshDrafts();
    emit dialogOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted || product->currentIndex() < 0) return;
    const auto failure = provider_.createRecipe(
        code->text().trimmed(), name->text().trimmed(), finished.at(product->currentIndex()),
        parseDouble(output->text()).value_or(1), workshop->text().trimmed(), parseDouble(labor->text()).value_or(0),
        parseDouble(overhead->text()).value_or(0), parseDouble(waste->text()).value_or(0),
        notes->toPlainText().trimmed(), drafts);
    MessageBar::show(this, failure ? *failure : tr3("Recette de production créée.", "Production recipe created.", "تم إنشاء وصفة الإنتاج."),
                     failure ? MessageBar::Kind::Error : MessageBar::Kind::Success);
}

void ProductionScreen::showOrderDialog(const std::optional<ProductionRecipe>& given)
{
    const QList<ProductionRecipe> recipes = provider_.recipes();
    if (recipes.isEmpty()) {
        MessageBar::show(this, tr3("Créez une recette avant d'ouvrir un ordre de production.",
                                   "Create a recipe before opening a production order.",
                                   "أنشئ وصفة قبل فتح أمر إنتاج."));
        return;
    }
    ProductionRecipe recipe = given ? *given : provider_.selectedRecipe().value_or(recipes.first());
    QDialog dialog(this);
    dialog.setWindowTitle(tr3("Ordre de production", "Production order", "أمر إنتاج"));
    auto* form = new QFormLayout(&dialog);
    auto* choice = new QComboBox(&dialog);
    for (const ProductionRecipe& r : recipes) choice->addItem(QStringLiteral("%1 - %2").arg(r.code, r.name));
    for (int n = 0; n < recipes.size(); ++n) {
        if (recipes[n].id == recipe.id) choice->setCurrentIndex(n);
    }
    form->addRow(tr3("Recette", "Recipe", "الوصفة"), choice);
    QLineEdit* planned = field(form, tr3("Quantité prévue", "Planned quantity", "الكمية المخططة"),
                               QString::number(recipe.outputQuantity, 'f', 2), &dialog);
    planned->setObjectName(QStringLiteral("planned"));
    auto* notes = new QPlainTextEdit(&dialog);
    notes->setMaximumHeight(80);
    form->addRow(tr3("Notes", "Notes", "ملاحظات"), notes);
    auto* requirements = new QLabel(&dialog);
    requirements->setObjectName(QStringLiteral("requirements"));
    requirements->setTextFormat(Qt::PlainText);
    form->addRow(tr3("Besoins en matières", "Material requirements", "احتياجات المواد"), requirements);
    auto* pill = new QLabel(&dialog);
    pill->setObjectName(QStringLiteral("pill"));
    form->addRow(pill);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    QPushButton* create = buttons->addButton(tr3("Créer", "Create", "إنشاء"), QDialogButtonBox::AcceptRole);
    create->setEnabled(!provider_.isSaving());
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    auto plannedQuantity = [&] { return parseDouble(planned->text()).value_or(recipe.outputQuantity); };
    auto refresh = [&] {
        QStringList rows;
        bool ready = true;
        for (const MaterialRequirement& m : provider_.requirementsFor(recipe, plannedQuantity())) {
            ready = ready && m.isAvailable();
            rows << QStringLiteral("%1 %2\n   %3: %4 %5 - %6: %7")
                        .arg(m.isAvailable() ? QStringLiteral("✓") : QStringLiteral("✗"), m.component.rawProductName,
                             tr3("Requis", "Required", "المطلوب"), quantity(m.required), m.component.rawProductUnit,
                             tr3("Disponible", "Available", "المتوفر"), quantity(m.available));
        }
        requirements->setText(rows.join(QLatin1Char('\n')));
        pill->setText(ready ? tr3("Prêt à produire", "Ready to produce", "جاهز للإنتاج")
                            : tr3("Bloqué par manque de stock", "Blocked by material shortage", "متوقف بسبب نقص المخزون"));
        QPalette p = pill->palette();
        p.setColor(QPalette::WindowText, ready ? QColor(0xFF059669) : QColor(0xFFDC2626));
        pill->setPalette(p);
    };
    connect(planned, &QLineEdit::textChanged, &dialog, refresh);
    connect(choice, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        if (index < 0) return;
        recipe = recipes.at(index);
        planned->setText(QString::number(recipe.outputQuantity, 'f', 2));
        refresh();
    });
    refresh();
    emit dialogOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    const auto failure = provider_.createOrder(notes->toPlainText().trimmed(), recipe, plannedQuantity());
    MessageBar::show(this, failure ? *failure : tr3("Ordre de production créé.", "Production order created.", "تم إنشاء أمر الإنتاج."),
                     failure ? MessageBar::Kind::Error : MessageBar::Kind::Info);
}

void ProductionScreen::completeOrder(const ProductionOrder& order)
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr3("Terminer l'ordre de production", "Complete production order", "إكمال أمر الإنتاج"));
    auto* form = new QFormLayout(&dialog);
    QLineEdit* produced = field(form, tr3("Quantité réalisée", "Produced quantity", "الكمية المنتجة"),
                                QString::number(order.plannedQuantity, 'f', 2), &dialog);
    produced->setObjectName(QStringLiteral("produced"));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(tr3("Annuler", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    buttons->addButton(tr3("Terminer", "Complete", "إكمال"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    emit dialogOpened(&dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    const auto producedQuantity = parseDouble(produced->text());
    if (!producedQuantity) return;
    const auto failure = provider_.completeOrder(order, *producedQuantity);
    MessageBar::show(this, failure ? *failure
                                   : tr3("Production terminée. Les matières ont été consommées et les produits finis ajoutés.",
                                         "Production completed. Raw materials were consumed and finished goods were added.",
                                         "اكتمل الإنتاج. تم استهلاك المواد وإضافة المنتجات النهائية."),
                     failure ? MessageBar::Kind::Error : MessageBar::Kind::Success);
}
