#pragma once
// A scratch folder for the targets that read their input from files, in memory where the system
// offers it (/dev/shm).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// fuzz/run names one in TAVRO_FUZZ_SCRATCH and removes it afterwards: libFuzzer ends a timed run
// without the exit handlers.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    if (const char* given = std::getenv("TAVRO_FUZZ_SCRATCH"); given != nullptr && *given != 0)
      return std::filesystem::path(given);
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/tavro-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// Writes the bytes to name in the scratch folder; returns the full path.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = (ScratchFolder() / name).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    std::abort(); // the harness itself failed, not the code under test
  return path;
}
