// Programs on the machine. A program that Windows would start (rundll32, msiexec, expand,
// command interpreters, batch files, any program that is not an executable file inside the
// machine) never runs: CreateProcess journals it and it finishes with an exit code after a run
// time that the machine chose for its name. An executable (ELF) file inside the machine runs
// for real, with its command line split by the Windows rules, in the given current directory
// and with WINSIM_ROOT naming this machine. A batch file on the machine without a chosen
// outcome carries out its deletions when the process that started it exits.
#pragma once

#include <string>
#include <vector>

namespace winsim {

// The outcome of every later run of the named program, matched without regard to case against
// the program's file name with or without its extension ("msiexec" or "MsiExec.exe"). A batch
// file run through the command interpreter is matched by the batch file's name before the
// interpreter's. Unnamed programs exit with 0 at once. Kept in the machine's state.
void SetProgramOutcome(const std::string& program, unsigned exitCode, unsigned runMilliseconds = 0);

// A command line split into arguments as CommandLineToArgvW splits it: the program name ends
// at the closing quote or the first blank; later arguments are separated by blanks and tabs
// outside double quotes, 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote, other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// What a batch file started on the machine does when the starting process exits, at once: its
// "del" and "rmdir" lines, each journaled ("BatchCommand"); everything else is passed over.
void RunBatchFileDeletions(const std::string& windowsPath);

}  // namespace winsim
