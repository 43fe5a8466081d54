// The store lock is part of the store's door (store/store.h).
#pragma once

#include "store/store.h"
