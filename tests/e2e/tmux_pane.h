// A private tmux server with one pane running the simulator, for the tests
// of the real binary on a real terminal: started with a wrapper script that
// records the terminal's mode and the exit status, driven with send-keys and
// read back with capture-pane.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_cpmhost.h"

namespace cpmhost_test {

inline std::string shell_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

inline bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

inline bool wait_until(const std::function<bool()>& done, int seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

inline void pause_ms(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Runs the simulator under a wrapper that records the terminal's mode before
// and after, its process id and its exit status, then keeps the pane open.
inline constexpr char WRAPPER[] =
    "cd \"$(dirname \"$0\")\"\n"
    "stty -g > .before\n"
    "sh -c 'echo $$ > .pid; if [ -n \"$KEYS\" ]; then exec \"$@\" < \"$KEYS\"; else exec \"$@\"; fi' inner \"$@\"\n"
    "echo $? > .status\n"
    "stty -g > .after\n"
    "exec sleep 600\n";

// The same under a job-control shell, so that the simulator can be stopped
// like a job in the foreground (in the pane's own process group stop signals
// would be discarded, the group being orphaned). After a stop it records the
// terminal's mode and waits for the file .resume before "fg".
inline constexpr char JOB_WRAPPER[] =
    "cd \"$(dirname \"$0\")\"\n"
    "stty -g > .before\n"
    "set -m\n"
    "sh -c 'echo $$ > .pid; exec \"$@\"' inner \"$@\"\n"
    "status=$?\n"
    "while [ \"$status\" = 148 ]; do\n"
    "  stty -g > .stopped\n"
    "  while [ ! -e .resume ]; do sleep 0.05; done\n"
    "  rm -f .resume\n"
    "  fg %1 > /dev/null\n"
    "  status=$?\n"
    "done\n"
    "echo $status > .status\n"
    "stty -g > .after\n"
    "exec sleep 600\n";

// One private tmux server with one pane, 80 × 25 unless set_rows chose another height.
class TmuxPane {
public:
    // Before start: the pane's height, and variables for the simulator's environment.
    void set_rows(int rows) { rows_ = rows; }
    void set_environment(const std::string& assignments) { environment_ = assignments; }
    // More options, or a command for cpmhost to run, after the script option.
    void set_arguments(const std::string& arguments) { arguments_ = arguments; }
    TmuxPane() {
        static int counter = 0;
        socket_ = "cpmhost-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    }
    ~TmuxPane() { shell_output(tmux("kill-server") + " 2>/dev/null"); }

    bool start(const ScratchDisk& disk, const std::string& keys_file = "") {
        disk.write("run.sh", WRAPPER);
        return launch("sh " + disk.file("run.sh"), keys_file);
    }
    bool start_as_job(const ScratchDisk& disk) {
        disk.write("job.sh", JOB_WRAPPER);
        return launch("bash " + disk.file("job.sh"), "");
    }
    bool launch(const std::string& wrapper, const std::string& keys_file) {
        std::string command = "env LANG=C.UTF-8 CPMHOST_FULL_SPEED=0 " + environment_ + " KEYS=" + keys_file +
                              " " + wrapper + " " + CPMHOST_BINARY + " -a scripts/run.cpm " + arguments_;
        return std::system(
                   (tmux("new-session -d -s s -x 80 -y " + std::to_string(rows_)) + " '" + command + "'")
                       .c_str()) == 0;
    }
    std::vector<std::string> rows() const { return captured_rows("-p"); }
    std::string screen() const { return shell_output(tmux("capture-pane -p -t s")); }
    // The rows with the terminal's attributes as escape sequences.
    std::vector<std::string> rows_with_attributes() const { return captured_rows("-p -e"); }
    // Those rows as one text, each ended by a line feed.
    std::string screen_with_attributes() const {
        std::string text;
        for (const std::string& row : rows_with_attributes()) text += row + "\n";
        return text;
    }
    // The screen and the rows scrolled off it.
    std::string history() const { return shell_output(tmux("capture-pane -p -S -2000 -t s")); }
    void send_hex(const std::string& bytes) const { shell_output(tmux("send-keys -t s -H " + bytes)); }
    // A key by its tmux name (BSpace, Up), sent as the terminal sends it.
    void send_key(const std::string& name) const { shell_output(tmux("send-keys -t s " + name)); }
    void send_text(const std::string& text) const { shell_output(tmux("send-keys -t s -l '" + text + "'")); }
    void resize(int rows, int columns = 80) const {
        shell_output(
            tmux("resize-window -t s -x " + std::to_string(columns) + " -y " + std::to_string(rows)));
    }
    void send_line(const std::string& text) const {
        shell_output(tmux("send-keys -t s -l '" + text + "'"));
        shell_output(tmux("send-keys -t s Enter"));
    }
    std::string display(const std::string& format) const {
        std::string value = shell_output(tmux("display -p -t s '" + format + "'"));
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    // The pane's terminal modes as stty reports them, word by word.
    std::vector<std::string> modes() const {
        std::istringstream words(shell_output("stty -a -F " + display("#{pane_tty}")));
        std::vector<std::string> result;
        for (std::string word; words >> word;) result.push_back(word);
        return result;
    }

private:
    std::vector<std::string> captured_rows(const std::string& flags) const {
        std::vector<std::string> result;
        std::istringstream lines(shell_output(tmux("capture-pane " + flags + " -t s")));
        for (std::string line; std::getline(lines, line);) result.push_back(line);
        return result;
    }
    std::string tmux(const std::string& arguments) const {
        return "tmux -L " + socket_ + " -f /dev/null " + arguments;
    }
    std::string socket_;
    int rows_ = 25;
    std::string environment_;
    std::string arguments_;
};

inline bool has_word(const std::vector<std::string>& words, const std::string& word) {
    for (const auto& w : words) {
        if (w == word) return true;
    }
    return false;
}

inline std::string last_text_row(const std::vector<std::string>& rows) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!it->empty()) return *it;
    }
    return "";
}

inline bool shows(const TmuxPane& pane, const std::string& text) {
    return pane.screen().find(text) != std::string::npos;
}

class TerminalTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Waits for the wrapper to record the end of the process.
    bool ended() {
        return wait_until([&] { return !disk_.read(".after").empty(); });
    }
    std::string status() { return disk_.read(".status"); }

    ScratchDisk disk_;
    TmuxPane pane_;
};

}  // namespace cpmhost_test
