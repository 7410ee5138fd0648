// The report bodies: the uninstall event with the machine's device data and the feedback report,
// built from whatever device texts, GUIDs and reason texts the machine and the registry hold. A
// body must be JSON whose texts are the ones it was built from.
#include <json/json.h>

#include <cmath>

#include "DeviceData.h"
#include "TextUtil.h"
#include "UninstallReports.h"
#include "UninstallerFuzzSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// The input: texts separated by zero bytes: GUID, CPU model, MAC id, OS version, GPU names...,
// then reason texts; byte values decide the numbers.
std::vector<std::string> Texts(const fuzz::Bytes& input) {
  std::vector<std::string> texts(1);
  for (uint8_t b : input) {
    if (b == 0) texts.emplace_back();
    else texts.back() += static_cast<char>(b);
  }
  while (texts.size() < 8) texts.emplace_back();
  return texts;
}

fuzz::Bytes Generate(fuzz::Rng& rng) {
  static const char* const kTexts[] = {"{0A1B2C3D-0000-4000-8000-00000000ABCD}", "Intel(R) Core(TM) i7 \"K\"",
                                       "AA:BB:CC:DD:EE:FF", "10.0.19045_X64", "NVIDIA GeForce\\RTX",
                                       "\xe9\x9b\xbe\xe5\xb2\xad", "\x01\x1f\x7f", "\xc3\x28", "\xed\xa0\x80", ""};
  std::string input;
  for (size_t n = 4 + rng.Below(8); n > 0; --n) {
    input += kTexts[rng.Below(10)];
    if (rng.Chance(10)) input += std::string(rng.Below(2000), 'w');
    input += '\0';
  }
  return fuzz::BytesFromText(input);
}

bool ValidUtf8(const std::string& text) {
  return win32::Narrow(65001, win32::Widen(65001, text)) == text;
}

void ExpectString(const Json::Value& value, const std::string& want, const std::string& what) {
  if (!ValidUtf8(want)) return;
  FUZZ_EXPECT(value.isString() && value.asString() == want, what + ": " + fuzz::Shown(value.isString() ? value.asString() : std::string("(not a text)")) +
                                                                " instead of " + fuzz::Shown(want));
}

void Run(const fuzz::Bytes& input) {
  const std::vector<std::string> t = Texts(input);
  uninst::DeviceFigures figures;
  const uint8_t seed = input.empty() ? 0 : input[0];
  figures.cpuFrequency = seed % 3 == 0 ? NAN : (seed % 3 == 1 ? INFINITY : 3.2e9 * seed);
  figures.cpuModel = t[1];
  figures.macId = t[2];
  figures.osVersion = t[3];
  for (size_t i = 4; i < t.size() && i < 8; ++i) figures.gpus.push_back(t[i]);
  uninst::DiskFigures disk;
  disk.volume = t[4];
  disk.known = seed & 1;
  disk.totalMiB = seed & 2 ? -1e300 : 1e12;
  disk.availableMiB = seed & 4 ? NAN : 5.5;
  figures.disks.push_back(disk);
  figures.memoryAvailableGiB = uninst::TruncateHundredths(seed * 1e9);
  figures.memoryTotalGiB = uninst::TruncateHundredths(-seed * 1e9);
  const int64_t adId = seed & 8 ? INT64_MIN : INT64_MAX;
  const std::string event = uninst::BuildEventBody(30, -seed, seed << 24, adId, t[0], uninst::DeviceDataJson(figures));

  Json::Value parsed;
  Json::Reader reader;
  FUZZ_EXPECT(reader.parse(event, parsed, false) && parsed.isObject(), "event: not JSON: " + fuzz::Shown(event.substr(0, 200)));
  if (parsed.isObject()) {
    ExpectString(parsed["other"]["guid"], t[0], "event guid");
    const Json::Value& device = parsed["device_data"];
    ExpectString(device["cpu_model"], t[1], "event cpu model");
    ExpectString(device["mac_id"], t[2], "event mac");
    ExpectString(device["os_version"], t[3], "event os version");
    for (Json::ArrayIndex i = 0; device["gpu"].isArray() && i < device["gpu"].size() && i < figures.gpus.size(); ++i)
      ExpectString(device["gpu"][i]["name"], figures.gpus[i], "event gpu");
  }

  uninst::ReasonSelection reasons{};
  std::array<std::wstring, 8> texts;
  for (size_t i = 0; i < 8; ++i) {
    reasons[i] = (seed >> i) & 1;
    texts[i] = win32::Widen(65001, t[(i + 3) % t.size()]);
  }
  const std::vector<std::string> ticked = uninst::TickedReasonTexts(reasons, texts);
  const std::string feedback = uninst::BuildFeedbackBody(uninst::ReasonBits(reasons), ticked, t[0], t[2]);
  FUZZ_EXPECT(reader.parse(feedback, parsed, false) && parsed.isObject(), "feedback: not JSON");
  if (!parsed.isObject()) return;
  ExpectString(parsed["guid"], t[0], "feedback guid");
  ExpectString(parsed["mac_id"], t[2], "feedback mac");
  Json::Value list;
  FUZZ_EXPECT(parsed["result_text"].isString() && reader.parse(parsed["result_text"].asString(), list, false) && list.isArray() &&
                  list.size() == ticked.size(),
              "feedback reasons: result_text is not the list of ticked texts");
  for (Json::ArrayIndex i = 0; list.isArray() && i < list.size() && i < ticked.size(); ++i) ExpectString(list[i], ticked[i], "feedback reason");
  uninst::FeedbackAddress(t[5]);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "uninst_reports";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 16384;
  target.dictionary = {"\"", "\\", "\xc3", "\xed\xa0\x80", std::string(1, '\0'), "\x7f", "\xef\xbf\xbf"};
  return fuzz::Main(argc, argv, target);
}
