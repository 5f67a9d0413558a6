#pragma once

// Services, which live in core, share the record with products.
#include "core/models/sellable_item.h"
