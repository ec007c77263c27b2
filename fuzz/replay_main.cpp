// Replays inputs through the fuzz target without libFuzzer, so that any
// compiler can build it and the test run replays the corpus: the sample
// log, the real ground-station streams and every input that ever found a
// fault.
//   decode_fuzz_replay PATH...   (live_log_fuzz_replay the same)
// A folder gives each file in it, a ".hex" file each of its lines in
// hexadecimal, any other file itself. A path that does not exist is an
// error when CI=true (the corpus must be there) and passed over elsewhere.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Run(const Bytes& input) { return LLVMFuzzerTestOneInput(input.data(), input.size()); }

std::size_t ReplayHexLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    Run(bytes);
    ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const char* ci = std::getenv("CI");
  const bool strict = ci && std::string(ci) == "true";
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (!std::filesystem::exists(path)) {
      std::cerr << "decode_fuzz_replay: " << path.string() << ": No such file or directory\n";
      if (strict) return 1;
      continue;
    }
    if (std::filesystem::is_directory(path)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const auto& file : files) {
        Run(ReadAll(file));
        ++count;
      }
    } else if (path.extension() == ".hex") {
      count += ReplayHexLines(path);
    } else {
      Run(ReadAll(path));
      ++count;
    }
  }
  std::cout << "replayed " << count << " inputs\n";
  return count > 0 ? 0 : 1;
}
