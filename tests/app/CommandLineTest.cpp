/*
 * Checks how the uninstaller's arguments become an UninstallCommandLine, and how the defines among
 * them then reach a variable map. The tests go through Parse, which fixes the program folder and
 * the working folder, so expected paths can be written out in full.
 */
#include "install/GUI/Uninstall/CommandLine.h"
#include "gtest/gtest.h"

namespace {

UninstallCommandLine Parse(std::vector<CStdString> arguments) {
  return ParseUninstallCommandLine(arguments, "C:\\Prog\\Uninstall", "C:\\Work");
}

TEST(CommandLineTest, SwitchesTakeEverythingAfterTheColon) {
  // The switch letters count in either case. A bare script name is joined to the program folder, a
  // bare log name to the working folder, and the unknown /X leaves no define.
  const UninstallCommandLine line =
      Parse({"/i:script.isf", "/L:de_AT", "/o:x.log", "/R:custom", "/s:ignored", "/X:what"});
  EXPECT_EQ(line.scriptFile, "C:\\Prog\\Uninstall\\script.isf");
  EXPECT_EQ(line.language, "de_AT");
  EXPECT_EQ(line.logFile, "C:\\Work\\x.log");
  EXPECT_EQ(line.baseName, "custom");
  EXPECT_TRUE(line.silent);
  EXPECT_FALSE(line.allowSeveralInstances);
  EXPECT_EQ(line.definesText, "");
}

TEST(CommandLineTest, PathsWithADirectoryPartStayAsGiven) {
  const UninstallCommandLine line = Parse({"/I:D:\\s.isf", "/O:..\\logs\\x.log"});
  EXPECT_EQ(line.scriptFile, "D:\\s.isf");
  EXPECT_EQ(line.logFile, "..\\logs\\x.log");
}

TEST(CommandLineTest, DefaultsWithoutArguments) {
  const UninstallCommandLine line = Parse({});
  EXPECT_EQ(line.baseName, "uninstall");
  EXPECT_EQ(line.scriptFile, "");
  EXPECT_EQ(line.logFile, "");
  EXPECT_FALSE(line.silent);
}

TEST(CommandLineTest, SecondInstanceSwitch) {
  const struct {
    const char* argument;
    bool allowed;
  } cases[] = {{"/M", true},   {"/m", true},    {"/Mx", true},
               {"/M:", false}, {"/m:1", false}, {"M", false}};
  for (const auto& c : cases)
    EXPECT_EQ(Parse({c.argument}).allowSeveralInstances, c.allowed) << c.argument;
}

TEST(CommandLineTest, DefinesKeepEveryLineAndTheLastValue) {
  // A define splits at its first equals sign, so "E==F" gives the name E and the value "=F".
  // "/X=1" is left out despite its equals sign because it starts with a slash.
  const UninstallCommandLine line = Parse({"A=B", "/L:en", "A=C", "E==F", "/X=1", "plain"});
  EXPECT_EQ(line.definesText, "A=B\nA=C\nE==F\n");
  ASSERT_EQ(line.defines.size(), 3u);
  EXPECT_EQ(line.defines[1].first, "A");
  EXPECT_EQ(line.defines[1].second, "C");
  EXPECT_EQ(line.defines[2].first, "E");
  EXPECT_EQ(line.defines[2].second, "=F");
}

TEST(CommandLineTest, TheLastDefineOfANameIsTheVariablesValue) {
  VariableMap variables;
  variables["Kept"] = "before";
  // "a=C" replaces the value of "A=B", so names match whatever their case.
  ApplyDefines(Parse({"A=B", "a=C", "E==F"}), variables);
  VariableMap expected;
  expected["A"] = "C";
  expected["E"] = "=F";
  expected["Kept"] = "before";
  EXPECT_EQ(variables, expected);
}

}  // namespace
