#include "features/home/screens/desktop_home_screen.h"

#include <QLabel>
#include <QVBoxLayout>

DesktopHomeScreen::DesktopHomeScreen(MyApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("desktopHome"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Quillmark"), this));
}
