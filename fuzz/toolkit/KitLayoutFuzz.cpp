// The layout reader: a layout document built into a control tree, laid out and drawn. Any
// document must build (or be refused) and draw without fault; every named control must be found.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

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

// The names the generator gave to controls that the builder makes (a known class, below
// containers only), in the document it wrote last: each must be found.
struct NamedControls {
  fuzz::Bytes document;
  bool rootBuilt = false;   // the top element is of a known class
  bool wellFormed = true;   // no element was given an attribute twice
  size_t given = 0;         // names handed out, built or not
  std::vector<std::string> names;
};
NamedControls g_named;

bool IsContainer(const std::string& cls) {
  return cls == "Container" || cls == "VerticalLayout" || cls == "HorizontalLayout" || cls == "TabLayout";
}

void Element(std::string& out, fuzz::Rng& rng, int depth, bool built) {
  const std::string cls = kClasses[rng.Below(sizeof kClasses / sizeof *kClasses)];
  built = built && cls != "Unknown";
  if (depth == 0) g_named.rootBuilt = built;
  out += "<" + cls;
  // A name of its own, or the odd values the other attributes get.
  const bool named = rng.Chance(50);
  std::set<std::string> used;
  if (named) {
    const std::string name = "n" + std::to_string(g_named.given++);
    out += " name=\"" + name + "\"";
    used.insert("name");
    if (built) g_named.names.push_back(name);
  }
  const size_t attributes = rng.Below(6);
  for (size_t i = 0; i < attributes; ++i) {
    const std::string attribute = kAttributes[rng.Below(sizeof kAttributes / sizeof *kAttributes)];
    if (named && attribute == "name") continue;
    // An attribute given twice makes the document ill-formed, which is worth trying too.
    if (!used.insert(attribute).second) g_named.wellFormed = false;
    out += " " + attribute + "=\"" + Value(rng) + "\"";
  }
  if (depth > 5 || rng.Chance(40)) {
    out += " />";
    return;
  }
  out += ">";
  const size_t children = rng.Below(4);
  for (size_t i = 0; i < children; ++i) Element(out, rng, depth + 1, built && IsContainer(cls));
  out += "</" + cls + ">";
}

fuzz::Bytes Generate(fuzz::Rng& rng) {
  g_named = {};
  std::string xml;
  if (rng.Chance(30)) xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const bool window = rng.Chance(80);
  if (window) {
    xml += "<Window";
    std::set<std::string> used;
    for (size_t i = rng.Below(5); i > 0; --i) {
      const std::string attribute = kWindowAttributes[rng.Below(sizeof kWindowAttributes / sizeof *kWindowAttributes)];
      if (!used.insert(attribute).second) g_named.wellFormed = false;
      xml += " " + attribute + "=\"" + Value(rng) + "\"";
    }
    xml += ">";
    for (size_t i = rng.Below(3); i > 0; --i)
      xml += "<Font id=\"" + Number(rng) + "\" name=\"微软雅黑\" size=\"" + Number(rng) + "\" bold=\"true\" default=\"true\"/>";
  }
  Element(xml, rng, 0, true);
  if (window) xml += "</Window>";
  g_named.document = fuzz::BytesFromText(xml);
  return g_named.document;
}

void Run(const fuzz::Bytes& input) {
  std::string xml = fuzz::TextFromBytes(input);
  std::string lower = xml;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  // Hosted controls start COM objects by class id: not the layout reader's business.
  if (lower.find("activex") != std::string::npos || lower.find("webbrowser") != std::string::npos) return;
  WindowKit::CPaintManagerUI manager;
  WindowKit::CControlUI* root = WindowKit::CDialogBuilder::Create(xml, nullptr, &manager);
  // The generator's own document, unchanged by the mutator and uncut, is well-formed.
  const bool generated = !g_named.document.empty() && input == g_named.document;
  FUZZ_EXPECT(root != nullptr || !generated || !g_named.rootBuilt || !g_named.wellFormed, "build: a generated layout is refused: " +
                                                 win32::ToUtf8(WindowKit::CDialogBuilder::LastError()));
  if (!root) return;
  manager.AttachDialog(root);
  std::vector<uint32_t> pixels(64 * 48);
  manager.Render(pixels.data(), 64, 48);
  // Every name the generator gave to a control that was built is found.
  if (generated && g_named.wellFormed) {
    for (const std::string& name : g_named.names)
      FUZZ_EXPECT(manager.FindControl(win32::FromUtf8(name).c_str()) != nullptr,
                  "find: the control named " + name + " is not found");
  }
  // Any other name, however odd, is looked up without fault.
  for (size_t at = xml.find(" name=\""); at != std::string::npos; at = xml.find(" name=\"", at + 1)) {
    const size_t end = xml.find('"', at + 7);
    if (end == std::string::npos) break;
    (void)manager.FindControl(win32::FromUtf8(xml.substr(at + 7, end - at - 7)).c_str());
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
