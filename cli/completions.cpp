/*
 * Produces the bash, zsh and fish completion scripts as text, building each by walking Commands(),
 * CommonOptions() and ProgramOptions(), so every command and option in the table appears. Each
 * shell has helpers that turn a Completion kind into that shell's way of offering files, folders
 * or words. Shared helpers give an option's spellings, the command names, a one-line description
 * and shell quoting. In every script the first command word typed picks the command. A value after
 * an option completes by that option's kind, other dash words complete the command's options, and
 * the remaining words complete its operands.
 */
#include "cli/completions.h"

#include <sstream>

#include "cli/arguments.h"

namespace bootpane::cli {

namespace {

// Extended globs for bash's _filedir; they match only an all-lower or all-upper suffix, so ".Dll"
// is not offered.
const char* const kContainerGlob = "@(dll|DLL)";
const char* const kBmpGlob = "@(bmp|BMP)";
const char* const kOutputGlob = "@(bmp|BMP|png|PNG)";

// "-h --help" for one option.
std::string Spellings(const OptionEntry& o) {
  std::string text = o.shortName ? std::string("-") + o.shortName + " " : "";
  return text + "--" + o.longName;
}

std::string CommandNames() {
  std::string names;
  // Names are in table order, separated by single spaces, with none leading or trailing; callers
  // that offer "help" add it themselves.
  for (const CommandEntry& c : Commands()) names += std::string(names.empty() ? "" : " ") + c.name;
  return names;
}

// The first sentence of a text, on one line: a completion's description.
std::string FirstSentence(const char* text) {
  std::string line;
  for (const char* p = text; *p; ++p) {
    // A period ends the sentence only before a space, a newline or the end, so "1.bmp" stays
    // whole: "Unpacks the slots. Each..." gives "Unpacks the slots", without the period, and a
    // text with no such period comes back whole, with its newlines turned into spaces.
    if (*p == '.' && (p[1] == ' ' || p[1] == '\n' || p[1] == 0)) break;
    line += *p == '\n' ? ' ' : *p;
  }
  return line;
}

// Single-quoted for any of the three shells.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  // Each quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// --- bash ------------------------------------------------------------------------

std::string BashFiles(Completion completion) {
  switch (completion) {
    case Completion::kContainer: return std::string("_filedir '") + kContainerGlob + "'";
    case Completion::kBmp: return std::string("_filedir '") + kBmpGlob + "'";
    case Completion::kOutput: return std::string("_filedir '") + kOutputGlob + "'";
    case Completion::kFolder: return "_filedir -d";
    case Completion::kPicture: return "_filedir";
    default: return "";
  }
}

std::string BashValue(const OptionEntry& o) {
  if (o.completion == Completion::kWords) {
    // compgen -W keeps those of the listed words that begin with what has been typed so far.
    return std::string("COMPREPLY=($(compgen -W '") + o.words + "' -- \"$cur\"))";
  }
  return BashFiles(o.completion);
}

std::string BashOperands(Completion completion) {
  switch (completion) {
    case Completion::kCommands: return "COMPREPLY=($(compgen -W '" + CommandNames() + "' -- \"$cur\"))";
    // For "3=pi" the script keeps "3=" in slot, completes "pi" against BMP files and folders, then
    // puts "3=" back before each reply, so the typed word stays whole.
    case Completion::kSlots:
      // N=FILE: a BMP file for slot N; else the folder of the slot files.
      return std::string(
                 "if [[ $cur == [1-8]=* ]]; then\n"
                 "                local slot=${cur%%=*}=\n"
                 "                cur=${cur#*=}\n"
                 "                _filedir '") +
             kBmpGlob +
             "'\n"
             "                COMPREPLY=(\"${COMPREPLY[@]/#/$slot}\")\n"
             "            else\n"
             "                _filedir -d\n"
             "            fi";
    default: return BashFiles(completion);
  }
}

std::string BashOptions(const CommandEntry& c) {
  std::string options;
  // Common options come first, then the command's own, joined into one space-separated list for
  // compgen.
  for (const OptionEntry& o : CommonOptions()) options += (options.empty() ? "" : " ") + Spellings(o);
  for (const OptionEntry& o : c.options) options += " " + Spellings(o);
  return options;
}

}  // namespace

std::string BashCompletion() {
  std::ostringstream s;
  // _init_completion -s splits "--output=FILE" so that prev is the option and split is set; the
  // loop takes the first word naming a command as the command.
  s << "# bash completion for bootpane-cli, written from its table of options  -*- shell-script -*-\n\n"
       "_bootpane_cli() {\n"
       "    local cur prev words cword split\n"
       "    _init_completion -s || return\n\n"
       "    local command='' i\n"
       "    for ((i = 1; i < cword; i++)); do\n"
       "        case ${words[i]} in\n"
       "            help";
  // "help" is written first by hand, and the table's names follow it.
  for (const CommandEntry& c : Commands()) s << " | " << c.name;
  s << ")\n"
       "                command=${words[i]}\n"
       "                break\n"
       "                ;;\n"
       "        esac\n"
       "    done\n\n"
       "    case $command:$prev in\n";
  // Each option that takes a value gets one arm keyed "command:previous word". The arm returns
  // even when it offers nothing, such as a free-text size, so option names are never offered as
  // that value.
  for (const CommandEntry& c : Commands()) {
    for (const OptionEntry& o : c.options) {
      if (!o.valueName) continue;
      s << "        " << c.name << ":--" << o.longName;
      if (o.shortName) s << " | " << c.name << ":-" << o.shortName;
      const std::string value = BashValue(o);
      s << ")\n            " << (value.empty() ? "" : value + "\n            ") << "return\n            ;;\n";
    }
  }
  // With "--opt=" split off, the value case above has already answered, so nothing further is
  // offered.
  s << "    esac\n"
       "    [[ $split == true ]] && return\n\n"
       "    if [[ -z $command ]]; then\n"
       "        if [[ $cur == -* ]]; then\n"
       "            COMPREPLY=($(compgen -W '";
  // The last program option is recognised by its address, so the list has no trailing space.
  for (const OptionEntry& o : ProgramOptions()) s << "--" << o.longName << (&o == &ProgramOptions().back() ? "" : " ");
  s << "' -- \"$cur\"))\n"
       "        else\n"
       "            COMPREPLY=($(compgen -W 'help "
    << CommandNames()
    << "' -- \"$cur\"))\n"
       "        fi\n"
       "        return\n"
       "    fi\n\n"
       "    if [[ $cur == -* ]]; then\n"
       "        local options\n"
       "        case $command in\n";
  // Each command is listed with its own options; help offers only --help.
  for (const CommandEntry& c : Commands()) s << "            " << c.name << ") options='" << BashOptions(c) << "' ;;\n";
  s << "            help) options='--help' ;;\n"
       "        esac\n"
       "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       "        return\n"
       "    fi\n\n"
       "    case $command in\n"
       "        help) "
    << BashOperands(Completion::kCommands) << " ;;\n";
  // Each command's operands complete by its Completion kind, and help's operand completes to the
  // command names.
  for (const CommandEntry& c : Commands()) {
    s << "        " << c.name << ")\n            " << BashOperands(c.operands) << "\n            ;;\n";
  }
  s << "    esac\n"
       "} &&\n"
       "    complete -F _bootpane_cli bootpane-cli\n\n"
       "# ex: filetype=sh\n";
  return s.str();
}

namespace {

// --- zsh -------------------------------------------------------------------------

std::string ZshAction(Completion completion, const char* words) {
  switch (completion) {
    case Completion::kContainer: return "_files -g \"*.(dll|DLL)\"";
    case Completion::kBmp: return "_files -g \"*.(bmp|BMP)\"";
    case Completion::kOutput: return "_files -g \"*.(bmp|BMP|png|PNG)\"";
    case Completion::kFolder: return "_files -/";
    case Completion::kPicture: return "_files";
    // A parenthesised list makes zsh offer exactly those words.
    case Completion::kWords: return std::string("(") + words + ")";
    case Completion::kCommands: return "(" + CommandNames() + ")";
    case Completion::kSlots: return "_bootpane_cli_slots";
    // A single space is the zsh action for a value with nothing to offer: the message is shown and
    // no candidates are listed.
    default: return " ";
  }
}

// Inside an optspec's [description] a ']' ends it, and ':' separates the
// message from the action.
std::string ZshEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // '[' and the backslash are escaped too, so brackets and backslashes already in the text stay
    // literal.
    if (c == ']' || c == '[' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ZshOption(const OptionEntry& o) {
  const std::string description = "[" + ZshEscaped(FirstSentence(o.description)) + "]";
  std::string value;
  if (o.valueName) value = ":" + ZshEscaped(o.valueName) + ":" + ZshAction(o.completion, o.words);
  // An option with no short form is one quoted optspec, such as '--json[...]'.
  if (!o.shortName) return Quoted("--" + std::string(o.longName) + description + value);
  const std::string both = std::string("-") + o.shortName + " --" + o.longName;
  // With both forms, the exclusion list "(-o --output)" stops either being offered once one is
  // given. The brace form {-o,--output} stays outside the quotes so the shell expands it into two
  // optspecs that share the quoted description and value.
  return Quoted("(" + both + ")") + "{-" + o.shortName + ",--" + o.longName + "}" + Quoted(description + value);
}

}  // namespace

std::string ZshCompletion() {
  std::ostringstream s;
  // _bootpane_cli_slots uses compset -P to move a leading "N=" into the prefix and then completes
  // a BMP file after it; otherwise it completes folders.
  s << "#compdef bootpane-cli\n"
       "# zsh completion for bootpane-cli, written from its table of options.\n\n"
       "_bootpane_cli_slots() {\n"
       "    if compset -P '[1-8]='; then\n"
       "        _files -g '*.(bmp|BMP)'\n"
       "    else\n"
       "        _files -/\n"
       "    fi\n"
       "}\n\n"
       "_bootpane-cli() {\n"
       "    local -a commands\n"
       "    commands=(\n"
       "        "
    << Quoted("help:Prints a command's usage and options") << "\n";
  for (const CommandEntry& c : Commands())
    s << "        " << Quoted(std::string(c.name) + ":" + FirstSentence(c.summary)) << "\n";
  s << "    )\n"
       "    local curcontext=$curcontext state line\n"
       "    _arguments -C \\\n";
  // "(- *)" makes each program option exclude all other options and arguments.
  for (const OptionEntry& o : ProgramOptions()) {
    s << "        "
      << Quoted("(- *)--" + std::string(o.longName) + "[" + ZshEscaped(FirstSentence(o.description)) + "]") << " \\\n";
  }
  // The first word sets state "command". The rest set "arguments", with words narrowed to the
  // normal arguments so that $words[1] is the command.
  s << "        '1: :->command' \\\n"
       "        '*:: :->arguments'\n"
       "    case $state in\n"
       "        command) _describe command commands ;;\n"
       "        arguments)\n"
       "            case $words[1] in\n"
       "                help) _arguments '--help[Prints this help]' '1:command:("
    << CommandNames() << ")' ;;\n";
  for (const CommandEntry& c : Commands()) {
    // -s lets single-letter options be stacked, and -S ends option parsing at "--".
    s << "                " << c.name << ")\n                    _arguments -s -S";
    for (const OptionEntry& o : CommonOptions()) s << " \\\n                        " << ZshOption(o);
    for (const OptionEntry& o : c.options) s << " \\\n                        " << ZshOption(o);
    // "*:file:" takes every remaining word as an operand completed by the command's operand
    // action.
    s << " \\\n                        " << Quoted("*:file:" + ZshAction(c.operands, nullptr))
      << "\n                    ;;\n";
  }
  s << "            esac\n"
       "            ;;\n"
       "    esac\n"
       "}\n\n"
       "_bootpane-cli \"$@\"\n";
  return s.str();
}

namespace {

// --- fish ------------------------------------------------------------------------

std::string FishValue(const OptionEntry& o) {
  // -x takes a value and offers no files, -r -F takes a value completed as a file name, and the
  // folder case lists directories instead.
  switch (o.completion) {
    case Completion::kWords: return std::string(" -x -a ") + Quoted(o.words);
    case Completion::kFolder: return " -x -a '(__fish_complete_directories)'";
    case Completion::kNothing: return " -x";
    default: return " -r -F";
  }
}

}  // namespace

std::string FishCompletion() {
  std::ostringstream s;
  s << "# fish completion for bootpane-cli, written from its table of options.\n\n"
       "complete -c bootpane-cli -f\n";
  for (const OptionEntry& o : ProgramOptions()) {
    s << "complete -c bootpane-cli -n __fish_use_subcommand -l " << o.longName << " -d "
      << Quoted(FirstSentence(o.description)) << "\n";
  }
  s << "complete -c bootpane-cli -n __fish_use_subcommand -a help -d " << Quoted("Prints a command's usage and options")
    << "\n";
  for (const CommandEntry& c : Commands()) {
    s << "complete -c bootpane-cli -n __fish_use_subcommand -a " << c.name << " -d " << Quoted(FirstSentence(c.summary))
      << "\n";
  }
  s << "complete -c bootpane-cli -n '__fish_seen_subcommand_from help' -l help -d 'Prints this help'\n"
       "complete -c bootpane-cli -n '__fish_seen_subcommand_from help' -x -a "
    << Quoted(CommandNames()) << "\n";
  for (const CommandEntry& c : Commands()) {
    // Every entry for a command applies only once that command's name has been typed.
    const std::string when = Quoted(std::string("__fish_seen_subcommand_from ") + c.name);
    auto option = [&](const OptionEntry& o) {
      s << "complete -c bootpane-cli -n " << when;
      if (o.shortName) s << " -s " << o.shortName;
      // An option without a value gets no -r or -x, so fish does not expect a value after it.
      s << " -l " << o.longName << (o.valueName ? FishValue(o) : "") << " -d " << Quoted(FirstSentence(o.description))
        << "\n";
    };
    for (const OptionEntry& o : CommonOptions()) option(o);
    for (const OptionEntry& o : c.options) option(o);
    // Operands: files, and for pack folders and N=FILE alike.
    s << "complete -c bootpane-cli -n " << when << " -F\n";
  }
  return s.str();
}

}  // namespace bootpane::cli
