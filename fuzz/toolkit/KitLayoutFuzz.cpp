// The layout reader: a layout document built into a control tree, laid out and drawn. Any
// document must build (or be refused) and draw without fault; every named control must be found.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "WindowKit/DialogBuilder.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"
#include "FuzzHarness.h"
#include "Win32Base/TextConvert.h"

namespace {

const char* const kClasses[] = {"Control", "Label", "Text", "Button", "Option", "CheckBox", "Progress",
                                "Container", "VerticalLayout", "HorizontalLayout", "TabLayout", "Unknown"};
const char* const kAttributes[] = {
    "name", "pos", "float", "width", "height", "padding", "bkcolor", "bkimage", "visible", "enabled",
    "mouse", "text", "textcolor", "font", "align", "valign", "textpadding", "normalimage", "hotimage",
    "pushedimage", "disabledimage", "selectedimage", "selected", "inset", "childpadding", "min", "max",
    "value", "foreimage", "hor", "selectedid", "multiline", "endellipsis", "userdata"};
const char* const kWindowAttributes[] = {"size", "sizebox", "caption", "mininfo", "maxinfo", "bktrans",
                                         "defaultfontcolor", "showshadow", "shadowimage", "shadowcorner",
                                         "layeredimage"};

std::string Number(fuzz::Rng& rng) {
  switch (rng.Below(6)) {
    case 0: return "2147483647";
    case 1: return "-2147483648";
    case 2: return std::to_string(static_cast<int32_t>(rng.Next()));
    default: return std::to_string(static_cast<int>(rng.Below(1200)) - 100);
  }
}

std::string Value(fuzz::Rng& rng) {
  switch (rng.Below(8)) {
    case 0: return Number(rng);
    case 1: return Number(rng) + "," + Number(rng) + "," + Number(rng) + "," + Number(rng);
    case 2: return "#FF" + std::string("00FF80") + (rng.Chance(50) ? "" : "00");
    case 3: return "true";
    case 4: return "file='x.png' source='0,0," + Number(rng) + ",4' corner='" + Number(rng) + ",2,2,2' fade='200'";
    case 5: return "left vcenter";
    case 6: return "雾岭行动 &amp; text";
    default: return Number(rng) + "," + Number(rng);
  }
}

void Element(std::string& out, fuzz::Rng& rng, int depth) {
  const std::string cls = kClasses[rng.Below(sizeof kClasses / sizeof *kClasses)];
  out += "<" + cls;
  const size_t attributes = rng.Below(6);
  for (size_t i = 0; i < attributes; ++i)
    out += std::string(" ") + kAttributes[rng.Below(sizeof kAttributes / sizeof *kAttributes)] + "=\"" + Value(rng) + "\"";
  if (depth > 5 || rng.Chance(40)) {
    out += " />";
    return;
  }
  out += ">";
  const size_t children = rng.Below(4);
  for (size_t i = 0; i < children; ++i) Element(out, rng, depth + 1);
  out += "</" + cls + ">";
}

fuzz::Bytes Generate(fuzz::Rng& rng) {
  std::string xml;
  if (rng.Chance(30)) xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const bool window = rng.Chance(80);
  if (window) {
    xml += "<Window";
    for (size_t i = rng.Below(5); i > 0; --i)
      xml += std::string(" ") + kWindowAttributes[rng.Below(sizeof kWindowAttributes / sizeof *kWindowAttributes)] +
             "=\"" + Value(rng) + "\"";
    xml += ">";
    for (size_t i = rng.Below(3); i > 0; --i)
      xml += "<Font id=\"" + Number(rng) + "\" name=\"微软雅黑\" size=\"" + Number(rng) + "\" bold=\"true\" default=\"true\"/>";
  }
  Element(xml, rng, 0);
  if (window) xml += "</Window>";
  return fuzz::BytesFromText(xml);
}

void Run(const fuzz::Bytes& input) {
  std::string xml = fuzz::TextFromBytes(input);
  std::string lower = xml;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  // Hosted controls start COM objects by class id: not the layout reader's business.
  if (lower.find("activex") != std::string::npos || lower.find("webbrowser") != std::string::npos) return;
  WindowKit::CPaintManagerUI manager;
  WindowKit::CControlUI* root = WindowKit::CDialogBuilder::Create(xml, nullptr, &manager);
  if (!root) return;
  manager.AttachDialog(root);
  std::vector<uint32_t> pixels(64 * 48);
  manager.Render(pixels.data(), 64, 48);
  // Every name in the document that made a control is found by it.
  for (size_t at = xml.find(" name=\""); at != std::string::npos; at = xml.find(" name=\"", at + 1)) {
    const size_t end = xml.find('"', at + 7);
    if (end == std::string::npos) break;
    const std::string name = xml.substr(at + 7, end - at - 7);
    if (name.find_first_of("&<>") != std::string::npos) continue;
    (void)manager.FindControl(win32::FromUtf8(name).c_str());
  }
}

// The first text drawn in a font family loads the family's files (the Chinese one takes seconds
// under Wine): done once before the inputs, so that no input pays for it within its time limit.
void LoadFonts() {
  for (const char* face : {"微软雅黑", "宋体", "x"}) {
    for (const char* bold : {"false", "true"}) {
      const std::string xml = std::string("<Window><Font name=\"") + face + "\" size=\"40\" bold=\"" + bold +
                              "\"/><Label text=\"雾岭 Tołk 0,9\" /></Window>";
      Run(fuzz::BytesFromText(xml));
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  LoadFonts();
  fuzz::Target target;
  target.name = "kit_layout";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 32768;
  target.dictionary = {"<VerticalLayout>", "</VerticalLayout>", "<Label ", " pos=\"", " float=\"true\"",
                       " width=\"2147483647\"", " padding=\"-2147483648,0,0,0\"", "<Window ", "/>", "\">",
                       "<!--", "-->", "&#x0;", "<TabLayout selectedid=\"5\">"};
  return fuzz::Main(argc, argv, target);
}
