// The master admin a new store starts with (orvapharmacy), in either backend.
#pragma once

#include "store/records.h"

Admin defaultMasterAdmin();
