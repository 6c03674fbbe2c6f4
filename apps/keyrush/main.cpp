/*
 * Turns the arguments into options and hands them to RunProgram; bad usage, help and version each
 * end the program before that, with help winning over version when both are asked for.
 */
#include <filesystem>
#include <iostream>
#include <system_error>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Program.h"
#include "keyrush/Version.h"

int main(int argc, char** argv) {
  using namespace Vellora::KeyRush;
  CommandLineResult parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "keyrush: " << parsed.error << "\nTry 'keyrush --help'.\n";
    return kExitUsage;
  }
  if (parsed.options->help) {
    std::cout << UsageText();
    return kExitOk;
  }
  if (parsed.options->version) {
    std::cout << "keyrush " << kVersion << "\n";
    return kExitOk;
  }
  // Without a readable working directory the paths stay as parsed and the run goes on.
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (!ec) ResolvePaths(*parsed.options, here);
  return RunProgram(*parsed.options, std::cout, std::cerr);
}
