#include "app/modules.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <filesystem>
#include <iostream>

#include "app/diagnostic.h"
#include "app/exit_status.h"

namespace tirvane {
namespace {

constexpr const char* kLocaleModule = "tirvane-decoder-locale.so";

// Why a module or its folder may not be trusted: anyone besides its owner
// (and root) may write it, so anyone could put code there that would run as
// whoever starts the program. Empty when it may be loaded.
std::string WritableByOthers(const std::filesystem::path& path, const char* what) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path.string() + ": " + std::strerror(errno);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {};
  return std::string(what) + " " + path.string() +
         " may be written by others than its owner, so nothing is loaded from it";
}

// The folder the modules are loaded from, and nowhere else: the library
// folder fixed at build time for the installed program, the program's own
// folder in a build tree (or a copy of one).
std::filesystem::path ModuleFolder(const std::filesystem::path& programFolder) {
  std::error_code ec;
  if (std::filesystem::equivalent(programFolder, TIRVANE_INSTALLED_BINDIR, ec))
    return TIRVANE_INSTALLED_MODULE_DIR;
  return programFolder;
}

void* LoadModule(const char* name, std::string& error) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot find the program's own folder: " + ec.message();
    return nullptr;
  }
  const std::filesystem::path folder = ModuleFolder(self.parent_path());
  const std::filesystem::path module = folder / name;
  if (!std::filesystem::exists(module, ec)) {
    error = std::string(name) + " was not found in " + folder.string();
    return nullptr;
  }
  for (const auto& [path, what] : {std::pair(folder, "the folder"), std::pair(module, "the module")}) {
    error = WritableByOthers(path, what);
    if (!error.empty()) return nullptr;
  }
  if (void* loaded = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) return loaded;
  const char* why = ::dlerror();
  error = why ? why : module.string() + ": cannot be loaded";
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
    Say(std::cerr, command.what, " cannot be started: ", (module ? "its module has no entry point" : error));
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
    Say(err, "the decimal mark of the regional settings (", locale,
        ") cannot be read: ", (module ? "its module has no entry point" : error));
    Say(err, "nothing was written; LC_ALL=C writes numbers with \".\"");
    return std::nullopt;
  }
  return mark();
}

}  // namespace tirvane
