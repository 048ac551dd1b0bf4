/*
 * Converts a run's input to line-based text and back, and connects it to the input system. ToText
 * writes the header, the events and a closing count; Parse reads them in the same fixed order and
 * gives up with a message at the first thing that does not fit. Save and Load wrap these two with
 * file checks. Touch positions are converted from the current screen into the replay's view while
 * recording, and back again during playback. Event checks compare against header values, so the
 * header has to be read first.
 */
#include "engine/platform/Replay.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <system_error>

#include "engine/core/Screen.h"

namespace sr {
namespace {

// ToText and ParsePhase both take their words from here, so changing a spelling changes writing
// and reading together, and files holding the old word are refused.
std::string_view PhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Down:
      return "down";
    case TouchPhase::Move:
      return "move";
    case TouchPhase::Up:
      return "up";
  }
  return "";
}

bool ParsePhase(std::string_view text, TouchPhase& out) {
  for (TouchPhase phase : {TouchPhase::Down, TouchPhase::Move, TouchPhase::Up}) {
    if (text == PhaseName(phase)) {
      out = phase;
      return true;
    }
  }
  return false;
}

// The whole text has to be one number: from_chars must stop exactly at its end, so "12x", " 12"
// and "+12" are refused. A value too large for Int is an error instead of wrapping round, and a
// minus sign fails for unsigned types such as the seed.
template <class Int>
bool ParseInt(std::string_view text, Int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Through a stream in the classic locale, so that a host's decimal comma cannot change what a
// file means; 9 and 17 significant digits bring floats and doubles back to the same bits.
template <class Real>
bool ParseReal(std::string_view text, Real& out) {
  if (text.empty() || text.size() > 64) return false;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> out;
  // fail() has to be asked before peek(): a number that runs to the end of the text leaves the
  // stream at its end, and peek() then sets the fail bit itself.
  return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(out);
}

// Splits off the text before the next space; the rest follows it.
std::string_view NextToken(std::string_view& rest) {
  // "3 touch down" gives "3" and leaves "touch down". Without a space the whole text is the token
  // and the rest becomes empty; two spaces in a row give an empty token, which the number parsers
  // refuse.
  const size_t space = rest.find(' ');
  const std::string_view token = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return token;
}

// The file's lines, without their line breaks (a '\r' before the '\n' is dropped too).
class LineReader {
 public:
  explicit LineReader(std::string_view fileText) : text(fileText) {}

  bool Next(std::string_view& line) {
    if (offset >= text.size()) return false;
    const size_t end = text.find('\n', offset);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    line = text.substr(offset, stop - offset);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // After a final '\n' the offset equals the text's size, so no extra empty line is reported.
    // Without a final '\n' it lands one past the size, which the test at the top also catches.
    offset = stop + 1;
    ++number;
    return true;
  }
  // The number of the line last returned, counted from 1. A failed Next leaves it alone, so the
  // "truncated after line" messages name the last line that exists.
  int64_t Number() const { return number; }

 private:
  std::string_view text;
  size_t offset = 0;
  int64_t number = 0;
};

std::string At(int64_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// Reads the next line as "<keyword> <value>", leaving the value in `value`.
bool HeaderLine(LineReader& lines, std::string_view keyword, std::string_view shape,
                std::string_view& value, std::string& error) {
  std::string_view line;
  if (!lines.Next(line)) {
    error = "truncated after line " + std::to_string(lines.Number()) + " (expected '" +
            std::string(shape) + "')";
    return false;
  }
  std::string_view rest = line;
  if (NextToken(rest) != keyword || rest.empty()) {
    error = At(lines.Number(), "expected '" + std::string(shape) + "'");
    return false;
  }
  // Just the keyword is split off, so a scene name with spaces arrives whole. The value points
  // into the file's text and must not outlive it.
  value = rest;
  return true;
}

bool ParseVersion(std::string_view value, int64_t line, std::string& error) {
  std::string_view rest = value;
  int format = 0;
  if (!ParseInt(NextToken(rest), format) || rest.empty()) {
    error = At(line, "expected 'version <format> <build>'");
    return false;
  }
  // The format is compared before the build, so a file in another layout is reported as that even
  // when its build differs too.
  if (format != kReplayFormatVersion) {
    error = "recorded in replay format " + std::to_string(format) + "; this build reads format " +
            std::to_string(kReplayFormatVersion);
    return false;
  }
  if (rest != kBuildVersion) {
    error = "recorded by build '" + std::string(rest) + "'; this is build '" +
            std::string(kBuildVersion) + "', and a replay plays only on the build that made it";
    return false;
  }
  return true;
}

bool ParseLevelAndView(LineReader& lines, Replay& out, std::string& error) {
  std::string_view value;
  if (!HeaderLine(lines, "level", "level <number>|none", value, error)) return false;
  // kNoLevel is -1, but a written "-1" is refused below: "none" is the one spelling for a run
  // without a level, and the one ToText writes.
  if (value == "none") {
    out.level = kNoLevel;
  } else if (!ParseInt(value, out.level) || out.level < 0) {
    error = At(lines.Number(), "the level '" + std::string(value) +
                                   "' is neither a level number from 0 nor 'none'");
    return false;
  }
  if (!HeaderLine(lines, "view", "view <width> <height>", value, error)) return false;
  std::string_view rest = value;
  // For "1080 1920" the first token gives the width and the remainder the height. The height takes
  // the entire remainder, so a third number on the line makes it fail.
  if (!ParseInt(NextToken(rest), out.viewWidth) || !ParseInt(rest, out.viewHeight) ||
      out.viewWidth < 1 || out.viewHeight < 1 || out.viewWidth > kMaxReplayViewSide ||
      out.viewHeight > kMaxReplayViewSide) {
    error = At(lines.Number(), "the view '" + std::string(value) +
                                   "' is not a width and a height in pixels from 1 to " +
                                   std::to_string(kMaxReplayViewSide));
    return false;
  }
  return true;
}

bool ParseHeader(LineReader& lines, Replay& out, std::string& error) {
  std::string_view line;
  if (!lines.Next(line) || line != kReplayMagic) {
    error = "not a replay (the first line is not '" + std::string(kReplayMagic) + "')";
    return false;
  }
  std::string_view value;
  if (!HeaderLine(lines, "version", "version <format> <build>", value, error)) return false;
  if (!ParseVersion(value, lines.Number(), error)) return false;
  // ParseVersion has just accepted the line, so the text read equals this constant.
  out.build = std::string(kBuildVersion);
  if (!HeaderLine(lines, "seed", "seed <number>", value, error)) return false;
  if (!ParseInt(value, out.seed)) {
    error = At(lines.Number(), "the seed '" + std::string(value) + "' is not a whole number");
    return false;
  }
  if (!HeaderLine(lines, "step", "step <seconds>", value, error)) return false;
  if (!ParseReal(value, out.frameStep) || out.frameStep <= 0.0 || out.frameStep > 1.0) {
    error = At(lines.Number(), "the step '" + std::string(value) + "' is not a time in (0, 1] s");
    return false;
  }
  if (!HeaderLine(lines, "scene", "scene <name>", value, error)) return false;
  // Save() cannot write such a name back, so a file holding one was not written by it.
  if (value.find('\r') != std::string_view::npos) {
    error = At(lines.Number(), "the scene name holds a line break");
    return false;
  }
  out.scene = std::string(value);
  if (!ParseLevelAndView(lines, out, error)) return false;
  if (!HeaderLine(lines, "frames", "frames <count>", value, error)) return false;
  // A count of 0 is accepted, but such a replay can hold no events, since ParseEvent wants frames
  // from 1 to this count.
  if (!ParseInt(value, out.frames) || out.frames < 0) {
    error = At(lines.Number(), "the frame count '" + std::string(value) + "' is not a count");
    return false;
  }
  if (out.frames > kMaxReplayFrames) {
    error =
        At(lines.Number(), "the frame count " + std::to_string(out.frames) + " is more than the " +
                               std::to_string(kMaxReplayFrames) + " a replay may run");
    return false;
  }
  return true;
}

// Takes what follows "touch", for example "down 540 960 0". The finger is read from the entire
// remainder, so text after it is refused, and `event` is assigned only when every part has parsed.
bool ParseTouch(std::string_view rest, InputEvent& event, std::string& what) {
  TouchPhase phase = TouchPhase::Down;
  Vec2 position{0.0f};
  int finger = 0;
  if (!ParsePhase(NextToken(rest), phase)) {
    what = "a touch phase is down, move or up";
    return false;
  }
  // The order matters: || runs left to right, so the first token taken is x and the second y.
  if (!ParseReal(NextToken(rest), position.x) || !ParseReal(NextToken(rest), position.y)) {
    what = "a touch position is two finite numbers";
    return false;
  }
  if (!ParseInt(rest, finger) || finger < 0) {
    what = "a touch ends with its finger id, 0 or more";
    return false;
  }
  event = InputEvent::Touch(phase, position, finger);
  return true;
}

bool ParseKey(std::string_view rest, InputEvent& event, std::string& what) {
  const std::string_view state = NextToken(rest);
  if (state != "down" && state != "up") {
    what = "a key event is down or up";
    return false;
  }
  const KeyCode key = KeyFromName(rest);
  // KeyCode::None doubles as the answer for an unknown name. It is accepted when the text is
  // None's own name, so a recorded None event can be read back.
  if (key == KeyCode::None && rest != KeyName(KeyCode::None)) {
    what = "no key is named '" + std::string(rest) + "'";
    return false;
  }
  event = InputEvent::Key(key, state == "down");
  return true;
}

// Needs `replay` to hold the parsed header and the events accepted so far, as the frame is checked
// against both. The message in `what` carries no line number; Parse adds it.
bool ParseEvent(std::string_view line, const Replay& replay, ReplayEvent& out, std::string& what) {
  std::string_view rest = line;
  if (!ParseInt(NextToken(rest), out.frame)) {
    what = "expected '<frame> touch …', '<frame> key …' or 'end <count>'";
    return false;
  }
  if (out.frame < 1 || out.frame > replay.frames) {
    what = "frame " + std::to_string(out.frame) + " is outside the replay's frames 1 to " +
           std::to_string(replay.frames);
    return false;
  }
  // Several events may share a frame and keep their order. ReplayPlayer::Feed depends on this
  // rule, because it walks the list forwards once.
  if (!replay.events.empty() && out.frame < replay.events.back().frame) {
    what = "frame " + std::to_string(out.frame) + " comes after frame " +
           std::to_string(replay.events.back().frame) + "; frames must not go back";
    return false;
  }
  const std::string_view kind = NextToken(rest);
  if (kind == "touch") return ParseTouch(rest, out.event, what);
  if (kind == "key") return ParseKey(rest, out.event, what);
  what = "an event is 'touch' or 'key', not '" + std::string(kind) + "'";
  return false;
}

// Catches a file that lost event lines but kept its ending: "end 5" after four events is refused.
// A bare "end" fails too, as no count follows it.
bool ParseEnd(std::string_view line, int64_t lineNumber, const Replay& replay, std::string& error) {
  std::string_view rest = line;
  NextToken(rest);
  size_t count = 0;
  if (!ParseInt(rest, count)) {
    error = At(lineNumber, "expected 'end <count>'");
    return false;
  }
  if (count != replay.events.size()) {
    error = At(lineNumber, "the end line counts " + std::to_string(count) +
                               " events but the file holds " +
                               std::to_string(replay.events.size()) + "; lines were lost");
    return false;
  }
  return true;
}

}  // namespace

std::string Replay::ToText() const {
  std::ostringstream out;
  // Keeps a host's digit grouping out of the integers as well: a width of 1080 must not become
  // "1,080", which ParseInt would refuse.
  out.imbue(std::locale::classic());
  out << kReplayMagic << '\n'
      << "version " << kReplayFormatVersion << ' ' << build << '\n'
      << "seed " << seed << '\n'
      << "step " << std::setprecision(17) << frameStep << '\n'
      << "scene " << scene << '\n'
      << "level " << (level == kNoLevel ? std::string("none") : std::to_string(level)) << '\n'
      << "view " << viewWidth << ' ' << viewHeight << '\n'
      << "frames " << frames << '\n'
      << std::setprecision(9);
  for (const ReplayEvent& entry : events) {
    const InputEvent& event = entry.event;
    out << entry.frame << ' ';
    // Whatever is not a touch is written as a key line, so wheel events have to be kept out of the
    // list beforehand, as ReplayRecorder does.
    if (event.kind == InputEvent::Kind::Touch) {
      out << "touch " << PhaseName(event.phase) << ' ' << event.position.x << ' '
          << event.position.y << ' ' << event.fingerId << '\n';
    } else {
      out << "key " << (event.down ? "down " : "up ") << KeyName(event.key) << '\n';
    }
  }
  out << "end " << events.size() << '\n';
  return out.str();
}

bool Replay::Parse(std::string_view text, Replay& out, std::string& error) {
  // Starts from defaults so that events already in `out` neither mix with the new ones nor upset
  // the check that frames do not go back.
  out = Replay();
  LineReader lines(text);
  if (!ParseHeader(lines, out, error)) return false;
  std::string_view line;
  for (;;) {
    if (!lines.Next(line)) {
      error = "truncated after line " + std::to_string(lines.Number()) + " (no 'end' line)";
      return false;
    }
    // Event lines begin with a frame number, so they cannot be mistaken for this one. A bare "end"
    // is let through so that ParseEnd can report the missing count.
    if (line.substr(0, 4) == "end " || line == "end") break;
    ReplayEvent entry;
    std::string what;
    if (!ParseEvent(line, out, entry, what)) {
      error = At(lines.Number(), what);
      return false;
    }
    out.events.push_back(entry);
  }
  if (!ParseEnd(line, lines.Number(), out, error)) return false;
  // Empty lines after the end are tolerated, while one between events is refused because it has no
  // frame number.
  while (lines.Next(line)) {
    if (!line.empty()) {
      error = At(lines.Number(), "text after the end line");
      return false;
    }
  }
  return true;
}

bool Replay::Save(const std::filesystem::path& file, std::string& error) const {
  // A '\n' in the name would split its record into two lines, and a '\r' at its end would be
  // dropped by LineReader as part of the line break.
  if (scene.find_first_of("\r\n") != std::string::npos || build.find('\n') != std::string::npos) {
    error = file.string() + ": a scene name with a line break cannot be recorded";
    return false;
  }
  // Binary mode keeps '\n' as a single byte on platforms that would otherwise expand it.
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  if (!stream) {
    error = file.string() + ": cannot be written";
    return false;
  }
  stream << ToText();
  // Buffered text may reach the disk only here, so a full disk can show up as late as this; the
  // check has to follow the close.
  stream.close();
  if (stream.fail()) {
    error = file.string() + ": writing failed";
    return false;
  }
  return true;
}

bool Replay::Load(const std::filesystem::path& file, Replay& out, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": cannot be read: " + ec.message();
    return false;
  }
  // Tested before the buffer is allocated, since the buffer takes the size the file system
  // reports.
  if (size > kMaxReplayBytes) {
    error = file.string() + ": " + std::to_string(size) + " bytes is too large for a replay";
    return false;
  }
  std::ifstream stream(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  // read() fails if fewer bytes arrive than were asked for, for instance when the file shrank
  // after its size was taken. An empty file passes here and is refused by Parse for its first
  // line.
  if (!stream || !stream.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    error = file.string() + ": cannot be read";
    return false;
  }
  if (!Parse(text, out, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

namespace {

// `position` in a view of `from` pixels, in a view of `to` pixels; unchanged (to the bit) when
// the two are the same.
Vec2 MapView(Vec2 position, Vec2 from, Vec2 to) {
  // The test for positive sides also keeps the division below from dividing by zero.
  if (from == to || from.x <= 0.0f || from.y <= 0.0f) return position;
  // From a 1080 by 1920 view to one of 540 by 960 the ratio is 0.5 on both axes, so (540, 960)
  // becomes (270, 480).
  return position * (to / from);
}

// Read afresh for each mapped touch, so a view resized during a run is taken into account from the
// next touch on.
Vec2 ScreenView() {
  return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

Vec2 ReplayView(const Replay& replay) {
  return {static_cast<float>(replay.viewWidth), static_cast<float>(replay.viewHeight)};
}

}  // namespace

// The replay's view size has to be filled in before the first touch arrives, as positions are
// converted at once. Events are appended in call order, so frames must not decrease between calls,
// or Parse will refuse the saved file.
void ReplayRecorder::OnApplied(int64_t frame, const InputEvent& event) {
  // The replay format has no wheel lines, and nothing a level plays listens to the wheel.
  if (event.kind == InputEvent::Kind::Wheel) return;
  InputEvent recorded = event;
  if (recorded.kind == InputEvent::Kind::Touch)
    recorded.position = MapView(recorded.position, ScreenView(), ReplayView(replay));
  replay.events.push_back({frame, recorded});
}

// Adds to `out` without clearing it. `next` is kept between calls and moves forwards only, so
// frames must be asked for in rising order. With events in frames 3, 3 and 5, Feed(3) gives two,
// Feed(4) none and Feed(5) the last; starting at Feed(4) drops the first two.
void ReplayPlayer::Feed(int64_t frame, std::vector<InputEvent>& out) {
  // Events of frames already past (a replay played from a later start) are skipped, not
  // bunched into this frame.
  while (next < replay.events.size() && replay.events[next].frame < frame)
    ++next;
  while (next < replay.events.size() && replay.events[next].frame == frame) {
    // A copy is mapped, so the replay itself stays unchanged and can be played again by another
    // player.
    InputEvent event = replay.events[next++].event;
    if (event.kind == InputEvent::Kind::Touch)
      event.position = MapView(event.position, ReplayView(replay), ScreenView());
    out.push_back(event);
  }
}

}  // namespace sr
