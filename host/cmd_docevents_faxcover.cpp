// docevents faxcover PRINTER --pdl ps|pcl --paper A4|Letter [--sender L1,L2,L3] [--tel T] [--fax F]
//                    [--recipients A,B | --recipient-text T] [--comment T] -o FILE
// The fax cover page the document events put in block 0x2003 of a fax job that asks for one, made
// from send information filled as the fax dialog would ("PDLKind" set in memory only). FILE gets
// the block's content as the generator makes it: u32 used, u32 capacity, the page bytes, a NUL and
// zeros. Prints "block BYTES used N capacity C", then "drawn TEXT" per heading or text painted.
// A sender list is its lines in order (at most three; a sender section is asked for when any sender
// text is given).
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_page.h"
#include "platform/base/utf.h"
#include "ui/controls/outside/fax_send_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/fax_cover_sheet.h"
#include "ui/docevents/minigdi/xspooler.h"

namespace {

struct FaxCoverOptions {
  std::string printer;
  std::string pdl;
  std::string paper;
  std::vector<std::string> sender;
  std::string tel, fax;
  std::vector<std::string> recipients;
  std::string recipientText;
  std::string comment;
  std::string file;
};

std::u16string Wide(const std::string& text) { return qv::Utf8ToUtf16(text); }

void FaxCover(const FaxCoverOptions& o) {
  const char* language = o.pdl == "ps" ? "PS" : o.pdl == "pcl" ? "PCL" : nullptr;
  if (!language) throw qvhost::CommandError{"--pdl must be ps or pcl, not \"" + o.pdl + "\"", 2};
  if (o.paper != "A4" && o.paper != "Letter")
    throw qvhost::CommandError{"--paper must be A4 or Letter, not \"" + o.paper + "\"", 2};
  if (o.sender.size() > 3) throw qvhost::CommandError{"--sender takes at most three lines", 2};
  if (!o.recipients.empty() && !o.recipientText.empty())
    throw qvhost::CommandError{"--recipients and --recipient-text exclude each other", 2};

  Qvpf::FaxSendFields fields;
  fields.paper = o.paper == "A4" ? 0 : 1;
  for (std::size_t i = 0; i < o.sender.size(); ++i) fields.sender[i] = Wide(o.sender[i]);
  fields.tel = Wide(o.tel);
  fields.fax = Wide(o.fax);
  fields.senderWanted = !o.sender.empty() || !o.tel.empty() || !o.fax.empty();
  fields.recipientForm = o.recipientText.empty() ? 1 : 2;
  for (const std::string& name : o.recipients) fields.recipients.push_back(Wide(name));
  fields.recipientText = Wide(o.recipientText);
  fields.comment = Wide(o.comment);
  const auto info = Qvpf::MakeFaxSendInfo(fields);
  if (!info) throw qvhost::CommandError{"the send information cannot be made of these texts"};

  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  if (manager.SetCurrentOption("PDLKind", language) != S_OK)
    throw qvhost::CommandError{std::string("the printer does not take \"PDLKind\" ") + language};
  Qvpf::CDataMgr data;
  data.SetModelMgr(&manager);
  data.SetPrinterHandle(model.Handle());
  Qvpf::CXSpooler output;
  std::vector<std::u16string> drawn;
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(model.Devmode().data());
  if (!Qvpf::CFaxCoverSheetJobGenerator<Qvpf::CDeviceModelMgr>().Generate(&data, model.Handle(), *info, devmode,
                                                                           output, &drawn))
    throw qvhost::CommandError{"the printer's " + o.paper + " paper gives no cover page"};
  const auto block = output.Buffer();
  qvhost::WriteFile(o.file, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
  std::cout << "block " << block.size() << " used " << output.Size() << " capacity " << output.Capacity() << "\n";
  for (const std::u16string& text : drawn) std::cout << "drawn \"" << qv::Utf16ToUtf8(text) << "\"\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group =
      qvhost::Subcommand(app, "docevents", "the document events: the mini-GDI's test card, the page stamping");
  auto* cover = group->add_subcommand("faxcover", "the fax cover page of block 0x2003 for given send information");
  static FaxCoverOptions options;
  cover->add_option("PRINTER", options.printer, "installed printer")->required();
  cover->add_option("--pdl", options.pdl, "ps or pcl")->required();
  cover->add_option("--paper", options.paper, "A4 or Letter")->required();
  cover->add_option("--sender", options.sender, "the sender's lines, comma-separated (at most three)")
      ->delimiter(',');
  cover->add_option("--tel", options.tel, "the sender's telephone number");
  cover->add_option("--fax", options.fax, "the sender's fax number");
  auto* list = cover->add_option("--recipients", options.recipients, "recipients, comma-separated")->delimiter(',');
  cover->add_option("--recipient-text", options.recipientText, "the recipients as one text")->excludes(list);
  cover->add_option("--comment", options.comment, "the comment");
  cover->add_option("-o", options.file, "the file to write the block's content to")->required();
  cover->callback([] { FaxCover(options); });
});

}  // namespace
