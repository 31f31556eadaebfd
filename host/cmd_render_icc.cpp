// render icc FILE|--preset WP,TONE [R,G,B ...]: the colour look-up object a job builds from an ICC
// profile (a path on this computer, read through a copy in the machine's temporary folder, or a
// Windows path of the machine) or from a preset white point and tone, then the given colours through it:
//   header CODE class C space S pcs P      (profiles only)
//   load CODE model matrix|grid|none
//   curve red|green|blue AT VALUE          (entries 0, 64, 128, 192, 255)
//   matrix m0 .. m8
//   apply R,G,B -> R,G,B
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "platform/machine/machine.h"
#include "render/engine/colour/icc_profile.h"

namespace {

std::vector<int> Numbers(const std::string& text, std::size_t count, const std::string& what) {
  std::vector<int> values;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      std::size_t used = 0;
      values.push_back(std::stoi(part, &used));
      if (used != part.size()) throw std::invalid_argument(part);
    } catch (const std::exception&) {
      throw qvhost::CommandError{"\"" + text + "\" is not " + what};
    }
  }
  if (values.size() != count) throw qvhost::CommandError{"\"" + text + "\" is not " + what};
  return values;
}

// Four characters of the header; "-" when the file is not one of this computer or is shorter.
std::string Signature(const std::vector<char>& header, std::size_t at) {
  if (header.size() < at + 4) return "-";
  std::string s;
  for (std::size_t i = at; i < at + 4; ++i) s += header[i] >= 32 && header[i] < 127 ? header[i] : '?';
  return s;
}

void Icc(const std::string& file, const std::string& preset, const std::vector<std::string>& colours) {
  ColourLut lut;
  int load = 0;
  if (!preset.empty()) {
    const auto v = Numbers(preset, 2, "a white point and tone (e.g. 6500,10)");
    load = BuildPresetLut(&lut, v[0], v[1]);
  } else {
    if (file.empty()) throw qvhost::CommandError{"name a profile or --preset"};
    std::string path = file;
    std::vector<char> header;
    if (std::filesystem::is_regular_file(file)) {
      // A file of this computer: the job reads profiles through the machine's paths.
      const auto copy = qv::Machine::Current().DriveC() / "Windows" / "Temp" / "qvhost-profile.icc";
      std::filesystem::create_directories(copy.parent_path());
      std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
      path = "C:\\Windows\\Temp\\qvhost-profile.icc";
      header.resize(132);
      std::ifstream(file, std::ios::binary).read(header.data(), 132);
    }
    const int code = CheckIccProfileHeader(path.c_str());
    std::cout << "header " << code << " class " << Signature(header, 12) << " space " << Signature(header, 16)
              << " pcs " << Signature(header, 20) << "\n";
    load = LoadIccProfileLut(path.c_str(), &lut);
  }
  std::cout << "load " << load << " model "
            << (lut.mode == kLutMatrix ? "matrix" : lut.mode == kLutGrid ? "grid" : "none") << "\n";
  if (lut.mode != kLutNone) {
    const char* names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c)
      for (int at : {0, 64, 128, 192, 255}) std::cout << "curve " << names[c] << " " << at << " " << lut.curves[c][at] << "\n";
    if (lut.mode == kLutMatrix) {
      std::cout << "matrix";
      for (LONG m : lut.matrix) std::cout << " " << m;
      std::cout << "\n";
    }
  }
  for (const std::string& colour : colours) {
    const auto v = Numbers(colour, 3, "a colour R,G,B of 0 to 255");
    for (int c : v)
      if (c < 0 || c > 255) throw qvhost::CommandError{"\"" + colour + "\" is not a colour R,G,B of 0 to 255"};
    const BYTE in[3] = {BYTE(v[2]), BYTE(v[1]), BYTE(v[0])};
    BYTE out[3];
    ApplyColourLut(&lut, in, out, 1);
    std::cout << "apply " << colour << " -> " << int{out[2]} << "," << int{out[1]} << "," << int{out[0]} << "\n";
  }
  FreeColourLut(&lut);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* icc = render->add_subcommand("icc", "a colour look-up table from an ICC profile or a preset, and colours through it");
  auto file = std::make_shared<std::string>();
  auto preset = std::make_shared<std::string>();
  auto colours = std::make_shared<std::vector<std::string>>();
  icc->add_option("file", *file, "an RGB display or scanner profile");
  icc->add_option("--preset", *preset, "white point and tone: 5000, 6500 or 9300 and 10, 14, 18, 22 or 26");
  icc->add_option("colours", *colours, "colours R,G,B to convert");
  icc->callback([file, preset, colours] {
    // With a preset the first colour lands where a profile would.
    if (!preset->empty() && !file->empty()) colours->insert(colours->begin(), *file), file->clear();
    Icc(*file, *preset, *colours);
  });
});

}  // namespace
