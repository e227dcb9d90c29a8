// The simulated Windows platform: include this where Windows code would include <windows.h>.
#pragma once

#include "win_types.h"
#include "win_error.h"
#include "win_base.h"
#include "win_file.h"
#include "win_module.h"
#include "win_version.h"
#include "win_user.h"
#include "win_security.h"
#include "win_reg.h"
#include "win_sysinfo.h"
#include "win_com.h"
#include "win_spool.h"
#include "win_shell.h"
