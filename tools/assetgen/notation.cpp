// Note names and the pattern builder's cell, note, volume and effect calls.
#include "assetgen/notation.h"

#include <stdexcept>
#include <string>

namespace assetgen {

int ParseNote(std::string_view t) {
  if (t.empty() || t[0] == '.') return -1;
  if (t[0] == '^') return -2;
  static constexpr int kLetters[7] = {kA, kB, kC, kD, kE, kF, kG};
  if (t.size() < 2 || t[0] < 'A' || t[0] > 'G') throw std::runtime_error("bad note " + std::string(t));
  int pitch = kLetters[t[0] - 'A'];
  std::size_t at = 1;
  if (t[at] == '#') {
    ++pitch;
    ++at;
  } else if (t[at] == '-') {
    ++at;
  }
  if (at >= t.size() || t[at] < '0' || t[at] > '9') throw std::runtime_error("bad note " + std::string(t));
  return Note(pitch % 12, t[at] - '0' + pitch / 12);
}

s3m::Cell& PatternBuilder::Cell(int row, int channel) {
  if (row < 0 || row >= s3m::kRows || channel < 0 || channel >= s3m::kChannels)
    throw std::runtime_error("cell outside the pattern: row " + std::to_string(row));
  return pattern_.rows[row][channel];
}

const s3m::Cell& PatternBuilder::At(int row, int channel) const { return pattern_.rows.at(row).at(channel); }

PatternBuilder& PatternBuilder::Play(int row, int channel, int note, int instrument, int volume) {
  s3m::Cell& c = Cell(row, channel);
  c.note = NoteByte(note);
  c.instrument = static_cast<std::uint8_t>(instrument);
  if (volume >= 0) c.volume = static_cast<std::uint8_t>(volume);
  return *this;
}

PatternBuilder& PatternBuilder::Volume(int row, int channel, int volume) {
  Cell(row, channel).volume = static_cast<std::uint8_t>(volume);
  return *this;
}

PatternBuilder& PatternBuilder::Effect(int row, int channel, char command, int info) {
  s3m::Cell& c = Cell(row, channel);
  c.command = s3m::Command(command);
  c.info = static_cast<std::uint8_t>(info);
  return *this;
}

PatternBuilder& PatternBuilder::Cut(int row, int channel) {
  Cell(row, channel).note = s3m::kNoteCut;
  return *this;
}

PatternBuilder& PatternBuilder::Line(int row, int channel, std::string_view tokens, int instrument, int volume) {
  std::size_t at = 0;
  while (at < tokens.size()) {
    while (at < tokens.size() && tokens[at] == ' ') ++at;
    if (at >= tokens.size()) break;
    std::size_t end = tokens.find(' ', at);
    if (end == std::string_view::npos) end = tokens.size();
    const int note = ParseNote(tokens.substr(at, end - at));
    if (note == -2) Cut(row, channel);
    else if (note >= 0) Play(row, channel, note, instrument, volume);
    ++row;
    at = end;
  }
  return *this;
}

}  // namespace assetgen
