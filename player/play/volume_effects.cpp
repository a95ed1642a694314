// Volume effects: the volume slides (plain, fine and on the first tick for songs that ask for
// it), set volume, tremolo, tremor, note cut, the global volume commands, and the volume
// column's commands.
#include <algorithm>

#include "player/play/channel_effects.h"
#include "player/play/playback.h"

namespace player {
namespace {

constexpr unsigned High(std::uint8_t parameter) { return parameter >> 4; }
constexpr unsigned Low(std::uint8_t parameter) { return parameter & 0x0F; }

// The volume slide of tick 0, only in songs whose slides also act there: y down, else x up.
void FirstTickSlide(Playback& p, ChannelState& c, std::uint8_t parameter) {
  if (p.CurrentSong().FastVolumeSlides != 1) return;
  if (Low(parameter) > 0) {
    SlideVolume(c, -static_cast<int>(Low(parameter)));
  } else {
    SlideVolume(c, static_cast<int>(High(parameter)));
  }
}

// A volume-column slide's parameter: 0 takes the channel's memory, as the commands do. The
// memory becomes the row's parameter only in a cell without a command: the cell's own
// command keeps its parameter (a tone portamento its speed, a note cut its tick).
std::uint8_t ColumnParameter(ChannelState& c, std::uint8_t parameter) {
  if (parameter != 0) return parameter;
  if (c.Command == kCmdNone) c.Info = c.LastInfo;
  return c.LastInfo;
}

void SlideGlobalVolume(Playback& p, int delta) {
  std::uint16_t& v = p.State().CurrentGlobalVolume;
  v = static_cast<std::uint16_t>(std::clamp(int{v} + delta, 0, 64));
}

}  // namespace

// 07h tremolo: a non-zero parameter sets speed x and depth y together. Effect ticks move the
// volume around the base volume, which stays, so the next row starts from it.
void TremoloRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  if (parameter == 0) return;
  c.TremoloSpeed = static_cast<std::uint8_t>(4 * High(parameter));
  c.TremoloDepth = static_cast<std::uint8_t>(Low(parameter));
}

void TremoloTick(Playback& p, ChannelState& c, std::uint8_t) {
  c.TremoloPos = static_cast<std::uint8_t>(c.TremoloPos + c.TremoloSpeed);
  const std::int16_t product =
      static_cast<std::int16_t>(WaveTables()[p.State().TremoloWave % kWaveFormCount][c.TremoloPos] * c.TremoloDepth);
  c.ChannelVolume = static_cast<std::uint16_t>(std::clamp(int{c.BaseVolume} + (product >> 6), 0, 64));
}

// 0Ah volume slide: memory; effect ticks slide up by x, or down by y when x is 0.
void VolumeSlideRow(Playback& p, ChannelState& c, std::uint8_t parameter) {
  FirstTickSlide(p, c, TakeMemory(c, parameter));
}

void VolumeSlideTick(Playback&, ChannelState& c, std::uint8_t parameter) {
  if (High(parameter) > 0) {
    SlideVolume(c, static_cast<int>(High(parameter)));
  } else {
    SlideVolume(c, -static_cast<int>(Low(parameter)));
  }
}

// 0Ch set volume, at most 64.
void SetVolumeRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  SetChannelVolume(c, std::min<int>(parameter, 64));
}

// 1Ah, 1Bh fine volume slides: once, on tick 0, by the whole parameter.
void FineVolumeSlideUpRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  SlideVolume(c, TakeMemory(c, parameter));
}
void FineVolumeSlideDownRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  SlideVolume(c, -static_cast<int>(TakeMemory(c, parameter)));
}

// 1Ch note cut: silent from effect tick n on (0 never cuts); the base volume stays.
void NoteCutTick(Playback&, ChannelState& c, std::uint8_t parameter) {
  if (parameter != 0 && c.RowTick >= parameter) c.ChannelVolume = 0;
}

// 20h tremor: x effect ticks at the tremor volume, then y silent, repeating. The count runs on
// across rows of tremor; a row that begins one takes the volume it finds.
void TremorRow(Playback&, ChannelState& c, std::uint8_t parameter) {
  if (parameter != 0) {
    c.TremorOnTime = static_cast<std::uint8_t>(High(parameter));
    c.TremorOffTime = static_cast<std::uint8_t>(Low(parameter));
  }
  if (c.PrevCommand != kCmdTremor) {
    c.TremorVolume = c.ChannelVolume;
    c.TremorOn = 1;
    c.TremorCount = 0;
  }
}

