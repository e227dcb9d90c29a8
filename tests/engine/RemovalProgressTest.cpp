/*
 * Runs scripted removals through RemovalProgress and compares, in order, the messages it hands to
 * its callback. A helper starts the progress, announces and completes each entry, finishes, and
 * returns what the callback recorded as text lines. The tests build their expected lines from the
 * same message constants, so a changed order, count or wording shows as a differing line.
 */
#include "engine/RemovalProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system/IpcHandler.h"

namespace {

// The window's messages as "type text value" lines.
std::vector<std::string> Heard(const std::vector<std::pair<const char*, const char*>>& steps) {
  // Declared before progress because the callback holds a reference to it and must not outlive it.
  std::vector<std::string> heard;
  RemovalProgress progress(
      {{"Uninstall", "Removing component ", 2},
       {"Printers", "Removing printer ", 2},
       {"Drivers", "Removing driver ", 1}},
      [&heard](int type, const CStdString& text, int value) {
        heard.push_back(std::to_string(type) + " " + text + " " + std::to_string(value));
      });
  progress.Start();
  for (const auto& [section, name] : steps) {
    progress.Removing(section, name);
    progress.Removed(section);
  }
  progress.Finish();
  return heard;
}

// The text of these messages is empty, which leaves two spaces before the value.
const std::string kRange = std::to_string(kIpcGaugeRange) + "  ";
const std::string kReset = std::to_string(kIpcSecondGaugeReset) + "  ";
const std::string kStep = std::to_string(kIpcStep) + "  1";
std::string Status(const std::string& text) {
  return std::to_string(kIpcStatusText) + " " + text + " 0";
}

// The range is the sum of the counts, 2 + 2 + 1 = 5. The second gauge is reset only when the
// section changes, so P2 follows P1 without a reset.
TEST(RemovalProgressTest, EachEntryIsToldWhenItGoesInTheOrderOfTheRun) {
  // The spooler's removals come first, then the components.
  EXPECT_EQ(Heard({{"Printers", "P1"},
                   {"Printers", "P2"},
                   {"Drivers", "D1"},
                   {"Uninstall", "Core"},
                   {"Uninstall", "Tools"}}),
            (std::vector<std::string>{kRange + "5", kReset + "2", Status("Removing printer P1"),
                                      kStep, Status("Removing printer P2"), kStep, kReset + "1",
                                      Status("Removing driver D1"), kStep, kReset + "2",
                                      Status("Removing component Core"), kStep,
                                      Status("Removing component Tools"), kStep}));
}

// Three entries are told as they go; Finish adds one printer (2 - 1) and one driver (1 - 0), which
// makes the five steps of the range.
TEST(RemovalProgressTest, WhatTheRunNeverMetIsCountedAtTheEndSoBothGaugesEndFull) {
  // P2 was gone already, the driver still in use, a component more than counted is not told:
  // the gauges would run past their end.
  EXPECT_EQ(Heard({{"Printers", "P1"},
                   {"Uninstall", "Core"},
                   {"Uninstall", "Tools"},
                   {"Uninstall", "Extra"},
                   {"Fonts", "Arial"}}),
            (std::vector<std::string>{kRange + "5", kReset + "2", Status("Removing printer P1"),
                                      kStep, kReset + "2", Status("Removing component Core"), kStep,
                                      Status("Removing component Tools"), kStep,
                                      // The rest of the printers, then the driver.
                                      kReset + "1", kStep, kReset + "1", kStep}));
}

}  // namespace
