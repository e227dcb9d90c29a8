// The machine a fuzz target's process runs on: laid once, before the first input, so that an
// input costs only the reader's work. Inputs reach file readers through one file on the machine
// that is rewritten for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "common/PathObject.h"
#include "common/StdString.h"

namespace fuzz {

// The demo machine's configuration folder, laid on the fuzz machine at the same place.
constexpr const char* kConfigFolder = "C:\\Program Files\\Corvane\\Printer Suite\\Config";

// The process's machine: the demo machine's facts (answering boxes unattended) and a copy of
// its drive C:. LLVMFuzzerInitialize (FuzzMachine.cpp) lays it and then calls PrepareTarget.
winsim::testing::TestMachine& Machine();

// Defined by each target: what it needs besides the machine, done once before the first input.
void PrepareTarget();

// Loads the demo's English language texts as the process's texts.
void LoadDemoLanguage();
// The demo's folder of language files, as a directory path.
PathObject DemoLanguageFolder();

// Replaces the file at the Windows path with the input; returns the path.
CStdString WriteInput(const std::string& windowsPath, const uint8_t* data, size_t size);

// The input's bytes as a text.
CStdString Text(const uint8_t* data, size_t size);
// The input's lines, split at line feeds.
std::vector<CStdString> Lines(const uint8_t* data, size_t size);

}  // namespace fuzz
