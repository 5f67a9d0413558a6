#pragma once

class MyApp;

// The named routes of the application and the screens they open.
class AppRouter
{
public:
    static void buildRoutes(MyApp& app);
};
