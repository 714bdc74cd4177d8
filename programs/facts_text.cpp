// The facts written out for a terminal, for the manual and for the README.
#include "facts_text.h"

#include <algorithm>

#include "../hosts/aids/help.h"
#include "../pager/pager.h"
#include "facts.h"

namespace {

enum class Medium { Plain, Roff, Markdown };

// A space --help keeps from a line's end: between a number and the words it stands for.
constexpr char Unbroken = '\t';

// `text` with its marks rendered: `literal` bold and *placeholder* italic in roff, kept in
// Markdown, dropped in plain text; a line of roff starting with a control character is escaped.
std::string Rendered(std::string_view text, Medium medium)
{
    std::string out;
    bool literal = false, placeholder = false;
    for (char c : text) {
        if (c == '`' || c == '*') {
            bool& open = c == '`' ? literal : placeholder;
            open = !open;
            if (medium == Medium::Roff) out += open ? (c == '`' ? "\\fB" : "\\fI") : "\\fR";
            if (medium == Medium::Markdown) out += c;
            continue;
        }
        if (medium == Medium::Roff) {
            if (c == '\\') { out += "\\e"; continue; }
            if (c == '-' && (literal || placeholder)) { out += "\\-"; continue; }
            if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) out += "\\&";
        } else if (c == '\n') {
            out += ' ';
            continue;
        }
        if (medium == Medium::Markdown && c == '|') out += '\\';
        out += c == Unbroken && medium != Medium::Plain ? ' ' : c;
    }
    return out;
}
std::string Plain(std::string_view text) { return Rendered(text, Medium::Plain); }

// A row's text as a sentence of its own: capitalised (its end is the medium's).
std::string Sentence(std::string_view text)
{
    std::string sentence(text);
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    return sentence;
}

// The manual's body of a row: what --help says, as a sentence, then what it adds.
std::string RoffBody(std::string_view does, std::string_view more)
{
    std::string body = Rendered(does, Medium::Roff) + ".\n";
    if (!more.empty()) body += Rendered(more, Medium::Roff) + "\n";
    return body;
}

std::string OptionLabel(const OptionFact& option, Medium medium)
{
    std::string label = medium == Medium::Plain ? option.Name : "`" + std::string(option.Name) + "`";
    if (*option.Alias) label += ", " + (medium == Medium::Plain ? std::string(option.Alias) : "`" + std::string(option.Alias) + "`");
    if (*option.Argument) label += " " + (medium == Medium::Plain ? std::string(option.Argument) : "*" + std::string(option.Argument) + "*");
    return medium == Medium::Plain ? label : Rendered(label, medium);
}

// NAME=VALUES with the marks of the medium: each choice literal, a placeholder as written.
std::string SettingLabel(const SettingFact& setting, Medium medium)
{
    std::string_view values = setting.Values;
    if (medium == Medium::Plain) return std::string(setting.Name) + "=" + Plain(values);
    if (medium == Medium::Markdown) {
        if (values.front() == '*') return "`" + std::string(setting.Name) + "=`" + std::string(values);
        std::string out = "`" + std::string(setting.Name) + "=";
        for (char c : values) out += c == '|' ? std::string("` or `") : std::string(1, c);
        return out + "`";
    }
    std::string marked = "`" + std::string(setting.Name) + "`=";
    for (std::size_t at = 0; at <= values.size();) {
        std::size_t bar = std::min(values.find('|', at), values.size());
        std::string_view choice = values.substr(at, bar - at);
        marked += choice.front() == '*' ? std::string(choice) : "`" + std::string(choice) + "`";
        if (bar < values.size()) marked += "|";
        at = bar + 1;
    }
    return Rendered(marked, Medium::Roff);
}

