// The engine-side uninstall log that actions record into and that component information reads
// installed directories from; empty until its owner loads it.
#pragma once

class UninstallLog;

UninstallLog& GlobalUninstallLog();
