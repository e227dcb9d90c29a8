// The exports of the suite's engine library ("engine.dll") that the uninstaller calls: cdecl,
// NUL-terminated ANSI strings.
#pragma once

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

ENGINE_EXPORT void SetupGuiIpc();
ENGINE_EXPORT void SetLanguageA(const char* language);
ENGINE_EXPORT void SetTestMode(int mode);
// Runs one uninstall of what the script marks for removal; returns when it is over.
ENGINE_EXPORT bool DoUninstallA(const char* scriptPath, const char* definesText,
                                const char* logPath);
// Whether the last run needs a reboot to finish.
ENGINE_EXPORT bool GetRebootAlert();
// Whether the file is a usable uninstall script.
ENGINE_EXPORT bool ValidateScriptA(const char* scriptPath);
