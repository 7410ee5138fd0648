// The channel extras of "wan" installations: "platform_exm.ini" (enciphered) or "platform_ex.ini"
// (plain). Plain values must read as the integers they spell; anything must be read or refused
// without fault.
#include <cctype>
#include <climits>
#include <cstdlib>

#include "InstallConfig.h"
#include "UninstallerFuzzSupport.h"

namespace {

// The input: byte 0 says which file (even: enciphered, odd: plain; bit 1: odd length), the rest is
// the INI text.
fuzz::Bytes Generate(fuzz::Rng& rng) {
  static const char* const kNumbers[] = {"0x3000", "12288", "0x10", "010", "-5", "+7", "2147483648",
                                         "-9223372036854775809", "99999999999999999999", "0x", "abc", ""};
  std::string text = "[channel]\n";
  if (rng.Chance(80)) text += std::string("sub_channel_id=") + kNumbers[rng.Below(12)] + "\n";
  if (rng.Chance(80)) text += std::string("ad_id=") + kNumbers[rng.Below(12)] + "\n";
  if (rng.Chance(10)) text = std::string(rng.Below(3000), '[') + text;
  fuzz::Bytes bytes = {static_cast<uint8_t>(rng.Below(4))};
  const fuzz::Bytes body = fuzz::BytesFromText(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Whether a line, once the blanks at its end are dropped as the INI library drops them (the C
// library's isspace), ends in a backslash.
bool Continues(const std::string& body) {
  for (size_t begin = 0; begin < body.size();) {
    size_t end = body.find('\n', begin);
    if (end == std::string::npos) end = body.size();
    size_t last = end;
    while (last > begin && std::isspace(static_cast<unsigned char>(body[last - 1]))) --last;
    if (last > begin && body[last - 1] == '\\') return true;
    begin = end + 1;
  }
  return false;
}

void Run(const fuzz::Bytes& input) {
  if (input.empty()) return;
  const fuzz::Bytes text(input.begin() + 1, input.end());
  const bool enciphered = (input[0] & 1) == 0;
  uninstfuzz::PutFile("platform_exm.ini", nullptr);
  uninstfuzz::PutFile("platform_ex.ini", nullptr);
  if (enciphered) {
    const fuzz::Bytes stored = uninstfuzz::Enciphered(text, (input[0] & 2) != 0);
    uninstfuzz::PutFile("platform_exm.ini", &stored);
  } else {
    uninstfuzz::PutFile("platform_ex.ini", &text);
  }
  uninst::InstallConfig config;
  const bool read = config.LoadChannelExtras(uninstfuzz::InstallFolder());
  // Plain single-line values: the two integers as the C library reads them.
  const std::string body = fuzz::TextFromBytes(text);
  // An enciphered file cut inside its last block loses that block's end: its values are not
  // what the text said.
  const bool cut = enciphered && (input[0] & 2) != 0 && text.size() % 8 != 0;
  // Not plain single lines: a line ending in a backslash, blanks after it or not, goes on in the
  // next (the INI library's continuation), and Ctrl-Z ends the text, as it ends a file opened
  // with "r".
  if (!read || cut || body.find_first_of(std::string("\0\r\x1a", 3)) != std::string::npos || Continues(body))
    return;
  auto valueOf = [&body](const char* key, std::string& value) {
    const std::string line = "\n" + std::string(key) + "=";
    const size_t at = body.find(line);
    if (body.compare(0, 10, "[channel]\n") != 0 || at == std::string::npos) return false;
    const size_t end = body.find('\n', at + 1);
    value = body.substr(at + line.size(), end == std::string::npos ? std::string::npos : end - at - line.size());
    return value.find_first_not_of("0123456789abcdefxABCDEFX+-") == std::string::npos &&
           body.find(line, at + 1) == std::string::npos && body.find('[', 1) == std::string::npos;
  };
  std::string sub, ad;
  if (valueOf("sub_channel_id", sub) && !sub.empty()) {
    const long long wide = std::strtoll(sub.c_str(), nullptr, 0);
    if (wide >= INT_MIN && wide <= INT_MAX)
      FUZZ_EXPECT(config.SubChannelId() == static_cast<int>(wide),
                  "sub channel: " + fuzz::Shown(sub) + " read as " + std::to_string(config.SubChannelId()));
  }
  if (valueOf("ad_id", ad) && !ad.empty() && ad.size() < 18) {
    FUZZ_EXPECT(config.AdId() == std::strtoll(ad.c_str(), nullptr, 10),
                "advertisement id: " + fuzz::Shown(ad) + " read as " + std::to_string(config.AdId()));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "uninst_channel_extras";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 8192;
  target.dictionary = {"[channel]", "sub_channel_id=", "ad_id=", "0x", "\n", "\\\n", ";", "\""};
  return fuzz::Main(argc, argv, target);
}
