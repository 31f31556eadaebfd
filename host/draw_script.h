// The drawing script: a small language that stands in for an application drawing on any DC
// (a bitmap for `qvhost gdi draw`, a printer DC for printing). One statement a line; blank lines
// and lines starting with '#' are skipped. Lengths are points (1/72 inch, decimals allowed) from
// the paper's or bitmap's top-left, drawn at 720 logical units an inch; colours are R G B from 0
// to 255; FILE is a PNG or JPEG file, relative to the script's folder unless absolute; "TEXT" is
// quoted, with \" and \\ inside.
//
// The statements are listed by DrawScriptGrammar(), which `qvhost gdi draw --help` and
// `qvhost print --help` show.
//
// A bad line is refused before anything is drawn, with its number; a call that fails while
// drawing stops the script with the line's number and the call's error.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace qvhost {

// The statements, one a line, for a user's help.
const char* DrawScriptGrammar();

struct DrawScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DrawScript {
 public:
  struct Statement {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
  };
  // Where and how the script draws.
  struct Target {
    int dpiX = 96;
    int dpiY = 96;
    POINT offset{0, 0};                       // device pixels of the top-left of the paper
    std::function<bool()> newPage;            // `page`; false when the device refuses
    std::filesystem::path folder;             // relative files are found here
  };

  // Throws DrawScriptError naming the line of the first bad statement.
  static DrawScript Parse(std::string_view text);
  // Parse of a file's text; the error names the file.
  static DrawScript Read(const std::filesystem::path& path);
  // The picture's size in points from `size` or `paper` (A4 when neither is given).
  SIZE SizeInPoints() const { return size_; }
  // The `paper` statement's name, or empty.
  const std::string& Paper() const { return paper_; }
  // The paper the script is drawn for: its `paper`, else the paper its size (A4 without one)
  // equals within a point; empty for a size that is no paper.
  std::string PaperName() const;
  // Draws on the DC; the DC's state is put back afterwards. Throws DrawScriptError.
  void Run(HDC hdc, const Target& target) const;
  const std::vector<Statement>& Statements() const { return statements_; }

 private:
  std::vector<Statement> statements_;
  SIZE size_{595, 842};
  std::string paper_;
};

}  // namespace qvhost