// The run-time errors' numbers with their meanings, as one phrase.
std::string DosErrorList()
{
    std::string list;
    for (const DosErrorFact& error : DosErrorFacts()) {
        std::string item = std::to_string(error.Number) + " " + error.Means;
        std::replace(item.begin(), item.end(), ' ', Unbroken);
        list += (list.empty() ? "" : ", ") + item;
    }
    return list;
}
std::string ExitWhen(const ExitFact& exit) { return exit.When + std::string(exit.RunTimeErrors ? ": " + DosErrorList() : ""); }

// The column of --help's texts beside labels of these widths: two spaces after the widest.
template <typename Rows, typename Label>
std::size_t TextColumn(const Rows& rows, Label label)
{
    std::size_t widest = 0;
    for (const auto& row : rows) widest = std::max(widest, label(row).size());
    return 2 + widest + 2;
}

// --help's rows: the label indented by two, the text from `column` on, wrapped at 79; a label
// too wide for its column stands on a line of its own; without a label, a paragraph.
void AddRow(std::string* out, const std::string& label, const std::string& text, std::size_t column)
{
    constexpr std::size_t Width = 79;
    std::string line = "  " + label;
    if (!label.empty() && line.size() + 2 > column) {
        *out += line + "\n";
        line.clear();
    }
    line.resize(column, ' ');
    std::size_t start = line.size();
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = std::min(text.find(' ', at), text.size());
        std::string_view word(text.data() + at, end - at);
        if (line.size() > start && line.size() + 1 + word.size() > Width) {
            *out += line + "\n";
            line.assign(column, ' ');
        }
        if (line.size() > start) line += ' ';
        for (char c : word) line += c == Unbroken ? ' ' : c;
        at = end + 1;
    }
    *out += line + "\n";
}

std::string Synopsis(Medium medium)
{
    std::string places, adds, answers;
    for (const OptionFact& option : OptionFacts()) {
        std::string name = medium == Medium::Plain ? option.Name : Rendered("`" + std::string(option.Name) + "`", medium);
        std::string argument = *option.Argument ? " " + (medium == Medium::Plain ? std::string(option.Argument) : Rendered("*" + std::string(option.Argument) + "*", medium)) : "";
        if (option.Form == OptionForm::Place) places += (places.empty() ? "" : " | ") + name + argument;
        if (option.Form == OptionForm::Adds) adds += " [" + name + argument + "]";
        if (option.Form == OptionForm::Answers) answers += (answers.empty() ? "" : " | ") + name;
    }
    std::string uses = "[" + places + "]" + adds;
    if (medium == Medium::Plain) return "usage: pelvan37 " + uses + "\n       pelvan37 " + answers + "\n";
    return ".B pelvan37\n" + uses + "\n.br\n.B pelvan37\n" + answers + "\n";
}

}  // namespace

std::string UsageText(std::string_view version, std::string_view dataFolder)
{
    std::string out = "pelvan37 " + std::string(version) + ": the reader of an electronic magazine, Vosk Pelvane-Dorix #37\n"
                      "(June 1994).\n\n" + Synopsis(Medium::Plain) + "\n"
                      "An animated title, then the issue " + std::to_string(PageRows) + " lines at a time, then a farewell banner;\n"
                      "any key ends a banner. It opens a window when a display is reachable, and\n"
                      "draws in the terminal otherwise (80x24 or larger).\n\n";
    out += "Keys in the issue:\n";
    for (int k = 0; k < HelpKeyCount; ++k) AddRow(&out, HelpKeys[k].Keys, HelpKeys[k].Does, 2 + HelpKeysWidth);
    out += "\nOptions:\n";
    auto optionLabel = [](const OptionFact& option) { return OptionLabel(option, Medium::Plain); };
    std::size_t column = TextColumn(OptionFacts(), optionLabel);
    for (const OptionFact& option : OptionFacts()) AddRow(&out, optionLabel(option), Plain(option.Does), column);
    AddRow(&out, "", Sentence(Plain(OtherArguments.Does)) + ".", 2);
    out += "\nSettings (environment variables):\n";
    auto settingLabel = [](const SettingFact& setting) { return SettingLabel(setting, Medium::Plain); };
    column = TextColumn(SettingFacts(), settingLabel);
    for (const SettingFact& setting : SettingFacts()) AddRow(&out, settingLabel(setting), Plain(setting.Does), column);
    out += "\nThe issue is the file Pelvan37.Dat (its name in any case), in the current\n"
           "directory or, when that holds none, in\n  ";
    out += dataFolder.empty() ? std::string("(no folder: this program's own is unknown)") : std::string(dataFolder);
    out += "\nWithout it, with a file of another size, or when this program's own file has\n"
           "been altered, the failure banner shows, and after it a line on standard error\n"
           "says why.\n\nExit status:\n";
    auto status = [](const ExitFact& exit) { return Plain(exit.Status); };
    column = TextColumn(ExitFacts(), status);
    for (const ExitFact& exit : ExitFacts()) AddRow(&out, status(exit), Plain(ExitWhen(exit)), column);
    return out;
}

