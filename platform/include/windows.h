// The simulated Windows platform: include this where Windows code would include <windows.h>.
#pragma once

#include "win_types.h"
#include "win_error.h"
#include "win_base.h"
#include "win_user.h"
#include "win_process.h"
#include "win_sync.h"
#include "win_security.h"
