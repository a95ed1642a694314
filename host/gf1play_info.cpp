// The text of gf1play --info.
#include "host/gf1play_info.h"

#include <cstdio>

#include "player/player.h"

namespace host {

const char* ModuleFormatName(unsigned format) {
  switch (format) {
    case 1:
      return "MOD";
    case 2:
      return "S3M";
    case 3:
      return "XM";
    default:
      return "none";
  }
}

namespace {

void Line(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += ": ";
  out += value;
  out += '\n';
}
void Line(std::string& out, const char* key, unsigned long value) { Line(out, key, std::to_string(value)); }

const char* LoopTypeName(unsigned type) {
  switch (type) {
    case 0:
      return "none";
    case 1:
      return "forward";
    case 2:
      return "pingpong";
    default:
      return "other";
  }
}

// 1234567 as "1,234,567".
std::string WithThousands(std::uint32_t value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::string CutShortText(const player::Player& p) {
  const player::Song& song = p.CurrentSong();
  if (song.MissingBytes == 0) return "";
  return WithThousands(song.DescribedBytes - song.MissingBytes) + " of " + WithThousands(song.DescribedBytes) +
         " bytes";
}

std::string ModuleVersionText(const player::Player& p) {
  const auto& header = p.Load().HeaderBuffer;
  char text[16];
  std::snprintf(text, sizeof text, "XM %u.%02x", header[0x3B], header[0x3A]);
  return text;
}

std::string FormatSongInfo(player::Player& p, std::optional<double> durationSeconds) {
  const player::Song& song = p.CurrentSong();
  std::string out;
  Line(out, "format", ModuleFormatName(p.GetModuleFormat()));
  Line(out, "name", std::string(p.GetSongName()));
  Line(out, "channels", p.GetChannelCount());
  Line(out, "used channels", p.GetUsedChannels());
  Line(out, "orders", p.GetOrderCount());
  Line(out, "patterns", p.GetPatternCount());
  Line(out, "instruments", p.GetInstrumentCount());
  Line(out, "restart", p.GetRestartPosition());
  Line(out, "speed", song.InitialSpeed);
  Line(out, "tempo", song.InitialTempo);
  if (durationSeconds) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", *durationSeconds);
    Line(out, "duration", seconds);
  }
  Line(out, "global volume", song.GlobalVolume);
  Line(out, "module bytes", p.GetModuleBytes());
  if (const std::string cut = CutShortText(p); !cut.empty()) Line(out, "cut short", cut);
  Line(out, "pattern bytes", p.GetPatternBytes());
  Line(out, "instrument bytes", p.GetInstrumentBytes());
  Line(out, "card memory", p.GetCardMemoryUsed());

  out +=
      "\ninst smp  instrument                    sample                  "
      "length    loop     end   rate vol pan loop     bits\n";
  char row[224];
  bool keptAsEight = false;
  for (unsigned i = 0; i < p.GetInstrumentCount(); ++i) {
    const auto in = static_cast<std::uint16_t>(i);
    const std::string instrumentName = p.GetInstrumentName(in);
    const unsigned samples = p.GetSampleCount(in);
    if (samples == 0) {
      std::snprintf(row, sizeof row, "%4u   -  %-28s\n", i + 1, instrumentName.c_str());
      out += row;
    }
    for (unsigned s = 0; s < samples; ++s) {
      const auto sn = static_cast<std::uint16_t>(s);
      const std::string sampleName = p.GetSampleName(in, sn);
      const unsigned bits = p.GetSampleBits(in, sn);
      std::snprintf(row, sizeof row, "%4u %3u  %-28s  %-22s %7lu %7lu %7lu %6u %3u %3u %-8s %2u%s\n", i + 1, s,
                    s == 0 ? instrumentName.c_str() : "", sampleName.c_str(),
                    static_cast<unsigned long>(p.GetSampleLength(in, sn)),
                    static_cast<unsigned long>(p.GetSampleLoopStart(in, sn)),
                    static_cast<unsigned long>(p.GetSampleEnd(in, sn)), p.GetSampleRate(in, sn),
                    p.GetSampleVolume(in, sn), p.GetSamplePan(in, sn), LoopTypeName(p.GetSampleLoopType(in, sn)),
                    bits == 1 ? 16u : 8u, bits == 2 ? " (16 kept as 8)" : "");
      out += row;
      keptAsEight |= bits == 2;
    }
  }
  if (keptAsEight) {
    out +=
        "\n16 kept as 8: no 256 KB bank of the card's memory had room left for the sample's 16-bit data "
        "(16-bit samples cannot cross a bank), so it plays from an 8-bit copy.\n";
  }
  return out;
}

}  // namespace host
