// The console's terminal and keys: "term [NAME]" and "keys [NAME]" show
// the current choice and the others, or change it; "keys" also names what
// the Backspace key gives (del or bs) and changes that by its name.
#include <functional>
#include <string>

#include "bdos/bdos.h"
#include "ccp/commands.h"
#include "console/console.h"
#include "host/key_map.h"
#include "console/streams.h"

namespace {

std::string first_word(const char* text) {
    std::string word;
    for (; *text > ' '; ++text) word += *text;
    return word;
}

// Shows "<title>: <current> (of <all>)", after changing the choice to the
// one named, if any.
void choose(const std::string& name, const char* title, int count, const char* (*name_of)(int),
            int (*find)(const char*), const std::function<int()>& current,
            const std::function<void(int)>& set, const std::string& note = "") {
    if (!name.empty()) {
        int found = find(name.c_str());
        if (found >= 0) {
            set(found);
        } else {
            err_printf("%s %s unknown\n", title, name.c_str());
        }
    }
    std::string all;
    for (int i = 0; i < count; ++i) all += std::string(i == 0 ? "" : " ") + name_of(i);
    err_printf("%s: %s%s (of %s)\n", title, name_of(current()), note.c_str(), all.c_str());
}

}  // namespace

// Auto recognises a terminal anew in each program: the one the last program
// showed is named.
std::string recognised_note(const Console& console) {
    if (console_terminal(console) != TERMINAL_AUTO || console_last_recognised(console) < 0) return "";
    return std::string(", recognised ") + terminal_name(console_last_recognised(console));
}

void command_term(CommandProcessor&, Bdos& bdos, const CommandArgument& argument) {
    Console& console = bdos.console;
    std::string name = first_word(argument.as_typed);
    if (!name.empty() && find_terminal(name.c_str()) >= 0) {
        console_set_terminal(console, find_terminal(name.c_str()));
        name.clear();
    }
    choose(
        name, "Terminal", TERMINAL_COUNT, terminal_name, find_terminal,
        [&] { return console_terminal(console); }, [&](int index) { console_set_terminal(console, index); },
        recognised_note(console));
}

void command_keys(CommandProcessor&, Bdos&, const CommandArgument& argument) {
    std::string name = first_word(argument.as_typed);
    bool backspace = find_backspace(name.c_str()) >= 0;
    choose(backspace ? "" : name, "Keys", KEY_MAP_COUNT, key_map_name, find_key_map, host_key_map,
           host_set_key_map);
    choose(backspace ? name : "", "Backspace", BACKSPACE_COUNT, backspace_name, find_backspace,
           console_backspace, console_set_backspace);
}
