#include "cli/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/text.h"

namespace bootpane::cli {

namespace {

// The module's place from the program's own file, not from the current
// folder or the loader's search path: the build tree and every installation
// (a --prefix, a package) keep the two in the same places relative to each
// other (cli/CMakeLists.txt).
std::filesystem::path ModulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path() / BOOTPANE_MODULE_FROM_PROGRAM / "bootpane-convert.so";
}

[[noreturn]] void CannotLoad(const std::string& path, const std::string& why) {
  throw Failure(Tr("cannot load the picture module %1: %2", {Name(path), why}));
}

const ConvertModule& Load() {
  const std::filesystem::path path = ModulePath();
  if (path.empty()) CannotLoad("bootpane-convert.so", Tr("the program's own path is unknown (no /proc)"));
  // Kept for the life of the process: its pictures and threads may outlive any call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // The loader's words begin with the path, which the line names already.
    std::string why = ::dlerror();
    if (why.rfind(path.native() + ": ", 0) == 0) why.erase(0, path.native().size() + 2);
    CannotLoad(path.native(), why);
  }
  const auto entry = reinterpret_cast<ConvertModuleEntry>(::dlsym(library, kConvertModuleEntry));
  const ConvertModule* module = entry ? entry() : nullptr;
  if (!module || module->version != kConvertModuleVersion) {
    CannotLoad(path.native(), Tr("it is of another build of bootpane-cli"));
  }
  return *module;
}

}  // namespace

const ConvertModule& LoadConvertModule() {
  static const ConvertModule& module = Load();
  return module;
}

ModuleSetting ModuleSettingNow() { return {TextLanguage(), ProcessTerminal().codeset()}; }

OtherFormat OtherFormatsOfModule() {
  return [](ConstPictureView picture, const std::string& suffix, std::vector<std::uint8_t>& bytes) {
    return LoadConvertModule().encodePicture(ModuleSettingNow(), picture, suffix, bytes);
  };
}

}  // namespace bootpane::cli
