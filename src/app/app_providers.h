/*
 * Declares the application-wide registry of feature state holders. It is a singleton with a
 * private constructor and destructor, reached only through instance(), and it hands out references
 * to holders it creates on demand. The holder types are only forward-declared, so including this
 * header pulls in none of their headers.
 */
#pragma once

#include <QObject>
#include <memory>

class AchatVenteProvider;
class CashRegisterProvider;
class CategoryProvider;
class ClientProvider;
class FournisseurProvider;
class DepenseProvider;
class TresorProvider;
class DepotProvider;
class DocumentProvider;
class FacturationProvider;
class PosProvider;
class ProductProvider;
class TransactionProvider;
class UserProvider;

// The state holders of the features, created once on first use and reachable
// from every screen for the life of the program. The warehouse holder follows
// the signed-in user.
class AppProviders : public QObject
{
    Q_OBJECT
public:
    // Returns the one process-wide object, creating it on the first call.
    static AppProviders& instance();

    UserProvider& userProvider();
    CategoryProvider& categoryProvider();
    DepotProvider& depotProvider();
    ProductProvider& productProvider();
    PosProvider& posProvider();
    TransactionProvider& transactionProvider();
    CashRegisterProvider& cashRegisterProvider();
    DepenseProvider& depenseProvider();
    TresorProvider& tresorProvider();
    FacturationProvider& facturationProvider();
    DocumentProvider& documentProvider();
    ClientProvider& clientProvider();
    FournisseurProvider& fournisseurProvider();
    AchatVenteProvider& achatVenteProvider();

private:
    // Because the constructor is private, no other code can create an instance.
    AppProviders();
    // The destructor is defaulted in the source file, where all holder types are complete, as
    // unique_ptr requires for destroying a forward-declared type.
    ~AppProviders() override;
    // Copies the signed-in user's scope, or none, into the depot holder.
    void bindDepotToUser();

    // Each pointer stays null until its accessor is first called.
    std::unique_ptr<UserProvider> userProvider_;
    std::unique_ptr<CategoryProvider> categoryProvider_;
    std::unique_ptr<DepotProvider> depotProvider_;
    std::unique_ptr<ProductProvider> productProvider_;
    std::unique_ptr<PosProvider> posProvider_;
    std::unique_ptr<TransactionProvider> transactionProvider_;
    std::unique_ptr<CashRegisterProvider> cashRegisterProvider_;
    std::unique_ptr<DepenseProvider> depenseProvider_;
    std::unique_ptr<TresorProvider> tresorProvider_;
    std::unique_ptr<FacturationProvider> facturationProvider_;
    std::unique_ptr<DocumentProvider> documentProvider_;
    std::unique_ptr<ClientProvider> clientProvider_;
    std::unique_ptr<FournisseurProvider> fournisseurProvider_;
    std::unique_ptr<AchatVenteProvider> achatVenteProvider_;
};
