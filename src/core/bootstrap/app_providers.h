#pragma once

#include <QObject>
#include <memory>

class PosProvider;

// The state holders of the features, created once on first use and reachable
// from every screen for the life of the root view.
class AppProviders : public QObject
{
    Q_OBJECT
public:
    static AppProviders& instance();

    PosProvider& posProvider();

private:
    AppProviders();
    ~AppProviders() override;

    std::unique_ptr<PosProvider> posProvider_;
};
