#pragma once

#include "features/transaction/screens/common_transaction_screen.h"

// The entry screen in purchase mode, in the theme's colours.
class AchatScreen : public CommonTransactionScreen
{
    Q_OBJECT
public:
    explicit AchatScreen(QWidget* parent = nullptr);
};
