#pragma once

// The message bar moved to the shared widgets; this name stays for the
// callers that still use it.
#include "ui/widgets/message_bar.h"

using MessageBar = ui::MessageBar;
