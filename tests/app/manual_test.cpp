// The manual page, --help and the command line's page of the docs name the
// same options, and the manual's exit statuses are the program's.
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/exit_status.h"

namespace tirvane {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(TIRVANE_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The long options a text names; the manual writes "--" as "\-\-".
std::set<std::string> Options(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::set<std::string> options;
  const std::regex option(R"((^|[^-\w])(--[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator();
       ++it)
    options.insert((*it)[2]);
  return options;
}

std::string Section(const std::string& text, const std::string& from, const std::string& to) {
  const auto begin = text.find(from);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find(to, begin + from.size()) - begin);
}

TEST(Manual, NamesEveryOptionOfHelpAndTheCommandLinePage) {
  const std::set<std::string> help = Options(UsageText());
  ASSERT_GE(help.size(), 15u);
  const std::string manual = ReadSource("docs/tirvane-decoder.1");
  EXPECT_EQ(Options(Section(manual, ".SH SYNOPSIS", ".SH DESCRIPTION")), help);
  EXPECT_EQ(Options(Section(manual, ".SH OPTIONS", ".SH EXIT")), help);
  // The page also shows the log maker's own options; those are not ours.
  const std::string page = std::regex_replace(
      Section(ReadSource("docs/command-line.md"), "# Command line", "\n## "),
      std::regex("`build/tirvane-make-log[^`]*`"), "");
  EXPECT_EQ(Options(page), help);
}

// --help names every option the parser takes, and no other; the bash
// completion offers each, and after one that takes a value completes no
// option (a file, or nothing).
TEST(Manual, HelpAndCompletionNameTheOptionsTheParserTakes) {
  std::set<std::string> taken, valued;
  for (const auto& [name, takesValue] : CommandLineOptions()) {
    taken.insert(std::string(name));
    if (takesValue) valued.insert(std::string(name));
  }
  EXPECT_EQ(Options(UsageText()), taken);
  const std::string completion = ReadSource("data/tirvane-decoder.bash-completion");
  EXPECT_EQ(Options(Section(completion, "compgen -W '--", "' --")), taken);
  // The cases after an option name only options.
  const std::set<std::string> completedValues = Options(Section(completion, "case $prev in", "esac"));
  EXPECT_EQ(completedValues, valued);
}

TEST(Manual, ExitStatusesAreTheProgramsOwn) {
  const std::string statuses =
      Section(ReadSource("docs/tirvane-decoder.1"), ".SH EXIT STATUS", ".SH ENVIRONMENT");
  std::set<int> listed;
  const std::regex status(R"(\n\.B (\d+)\n)");
  for (auto it = std::sregex_iterator(statuses.begin(), statuses.end(), status);
       it != std::sregex_iterator(); ++it)
    listed.insert(std::stoi((*it)[1]));
  EXPECT_EQ(listed, (std::set<int>{0, kExitFailure, kExitUsage, kExitStoreFull, kExitWarnings, kExitCritical,
                                    kExitOutputGone}));
}

TEST(Manual, NamesTheEnvironmentThatSetsTheDecimalMark) {
  const std::string environment =
      Section(ReadSource("docs/tirvane-decoder.1"), ".SH ENVIRONMENT", ".SH FILES");
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"})
    EXPECT_NE(environment.find(variable), std::string::npos) << variable;
}

}  // namespace
}  // namespace tirvane
