// Shared by the benchmarks: a temporary working folder, and a BIOS whose reset vector spins on
// "bra ." + "nop" at 0x100.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Makes a temporary folder of the given name the current directory (the machine's data files
// land there) and returns it.
inline std::filesystem::path EnterBenchFolder(const std::string& folder) {
    const auto dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    return dir;
}

// Writes the BIOS into the temporary folder of the given name, which becomes the current
// directory, and returns the BIOS path.
inline std::string WriteSpinBios(const std::string& folder) {
    std::vector<char> bios(0x80000, 0);
    const unsigned char head[] = {0x00, 0x00, 0x01, 0x00, 0x06, 0x10, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), bios.begin());
    const unsigned char spin[] = {0xAF, 0xFE, 0x00, 0x09};
    std::copy(std::begin(spin), std::end(spin), bios.begin() + 0x100);
    const auto dir = EnterBenchFolder(folder);
    std::ofstream(dir / "bios.bin", std::ios::binary).write(bios.data(), long(bios.size()));
    return (dir / "bios.bin").string();
}
