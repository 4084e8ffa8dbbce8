/*
 * Converts a SmartLinkData to and from the text of a Desktop Entry file. FormatSmartLinkFile
 * checks every field and builds the desktop's Exec line from the lowest-ordinal target and the
 * split arguments. A FileWriter then appends the desktop keys, followed by the X-Tav- keys.
 * ParseSmartLinkFile runs a FileReader in two passes. ReadLines collects the untranslated keys of
 * [Desktop Entry], with their line numbers, into a map. Interpret checks the type and format and
 * turns those keys back into fields, recording the first failure in a SmartLinkFault and replacing
 * the caller's link only when everything was read.
 */
#include "components/smart_link_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "platform/command_line.h"
#include "platform/path_map.h"
#include "tavobj/platform/smart_link.h"

namespace components {

namespace {

constexpr char kEntryGroup[] = "Desktop Entry";
constexpr char kOwnKeyPrefix[] = "X-Tav-";
constexpr char kApplicationType[] = "Application";
constexpr char kFormatKey[] = "X-Tav-Format";

// Characters that make an argument of the Exec key need quotes.
constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";

// OwnKey("Flags") gives "X-Tav-Flags", the same form the reader looks keys up by.
std::string OwnKey(const std::string& field) { return kOwnKeyPrefix + field; }

// ---- Writing --------------------------------------------------------------------------------

// A value with the format's string escapes: backslash, line ends, tab, and a space at either end
// (which readers trim).
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && (i == 0 || i + 1 == text.size())) {
      // Only a space at index 0 or at the last index is escaped. For example " a b " becomes "\sa
      // b\s", since the reader trims values before unescaping them; the inner space stays as it
      // is.
      out += "\\s";
    } else {
      out += c;
    }
  }
  return out;
}