void TremorTick(Playback&, ChannelState& c, std::uint8_t) {
  std::uint8_t count = static_cast<std::uint8_t>(c.TremorCount + 1);
  if (c.TremorOn) {
    c.ChannelVolume = c.BaseVolume = c.TremorVolume;
    if (count >= c.TremorOnTime) {
      count = 0;
      c.TremorOn = 0;
    }
  } else {
    c.ChannelVolume = c.BaseVolume = 0;
    if (count >= c.TremorOffTime) {
      count = 0;
      c.TremorOn = 1;
    }
  }
  c.TremorCount = count;
}

// 23h set global volume, at most 64.
void SetGlobalVolumeRow(Playback& p, ChannelState&, std::uint8_t parameter) {
  p.State().CurrentGlobalVolume = std::min<std::uint16_t>(parameter, 64);
}

// 25h global volume slide: memory; effect ticks up by x, or down by y when x is 0.
void GlobalVolumeSlideRow(Playback&, ChannelState& c, std::uint8_t parameter) { TakeMemory(c, parameter); }
void GlobalVolumeSlideTick(Playback& p, ChannelState&, std::uint8_t parameter) {
  if (High(parameter) > 0) {
    SlideGlobalVolume(p, static_cast<int>(High(parameter)));
  } else {
    SlideGlobalVolume(p, -static_cast<int>(Low(parameter)));
  }
}

// --- The volume column: n is the low nibble of the volume byte ---

// 50h..5Fh slide down by n, 60h..6Fh up by n, on the effect ticks (and on tick 0 in songs
// whose slides act there).
void ColumnSlideDownRow(Playback& p, ChannelState& c, std::uint8_t volume) {
  FirstTickSlide(p, c, ColumnParameter(c, static_cast<std::uint8_t>(Low(volume))));
}
void ColumnSlideDownTick(Playback&, ChannelState& c, std::uint8_t volume) {
  SlideVolume(c, -static_cast<int>(Low(volume)));
}
void ColumnSlideUpRow(Playback& p, ChannelState& c, std::uint8_t volume) {
  FirstTickSlide(p, c, ColumnParameter(c, static_cast<std::uint8_t>(Low(volume) << 4)));
}
void ColumnSlideUpTick(Playback&, ChannelState& c, std::uint8_t volume) {
  SlideVolume(c, static_cast<int>(Low(volume)));
}

// 70h..7Fh, 80h..8Fh fine slides down and up by n, once on tick 0.
void ColumnFineSlideDownRow(Playback&, ChannelState& c, std::uint8_t volume) {
  SlideVolume(c, -static_cast<int>(ColumnParameter(c, static_cast<std::uint8_t>(Low(volume)))));
}
void ColumnFineSlideUpRow(Playback&, ChannelState& c, std::uint8_t volume) {
  SlideVolume(c, ColumnParameter(c, static_cast<std::uint8_t>(Low(volume))));
}

// 90h..9Fh vibrato speed 4n; A0h..AFh vibrato of depth n (the cell start switched it on).
void ColumnVibratoSpeedRow(Playback& p, ChannelState& c, std::uint8_t volume) {
  VibratoRow(p, c, static_cast<std::uint8_t>(Low(volume) << 4));
}
void ColumnVibratoRow(Playback& p, ChannelState& c, std::uint8_t volume) {
  VibratoRow(p, c, static_cast<std::uint8_t>(Low(volume)));
}
void ColumnVibratoTick(Playback& p, ChannelState& c, std::uint8_t volume) { VibratoTick(p, c, volume); }

// B0h..BFh set panning n x 17; C0h..CFh, D0h..DFh pan slides left and right by n.
void ColumnSetPanningRow(Playback& p, ChannelState& c, std::uint8_t volume) {
  if (p.State().PanCommandsOn) c.PanTarget = static_cast<std::uint8_t>(Low(volume) * 17);
}
void ColumnPanSlideLeftTick(Playback& p, ChannelState& c, std::uint8_t volume) {
  PanningSlideTick(p, c, static_cast<std::uint8_t>(Low(volume)));
}
void ColumnPanSlideRightTick(Playback& p, ChannelState& c, std::uint8_t volume) {
  PanningSlideTick(p, c, static_cast<std::uint8_t>(Low(volume) << 4));
}

// E0h..EFh tone portamento at speed 64n (0 keeps the speed; the cell start switched it on).
void ColumnTonePortamentoRow(Playback& p, ChannelState& c, std::uint8_t volume) {
  TonePortamentoRow(p, c, static_cast<std::uint8_t>(Low(volume) << 4));
}
void ColumnTonePortamentoTick(Playback& p, ChannelState& c, std::uint8_t volume) { TonePortamentoTick(p, c, volume); }

}  // namespace player
