// The job's colours through qvhost: `render icc` on the system's profiles and the presets, and
// `render colour` on the sample printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class RenderColourCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The lines of the run that start with `prefix`.
  static std::vector<std::string> Lines(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
      const std::size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }
};

TEST_F(RenderColourCliTest, ProfilesAndPresetsShowTheirTables) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> want;  // lines, in order, among the output
  } cases[] = {
      {{"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "128,128,128"},
       {"header 1 class mntr space RGB  pcs XYZ ", "load 0 model matrix", "curve red 128 14393"}},
      {{"/usr/share/color/icc/ghostscript/rommrgb.icc", "255,0,0"}, {"load 0 model matrix", "apply 255,0,0 -> 255,0,0"}},
      {{"/usr/share/color/icc/colord/sRGB.icc", "1,2,3"},
       {"header 1 class mntr space RGB  pcs XYZ ", "load -7 model none", "apply 1,2,3 -> 1,2,3"}},
      {{"/usr/share/color/icc/Gray.icc"}, {"header -6 class mntr space GRAY pcs XYZ ", "load -6 model none"}},
      {{"--preset", "6500,10", "128,128,128"}, {"load 0 model matrix", "apply 128,128,128 -> 188,188,188"}},
      {{"--preset", "9300,10", "255,255,255"}, {"apply 255,255,255 -> 255,255,255"}},
      {{"--preset", "6500,12"}, {"load -1 model none"}},
      {{"C:\\missing.icc"}, {"header -2 class - space - pcs -", "load -2 model none"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "icc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t at = 0;
    for (const std::string& line : c.want) {
      at = run.out.find(line + "\n", at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << run.out;
    }
  }
  for (const auto& bad : std::vector<std::vector<std::string>>{{"render", "icc", "--preset", "6500"},
                                                               {"render", "icc", "--preset", "6500,10", "1,2"},
                                                               {"render", "icc", "--preset", "6500,10", "1,2,256"},
                                                               {"render", "icc"}}) {
    const auto run = Run(bad);
    EXPECT_NE(run.status, 0) << run.out;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(RenderColourCliTest, TheSamplePrintersPipelineTakesAnAdjustment) {
  const auto run = Run({"render", "colour", "QV Office MFP C4500", "--adjust", "0,0,100", "128,128,128"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out, "requests"), std::vector<std::string>{"requests 0x20 one-matrix"});
  EXPECT_EQ(Lines(run.out, "engine"), std::vector<std::string>{"engine loaded 0"});
  EXPECT_EQ(Lines(run.out, "matrix"),
            std::vector<std::string>{
                "matrix all 0,0,100 -> 71434 11599 2162 5898 77135 2162 5898 11599 67698 offset -5013504"});
  EXPECT_EQ(Lines(run.out, "convert text"), std::vector<std::string>{"convert text 128,128,128 -> 90,90,90"});

  const auto plain = Run({"render", "colour", "QV Office MFP C4500", "10,20,30"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Lines(plain.out, "requests"), std::vector<std::string>{"requests 0x0"});
  EXPECT_EQ(Lines(plain.out, "convert graphics"), std::vector<std::string>{"convert graphics 10,20,30 -> 10,20,30"});

  // --adjust answers as the printer's settings would: a lightness of -1 is an adjustment, saturation
  // is for colour output, and under the printer's own colour management nothing applies.
  const struct {
    std::vector<std::string> args;
    std::string requests;
  } adjusted[] = {
      {{"--adjust", "-1,0,0"}, "requests 0x20 one-matrix"},
      {{"--adjust", "0,50,0"}, "requests 0x0"},
      {{"--adjust", "0,50,0", "--set", "OutputColor=Color"}, "requests 0x20 one-matrix"},
      {{"--adjust", "0,0,100", "--set", "GraphicsMode=Expert", "--set", "ImageAdjustmentMode=CMSAdjustment"},
       "requests 0x0"},
  };
  for (const auto& c : adjusted) {
    std::vector<std::string> args = {"render", "colour", "QV Office MFP C4500"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out, "requests"), std::vector<std::string>{c.requests}) << c.args[1];
  }

  EXPECT_NE(Run({"render", "colour", "QV Office MFP C4500", "--adjust", "1,2"}).status, 0);
  EXPECT_NE(Run({"render", "colour", "No Such Printer"}).status, 0);
}

// The sample's colour settings reach the job's pipeline: a matrix per set, the preset, nothing under
// the printer's own colour management; a profile that cannot be used asks with the printer's texts, OK
// prints without it and Cancel fails the job.
TEST_F(RenderColourCliTest, TheSamplesColourSettingsReachTheJob) {
  const std::string printer = "QV Office MFP C4500";
  const struct {
    std::vector<std::string> sets;
    std::vector<std::string> requests, matrices;
  } cases[] = {
      {{"ElementSettingsMode=Each", "LightnessText=20", "ContrastImage=50"},
       {"requests 0x11 text-matrix image-matrix"},
       {"matrix text 20,0,0 -> 65536 0 0 0 65536 0 0 0 65536 offset 655360",
        "matrix image 0,0,50 -> 68485 5799 1081 2949 71335 1081 2949 5799 66617 offset -2506751"}},
      {{"LightnessAll=-30"},
       {"requests 0x20 one-matrix"},
       {"matrix all -30,0,0 -> 65536 0 0 0 65536 0 0 0 65536 offset -983040"}},
      {{"GraphicsMode=Expert", "ImageAdjustmentMode=CMSAdjustment", "LightnessAll=20"}, {"requests 0x0"}, {}},
      {{"GraphicsMode=Expert", "ImageAdjustmentMode=ComplementaryColorConversion", "LightnessAll=20"},
       {"requests 0x20 one-matrix"},
       {"matrix all 20,0,0 -> 65536 0 0 0 65536 0 0 0 65536 offset 655360"}},
      {{"ProFileSettings=Preset", "ProColorTemperature=9300K"}, {"requests 0x80 preset"}, {}},
      // Monochrome (the printer's default): the engine and saturation are for colour output.
      {{"AdaptiveImageCorrection=On"}, {"requests 0x0"}, {}},
      {{"SaturationAll=50"}, {"requests 0x0"}, {}},
      {{"OutputColor=Color", "SaturationAll=50"},
       {"requests 0x20 one-matrix"},
       {"matrix all 0,50,0 -> 88473 -19333 -3604 -9830 78970 -3604 -9830 -19333 94699 offset 0"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "colour", printer, "10,20,30"};
    for (const std::string& set : c.sets) args.insert(args.end(), {"--set", set});
    const auto run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out, "requests"), c.requests) << c.sets[0];
    EXPECT_EQ(Lines(run.out, "matrix"), c.matrices) << c.sets[0];
  }

  // Each colour mode reads back as itself, so a job can print in colour.
  for (const std::string mode : {"Auto", "Color", "Gray"})
    EXPECT_EQ(Run({"render", "colour", printer, "--set", "OutputColor=" + mode}).status, 0) << mode;

  const std::vector<std::string> print = {"print", printer, "--pages", "1", "--set", "ProFileSettings=ICCFile",
                                          "--set", "ProfileMonitor=FileName", "--set",
                                          "MonitorICCSetting=C:\\Profiles\\Missing 100%.icc"};
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDOK"}).status, 0);
  const auto printed = Run(print);
  ASSERT_EQ(printed.status, 0) << printed.err;
  const auto calls = Run({"calls", "list"});
  EXPECT_EQ(Lines(calls.out, "MessageBoxW"),
            std::vector<std::string>{"MessageBoxW\t65\t1\t1\tThe ICC profile \"Missing 100%.icc\" cannot be used.\\nThe "
                                     "job is printed without colour correction.\tColour Profile"});
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDCANCEL"}).status, 0);
  EXPECT_NE(Run(print).status, 0) << "the job fails";
}

// The monitor profile shipped in the sample's driver folder is one a job can use: the profile page and
// the renderer both take it, and a job with it prints without a question. The same file cut after its
// header (the page still takes it) asks: OK prints without it, Cancel ends the job with nothing queued
// and tells the user which warning was answered.
TEST_F(RenderColourCliTest, TheSamplesMonitorProfileServesAJob) {
  const std::string printer = "QV Office MFP C4500";
  const auto folder = root_ / "drive_c" / "Profiles";
  std::filesystem::create_directories(folder);
  const auto shipped = SamplesBuildDir() / "driver" / "qvsample_monitor.icm";
  std::filesystem::copy_file(shipped, folder / "good.icm");
  std::filesystem::copy_file(shipped, folder / "cut.icm");
  std::filesystem::resize_file(folder / "cut.icm", 132);  // the header and a tag count

  const auto checked = Run({"ui", "icc", printer, "Profiles\\good.icm", "Profiles\\cut.icm"});
  ASSERT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "Profiles\\good.icm -> 1 valid acsp\nProfiles\\cut.icm -> 1 valid acsp\n");
  const auto loaded = Run({"render", "icc", "C:\\Profiles\\good.icm", "128,128,128"});
  EXPECT_EQ(Lines(loaded.out, "load"), std::vector<std::string>{"load 0 model matrix"});
  EXPECT_EQ(Lines(loaded.out, "apply"), std::vector<std::string>{"apply 128,128,128 -> 128,128,128"});
  EXPECT_EQ(Lines(Run({"render", "icc", "C:\\Profiles\\cut.icm"}).out, "load"),
            std::vector<std::string>{"load -3 model none"});

  const auto jobs = [&] { return Lines(Run({"jobs", "list"}).out, "").size(); };
  const auto warnings = [&] { return Lines(Run({"calls", "list"}).out, "MessageBoxW"); };
  // The recorded call: its style and the answer (1 OK, 2 Cancel) come before the text and the caption.
  const auto warning = [](char answer) {
    return std::string("MessageBoxW\t65\t") + answer +
           "\t1\tThe ICC profile \"cut.icm\" cannot be used.\\nThe job is printed without colour correction.\t"
           "Colour Profile";
  };
  // A job of empty pages meets the question at its first page; a drawn page at its first drawing.
  const auto script = root_ / "one-text.qvs";
  std::ofstream(script) << "paper A4\nfont \"Arial\" 12\ntext 72 72 \"Colour\"\n";
  const struct {
    std::string file, answer;
    bool drawn;
    bool printed;
    std::vector<std::string> asked;
  } cases[] = {
      {"good.icm", "IDCANCEL", false, true, {}},  // nothing is asked, so the answer never counts
      {"good.icm", "IDCANCEL", true, true, {}},
      {"cut.icm", "IDOK", false, true, {warning('1')}},
      {"cut.icm", "IDCANCEL", false, false, {warning('2')}},
      {"cut.icm", "IDCANCEL", true, false, {warning('2')}},
  };
  for (const auto& c : cases) {
    const std::string name = c.file + " " + c.answer + (c.drawn ? " drawn" : " empty");
    ASSERT_EQ(Run({"machine", "set", "script.messagebox=" + c.answer}).status, 0);
    ASSERT_EQ(Run({"calls", "clear"}).status, 0);
    const std::size_t before = jobs();
    std::vector<std::string> print = {"print",
                                      printer,
                                      "--set",
                                      "OutputColor=Color",
                                      "--set",
                                      "ProFileSettings=ICCFile",
                                      "--set",
                                      "ProfileMonitor=FileName",
                                      "--set",
                                      "MonitorICCSetting=C:\\Profiles\\" + c.file};
    if (c.drawn) print.insert(print.end(), {"--script", script.string()});
    else print.insert(print.end(), {"--pages", "1"});
    const auto run = Run(print);
    EXPECT_EQ(run.status == 0, c.printed) << name << ": " << run.err;
    EXPECT_EQ(jobs(), before + (c.printed ? 1 : 0)) << name;
    EXPECT_EQ(warnings(), c.asked) << name;
    if (!c.printed) {
      EXPECT_EQ(run.err,
                "error: page 1: the job was cancelled at the driver's warning that a colour profile cannot be used: "
                "\"The ICC profile \"cut.icm\" cannot be used.\\nThe job is printed without colour correction.\"\n")
          << name;
    }
  }
}

// In colour output the saturation, the grey tone curves, the grey rule and the outside engine take
// effect, in the pipeline and in the job the printer gets.
TEST_F(RenderColourCliTest, ColourOutputTakesTheColourSettings) {
  const std::string printer = "QV Office MFP C4500";
  const struct {
    std::vector<std::string> sets;
    std::vector<std::string> want;  // lines, in order, among the output
  } cases[] = {
      {{"SaturationAll=50"},
       {"requests 0x20 one-matrix", "engine loaded 0", "convert text 10,20,30 -> 5,21,36",
        "convert graphics 10,20,30 -> 5,21,36", "convert image 10,20,30 -> 5,21,36"}},
      {{"AdaptiveImageCorrection=On"}, {"requests 0x400 engine", "engine loaded 1"}},
      // The grey rule for graphics only: a grey graphic goes out as darkness through the curve
      // (255 - 90), grey text as adjusted grey.
      {{"ContrastAll=100", "GrayCurveGraph=On", "GrayAsDarkness=Graph"},
       {"requests 0x60 one-matrix one-curve", "convert text 128,128,128 -> 90,90,90",
        "convert graphics 128,128,128 -> darkness 165", "convert image 128,128,128 -> 90,90,90"}},
      {{"GrayAsDarkness=Off"}, {"requests 0x0", "convert text 128,128,128 -> 128,128,128"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"render", "colour",           printer, "128,128,128", "10,20,30",
                                     "--set",  "OutputColor=Color"};
    for (const std::string& set : c.sets) args.insert(args.end(), {"--set", set});
    const auto run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t at = 0;
    for (const std::string& line : c.want) {
      at = run.out.find(line + "\n", at);
      ASSERT_NE(at, std::string::npos) << c.sets[0] << ": " << line << "\n" << run.out;
    }
  }

  // A monitor profile of the machine: solid colours and pictures go through its table, as `render icc`
  // shows it.
  std::filesystem::create_directories(root_ / "drive_c" / "Profiles");
  std::filesystem::copy_file("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
                             root_ / "drive_c" / "Profiles" / "adobe.icc");
  const std::vector<std::string> profile = {"--set", "ProFileSettings=ICCFile",
                                            "--set", "ProfileMonitor=FileName",
                                            "--set", "MonitorICCSetting=C:\\Profiles\\adobe.icc"};
  const auto table = Run({"render", "icc", "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "51,102,204"});
  ASSERT_EQ(Lines(table.out, "apply"), std::vector<std::string>{"apply 51,102,204 -> 0,105,208"});
  std::vector<std::string> args = {"render", "colour", printer, "51,102,204", "--set", "OutputColor=Color"};
  args.insert(args.end(), profile.begin(), profile.end());
  const auto withProfile = Run(args);
  ASSERT_EQ(withProfile.status, 0) << withProfile.err;
  EXPECT_EQ(Lines(withProfile.out, "requests"), std::vector<std::string>{"requests 0x300 first-icc second-icc"});
  EXPECT_EQ(Lines(withProfile.out, "convert"), (std::vector<std::string>{"convert text 51,102,204 -> 0,105,208",
                                                                         "convert graphics 51,102,204 -> 0,105,208",
                                                                         "convert image 51,102,204 -> 0,105,208"}));

  // The reference page in colour: its picture goes out in colour, the saturation and the profile
  // change the rectangle's fill, and the engine changes the picture's samples but not the fill.
  const auto page = [&](std::vector<std::string> sets) {
    std::vector<std::string> print = {"print",    printer,
                                      "--script", (SamplesBuildDir() / "pages" / "office-page.qvs").string(),
                                      "--set",    "OutputColor=Color"};
    for (const std::string& set : sets) print.insert(print.end(), {"--set", set});
    const auto printed = Run(print);
    EXPECT_EQ(printed.status, 0) << printed.err;
    const auto job = Lines(printed.out, "job: ");
    if (job.size() != 1) return std::vector<std::string>{};
    std::vector<std::string> records;
    for (const std::string& line : Lines(Run({"jobs", "ops", job[0].substr(5)}).out, "")) {
      const std::size_t tab = line.find('\t');
      const std::string record = tab == std::string::npos ? line : line.substr(tab + 1);
      if (record.rfind("Cq\t", 0) == 0 || record.rfind("AM\t", 0) == 0) records.push_back(record);
    }
    // The picture, then the rectangle's fill.
    return records.size() < 2 ? records : std::vector<std::string>(records.end() - 2, records.end());
  };
  const auto plain = page({"SaturationAll=0"});
  const auto saturated = page({"SaturationAll=50"});
  const auto engine = page({"AdaptiveImageCorrection=On"});
  const auto profiled =
      page({"ProFileSettings=ICCFile", "ProfileMonitor=FileName", "MonitorICCSetting=C:\\Profiles\\adobe.icc"});
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(profiled.size(), 2u);
  EXPECT_EQ(profiled[1], "AM\ttarget=2 space=4 colour=D06900");  // 0,105,208
  EXPECT_NE(profiled[0], plain[0]);
  ASSERT_EQ(saturated.size(), 2u);
  ASSERT_EQ(engine.size(), 2u);
  EXPECT_NE(plain[0].find("format=4 bits=8"), std::string::npos) << plain[0];
  EXPECT_EQ(plain[1], "AM\ttarget=2 space=4 colour=CC6633");
  EXPECT_EQ(saturated[1], "AM\ttarget=2 space=4 colour=FF681B");
  EXPECT_NE(engine[0], plain[0]);
  EXPECT_EQ(engine[1], plain[1]);
}

}  // namespace
