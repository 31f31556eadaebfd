// print PRINTER [--pages N] [--document NAME] [--calls]
// Prints a document of N empty pages (default 1) as an application would: CreateDCW for the
// printer, StartDocW, StartPage/EndPage per page, EndDoc, DeleteDC. On a Unidrv printer whose
// driver names a rendering plug-in, the plug-in is loaded and driven as the core driver does.
// Prints "job: ID" and "spool size: BYTES" (or "spool size: unknown (no record of job ID)" when the
// spooler keeps no record of the job); with --calls also "calls:" and, one a line (indented by two
// blanks), every plug-in slot, host step, spooler step (StartDocPrinterW, StartPagePrinter,
// EndPagePrinter, EndDocPrinter) and DDI call in the order they were made.
#include <iostream>
#include <string>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/coredriver/render_device.h"
#include "platform/gdi/printer_dc.h"
#include "platform/spooler/jobs.h"

namespace {

using qvhost::FailWithError;
using qvhost::Wide;

struct PrintArgs {
  std::string printer;
  int pages = 1;
  std::string document = "qvhost print";
  bool calls = false;
};

const bool registered = qvhost::Register([](CLI::App& app) {
  static PrintArgs args;
  auto* print = app.add_subcommand("print", "print a document of empty pages through the printer's driver");
  print->add_option("printer", args.printer, "printer name")->required();
  print->add_option("--pages", args.pages, "number of pages (default 1)")->check(CLI::Range(0, 10000));
  print->add_option("--document", args.document, "document name");
  print->add_flag("--calls", args.calls,
                  "list in order the plug-in's slots, the host's and spooler's steps and the DDI calls");
  print->callback([] {
    std::u16string printer = Wide(args.printer);
    std::u16string document = Wide(args.document);
    qv::coredriver::ClearRenderCalls();
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (!dc) FailWithError("printer \"" + args.printer + "\"", GetLastError());
    DOCINFOW doc{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    int job = StartDocW(dc, &doc);
    if (job <= 0) {
      DWORD error = GetLastError();
      DeleteDC(dc);
      FailWithError("StartDoc on \"" + args.printer + "\"", error);
    }
    for (int page = 0; page < args.pages; ++page) {
      if (StartPage(dc) <= 0 || EndPage(dc) <= 0) {
        DWORD error = GetLastError();
        AbortDoc(dc);
        DeleteDC(dc);
        FailWithError("page " + std::to_string(page + 1), error);
      }
    }
    if (EndDoc(dc) <= 0) {
      DWORD error = GetLastError();
      DeleteDC(dc);
      FailWithError("EndDoc", error);
    }
    DeleteDC(dc);
    auto record = qv::spooler::FindJob(static_cast<DWORD>(job));
    std::cout << "job: " << job << "\n";
    if (record) std::cout << "spool size: " << record->size << "\n";
    else std::cout << "spool size: unknown (no record of job " << job << ")\n";
    if (args.calls) {
      std::cout << "calls:\n";
      for (const auto& call : qv::coredriver::RenderCalls()) std::cout << "  " << call << "\n";
    }
  });
});

}  // namespace
