#pragma once

class MyApp;

// The named routes of the root navigator and the screens they open, each
// behind the route guard.
class AppRouter
{
public:
    static void buildRoutes(MyApp& app);
};