// One argument of the Exec key: in double quotes when it is empty or holds a reserved character,
// with the quote, backtick, dollar and backslash escaped inside them; '%' doubled everywhere, so
// that nothing is taken for a field code. The string escapes apply on top (EscapeValue).
std::string ExecArgument(const std::string& argument) {
  const bool quoted = argument.empty() || argument.find_first_of(kExecReserved) != std::string::npos;
  std::string out = quoted ? "\"" : "";
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    // For example, say "hi" holds a space and quotes, so it comes out as "say \"hi\"", while 50%
    // has no reserved character and becomes 50%% without quotes. EscapeValue later doubles each of
    // these backslashes again.
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

// The host form of a path of the desktop grammar, or the text itself when it names no host file
// (a bare program name, an icon name of the desktop's theme).
std::string HostForm(const std::string& path) {
  std::string host;
  return platform::ToHostPath(path.c_str(), &host) ? host : path;
}

// The target the desktop starts: the one with the lowest ordinal, the first of equals.
const SmartLinkTarget& FirstTarget(const SmartLinkData& link) {
  // Callers must pass a link with at least one target; FormatSmartLinkFile checks this before
  // calling. min_element returns the first of several equal smallest elements, which gives the
  // first-of-equals rule.
  return *std::min_element(link.targets.begin(), link.targets.end(),
                           [](const SmartLinkTarget& a, const SmartLinkTarget& b) { return a.ordinal < b.ordinal; });
}

// Accumulates the file text, ending each line with a line feed. Line escapes its value, while
// Number and Raw write theirs as given, so only Line is used for link texts.
class FileWriter {
 public:
  void Line(const std::string& key, const std::string& value) { text_ += key + "=" + EscapeValue(value) + "\n"; }
  void Number(const std::string& key, long long value) { text_ += key + "=" + std::to_string(value) + "\n"; }
  void Raw(const std::string& line) { text_ += line + "\n"; }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// ---- Reading --------------------------------------------------------------------------------

bool IsKeyCharacter(char c) {
  // The characters allowed in a key name before any locale suffix. Every X-Tav- key,
  // Target-<i>-Ordinal included, uses only these.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::string_view Trim(std::string_view text) {
  // Only spaces and tabs are trimmed, and an all-blank text gives an empty view. ReadLines removes
  // a trailing carriage return before calling this.
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Undoes the string escapes; false for an escape the format does not have.
bool UnescapeValue(std::string_view value, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      *out += value[i];
      continue;
    }
    // A backslash as the last character is an unfinished escape and fails.
    if (++i == value.size()) return false;
    switch (value[i]) {
      case 's': *out += ' '; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'r': *out += '\r'; break;
      case '\\': *out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

// A decimal number of at most `largest`, with a minus sign only where `smallest` is below 0.
bool ParseNumber(std::string_view text, long long smallest, long long largest, long long* value) {
  // A minus sign is accepted only when negatives are allowed, so "-0" fails for flags; "-" alone
  // and "+5" also fail. Ten digits at most keeps 9999999999 within long long, and the range check
  // then refuses a value such as 4294967296 for a DWORD field. Ten digits also covers -2147483648.
  const bool negative = !text.empty() && text[0] == '-' && smallest < 0;
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return false;
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (negative) number = -number;
  if (number < smallest || number > largest) return false;
  *value = number;
  return true;
}

// Views the text without copying it, so the text must outlive the reader. entries_ and
// seen_entry_group_ are never reset, so each text gets its own reader, as ParseSmartLinkFile does.
class FileReader {
 public:
  FileReader(std::string_view text, SmartLinkFault* fault) : text_(text), fault_(fault) {}

  bool Read(SmartLinkData* link) {
    if (text_.size() > kMaxSmartLinkFileSize) {
      return Fail(STG_E_DOCFILETOOLARGE, 0, "larger than " + std::to_string(kMaxSmartLinkFileSize) + " bytes");
    }
    // Interpret runs only when every line passed, and it assigns *link only at its end, so a
    // failure leaves the caller's link unchanged.
    return ReadLines() && Interpret(link);
  }

 private:
  // The value as it appears after the '=' (trimmed but still escaped), kept with its line so that
  // a failure in Interpret can point at that line.
  struct Entry {
    std::string value;
    std::size_t line;
  };

  bool Fail(HRESULT result, std::size_t line, const std::string& reason) {
    fault_->result = result;
    fault_->line = line;
    fault_->reason = reason;
    return false;
  }
  // STG_E_DOCFILECORRUPT is for text that breaks the format; STG_E_INVALIDHEADER is for text that
  // holds no smart link at all.
  bool Damaged(std::size_t line, const std::string& reason) { return Fail(STG_E_DOCFILECORRUPT, line, reason); }
  bool NotALink(std::size_t line, const std::string& reason) { return Fail(STG_E_INVALIDHEADER, line, reason); }

  // Splits the text into its groups and keeps the keys of the Desktop Entry group.
  bool ReadLines() {
    // Before the first header only blank lines and comments may appear, and the first header must
    // be [Desktop Entry]. Keys of any later group are checked and counted but not kept.
    enum class Place { kBeforeGroup, kEntryGroup, kOtherGroup } place = Place::kBeforeGroup;
    std::size_t keys = 0;
    std::size_t number = 0;
    // A last line without '\n' ends at the end of the text. A trailing '\n' yields no extra empty
    // line, because start then equals the size.
    for (std::size_t start = 0; start < text_.size();) {
      std::size_t end = text_.find('\n', start);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(start, end - start);
      start = end + 1;
      ++number;
      // The length is checked before the '\r' is removed, so the '\r' counts toward it.
      if (line.size() > kMaxSmartLinkLineLength) {
        return Damaged(number, "line longer than " + std::to_string(kMaxSmartLinkLineLength) + " bytes");
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.find('\0') != std::string_view::npos) return Damaged(number, "a zero byte");
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      if (place == Place::kBeforeGroup && line[0] != '[') return NotALink(number, "text before the first group");
      if (line[0] == '[') {
        if (line.back() != ']') return Damaged(number, "a group header without its ']'");
        // The header is at least "[]" here, because a lone '[' fails the check above, so size - 2
        // cannot underflow. An empty name counts as another group.
        const std::string_view group = line.substr(1, line.size() - 2);
        if (group == kEntryGroup) {
          // A repeat is tested before the order, so a second [Desktop Entry] is reported as
          // repeated rather than as out of place.
          if (seen_entry_group_) return Damaged(number, "a second [Desktop Entry] group");
          if (place != Place::kBeforeGroup) return NotALink(number, "[Desktop Entry] is not the first group");
          seen_entry_group_ = true;
          place = Place::kEntryGroup;
        } else {
          if (place == Place::kBeforeGroup) return NotALink(number, "the first group is not [Desktop Entry]");
          place = Place::kOtherGroup;
        }
        continue;
      }
      // The split is at the first '=', so a value may itself hold '='.
      const std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) return Damaged(number, "a line that is neither a key nor a group");
      const std::string_view key = Trim(line.substr(0, equals));
      // Name[de] has the base Name and its locale at index 4. Name[de, which lacks the ']', is
      // refused.
      const std::size_t locale = key.find('[');
      const std::string_view base = key.substr(0, locale);
      if (base.empty() || !std::all_of(base.begin(), base.end(), IsKeyCharacter) ||
          (locale != std::string_view::npos && key.back() != ']')) {
        return Damaged(number, "a malformed key");
      }
      // Keys of every group count toward the limit, including translated keys and keys of other
      // groups that are then dropped.
      if (++keys > kMaxSmartLinkKeys) return Damaged(number, "more than " + std::to_string(kMaxSmartLinkKeys) + " keys");
      // Translations and other groups are the desktop's; the link does not use them.
      if (place != Place::kEntryGroup || locale != std::string_view::npos) continue;
      // Repeats are found only among kept keys. The value is trimmed here and unescaped later in
      // Text, which is why the writer escapes a space at either end as \s.
      if (!entries_.emplace(std::string(key), Entry{std::string(Trim(line.substr(equals + 1))), number}).second) {
        return Damaged(number, "the key " + std::string(key) + " is repeated");
      }
    }
    return true;
  }

  const Entry* Find(const std::string& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
  }

  // The text of `key` (empty when absent unless required); false when it cannot be a field.
  bool Text(const std::string& key, bool required, std::string* text) {
    // Every text read passes the same IsStorableText check the writer applies, so a file read back
    // holds no text the writer would refuse.
    const Entry* entry = Find(key);
    if (entry == nullptr) {
      text->clear();
      return !required || Damaged(0, "no " + key + " key");
    }
    if (!UnescapeValue(entry->value, text)) return Damaged(entry->line, "an unknown escape in " + key);
    if (!IsStorableText(*text)) return Damaged(entry->line, key + " is too long or holds control characters");
    return true;
  }

  // The text of `own_key` when it is there, else that of `desktop_key`.
  bool TextOf(const std::string& own_key, const std::string& desktop_key, std::string* text) {
    // The own key wins whenever it is present, even alongside Path or Icon. The writer leaves it
    // out when the desktop key already says the same, so then the desktop key carries the field
    // alone.
    return Text(Find(own_key) ? own_key : desktop_key, false, text);
  }

  // The number of `key`, or `absent` when there is no such key.
  bool Number(const std::string& key, long long smallest, long long largest, long long absent, bool required,
              long long* value) {
    // absent differs by field: ShowCommand uses 1, matching SmartLinkData's default, and the
    // others use 0.
    const Entry* entry = Find(key);
    if (entry == nullptr) {
      *value = absent;
      return !required || Damaged(0, "no " + key + " key");
    }
    if (!ParseNumber(entry->value, smallest, largest, value)) return Damaged(entry->line, key + " is not a valid number");
    return true;
  }

  bool Interpret(SmartLinkData* link) {
    if (!seen_entry_group_) return NotALink(0, "no [Desktop Entry] group");
    const Entry* type = Find("Type");
    // The trimmed value must be exactly Application; an escaped spelling does not match.
    if (type == nullptr || type->value != kApplicationType) return NotALink(type ? type->line : 0, "not of type Application");
    const Entry* format = Find(kFormatKey);
    long long version = 0;
    if (format == nullptr) return NotALink(0, "an application entry that holds no smart link");
    // A version of 0 or below fails as damaged, while one above kSmartLinkFormat is reported as
    // not a link.
    if (!ParseNumber(format->value, 1, std::numeric_limits<std::int32_t>::max(), &version)) {
      return Damaged(format->line, "the format is not a valid number");
    }
    if (version > kSmartLinkFormat) return NotALink(format->line, "written in a newer format");

    // Fields are read into this local copy, so the caller's link is replaced only after every
    // check below has passed.
    SmartLinkData read;
    long long flags = 0, hot_key = 0, show_command = 0, icon_index = 0, count = 0;
    // Bounding by kDWord keeps the casts to uint32_t below lossless; the icon index gets the
    // signed 32-bit range instead.
    constexpr long long kDWord = std::numeric_limits<std::uint32_t>::max();
    if (!Text("Name", true, &read.name) || !Text("Comment", false, &read.description) ||
        !TextOf(OwnKey(field::kWorkingDirectory), "Path", &read.working_directory) ||
        !TextOf(OwnKey(field::kIconPath), "Icon", &read.icon_path) ||
        !Text(OwnKey(field::kHelpText), false, &read.help_text) ||
        !Text(OwnKey(field::kArguments), false, &read.arguments) ||
        !Number(OwnKey(field::kFlags), 0, kDWord, 0, false, &flags) ||
        !Number(OwnKey(field::kHotKey), 0, kDWord, 0, false, &hot_key) ||
        !Number(OwnKey(field::kShowCommand), 0, kDWord, 1, false, &show_command) ||
        !Number(OwnKey(field::kIconIndex), std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max(), 0, false, &icon_index) ||
        !Number(OwnKey(field::kTargetCount), 0, kSmartLinkMaxTargets, 0, false, &count)) {
      return false;
    }
    read.flags = static_cast<std::uint32_t>(flags);
    read.hot_key = static_cast<std::uint32_t>(hot_key);
    read.show_command = static_cast<std::uint32_t>(show_command);
    read.icon_index = static_cast<std::int32_t>(icon_index);
    // Targets are read by index from 0 to count - 1, and both keys of each are required.
    for (long long index = 0; index < count; ++index) {
      SmartLinkTarget target;
      long long ordinal = 0;
      if (!Text(OwnKey(TargetField(index)), true, &target.command_line) ||
          !Number(OwnKey(TargetOrdinalField(index)), 0, kMaxTargetOrdinal, 0, true, &ordinal)) {
        return false;
      }
      target.ordinal = static_cast<std::uint16_t>(ordinal);
      read.targets.push_back(std::move(target));
    }
    // Every target key must belong to one of the counted targets.
    const std::string target_prefix = OwnKey(field::kTargetPrefix);
    // X-Tav-TargetCount does not match, since no '-' follows Target in it. With a count of 2,
    // Target-0, Target-0-Ordinal, Target-1 and Target-1-Ordinal make 4; a stray X-Tav-Target-5
    // makes 5 and fails.
    const auto target_keys = std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
      return entry.first.compare(0, target_prefix.size(), target_prefix) == 0;
    });
    if (target_keys != 2 * count) return Damaged(0, "target keys beyond the target count");
    *link = std::move(read);
    return true;
  }

  std::string_view text_;
  SmartLinkFault* fault_;
  bool seen_entry_group_ = false;
  std::map<std::string, Entry> entries_;
};

}  // namespace

