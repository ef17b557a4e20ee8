// Writes kesmaterial(1) from its template, with the commands from the command table and the
// exit statuses from ExitCode.h, so that the page and --help cannot drift apart.
//
//   kesmaterial_man_page TEMPLATE OUTPUT

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Command.h"
#include "ExitCode.h"
#include "kesmaterial/Version.h"

namespace {

using kesmaterial::Command;

// Text as roff prints it as it stands.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A line that starts with a dot or an apostrophe would be a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

bool IsPlaceholder(std::string_view word) {
    bool anyLetter = false;
    for (const char c : word) {
        if (std::islower(static_cast<unsigned char>(c))) return false;
        anyLetter = anyLetter || std::isupper(static_cast<unsigned char>(c));
    }
    return anyLetter;
}

// A usage in the man page's fonts: what is typed as it stands in bold, what stands for
// something in italics, the brackets, bars and dots in roman.
std::string RoffUsage(std::string_view usage) {
    std::string out;
    std::size_t i = 0;
    while (i < usage.size()) {
        const char c = usage[i];
        if (std::string_view("[]|=. ").find(c) != std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < usage.size() &&
               std::string_view("[]|= ").find(usage[end]) == std::string_view::npos &&
               usage.compare(end, 3, "...") != 0) {
            ++end;
        }
        const std::string_view word = usage.substr(i, end - i);
        out += (IsPlaceholder(word) ? "\\fI" : "\\fB") + Roff(word) + "\\fR";
        i = end;
    }
    return out;
}

std::string Sentence(std::string text) {
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

std::string Commands() {
    std::ostringstream out;
    for (const Command& command : kesmaterial::Commands()) {
        if (command.hidden) continue;
        out << ".TP\n"
            << RoffUsage(kesmaterial::CommandUsage(command)) << '\n'
            << Roff(Sentence(command.summary)) << '\n';
        if (*command.details != '\0') out << Roff(command.details) << '\n';
        if (command.json != nullptr) {
            out << "With\n.BR \\-\\-json :\n.RS\n.EX\n" << Roff(command.json) << "\n.EE\n.RE\n";
        }
    }
    return out.str();
}

std::string ReadingCommands() {
    std::string list;
    for (const Command& command : kesmaterial::Commands()) {
        if (command.hidden || command.access != kesmaterial::Access::Reads) continue;
        list += (list.empty() ? "" : ", ") + std::string(command.name);
    }
    return ".RB ( " + Roff(list) + " )";
}

std::string ExitStatuses() {
    std::ostringstream out;
    for (const kesmaterial::ExitStatusMeaning& status : kesmaterial::kExitStatuses) {
        out << ".TP\n.B " << status.code << '\n' << Roff(status.meaning) << '\n';
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kesmaterial_man_page TEMPLATE OUTPUT\n";
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "kesmaterial_man_page: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ostringstream page;
    for (std::string line; std::getline(in, line);) {
        if (line == "@COMMANDS@")
            page << Commands();
        else if (line == "@EXIT_STATUS@")
            page << ExitStatuses();
        else if (line == "@READING@")
            page << ReadingCommands() << '\n';
        else {
            const std::size_t at = line.find("@VERSION@");
            if (at != std::string::npos) line.replace(at, 9, KESMATERIAL_VERSION_STRING);
            page << line << '\n';
        }
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << "kesmaterial_man_page: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
