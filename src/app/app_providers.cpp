/*
 * Creates each feature's state holder the first time its accessor is called, and keeps it in a
 * unique_ptr owned by the single AppProviders object. The depot holder is the one that gets
 * wiring. On creation it subscribes to the user holder's changed signal, creating the user holder
 * if needed, and applies the current user's scope at once. The facturation holder is built from a
 * document service put together from fresh repository, workflow, conversion and archive services.
 */
#include "app/app_providers.h"

#include "features/achat_vente/providers/achat_vente_provider.h"
#include "features/auth/providers/user_provider.h"
#include "features/cash/providers/cash_register_provider.h"
#include "features/cash/providers/depense_provider.h"
#include "features/cash/providers/tresor_provider.h"
#include "features/client/providers/client_provider.h"
#include "features/supplier/providers/fournisseur_provider.h"
#include "features/depot/providers/depot_provider.h"
#include "features/facturation/providers/facturation_provider.h"
#include "features/pos/providers/pos_provider.h"
#include "features/transaction/providers/transaction_provider.h"
#include "features/product/providers/category_provider.h"
#include "features/product/providers/product_provider.h"

// The object is created with new and never deleted, so neither it nor any holder is destroyed at
// program exit.
AppProviders& AppProviders::instance()
{
    // Lives to the end of the program, like the root view it serves.
    static AppProviders* providers = new AppProviders;
    return *providers;
}

AppProviders::AppProviders() = default;
AppProviders::~AppProviders() = default;

UserProvider& AppProviders::userProvider()
{
    // The unique_ptr is never reset after creation, so the returned reference stays valid for the
    // rest of the program.
    if (!userProvider_) userProvider_ = std::make_unique<UserProvider>();
    return *userProvider_;
}

CategoryProvider& AppProviders::categoryProvider()
{
    if (!categoryProvider_) categoryProvider_ = std::make_unique<CategoryProvider>();
    return *categoryProvider_;
}

DepotProvider& AppProviders::depotProvider()
{
    if (!depotProvider_) {
        depotProvider_ = std::make_unique<DepotProvider>();
        // The depot holder is the connection's context, so the link ends if that holder goes away.
        // Each change of the user re-applies the scope.
        connect(&userProvider(), &UserProvider::changed, depotProvider_.get(), [this] { bindDepotToUser(); });
        // The first bind gives the new holder the current user's scope without waiting for a
        // change.
        bindDepotToUser();
    }
    return *depotProvider_;
}

void AppProviders::bindDepotToUser()
{
    // depotProvider_ must already exist here; it is only called from depotProvider() after
    // creation and from the connection made there.
    const std::optional<User>& user = userProvider().currentUser();
    // With no signed-in user, the depot holder is unbound.
    if (!user) {
        depotProvider_->bindUser(std::nullopt);
        return;
    }
    // The scope carries the user's id, role and depot id.
    depotProvider_->bindUser(DepotUserScope{user->id, user->role, user->depotId});
}

ProductProvider& AppProviders::productProvider()
{
    if (!productProvider_) productProvider_ = std::make_unique<ProductProvider>();
    return *productProvider_;
}

PosProvider& AppProviders::posProvider()
{
    if (!posProvider_) posProvider_ = std::make_unique<PosProvider>();
    return *posProvider_;
}

TransactionProvider& AppProviders::transactionProvider()
{
    if (!transactionProvider_) transactionProvider_ = std::make_unique<TransactionProvider>();
    return *transactionProvider_;
}

CashRegisterProvider& AppProviders::cashRegisterProvider()
{
    if (!cashRegisterProvider_) cashRegisterProvider_ = std::make_unique<CashRegisterProvider>();
    return *cashRegisterProvider_;
}

DepenseProvider& AppProviders::depenseProvider()
{
    if (!depenseProvider_) depenseProvider_ = std::make_unique<DepenseProvider>();
    return *depenseProvider_;
}

TresorProvider& AppProviders::tresorProvider()
{
    if (!tresorProvider_) tresorProvider_ = std::make_unique<TresorProvider>();
    return *tresorProvider_;
}

FacturationProvider& AppProviders::facturationProvider()
{
    if (!facturationProvider_) {
        // The archive files each saved document with the renderer that the
        // application registers at start.
        facturationProvider_ = std::make_unique<FacturationProvider>(
            DocumentService(DocumentRepository(), WorkflowService(), ConversionService(), DocumentArchiveService()));
    }
    return *facturationProvider_;
}

DocumentProvider& AppProviders::documentProvider()
{
    if (!documentProvider_) documentProvider_ = std::make_unique<DocumentProvider>();
    return *documentProvider_;
}

ClientProvider& AppProviders::clientProvider()
{
    if (!clientProvider_) clientProvider_ = std::make_unique<ClientProvider>();
    return *clientProvider_;
}

FournisseurProvider& AppProviders::fournisseurProvider()
{
    if (!fournisseurProvider_) fournisseurProvider_ = std::make_unique<FournisseurProvider>();
    return *fournisseurProvider_;
}

AchatVenteProvider& AppProviders::achatVenteProvider()
{
    if (!achatVenteProvider_) achatVenteProvider_ = std::make_unique<AchatVenteProvider>();
    return *achatVenteProvider_;
}