// fault may be null; failures then go to a local that is discarded.
bool ParseSmartLinkFile(std::string_view text, SmartLinkData* link, SmartLinkFault* fault) {
  SmartLinkFault ignored;
  return FileReader(text, fault ? fault : &ignored).Read(link);
}

bool FormatSmartLinkFile(const SmartLinkData& link, const std::string& fallback_name, std::string* text,
                         std::string* reason) {
  // A link with no name takes fallback_name, which passes the same text checks.
  const std::string& name = link.name.empty() ? fallback_name : link.name;
  if (link.targets.empty()) {
    *reason = "a smart link needs a target for the desktop to start";
    return false;
  }
  // The target limit matches the range the reader accepts for X-Tav-TargetCount.
  bool storable = IsStorableText(name) && IsStorableText(link.description) && IsStorableText(link.help_text) &&
                  IsStorableText(link.working_directory) && IsStorableText(link.arguments) &&
                  IsStorableText(link.icon_path) && link.targets.size() <= kSmartLinkMaxTargets;
  for (const SmartLinkTarget& target : link.targets) {
    // The ordinal bound matches the reader's range of 0 to kMaxTargetOrdinal, so every written
    // ordinal reads back.
    storable = storable && IsStorableText(target.command_line) && target.ordinal <= kMaxTargetOrdinal;
  }
  if (!storable) {
    *reason = "a field of the link is too long or not text";
    return false;
  }
  // Only the lowest-ordinal target reaches Exec; the others appear only in the X-Tav-Target-<i>
  // keys.
  const std::string program = HostForm(FirstTarget(link).command_line);
  if (program.empty() || program.find('=') != std::string::npos) {
    *reason = "the program path is empty or holds '=', which the desktop cannot start";
    return false;
  }
  std::string exec = ExecArgument(program);
  // The argument text is split by the platform's rules, and each piece is quoted on its own.
  for (const std::string& argument : platform::SplitArguments(link.arguments.c_str())) {
    exec += " " + ExecArgument(argument);
  }

  FileWriter file;
  file.Raw(std::string("[") + kEntryGroup + "]");
  file.Raw(std::string("Type=") + kApplicationType);
  file.Raw("Version=1.0");  // every key written is in the first version of the format
  file.Line("Name", name);
  if (!link.description.empty()) file.Line("Comment", link.description);
  file.Line("Exec", exec);
  // The desktop's keys take host paths; the link's own texts follow where they differ.
  std::string host_folder;
  // ToHostPath is tried only for a non-empty folder. A folder it cannot map leaves Path out and is
  // written as X-Tav-WorkingDirectory below.
  const bool has_path = !link.working_directory.empty() && platform::ToHostPath(link.working_directory.c_str(), &host_folder);
  if (has_path) file.Line("Path", host_folder);
  const std::string icon = HostForm(link.icon_path);
  if (!link.icon_path.empty()) file.Line("Icon", icon);
  file.Raw("Terminal=false");
  file.Number(kFormatKey, kSmartLinkFormat);
  // A folder whose host form equals its text writes only Path. One mapped to a different host path
  // writes both, and the reader prefers the X-Tav key.
  if (!link.working_directory.empty() && (!has_path || host_folder != link.working_directory)) {
    file.Line(OwnKey(field::kWorkingDirectory), link.working_directory);
  }
  // When HostForm returns the text as it is, Icon alone carries the icon path.
  if (icon != link.icon_path) file.Line(OwnKey(field::kIconPath), link.icon_path);
  // These keys are always written, even when empty or zero, unlike Comment, Path and Icon.
  file.Number(OwnKey(field::kIconIndex), link.icon_index);
  file.Line(OwnKey(field::kHelpText), link.help_text);
  file.Line(OwnKey(field::kArguments), link.arguments);
  file.Number(OwnKey(field::kFlags), link.flags);
  file.Number(OwnKey(field::kHotKey), link.hot_key);
  file.Number(OwnKey(field::kShowCommand), link.show_command);
  file.Number(OwnKey(field::kTargetCount), static_cast<long long>(link.targets.size()));
  // Targets are written in vector order under their index, not sorted by ordinal, so reading
  // restores the order they were added in.
  for (std::size_t index = 0; index < link.targets.size(); ++index) {
    file.Line(OwnKey(TargetField(index)), link.targets[index].command_line);
    file.Number(OwnKey(TargetOrdinalField(index)), link.targets[index].ordinal);
  }
  *text = std::move(file.text());
  return true;
}

}  // namespace components