std::string ManualSection(std::string_view name)
{
    std::string out;
    if (name == "synopsis") return Synopsis(Medium::Roff);
    if (name == "options") {
        for (const OptionFact& option : OptionFacts()) out += ".TP\n" + OptionLabel(option, Medium::Roff) + "\n" + RoffBody(option.Does, option.More);
        out += ".PP\n" + RoffBody(Sentence(OtherArguments.Does), OtherArguments.More);
    }
    if (name == "keys")
        for (int k = 0; k < HelpKeyCount; ++k)
            out += std::string(k == 0 ? ".TP 12\n" : ".TP\n") + ".B " + HelpKeys[k].Keys + "\n" + RoffBody(HelpKeys[k].Does, HelpKeys[k].More);
    if (name == "environment")
        for (const SettingFact& setting : SettingFacts()) out += ".TP\n" + SettingLabel(setting, Medium::Roff) + "\n" + RoffBody(setting.Does, setting.More);
    if (name == "exit-status")
        for (const ExitFact& exit : ExitFacts()) {
            out += std::string(&exit == ExitFacts().data() ? ".TP 8\n" : ".TP\n") + "\\fB" + Rendered(exit.Status, Medium::Roff) + "\\fR\n" + RoffBody(exit.When, exit.More);
            if (!exit.RunTimeErrors) continue;
            out += ".RS\n";
            for (const DosErrorFact& error : DosErrorFacts())
                out += std::string(&error == DosErrorFacts().data() ? ".TP 6\n" : ".TP\n") + ".B " + std::to_string(error.Number) + "\n" + error.Means +
                       (*error.More ? " (" + Rendered(error.More, Medium::Roff) + ")" : "") + "\n";
            out += ".RE\n";
        }
    return out;
}

std::string ReadmeTable(std::string_view name)
{
    std::string out;
    auto row = [&out](const std::string& label, const std::string& text) { out += "| " + label + " | " + text + " |\n"; };
    if (name == "keys") {
        out = "| key | does |\n|---|---|\n";
        for (int k = 0; k < HelpKeyCount; ++k) row(Rendered(HelpKeys[k].Keys, Medium::Markdown), Rendered(HelpKeys[k].Does, Medium::Markdown));
    }
    if (name == "options") {
        out = "| option | does |\n|---|---|\n";
        for (const OptionFact& option : OptionFacts()) row(OptionLabel(option, Medium::Markdown), Rendered(option.Does, Medium::Markdown));
    }
    if (name == "settings") {
        out = "| setting | effect |\n|---|---|\n";
        for (const SettingFact& setting : SettingFacts()) row(SettingLabel(setting, Medium::Markdown), Rendered(setting.Does, Medium::Markdown));
    }
    if (name == "exit-status") {
        out = "| status | when |\n|---|---|\n";
        for (const ExitFact& exit : ExitFacts()) row(Rendered(exit.Status, Medium::Markdown), Rendered(ExitWhen(exit), Medium::Markdown));
    }
    return out;
}
