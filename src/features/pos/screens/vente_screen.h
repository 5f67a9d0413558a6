#pragma once

#include "features/transaction/screens/common_transaction_screen.h"

// The entry screen in sale mode, in the theme's colours.
class VenteScreen : public CommonTransactionScreen
{
    Q_OBJECT
public:
    explicit VenteScreen(QWidget* parent = nullptr);
};
