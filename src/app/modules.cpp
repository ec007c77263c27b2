#include "app/modules.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <iostream>

#include "app/headless_export.h"

namespace tirvane {
namespace {

constexpr const char* kLocaleModule = "tirvane-decoder-locale.so";

// Installed, the modules lie in the program's own library folder; in a
// build tree, beside the program.
void* LoadModule(const char* name, std::string& error) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot find the program's own folder: " + ec.message();
    return nullptr;
  }
  const std::filesystem::path folder = self.parent_path();
  for (const auto& candidate :
       {folder / TIRVANE_PART_DIR_FROM_BIN / name, folder / name}) {
    if (!std::filesystem::exists(candidate, ec)) continue;
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    const char* why = ::dlerror();
    error = why ? why : candidate.string() + ": cannot be loaded";
    return nullptr;
  }
  error = std::string(name) + " was not found beside the program nor in " +
          (folder / TIRVANE_PART_DIR_FROM_BIN).lexically_normal().string();
  return nullptr;
}

template <typename Entry>
Entry Find(void* module, const char* name) {
  return reinterpret_cast<Entry>(::dlsym(module, name));
}

}  // namespace

int RunModuleCommand(const ModuleEntry& command, const CommandLine& commandLine, int argc,
                     char* argv[]) {
  std::string error;
  void* module = LoadModule(command.module, error);
  const auto run = module ? Find<ModuleCommand>(module, command.entry) : nullptr;
  if (!run) {
    std::cerr << "tirvane-decoder: " << command.what << " cannot be started: "
              << (module ? "its module has no entry point" : error) << "\n";
    return kExitFailure;
  }
  // The module stays loaded until the program ends: its objects may live
  // until exit.
  return run(&commandLine, argc, argv);
}

std::string NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return "C";
}

bool IsCLocaleName(std::string_view name) {
  if (name == "POSIX") return true;
  return name == "C" || name.starts_with("C.") || name.starts_with("C@");
}

std::optional<char> DecimalMarkOfEnvironment(std::ostream& err) {
  const std::string locale = NumericLocaleName();
  if (IsCLocaleName(locale)) return '.';
  std::string error;
  void* module = LoadModule(kLocaleModule, error);
  using Mark = char (*)();
  const Mark mark = module ? Find<Mark>(module, "tirvane_decimal_mark") : nullptr;
  if (!mark) {
    err << "tirvane-decoder: the decimal mark of the regional settings (" << locale
        << ") cannot be read: " << (module ? "its module has no entry point" : error)
        << "\ntirvane-decoder: nothing was written; LC_ALL=C writes numbers with \".\"\n";
    return std::nullopt;
  }
  return mark();
}

}  // namespace tirvane
